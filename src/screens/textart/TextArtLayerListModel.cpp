/*
 * Turns the layer list into rows that QML can draw, keeping a badge, its image token and the
 * selection marks for each layer. Two parallel lists hold the state, so each insertion, removal or
 * reset changes m_layers and m_rows together. setLayers merges a new list into them, setCanvas
 * redraws the badges for another canvas or language, and setMarks updates only the marks.
 * refreshBadge fetches and publishes an image, dropBadge withdraws it, and data combines the
 * stored values with the canvas size when a view asks.
 */
#include "screens/textart/TextArtLayerListModel.h"

#include "services/StudioBadgeCache.h"
#include "screens/textart/TextArtBadgeImageProvider.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

// The comparison is strict, so a layer at exactly 1.85 still gets 3 pixels per unit.
constexpr double kRasterScaleThreshold = 1.85;
constexpr QSizeF kUndrawableBoxUnits{60, 32};
// In canvas points, not logical units, so the touch area keeps this minimum however small the
// canvas is.
constexpr qreal kMinHitSize = 28;

// Roles announced for every changed layer. Kind is among them although it isn't geometry, because
// setLayers sends this list whether or not the look changed.
QVector<int> geometryRoles()
{
    return {TextArtLayerListModel::CenterXRole, TextArtLayerListModel::CenterYRole,
            TextArtLayerListModel::LayerScaleRole, TextArtLayerListModel::RotationRole,
            TextArtLayerListModel::LayerOpacityRole, TextArtLayerListModel::KindRole};
}

// Roles that data derives from the row's badge, so they go stale whenever refreshBadge runs.
QVector<int> badgeRoles()
{
    return {TextArtLayerListModel::BadgeSourceRole, TextArtLayerListModel::ImageWidthRole,
            TextArtLayerListModel::ImageHeightRole, TextArtLayerListModel::HitWidthRole,
            TextArtLayerListModel::HitHeightRole};
}

} // namespace

TextArtLayerListModel::TextArtLayerListModel(QObject *parent) : QAbstractListModel(parent) {}

TextArtLayerListModel::~TextArtLayerListModel()
{
    for (Row &row : m_rows)
        dropBadge(row);
}

int TextArtLayerListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_layers.size());
}

qreal TextArtLayerListModel::rasterScaleFor(double layerScale)
{
    return layerScale > kRasterScaleThreshold ? 4 : 3;
}

// A 720 by 1280 canvas gives a unit of 2 and a logical canvas of 360 by 640. The floor of 1 keeps
// the unit above zero, so logicalCanvas can divide by it even for an empty canvas.
qreal TextArtLayerListModel::unitFor(const QSizeF &canvasSize)
{
    return std::max(std::min(canvasSize.width(), canvasSize.height()), 1.0) / 360.0;
}

double TextArtLayerListModel::clampCenter(double value)
{
    // NaN fails the comparison and so takes the 0.98 branch; testing the lower bound first would
    // not guarantee that.
    return value < 0.98 ? std::max(value, 0.02) : 0.98;
}

QSizeF TextArtLayerListModel::logicalCanvas() const
{
    const qreal unit = unitFor(m_canvasSize);
    return {m_canvasSize.width() / unit, m_canvasSize.height() / unit};
}

