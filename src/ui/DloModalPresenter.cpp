/*
 * Runs a small state machine, hidden to shown to leaving and back to hidden, driven by the route
 * on one side and the panel's position on the other. sync pulls the wanted content from the
 * router; finishIfGone clears it once it is leaving and off screen, whichever of the two happens
 * last. A user dismissal travels the same path and is passed to the router at the end.
 */
#include "ui/DloModalPresenter.h"

#include "state/AppStateStore.h"
#include "services/CameraService.h"
#include "ui/DloSheetGeometry.h"

#include <utility>

DloModalPresenter::DloModalPresenter(QObject *parent) : QObject(parent) {}

void DloModalPresenter::setRouter(RootViewModel *router)
{
    if (m_router == router)
        return;
    // Without this the old router's route changes would still trigger sync.
    if (m_router)
        disconnect(m_router, nullptr, this, nullptr);
    m_router = router;
    if (m_router)
        connect(m_router, &RootViewModel::routeChanged, this, &DloModalPresenter::sync);
    emit routerChanged();
    sync();
}

void DloModalPresenter::setCover(bool cover)
{
    if (m_cover == cover)
        return;
    m_cover = cover;
    emit routerChanged();
    sync();
}

void DloModalPresenter::setOffScreen(bool offScreen)
{
    if (m_offScreen == offScreen)
        return;
    m_offScreen = offScreen;
    emit offScreenChanged();
    finishIfGone();
}

QList<qreal> DloModalPresenter::detents() const
{
    // The lookup uses the kept kind, not the router's current one, so a leaving sheet keeps its
    // look after the route has moved on.
    return m_contentKind < 0 ? QList<qreal>()
                             : RootViewModel::presentation(DloActiveSheetKind(m_contentKind)).detents;
}

qreal DloModalPresenter::liveBackgroundUpTo() const
{
    return m_contentKind < 0 ? 0
                             : RootViewModel::presentation(DloActiveSheetKind(m_contentKind)).liveBackgroundUpTo;
}

QColor DloModalPresenter::background() const
{
    return m_contentKind < 0 ? QColor()
                             : RootViewModel::presentation(DloActiveSheetKind(m_contentKind)).background;
}

void DloModalPresenter::sync()
{
    const int kind = !m_router ? -1 : m_cover ? m_router->coverKind() : m_router->sheetKind();
    if (kind < 0) {
        // The route went on without this content: it slides away and is then cleared.
        if (m_phase == Phase::shown)
            setPhase(Phase::leaving);
        return;
    }
    const QString identity = m_cover ? m_router->coverIdentity() : m_router->sheetIdentity();
    // A route change that still names content cancels a pending user dismissal, and the content
    // comes back up.
    m_userDismissed = false;
    // Identity counts as well as kind, so two items of the same kind are treated as different
    // content and start at the first detent.
    if (identity != m_contentIdentity || kind != m_contentKind) {
        // Another case replaces the one shown.
        m_contentKind = kind;
        m_contentIdentity = identity;
        setDetentIndex(0);
        emit contentChanged();
    }
    setPhase(Phase::shown);
}

void DloModalPresenter::dismiss()
{
    if (m_phase != Phase::shown)
        return;
    // The flag must be set first: setPhase can finish at once if the panel is already off screen,
    // and finishIfGone reads it.
    m_userDismissed = true;
    setPhase(Phase::leaving);
}

void DloModalPresenter::release(qreal height, qreal downwardVelocity, const QList<qreal> &detentHeights)
{
    // A negative index means the sheet should go; any other is the detent to rest at.
    const int index = DloSheetGeometry::settle(height, downwardVelocity, detentHeights);
    if (index < 0)
        dismiss();
    else
        setDetentIndex(index);
}

void DloModalPresenter::setPhase(Phase phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    emit phaseChanged();
    // A panel that never came on screen sends no further offScreen change, so leaving has to be
    // checked here too. If a phaseChanged handler has already finished the job, this call does
    // nothing.
    finishIfGone();
}

void DloModalPresenter::setDetentIndex(int index)
{
    if (m_detentIndex == index)
        return;
    m_detentIndex = index;
    emit detentIndexChanged();
}

void DloModalPresenter::finishIfGone()
{
    if (m_phase != Phase::leaving || !m_offScreen)
        return;
    m_contentKind = -1;
    m_contentIdentity.clear();
    setDetentIndex(0);
    // Assigned directly so that content and phase are both cleared before their signals go out;
    // setPhase would emit phaseChanged ahead of contentChanged.
    m_phase = Phase::hidden;
    emit contentChanged();
    emit phaseChanged();
    // The store is cleared only while it still holds a case of this presentation's own kind.
    if (std::exchange(m_userDismissed, false) && m_router) {
        if (m_cover)
            m_router->dismissCover();
        else
            m_router->dismissSheet();
    }
}
