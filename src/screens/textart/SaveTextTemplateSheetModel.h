#pragma once

#include "state/AppStateStore.h"
#include "models/TextTemplatePreset.h"
#include "screens/textart/TextArtCanvasController.h"
#include "ui/DloListModel.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class TextTemplateStore;

// The save-as-template sheet: the photo's layers offered as rows, all ticked on opening, a name,
// and the save that stores the ticked layers (in the presenter's order) as a user template.
class SaveTextTemplateSheetModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppStateStore *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(QString templateName READ templateName WRITE setTemplateName NOTIFY templateNameChanged)
    // {layerId, title, subtitle, symbol, grouped, selected} per layer, in layer order.
    Q_PROPERTY(DloListModel *rows READ rows CONSTANT)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY rowsChanged)
    Q_PROPERTY(int layerCount READ layerCount NOTIFY rowsChanged)
    Q_PROPERTY(QString saveLabel READ saveLabel NOTIFY rowsChanged)

public:
    explicit SaveTextTemplateSheetModel(QObject *parent = nullptr);

    AppStateStore *store() const { return m_store; }
    void setStore(AppStateStore *store);
    // Defaults to the shared store.
    void setTemplateStore(TextTemplateStore *templates) { m_templates = templates; }

    // The layers offered; every one of them starts ticked, as the sheet opens.
    void setLayers(const QList<TextArtLayer> &layers);
    Q_INVOKABLE void setLayersFrom(TextArtCanvasController *canvas);

    QString templateName() const { return m_templateName; }
    void setTemplateName(const QString &name);
    DloListModel *rows() const { return m_rows; }
    int selectedCount() const { return int(m_selectedIDs.size()); }
    int layerCount() const { return int(m_layers.size()); }
    QString saveLabel() const;

    Q_INVOKABLE void toggle(const QString &layerId);
    Q_INVOKABLE void selectAll();
    // Stores the ticked layers; false (and nothing stored) when none is ticked.
    Q_INVOKABLE bool save();
    const TextTemplatePreset &savedTemplate() const { return m_saved; }

    static QString rowTitle(const TextArtLayer &layer, DloLanguage language);
    static QString layerKindSubtitle(const TextArtLayer &layer, DloLanguage language);

signals:
    void storeChanged();
    void templateNameChanged();
    void rowsChanged();
    void saved(const QString &templateId);
    void dismissRequested();

private:
    QVariantList layerRows() const;
    DloLanguage language() const;

    QPointer<AppStateStore> m_store;
    TextTemplateStore *m_templates = nullptr;
    QList<TextArtLayer> m_layers;
    QSet<QUuid> m_selectedIDs;
    QString m_templateName;
    TextTemplatePreset m_saved;
    DloListModel *const m_rows =
        new DloListModel({"layerId", "title", "subtitle", "symbol", "grouped", "selected"}, this);
};
