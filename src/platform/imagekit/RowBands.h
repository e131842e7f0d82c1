#pragma once

#include <functional>

namespace imagekit {

// Every per-pixel filter of the kit runs through here: the rows 0...rows-1 are
// cut into bands and `body(begin, end)` runs once per band on the worker
// threads (OpenCV's pool); the call returns when all bands are done. Bands never
// overlap, so a body may write its own rows freely. Nested calls run serially.
// A band holds at least minRowsPerBand rows (1 for a few heavy rows each).
void forEachRowBand(int rows, const std::function<void(int begin, int end)>& body, int minRowsPerBand = 8);

// Worker threads used by the kit (and by OpenCV). 0 restores the default (one
// per core).
void setThreadCount(int threads);
int threadCount();

} // namespace imagekit
