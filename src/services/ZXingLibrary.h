#pragma once

// ZXing is opened on first use, not at start-up: only reading and drawing QR codes need it. The
// three functions the services call are defined once in ZXingLibrary.cpp with the headers' own
// declarations and forward to the library's own, looked up on their first call.
class ZXingLibrary {
public:
    // Whether it has been opened yet.
    static bool isOpen();
};
