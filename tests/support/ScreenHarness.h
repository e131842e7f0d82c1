#pragma once

#include "support/RudiruTest.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QVariantMap>
#include <QWheelEvent>
#include <QtQuickTest/quicktest.h>

#include <functional>
#include <memory>

// A real window under test, as a user meets it: items by object name, clicks, drags and typing
// delivered through the window, and settle() for the end of what they set off. While a harness
// lives every animation and QML Timer ends on its next tick (RudiruTest::InstantAnimations).
// Checks report through Qt Test: after a failed one the calling test function returns at its next
// QVERIFY or, where it goes on, at QTest::currentTestFailed().
class ScreenHarness
{
public:
    explicit ScreenHarness(QQuickWindow *window = nullptr) : m_window(window) {}

    // The application's own window (the harness does not own it).
    void attach(QQuickWindow *window) { m_window = window; }

    // A window of `size` showing the QML file at `source`, with its required properties; the
    // harness owns it. Returns false (with a Qt Test failure) when it did not load or show.
    bool show(const QString &source, const QVariantMap &properties, QSize size,
              const std::function<void(QQmlEngine *)> &prepare = {})
    {
        m_view = std::make_unique<QQuickView>();
        m_view->engine()->addImportPath(QStringLiteral("qrc:/"));
        if (prepare)
            prepare(m_view->engine());
        m_view->setInitialProperties(properties);
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(size);
        m_view->setSource(source.startsWith(QLatin1String("qrc:")) ? QUrl(source) : QUrl::fromLocalFile(source));
        m_window = m_view.get();
        if (m_view->status() != QQuickView::Ready) {
            const QString error = m_view->errors().isEmpty() ? QStringLiteral("not ready") : m_view->errors().first().toString();
            QTest::qFail(qPrintable(error), __FILE__, __LINE__);
            return false;
        }
        m_view->show();
        if (!QTest::qWaitForWindowExposed(m_view.get(), RudiruTest::kWaitLimitMs)) {
            QTest::qFail("window not exposed", __FILE__, __LINE__);
            return false;
        }
        settle();
        return true;
    }
    // Closes the window the harness made.
    void close()
    {
        if (m_window == m_view.get())
            m_window = nullptr;
        m_view.reset();
    }

    QQuickWindow *window() const { return m_window; }
    QQuickItem *root() const
    {
        if (m_view && m_view->rootObject())
            return m_view->rootObject();
        return m_window ? m_window->contentItem() : nullptr;
    }
    QSize size() const { return m_window->size(); }

    // Resizes the window and waits until its content has taken the size.
    void resize(QSize size)
    {
        m_window->resize(size);
        QTRY_COMPARE(m_window->contentItem()->size(), QSizeF(size));
        settle();
    }

