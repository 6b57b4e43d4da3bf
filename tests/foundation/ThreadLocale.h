#pragma once
#include <windows.h>

// Runs a test body under another thread locale and restores the old one.
class ThreadLocale {
public:
    explicit ThreadLocale(LANGID language) : saved(GetThreadLocale())
    {
        SetThreadLocale(MAKELCID(language, SORT_DEFAULT));
    }
    ~ThreadLocale() { SetThreadLocale(saved); }

private:
    LCID saved;
};
