#pragma once

#include <cstddef>

namespace imagekit {

// Large working buffers (band buffers, parked pictures, graded bitmaps) mapped for themselves.
// A released buffer is unmapped at once, unless a Hold is alive: then it waits for the next
// request of a size it can serve, so a run of stills (a batch export) maps and faults in its
// pages once instead of for every photo. When the last Hold ends, the waiting buffers go.
// Any thread may acquire, release and hold.
class BufferPool {
public:
    struct Buffer {
        void* data = nullptr;
        std::size_t bytes = 0; // the mapped size, at least what was asked for
    };

    // At least `bytes`, page-aligned; reused or freshly mapped (throws std::bad_alloc).
    static Buffer acquire(std::size_t bytes);
    static void release(Buffer buffer);

    // One buffer, released when the lease ends.
    class Lease {
    public:
        Lease() = default;
        explicit Lease(std::size_t bytes) : m_buffer(acquire(bytes)) {}
        ~Lease() { release(m_buffer); }
        Lease(Lease&& other) noexcept : m_buffer(other.m_buffer) { other.m_buffer = {}; }
        Lease& operator=(Lease&& other) noexcept
        {
            if (this != &other) {
                release(m_buffer);
                m_buffer = other.m_buffer;
                other.m_buffer = {};
            }
            return *this;
        }
        void* data() const { return m_buffer.data; }

    private:
        Buffer m_buffer;
    };

    class Hold {
    public:
        Hold();
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
    };

    // Unmaps the buffers waiting now; holds stay, so later releases wait again. For a caller
    // about to need the memory for something else (the subject network's full pass).
    static void dropWaiting();

    // Bytes waiting for reuse (tests and benchmarks).
    static std::size_t bytesWaiting();
};

} // namespace imagekit
