#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

// What Qt Quick Dialogs' file dialog needs around it. Where the desktop offers no dialog of its
// own, Qt Quick draws one, which needs the folder-list module (qml6-module-qt-labs-folderlistmodel):
// without it Qt 6.4 crashes in FileDialog.open(), so the sheets ask first and say when there is
// none. That dialog also lays each file's size and date out in the width of its filter box, which
// on a narrow window is far less than the row, and the two overlap: they are spread over the row.
class DloFileDialogs : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Whether a file dialog can be shown from `within`'s engine (the answer is kept per engine).
    Q_INVOKABLE static bool available(QQuickItem *within);
    // For every file dialog shown in the window of `within`, now and for the rows it makes later.
    Q_INVOKABLE static void spreadRows(QQuickItem *within);
};
