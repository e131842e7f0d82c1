#pragma once

// OpenCV's DNN module is opened on first use, not at start-up: with protocol buffers it is the
// largest set of symbols and static set-up the application loaded before its first frame, and
// only the learned subject finder uses it. The seven functions the finder calls are defined once
// in OpenCvDnnLibrary.cpp with the header's own declarations and forward to the library's own,
// looked up on their first call.
class OpenCvDnnLibrary {
public:
    // Opens it if need be; false when it cannot be opened, so the learned finder cannot run.
    static bool available();
    // Whether it has been opened yet.
    static bool isOpen();
};
