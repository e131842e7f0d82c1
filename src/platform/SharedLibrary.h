#pragma once

#include <atomic>
#include <mutex>

// A system library opened on first use instead of at start-up: each library the executable links
// is loaded, with all it pulls in, and has its symbols bound before the first frame.
class SharedLibrary {
public:
    explicit constexpr SharedLibrary(const char *soname) : m_soname(soname) {}
    SharedLibrary(const SharedLibrary &) = delete;
    SharedLibrary &operator=(const SharedLibrary &) = delete;

    // Opens it unless it is open already; false when it cannot be opened (asked again next time).
    bool open();
    bool isOpen() const { return m_handle.load(std::memory_order_acquire) != nullptr; }
    // The library's own function `name`. A library that cannot be opened, or lacks the function,
    // ends the process with a message, as either would have at start-up.
    void *symbol(const char *name);
    // The same as a pointer to `Function`. On this ABI a member function takes the object as its
    // first argument (after the address of a returned object, as a free function returning one
    // does), so a member function is reached through a plain function of that shape.
    template<typename Function>
    Function function(const char *name)
    {
        return reinterpret_cast<Function>(symbol(name));
    }

private:
    const char *m_soname;
    std::mutex m_mutex;
    std::atomic<void *> m_handle{nullptr};
};

// Defines the C function `name` with the header's own declaration (so a signature that differs
// does not compile); it forwards to `library`'s function, looked up on its first call.
#define RUDIRU_FORWARD(library, result, name, parameters, arguments)                                   \
    extern "C" result name parameters                                                                \
    {                                                                                                \
        using Function = result(*) parameters;                                                       \
        static const Function real = reinterpret_cast<Function>((library).symbol(#name));            \
        return real arguments;                                                                       \
    }
