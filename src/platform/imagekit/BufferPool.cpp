#include "platform/imagekit/BufferPool.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

namespace imagekit {

namespace {

struct Pool {
    std::mutex mutex;
    int holds = 0;
    std::vector<BufferPool::Buffer> waiting;
};

Pool& pool()
{
    static auto* p = new Pool; // never destroyed: buffers may come back during exit
    return *p;
}

void unmap(const BufferPool::Buffer& buffer)
{
    if (buffer.data)
        munmap(buffer.data, buffer.bytes);
}

} // namespace

BufferPool::Buffer BufferPool::acquire(std::size_t bytes)
{
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    const std::size_t wanted = (std::max<std::size_t>(bytes, 1) + page - 1) / page * page;
    {
        Pool& p = pool();
        std::lock_guard lock(p.mutex);
        // The smallest waiting buffer that fits, and not more than twice the size.
        auto best = p.waiting.end();
        for (auto it = p.waiting.begin(); it != p.waiting.end(); ++it)
            if (it->bytes >= wanted && it->bytes <= 2 * wanted && (best == p.waiting.end() || it->bytes < best->bytes))
                best = it;
        if (best != p.waiting.end()) {
            const Buffer found = *best;
            p.waiting.erase(best);
            return found;
        }
    }
    void* data = mmap(nullptr, wanted, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED)
        throw std::bad_alloc();
    // Large pages: a fresh buffer faults in 2 MB at a time rather than 4 KB.
    madvise(data, wanted, MADV_HUGEPAGE);
    return {data, wanted};
}

void BufferPool::release(Buffer buffer)
{
    if (!buffer.data)
        return;
    {
        Pool& p = pool();
        std::lock_guard lock(p.mutex);
        if (p.holds > 0) {
            p.waiting.push_back(buffer);
            return;
        }
    }
    unmap(buffer);
}

BufferPool::Hold::Hold()
{
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    ++p.holds;
}

BufferPool::Hold::~Hold()
{
    std::vector<Buffer> leaving;
    {
        Pool& p = pool();
        std::lock_guard lock(p.mutex);
        if (--p.holds == 0)
            leaving.swap(p.waiting);
    }
    for (const Buffer& buffer : leaving)
        unmap(buffer);
}

void BufferPool::dropWaiting()
{
    std::vector<Buffer> leaving;
    {
        Pool& p = pool();
        std::lock_guard lock(p.mutex);
        leaving.swap(p.waiting);
    }
    for (const Buffer& buffer : leaving)
        unmap(buffer);
}

std::size_t BufferPool::bytesWaiting()
{
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    std::size_t bytes = 0;
    for (const Buffer& buffer : p.waiting)
        bytes += buffer.bytes;
    return bytes;
}

} // namespace imagekit
