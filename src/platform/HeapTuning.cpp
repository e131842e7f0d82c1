#include "platform/HeapTuning.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace HeapTuning {

void returnLargeBuffersWhenFreed()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

} // namespace HeapTuning
