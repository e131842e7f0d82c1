/*
 * Picks the window in front, works out its safe-area insets and delays a callback until no modal
 * window is up. The application's visible windows are gathered into one scene and handed to the
 * scene-based pick, which holds the selection rules. The insets come from that window's size
 * through a pure adjustment step. The wait is a chain of timed passes that share one pair of
 * callbacks and end by running the first of them, unless the context object dies.
 */
#include "ui/DloSafeArea.h"

#include "platform/Clock.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include <memory>

namespace DloSafeArea {

QWindow *frontWindow(const QList<QList<WindowCandidate>> &scenes)
{
    // Only the first window's flag is read, so the windows of one scene are expected to agree on
    // `sceneActive`. Empty scenes are skipped before `first()` is called on them.
    const QList<WindowCandidate> *scene = nullptr;
    for (const auto &candidate : scenes)
        if (!candidate.isEmpty() && candidate.first().sceneActive) {
            scene = &candidate;
            break;
        }
    if (!scene && !scenes.isEmpty())
        scene = &scenes.first();
    if (!scene || scene->isEmpty())
        return nullptr;
    for (const WindowCandidate &candidate : *scene)
        if (candidate.keyWindow)
            return candidate.window;
    return scene->first().window;
}

// With no focus window no candidate is key, so the first visible window wins. With no visible
// window the scene is empty and the result is null.
QWindow *frontWindow()
{
    QList<WindowCandidate> scene;
    const bool active = QGuiApplication::applicationState() == Qt::ApplicationActive;
    for (QWindow *window : QGuiApplication::topLevelWindows())
        if (window->isVisible())
            scene.append({window, active, window == QGuiApplication::focusWindow()});
    return frontWindow(QList<QList<WindowCandidate>>{scene});
}

QMarginsF adjustedInsets(QMarginsF reported, QSizeF bounds, DeviceKind device)
{
    if (device != DeviceKind::phone)
        return reported;
    // A 390 by 844 phone reporting 0 and 0 gets 50 and 34. A reported top of 47 stays, since each
    // edge is judged separately.
    if (bounds.height() > bounds.width() && bounds.height() >= 800) {
        if (reported.top() < 20)
            reported.setTop(50);
        if (reported.bottom() < 16)
            reported.setBottom(34);
    }
    return reported;
}

QMarginsF hardwareWindowInsets()
{
    // Qt reports no safe area for desktop windows, and a desktop is neither phone nor tablet.
    const QWindow *window = frontWindow();
    const QSizeF bounds = window ? QSizeF(window->size()) : QSizeF();
    return adjustedInsets(QMarginsF(), bounds, DeviceKind::desktop);
}

namespace {

// Pass 0 looks at once, so `done` can run before the caller gets control back. Passes 0 to 11 look
// at 0 to 385 ms, and the timer that ends at about 420 ms calls `done` unasked. The shared
// pointers let each pass reuse the same two callables instead of copying them.
void poll(QPointer<QObject> context, std::shared_ptr<std::function<void()>> done,
          std::shared_ptr<std::function<bool()>> isPresenting, int pass)
{
    if (!context)
        return;
    if (!(*isPresenting)()) {
        (*done)();
        return;
    }
    Clock::current().schedule(kModalPollIntervalMs, context, [context, done, isPresenting, pass] {
        // After the last pass's sleep the helper gives up without looking again.
        if (pass + 1 >= kModalPollPasses) {
            if (context)
                (*done)();
            return;
        }
        poll(context, done, isPresenting, pass + 1);
    });
}

} // namespace

void waitForModalDismissalIfNeeded(QObject *context, std::function<void()> done,
                                   std::function<bool()> isPresenting)
{
    if (!isPresenting)
        isPresenting = [] { return QGuiApplication::modalWindow() != nullptr; };
    poll(context, std::make_shared<std::function<void()>>(std::move(done)),
         std::make_shared<std::function<bool()>>(std::move(isPresenting)), 0);
}

} // namespace DloSafeArea
