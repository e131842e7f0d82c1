#pragma once

#include <QList>
#include <QMarginsF>
#include <QSizeF>

#include <functional>

class QObject;
class QWindow;

// Window facts the declarative layout does not give: the front window's safe-area insets and a
// short, bounded wait until no modal window is up.
namespace DloSafeArea {

enum class DeviceKind { phone, tablet, desktop };

inline constexpr int kModalPollIntervalMs = 35;
inline constexpr int kModalPollPasses = 12;

// A window as seen by the front-window pick: whether its scene is in the foreground and active,
// and whether it is the key window.
struct WindowCandidate
{
    QWindow *window = nullptr;
    bool sceneActive = false;
    bool keyWindow = false;
};

// The first window of the first active scene, else of the first scene; the key window wins
// within a scene. Candidates are grouped by scene in listing order.
QWindow *frontWindow(const QList<QList<WindowCandidate>> &scenes);
// The same over the application's visible top-level windows (one scene on a desktop).
QWindow *frontWindow();

// On an upright phone at least 800 points tall, a top inset below 20 becomes 50 and a bottom
// inset below 16 becomes 34. Every other device and shape keeps the reported insets.
QMarginsF adjustedInsets(QMarginsF reported, QSizeF bounds, DeviceKind device);

// Insets of the front window. Desktop windows report none.
QMarginsF hardwareWindowInsets();

// Calls `done` on `context`'s thread once `isPresenting` says no modal is up, polling every 35 ms
// for at most 12 passes (about 420 ms), then calls it regardless. Without a predicate it asks
// whether the application has a modal window. `done` is dropped if `context` goes away.
void waitForModalDismissalIfNeeded(QObject *context, std::function<void()> done,
                                   std::function<bool()> isPresenting = {});

} // namespace DloSafeArea
