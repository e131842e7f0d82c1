#pragma once

// libheif is opened on first use, not at start-up: with its codecs it pulls in half a dozen
// libraries, and only a HEIF photo needs it. Each libheif function the platform calls is defined
// once in HeifLibrary.cpp and forwards to the library's own, looked up on its first call.
class HeifLibrary {
public:
    // Opens it if need be; false when it cannot be opened, so HEIF photos cannot be read.
    static bool available();
    // Whether it has been opened yet.
    static bool isOpen();
};
