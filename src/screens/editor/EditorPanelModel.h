#pragma once

#include "state/AppStateStore.h"
#include "screens/editor/PhotoEditorController.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// What the editor's tab panels share: the store and the editor they edit, and two change signals.
// The panels' lists of controls follow the language only (textsChanged), so their delegates
// survive a slider drag; the values the controls show change with every store or editor change.
class EditorPanelModel : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(AppStateStore *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(PhotoEditorController *editor READ editor WRITE setEditor NOTIFY editorChanged)

public:
    using QObject::QObject;
    ~EditorPanelModel() override;

    AppStateStore *store() const { return m_store; }
    void setStore(AppStateStore *store);
    PhotoEditorController *editor() const { return m_editor; }
    void setEditor(PhotoEditorController *editor);

signals:
    void storeChanged();
    void editorChanged();
    void textsChanged();
    void valuesChanged();

protected:
    QPointer<AppStateStore> m_store;
    QPointer<PhotoEditorController> m_editor;

private:
    QList<QMetaObject::Connection> m_storeConnections;
    QMetaObject::Connection m_editorConnection;
};
