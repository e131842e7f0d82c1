/*
 * Probes whether a file dialog can work in an engine, and widens the detail rows of file lists
 * found in a window. Both keep their state as dynamic properties on the engine or list concerned,
 * so it disappears with that object. Lists are found by walking the item tree, so spreadRows must
 * run once the dialog's items exist in the window.
 */
#include "ui/DloFileDialogs.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

namespace {

// Object names and properties of Qt Quick Dialogs' file dialog rows.
constexpr char kListName[] = "fileDialogListView";
constexpr char kRowWidth[] = "fileDetailRowWidth";
constexpr char kSpread[] = "_dloRowsSpread";
constexpr char kAvailable[] = "_dloFileDialogsAvailable";

void collectLists(QQuickItem *item, QList<QQuickItem *> &lists)
{
    if (item->objectName() == QLatin1String(kListName))
        lists.append(item);
    for (QQuickItem *child : item->childItems())
        collectLists(child, lists);
}

void spreadListRows(QQuickItem *list)
{
    const auto *rows = list->property("contentItem").value<QQuickItem *>();
    if (!rows)
        return;
    for (QQuickItem *row : rows->childItems()) {
        // Children without this property are not file rows and are skipped. A 400-wide list with 8
        // of right padding gives 392.
        if (row->property(kRowWidth).isValid())
            row->setProperty(kRowWidth, int(list->width() - row->property("rightPadding").toReal()));
    }
}

} // namespace

bool DloFileDialogs::available(QQuickItem *within)
{
    QQmlEngine *engine = within ? qmlEngine(within) : nullptr;
    if (!engine)
        return false;
    // An invalid variant means this engine has not been probed yet; a stored false is valid and is
    // returned as the answer.
    const QVariant known = engine->property(kAvailable);
    if (known.isValid())
        return known.toBool();
    QQmlComponent probe(engine);
    probe.setData("import Qt.labs.folderlistmodel\nFolderListModel {}\n", QUrl());
    // Only success matters, so the probe object is destroyed on return. A missing module leaves
    // the component not ready and the pointer null.
    const std::unique_ptr<QObject> made(probe.isReady() ? probe.create() : nullptr);
    const bool ok = made != nullptr;
    engine->setProperty(kAvailable, ok);
    return ok;
}

void DloFileDialogs::spreadRows(QQuickItem *within)
{
    QQuickWindow *window = within ? within->window() : nullptr;
    if (!window)
        return;
    QList<QQuickItem *> lists;
    collectLists(window->contentItem(), lists);
    for (QQuickItem *list : std::as_const(lists)) {
        spreadListRows(list);
        // Repeated calls resize the rows again but must not connect a second time.
        if (list->property(kSpread).toBool())
            continue;
        list->setProperty(kSpread, true);
        // Rows created later, as when scrolling, arrive as new children and need the width too.
        // The list is the context object, so the connection ends with it.
        if (auto *rows = list->property("contentItem").value<QQuickItem *>())
            QObject::connect(rows, &QQuickItem::childrenChanged, list, [list] { spreadListRows(list); });
        QObject::connect(list, &QQuickItem::widthChanged, list, [list] { spreadListRows(list); });
    }
}
