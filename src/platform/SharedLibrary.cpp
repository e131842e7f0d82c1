/*
 * Opens a library on first demand and looks up its functions; once it is open, callers skip the
 * mutex.
 */
#include "platform/SharedLibrary.h"

#include <QtGlobal>

#include <dlfcn.h>

bool SharedLibrary::open()
{
    if (isOpen())
        return true;
    std::lock_guard lock(m_mutex);
    // Checked again under the lock, as another thread may have opened it meanwhile.
    if (!isOpen())
        m_handle.store(dlopen(m_soname, RTLD_NOW | RTLD_LOCAL), std::memory_order_release);
    return isOpen();
}

void *SharedLibrary::symbol(const char *name)
{
    if (!open())
        qFatal("rudiru: %s could not be loaded: %s", m_soname, dlerror());
    void *function = dlsym(m_handle.load(std::memory_order_acquire), name);
    if (!function)
        qFatal("rudiru: %s has no %s", m_soname, name);
    return function;
}
