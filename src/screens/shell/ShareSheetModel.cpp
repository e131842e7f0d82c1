/*
 * Copies the share service's items into a list model and derives from them whether a picture is
 * included. Both are refreshed when the service's active state changes or another service is set.
 */
#include "screens/shell/ShareSheetModel.h"

#include <algorithm>

ShareSheetModel::ShareSheetModel(QObject *parent) : QObject(parent) {}

void ShareSheetModel::setShare(QObject *share)
{
    auto *sheetShare = qobject_cast<SheetShareService *>(share);
    if (sheetShare == m_share)
        return;
    if (m_share)
        disconnect(m_share, nullptr, this, nullptr);
    m_share = sheetShare;
    if (m_share)
        connect(m_share, &SheetShareService::activeChanged, this, &ShareSheetModel::refreshItems);
    refreshItems();
    emit shareChanged();
}

void ShareSheetModel::refreshItems()
{
    const QList<ShareItem> items = m_share ? m_share->items() : QList<ShareItem>();
    m_items->setRows(m_share ? m_share->itemSummaries() : QVariantList());
    const bool hasImage = std::any_of(items.begin(), items.end(), [](const ShareItem &item) { return item.isImage(); });
    // Signalled only when the answer flips; the rows are already replaced by then.
    if (hasImage == m_hasImage)
        return;
    m_hasImage = hasImage;
    emit hasImageChanged();
}
