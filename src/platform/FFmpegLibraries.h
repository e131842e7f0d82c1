#pragma once

// FFmpeg's libraries are opened on first use, not at start-up: together they pull in some ninety
// shared libraries, more than the rest of the application loads before its first frame. Each
// FFmpeg function the platform calls is defined once in FFmpegLibraries.cpp and forwards to the
// library's own, looked up on its first call.
class FFmpegLibraries {
public:
    enum Library { avutil, avcodec, avformat, swscale, swresample };
    // The library's own function `name`. A library that cannot be opened ends the process with a
    // message, as it would have at start-up.
    static void *symbol(Library library, const char *name);
    // Whether any of them has been opened yet.
    static bool anyOpened();
};