QVariant TextArtLayerListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_layers.size())
        return {};
    const TextArtLayer &layer = m_layers.at(index.row());
    const Row &row = m_rows.at(index.row());
    const qreal unit = unitFor(m_canvasSize);
    // The layer's own scale is not applied here; it goes out separately through LayerScaleRole.
    // Without a badge the fallback box stands in, so at a unit of 0.5 it is 30 by 16 points and
    // the hit area becomes 30 by 28.
    const QSizeF box = (row.badge ? row.badge->logicalBoxSize : kUndrawableBoxUnits) * unit;
    switch (role) {
    case LayerIdRole: return layer.id.toString(QUuid::WithoutBraces);
    case KindRole: return int(layer.kind);
    case CenterXRole: return m_canvasSize.width() * clampCenter(layer.normalizedX);
    case CenterYRole: return m_canvasSize.height() * clampCenter(layer.normalizedY);
    case LayerScaleRole: return layer.scale;
    case RotationRole: return layer.rotationDegrees;
    case LayerOpacityRole: return layer.opacity;
    case BadgeSourceRole:
        return row.token.isEmpty() ? QString()
                                   : QStringLiteral("image://%1/%2")
                                         .arg(QLatin1String(TextArtBadgeImageProvider::kProviderId), row.token);
    case ImageWidthRole:
        // The padding lies on both sides of the box, hence twice. The hit size leaves it out.
        return row.badge ? (row.badge->logicalBoxSize.width() + 2 * row.badge->logicalPad) * unit : box.width();
    case ImageHeightRole:
        return row.badge ? (row.badge->logicalBoxSize.height() + 2 * row.badge->logicalPad) * unit : box.height();
    case HitWidthRole: return std::max(box.width(), kMinHitSize);
    case HitHeightRole: return std::max(box.height(), kMinHitSize);
    case IsSelectedRole: return row.marks.isSelected;
    case IsMultiSelectedRole: return row.marks.isMultiSelected;
    case ShowsMemberFrameRole: return row.marks.showsMemberFrame;
    default: return {};
    }
}

QHash<int, QByteArray> TextArtLayerListModel::roleNames() const
{
    return {{LayerIdRole, "layerId"},         {KindRole, "kind"},
            {CenterXRole, "centerX"},         {CenterYRole, "centerY"},
            {LayerScaleRole, "layerScale"},   {RotationRole, "layerRotation"},
            {LayerOpacityRole, "layerOpacity"}, {BadgeSourceRole, "badgeSource"},
            {ImageWidthRole, "imageWidth"},   {ImageHeightRole, "imageHeight"},
            {HitWidthRole, "hitWidth"},       {HitHeightRole, "hitHeight"},
            {IsSelectedRole, "isSelected"},   {IsMultiSelectedRole, "isMultiSelected"},
            {ShowsMemberFrameRole, "showsMemberFrame"}};
}

// Copies b's identity and placement onto a, then compares the rest, so any other field the
// equality covers counts as look. Scale is ignored here because setLayers checks separately
// whether it changes the raster scale.
bool TextArtLayerListModel::sameLook(const TextArtLayer &a, const TextArtLayer &b)
{
    TextArtLayer placed = a;
    placed.id = b.id;
    placed.groupId = b.groupId;
    placed.normalizedX = b.normalizedX;
    placed.normalizedY = b.normalizedY;
    placed.scale = b.scale;
    placed.rotationDegrees = b.rotationDegrees;
    placed.opacity = b.opacity;
    return placed == b;
}

void TextArtLayerListModel::dropBadge(Row &row)
{
    TextArtBadgeImageProvider::withdraw(row.token);
    row.token.clear();
    row.badge.reset();
}

// Reads the layer from m_layers, so the new layer must be stored there, with its row in place,
// before this is called.
void TextArtLayerListModel::refreshBadge(int index)
{
    Row &row = m_rows[index];
    const TextArtLayer &layer = m_layers.at(index);
    dropBadge(row);
    row.rasterScale = rasterScaleFor(layer.scale);
    // With an empty canvas the row keeps no badge and an empty token; setCanvas asks again once
    // the size changes.
    if (m_canvasSize.isEmpty())
        return;
    ++m_badgeRequests;
    row.badge = StudioBadgeCache::shared().badge(layer, logicalCanvas(), row.rasterScale, m_language);
    if (row.badge)
        row.token = TextArtBadgeImageProvider::publish(row.badge->image);
}

