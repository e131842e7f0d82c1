#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <vector>

// A layer that Escape closes: a sheet, a cover, a drop-down panel, a sheet inside a screen. Put
// one inside the layer and bind `shown`; it asks the layer to close through `dismissRequested`.
// Layers close last opened first, so a sheet raised inside a cover goes before the cover, and a
// layer hidden with its screen (the camera's panel under the tabletop screen) is passed over.
class DloDismissible : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)

public:
    explicit DloDismissible(QQuickItem *parent = nullptr);
    ~DloDismissible() override;

    bool shown() const { return m_shown; }
    void setShown(bool shown);

    // Escape in `window`: asks the layer opened last that is shown and on screen to close; false
    // when there is none.
    static bool dismissTop(const QQuickWindow *window);
    // That layer, or none.
    static DloDismissible *top(const QQuickWindow *window);

signals:
    void shownChanged();
    void dismissRequested();

private:
    bool m_shown = false;
    quint64 m_openedAt = 0;
};

// QML's way to the window's open layers.
class DloDismissStack : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(DloDismissStack)
    QML_SINGLETON

public:
    using QObject::QObject;
    // Escape pressed in the window that shows `item`.
    Q_INVOKABLE bool dismissTop(QQuickItem *item) const
    {
        return item && DloDismissible::dismissTop(item->window());
    }
};
