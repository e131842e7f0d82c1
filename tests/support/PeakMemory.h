#pragma once

#include <fstream>
#include <string>

// Resident memory from /proc, for the "peak extra memory" counters: reset the peak, note VmRSS,
// run the work, then VmHWM minus the note is what the work added at its peak.
inline long readStatusKb(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(key.size()));
    return -1;
}

inline void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}
