#pragma once

#include "screens/editor/EditorPanelModel.h"
#include "ui/DloListModel.h"
#include "screens/editor/BackdropThumbnailPreloader.h"

#include <QVariantList>
#include <QVariantMap>

// The backdrop tab's panel: the cut-out switch (the editor's), the four source cards, the studio
// tiles and the five sliders of the store's backdrop settings.
class EditorBackdropPanelModel : public EditorPanelModel
{
    Q_OBJECT
    QML_ELEMENT
    // The studio tiles' thumbnails; tiles show their gradient until theirs is stored.
    Q_PROPERTY(BackdropThumbnailPreloader *thumbnails READ thumbnails WRITE setThumbnails NOTIFY thumbnailsChanged)
    // {type, title, icon}
    Q_PROPERTY(DloListModel *sourceCards READ sourceCards CONSTANT)
    // {backdropId, name, primary, secondary, hasThumbnail, thumbnail}
    Q_PROPERTY(DloListModel *tiles READ tiles CONSTANT)
    // {field, title, from, to, unit}
    Q_PROPERTY(DloListModel *sliders READ sliders CONSTANT)
    Q_PROPERTY(int selectedSource READ selectedSource NOTIFY valuesChanged)
    // The selected tile's id; empty while the source is not the studio podium.
    Q_PROPERTY(QString selectedTile READ selectedTile NOTIFY valuesChanged)
    // field -> value
    Q_PROPERTY(QVariantMap values READ values NOTIFY valuesChanged)

public:
    explicit EditorBackdropPanelModel(QObject *parent = nullptr);

    BackdropThumbnailPreloader *thumbnails() const { return m_thumbnails; }
    void setThumbnails(BackdropThumbnailPreloader *thumbnails);
    DloListModel *sourceCards() const { return m_sourceCards; }
    DloListModel *tiles() const { return m_tiles; }
    DloListModel *sliders() const { return m_sliders; }
    int selectedSource() const;
    QString selectedTile() const;
    QVariantMap values() const;

    // The your-photo card opens the picker; the others choose their source.
    Q_INVOKABLE void tapSource(int type);
    Q_INVOKABLE void tapTile(const QString &backdropId);
    // field: "contactShadow", "lightMatch", "mirrorReflection", "edgeShrink", "edgeFeather"
    Q_INVOKABLE void setValue(const QString &field, double value);

signals:
    void thumbnailsChanged();

private:
    void refreshLists();
    QVariantList sourceCardRows() const;
    QVariantList tileRows() const;
    QVariantList sliderRows() const;

    QPointer<BackdropThumbnailPreloader> m_thumbnails;
    DloListModel *const m_sourceCards = new DloListModel({"type", "title", "icon"}, this);
    DloListModel *const m_tiles =
        new DloListModel({"backdropId", "name", "primary", "secondary", "hasThumbnail", "thumbnail"}, this);
    DloListModel *const m_sliders = new DloListModel({"field", "title", "from", "to", "unit"}, this);
};
