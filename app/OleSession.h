#pragma once

// The thread's OLE initialisation, owned: started when first needed rather than when the
// process starts, since starting it also starts the platform's display connection, which a
// start that ends without capturing anything never needs. Uninitialised in the destructor
// when it was started; objects of OLE must be released before then.
class OleSession {
public:
    OleSession();
    ~OleSession();
    OleSession(const OleSession&) = delete;
    OleSession& operator=(const OleSession&) = delete;

    // OleInitialize once; false when it fails.
    bool Start();

private:
    bool started;
};