void TextArtLayerListModel::setLayers(const QList<TextArtLayer> &layers)
{
    QSet<QUuid> incoming;
    for (const TextArtLayer &layer : layers)
        incoming.insert(layer.id);

    // Runs backwards so that removing a row doesn't shift the indexes still to be visited.
    for (int i = int(m_layers.size()) - 1; i >= 0; --i) {
        if (incoming.contains(m_layers.at(i).id))
            continue;
        beginRemoveRows({}, i, i);
        dropBadge(m_rows[i]);
        m_layers.removeAt(i);
        m_rows.removeAt(i);
        endRemoveRows();
    }

    // The rows kept must come in the new order; anything else (a reorder, a repeated id) is rare
    // enough to rebuild every row.
    QSet<QUuid> kept;
    for (const TextArtLayer &layer : m_layers)
        kept.insert(layer.id);
    QList<QUuid> keptInNewOrder;
    for (const TextArtLayer &layer : layers)
        if (kept.contains(layer.id))
            keptInNewOrder.append(layer.id);
    // A repeated id makes the set smaller than the list, and a repeat of a kept id also makes the
    // kept list longer than m_layers.
    bool sameOrder = keptInNewOrder.size() == m_layers.size() && incoming.size() == layers.size();
    for (int i = 0; sameOrder && i < m_layers.size(); ++i)
        sameOrder = m_layers.at(i).id == keptInNewOrder.at(i);

    if (!sameOrder) {
        beginResetModel();
        for (Row &row : m_rows)
            dropBadge(row);
        m_layers = layers;
        // Fresh rows also clear the selection marks, so setMarks has to run again after a rebuild.
        m_rows = QList<Row>(layers.size());
        for (int i = 0; i < m_layers.size(); ++i)
            refreshBadge(i);
        endResetModel();
        return;
    }

    // The rows left are now a subsequence of the new list, so one forward pass is enough. With A,
    // C becoming A, B, C, position 1 holds C instead of B, B is inserted there, and C then matches
    // at position 2.
    for (int j = 0; j < layers.size(); ++j) {
        const TextArtLayer &next = layers.at(j);
        if (j < m_layers.size() && m_layers.at(j).id == next.id) {
            const TextArtLayer &current = m_layers.at(j);
            if (current == next)
                continue;
            // Must be worked out before the assignment below, since current refers to the entry
            // being overwritten. Scaling from 1.2 to 1.5 keeps the badge, while 1.5 to 2 moves the
            // raster scale from 3 to 4 and fetches a new one.
            const bool lookChanged = !sameLook(current, next)
                || rasterScaleFor(next.scale) != m_rows.at(j).rasterScale;
            m_layers[j] = next;
            QVector<int> roles = geometryRoles();
            if (lookChanged) {
                refreshBadge(j);
                roles += badgeRoles();
            }
            emit dataChanged(index(j), index(j), roles);
            continue;
        }
        beginInsertRows({}, j, j);
        m_layers.insert(j, next);
        m_rows.insert(j, Row{});
        // The badge is fetched before endInsertRows, so views first read the row with its image
        // already set.
        refreshBadge(j);
        endInsertRows();
    }
}

void TextArtLayerListModel::setCanvas(const QSizeF &canvasSize, DloLanguage language)
{
    if (canvasSize == m_canvasSize && language == m_language)
        return;
    m_canvasSize = canvasSize;
    m_language = language;
    for (int i = 0; i < m_layers.size(); ++i)
        refreshBadge(i);
    // Centres are computed from the canvas size, so the geometry roles are announced along with
    // the badge roles.
    if (!m_layers.isEmpty())
        emit dataChanged(index(0), index(int(m_layers.size()) - 1), geometryRoles() + badgeRoles());
}

void TextArtLayerListModel::setMarks(const QList<Marks> &marks)
{
    // Stops at the shorter list: surplus marks are ignored, and rows without an entry keep the
    // marks they had.
    for (int i = 0; i < m_rows.size() && i < marks.size(); ++i) {
        if (m_rows.at(i).marks == marks.at(i))
            continue;
        m_rows[i].marks = marks.at(i);
        emit dataChanged(index(i), index(i), {IsSelectedRole, IsMultiSelectedRole, ShowsMemberFrameRole});
    }
}
