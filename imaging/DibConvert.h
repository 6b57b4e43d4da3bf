#pragma once
#include "imaging/Dib.h"
#include "imaging/FilterInterfaces.h"

// Filters that change a Dib in place. Like the bitmap converters they report failure by
// returning false with the system error set.
namespace DibConvert {

class DibConverter {
public:
    virtual ~DibConverter() = default;
    virtual bool Convert(Dib& dib) = 0;
};

// Runs a colour filter over every colour of the Dib: over its colour table when it has one,
// else over its pixels (through a 32-bit copy unless it is 32-bit already).
class ColorFilter : public DibConverter {
public:
    ColorFilter(IColorFilter* filter, bool owns) : filter(filter), owns(owns) {}
    ColorFilter(const ColorFilter&) = delete;
    ColorFilter& operator=(const ColorFilter&) = delete;
    ~ColorFilter() override;
    bool Convert(Dib& dib) override;

    IColorFilter* filter;
    bool owns;

private:
    void FilterPixels(Dib& dib);
};

}  // namespace DibConvert