    // The first shown item of that name (screens keep hidden twins, a layout not in use), or null.
    QQuickItem *item(const QString &name, QQuickItem *under = nullptr) const
    {
        return findShown(under ? under : root(), name);
    }
    // The first item of that name, shown or not, or null. Repeater and list rows have no QObject
    // parent, so the item tree is walked.
    QQuickItem *anyItem(const QString &name, QQuickItem *under = nullptr) const
    {
        return findAny(under ? under : root(), name);
    }
    // Every item of that name, shown or not, in tree order.
    QList<QQuickItem *> items(const QString &name, QQuickItem *under = nullptr) const
    {
        QList<QQuickItem *> found;
        collect(under ? under : root(), name, found);
        return found;
    }
    // A data function's rows for the two window sizes a screen lays out for: column "size".
    static void addSizeRows()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("portrait 430x932") << QSize(430, 932);
        QTest::newRow("wide 1280x800") << QSize(1280, 800);
    }

    // Shown and fully opaque (an item fading in or out is neither).
    static bool isShown(const QQuickItem *item) { return item && item->isVisible() && item->opacity() > 0.99; }
    bool isShown(const QString &name) const { return isShown(item(name)); }

    static QRectF sceneRect(const QQuickItem *item)
    {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }
    static QPointF sceneCentre(const QQuickItem *item) { return sceneRect(item).center(); }
    // The item lies inside the window (a pixel of rounding allowed).
    bool insideWindow(const QQuickItem *item) const
    {
        return QRectF(QPointF(0, 0), QSizeF(m_window->size())).adjusted(-1, -1, 1, 1).contains(sceneRect(item));
    }
    // The reading direction of a row: `first` stands before `second` (to the right when mirrored).
    static bool readsBefore(const QQuickItem *first, const QQuickItem *second, bool rightToLeft)
    {
        const qreal a = sceneCentre(first).x(), b = sceneCentre(second).x();
        return rightToLeft ? a > b : a < b;
    }

    // A left click at `local` in the item (its centre by default), then settle().
    void click(const QQuickItem *target, std::optional<QPointF> local = std::nullopt)
    {
        clickWithoutSettling(target, local);
        settle();
    }
    // The click alone, for a check of the state it starts (work it sets off, an animation that
    // runs while that work does).
    void clickWithoutSettling(const QQuickItem *target, std::optional<QPointF> local = std::nullopt)
    {
        QVERIFY2(target, "no item to click");
        QVERIFY2(target->isVisible(), qPrintable(target->objectName() + QStringLiteral(" is hidden")));
        const QPointF at = target->mapToScene(local.value_or(QPointF(target->width() / 2, target->height() / 2)));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, at.toPoint());
    }
    // Clicks the shown item of that name once it is there.
    void click(const QString &name)
    {
        QQuickItem *target = nullptr;
        QTRY_VERIFY2((target = item(name)), qPrintable(name));
        click(target);
    }
    void clickAt(QPointF scene)
    {
        QTest::mouseClick(m_window, Qt::LeftButton, {}, scene.toPoint());
        settle();
    }
    // A press at `from`, `steps` moves on the straight line to `to`, and the release there.
    void drag(QPointF from, QPointF to, int steps = 8)
    {
        QTest::mousePress(m_window, Qt::LeftButton, {}, from.toPoint());
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(m_window, (from + (to - from) * (qreal(i) / steps)).toPoint());
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, to.toPoint());
        settle();
    }
    // Typed key by key into whatever has the focus.
    void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(m_window, c.toLatin1());
        settle();
    }
    // Selects the focused field's text, then types over it.
    void retype(const QString &text)
    {
        QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
        type(text);
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(m_window, key, modifiers);
        settle();
    }
    // One turn of the mouse wheel at a scene point (120 is one notch, up positive), as the window
    // system delivers it, then settle().
    void wheel(QPointF at, int angleDeltaY, Qt::KeyboardModifiers modifiers = {})
    {
        QWheelEvent event(at, m_window->mapToGlobal(at), QPoint(), QPoint(0, angleDeltaY), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(m_window, &event);
        settle();
    }

    // Scrolls the Flickable that holds `target` so that it is in view (a third down).
    void reveal(QQuickItem *flickable, QQuickItem *target)
    {
        QVERIFY(flickable && target);
        auto *content = flickable->property("contentItem").value<QQuickItem *>();
        const qreal y = target->mapToItem(content, QPointF(0, 0)).y();
        const qreal end = std::max<qreal>(0, flickable->property("contentHeight").toReal() - flickable->height());
        flickable->setProperty("contentY", std::clamp(y - flickable->height() / 3, 0.0, end));
        settle();
    }
    void scrollToEnd(QQuickItem *flickable)
    {
        QVERIFY(flickable);
        const qreal end = flickable->property("contentHeight").toReal() - flickable->height();
        flickable->setProperty("contentY", std::max<qreal>(0, end));
        settle();
    }

    // Delivers what is queued, lets every animation end and waits until the window has laid
    // itself out again.
    void settle()
    {
        m_animations.settle();
        if (m_window && m_window->isExposed())
            QVERIFY(QQuickTest::qWaitForPolish(m_window));
    }

    // Until the window has drawn its next frame (what arrives between frames, such as touch
    // moves, is handed on then).
    void nextFrame()
    {
        QSignalSpy drawn(m_window, &QQuickWindow::frameSwapped);
        m_window->update();
        QTRY_VERIFY(!drawn.isEmpty());
    }

    QImage grab() const { return m_window->grabWindow(); }
    // The colour a grab shows at `local` in the item.
    QColor colourAt(const QImage &shot, const QQuickItem *target, QPointF local) const
    {
        return shot.pixelColor((target->mapToScene(local) * shot.devicePixelRatio()).toPoint());
    }

private:
    static QQuickItem *findAny(QQuickItem *node, const QString &name)
    {
        if (!node)
            return nullptr;
        if (node->objectName() == name)
            return node;
        for (QQuickItem *child : node->childItems())
            if (QQuickItem *found = findAny(child, name))
                return found;
        return nullptr;
    }
    static QQuickItem *findShown(QQuickItem *node, const QString &name)
    {
        if (!node || !node->isVisible())
            return nullptr;
        if (node->objectName() == name)
            return node;
        for (QQuickItem *child : node->childItems())
            if (QQuickItem *found = findShown(child, name))
                return found;
        return nullptr;
    }
    static void collect(QQuickItem *node, const QString &name, QList<QQuickItem *> &found)
    {
        if (!node)
            return;
        if (node->objectName() == name)
            found.append(node);
        for (QQuickItem *child : node->childItems())
            collect(child, name, found);
    }

    RudiruTest::InstantAnimations m_animations;
    QQuickWindow *m_window = nullptr;
    std::unique_ptr<QQuickView> m_view;
};
