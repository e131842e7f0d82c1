#pragma once

#include <QDir>
#include <QQuickItem>
#include <QString>
#include <QTest>
#include <QWindow>

// Finding items of a real window and naming its pictures, for the window tests of several areas.
namespace QuickItems {

// Repeater and list rows have no QObject parent, so the item tree is walked.
inline QQuickItem *find(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = find(child, name))
            return found;
    return nullptr;
}

// The first shown item of that name: screens keep hidden twins (a layout not in use) in the tree.
inline QQuickItem *findVisible(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name && root->isVisible())
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findVisible(child, name))
            return found;
    return nullptr;
}

// The item's centre in window coordinates.
inline QPointF sceneCentre(const QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
}

// A left click on the item's centre, through the window as a user's click arrives.
inline void clickCentre(QWindow *window, const QQuickItem *item)
{
    QTest::mouseClick(window, Qt::LeftButton, {}, sceneCentre(item).toPoint());
}

// "<temp>/<folder>/<name>.png", the folder made when missing.
inline QString shotPath(const QString &folder, const QString &name)
{
    const QString dir = QDir::temp().filePath(folder);
    QDir().mkpath(dir);
    return QDir(dir).filePath(name + QStringLiteral(".png"));
}

} // namespace QuickItems
