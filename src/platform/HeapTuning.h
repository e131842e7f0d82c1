#pragma once

// How the heap hands out the large buffers photos pass through.
namespace HeapTuning {

// From now on, buffers of a megabyte or more come straight from the system and go back to it
// when freed. Left alone, the C library raises that bound to the largest buffer freed so far, so
// after the first 12 MP photo such buffers stay in per-thread pools that the next photo's work,
// on other threads, does not reuse, and the process grows by hundreds of megabytes. Call once at
// start, before other threads run.
void returnLargeBuffersWhenFreed();

} // namespace HeapTuning
