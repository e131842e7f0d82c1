#pragma once

#include "ui/RootViewModel.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One presentation of the root view (the sheet, or the cover) between the route and what is on
// screen. It keeps the content it shows (kind and identity) while that slides away, so a modal
// leaves with its own screen; a dismissal by the user is reported to the route only once the
// slide has ended, as a platform sheet reports it. QML binds to it and tells it when the panel
// is fully off screen; it holds no timers of its own.
class DloModalPresenter : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(RootViewModel *router READ router WRITE setRouter NOTIFY routerChanged)
    // Which presentation this is: full-screen covers, or sheets.
    Q_PROPERTY(bool cover READ cover WRITE setCover NOTIFY routerChanged)
    // Set by the view: the panel has left the screen (or has not entered it yet).
    Q_PROPERTY(bool offScreen READ offScreen WRITE setOffScreen NOTIFY offScreenChanged)

    // The content shown: -1 when none, else its Dlo.DloActiveSheetKind; kept while it leaves.
    Q_PROPERTY(int contentKind READ contentKind NOTIFY contentChanged)
    Q_PROPERTY(QString contentIdentity READ contentIdentity NOTIFY contentChanged)
    // True while the content should be on screen; false while it leaves and when there is none.
    Q_PROPERTY(bool presented READ presented NOTIFY phaseChanged)
    Q_PROPERTY(bool dismissing READ dismissing NOTIFY phaseChanged)

    // Sheets only: the content's rest heights as fractions of the window (1 = large), the one it
    // rests at, the height up to which the screen underneath stays live, and its background.
    Q_PROPERTY(QList<qreal> detents READ detents NOTIFY contentChanged)
    Q_PROPERTY(int detentIndex READ detentIndex NOTIFY detentIndexChanged)
    Q_PROPERTY(qreal liveBackgroundUpTo READ liveBackgroundUpTo NOTIFY contentChanged)
    Q_PROPERTY(QColor background READ background NOTIFY contentChanged)

public:
    enum class Phase {
        hidden,  // nothing shown
        shown,   // the content is up (or sliding in)
        leaving, // the content slides away; cleared once off screen
    };

    explicit DloModalPresenter(QObject *parent = nullptr);

    RootViewModel *router() const { return m_router; }
    void setRouter(RootViewModel *router);
    bool cover() const { return m_cover; }
    void setCover(bool cover);
    bool offScreen() const { return m_offScreen; }
    void setOffScreen(bool offScreen);

    int contentKind() const { return m_contentKind; }
    QString contentIdentity() const { return m_contentIdentity; }
    Phase phase() const { return m_phase; }
    bool presented() const { return m_phase == Phase::shown; }
    bool dismissing() const { return m_phase == Phase::leaving; }
    QList<qreal> detents() const;
    int detentIndex() const { return m_detentIndex; }
    qreal liveBackgroundUpTo() const;
    QColor background() const;

    // The user sends the content away (a swipe); the route hears of it once it is off screen.
    Q_INVOKABLE void dismiss();
    // The finger left a dragged sheet at `height` (points), moving down at `downwardVelocity`
    // (points per second): it rests at the nearest detent, or is dismissed.
    Q_INVOKABLE void release(qreal height, qreal downwardVelocity, const QList<qreal> &detentHeights);

signals:
    void routerChanged();
    void offScreenChanged();
    void contentChanged();
    void phaseChanged();
    void detentIndexChanged();

private:
    void sync();
    void setPhase(Phase phase);
    void setDetentIndex(int index);
    void finishIfGone();

    QPointer<RootViewModel> m_router;
    bool m_cover = false;
    bool m_offScreen = true;
    int m_contentKind = -1;
    QString m_contentIdentity;
    Phase m_phase = Phase::hidden;
    int m_detentIndex = 0;
    bool m_userDismissed = false;
};
