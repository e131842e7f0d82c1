#pragma once

#include "models/TextArtLayer.h"
#include "services/TextArtRenderer.h"

#include <QAbstractListModel>
#include <QSet>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The canvas's layers as rows for QML, keyed by layer id, in drawing order, with everything a
// layer view draws already in canvas points: its clamped centre, badge, boxes and selection marks.
// A new list is merged row by row: geometry changes only touch their roles, and a badge is asked
// of StudioBadgeCache again only when the layer's look, its raster scale (3, or 4 above a scale of
// 1.85), the canvas or the language changes — so a gesture never re-rasterises a layer.
class TextArtLayerListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The canvas controller owns its layer list")

public:
    enum Role {
        LayerIdRole = Qt::UserRole + 1,
        KindRole,
        CenterXRole,
        CenterYRole,
        LayerScaleRole,
        RotationRole,
        LayerOpacityRole,
        BadgeSourceRole,
        ImageWidthRole,
        ImageHeightRole,
        HitWidthRole,
        HitHeightRole,
        IsSelectedRole,
        IsMultiSelectedRole,
        ShowsMemberFrameRole,
    };

    // What decides a layer's selection marks.
    struct Marks
    {
        bool isSelected = false;
        bool isMultiSelected = false;
        bool showsMemberFrame = false;
        bool operator==(const Marks &) const = default;
    };

    explicit TextArtLayerListModel(QObject *parent = nullptr);
    ~TextArtLayerListModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<TextArtLayer> &layers() const { return m_layers; }
    void setLayers(const QList<TextArtLayer> &layers);
    void setCanvas(const QSizeF &canvasSize, DloLanguage language);
    void setMarks(const QList<Marks> &marks); // one per layer, in list order

    // 3 pixels per logical unit, 4 for layers scaled beyond 1.85.
    static qreal rasterScaleFor(double layerScale);
    // Points per logical unit: the short side is 360 units, never less than 1/360 point each.
    static qreal unitFor(const QSizeF &canvasSize);
    // clamp(v, 0.02, 0.98) as the canvas places centres (NaN and above 0.98 give 0.98).
    static double clampCenter(double value);

    // How many badges were asked of the cache so far (tests and benchmarks).
    int badgeRequests() const { return m_badgeRequests; }

private:
    struct Row
    {
        std::optional<CachedLayerBadge> badge;
        QString token;
        qreal rasterScale = 0;
        Marks marks;
    };

    void refreshBadge(int row);
    void dropBadge(Row &row);
    static bool sameLook(const TextArtLayer &a, const TextArtLayer &b);
    QSizeF logicalCanvas() const;

    QList<TextArtLayer> m_layers;
    QList<Row> m_rows;
    QSizeF m_canvasSize;
    DloLanguage m_language = DloLanguage::en;
    int m_badgeRequests = 0;
};
