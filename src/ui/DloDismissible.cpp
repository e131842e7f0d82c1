/*
 * Keeps a process-wide registry of layers and picks the one a dismissal goes to. Layers join on
 * construction and leave on destruction, so the raw pointers in the registry stay valid. A
 * dismissal only emits a signal: the layer stays shown until its owner changes that.
 */
#include "ui/DloDismissible.h"

#include <algorithm>

namespace {

// Every layer of the process, main thread only.
std::vector<DloDismissible *> &layers()
{
    static std::vector<DloDismissible *> all;
    return all;
}

quint64 g_openings = 0;

} // namespace

DloDismissible::DloDismissible(QQuickItem *parent) : QQuickItem(parent)
{
    layers().push_back(this);
}

DloDismissible::~DloDismissible()
{
    auto &all = layers();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void DloDismissible::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    // Reopening takes a new stamp: with layers stamped 1 and 2, hiding and showing the first makes
    // it 3, ahead of the second.
    if (shown)
        m_openedAt = ++g_openings;
    emit shownChanged();
}

DloDismissible *DloDismissible::top(const QQuickWindow *window)
{
    DloDismissible *found = nullptr;
    for (DloDismissible *layer : layers()) {
        if (!layer->m_shown || !window || layer->window() != window || !layer->isVisible())
            continue;
        if (!found || layer->m_openedAt > found->m_openedAt)
            found = layer;
    }
    return found;
}

bool DloDismissible::dismissTop(const QQuickWindow *window)
{
    DloDismissible *layer = top(window);
    if (!layer)
        return false;
    emit layer->dismissRequested();
    return true;
}
