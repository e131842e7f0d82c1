/*
 * Feeds the logo panel from the store: getters read the ratio, watermark and product-code settings
 * on demand, and setters write them back. Each watermark setter copies the whole config, changes
 * one field and stores the copy, so the other fields survive. The store's signals then come back
 * through EditorPanelModel as valuesChanged.
 */
#include "screens/editor/EditorLogoPanelModel.h"

#include "localization/L10n.h"
#include "services/ProductCodeFormatter.h"
#include "ui/DloHaptics.h"

#include <algorithm>

EditorLogoPanelModel::EditorLogoPanelModel(QObject *parent) : EditorPanelModel(parent)
{
    connect(this, &EditorPanelModel::textsChanged, this, [this] { m_ratios->setRows(ratioRows()); });
    // English titles until a store is set and textsChanged rebuilds them.
    m_ratios->setRows(ratioRows());
}

QVariantList EditorLogoPanelModel::ratioRows() const
{
    QVariantList list;
    const DloLanguage language = m_store ? m_store->language() : DloLanguage::en;
    // Rows follow allCases, the same list tapRatio indexes, so row and ratio stay in step.
    for (DloAspectRatio ratio : Dlo::allCases<DloAspectRatio>())
        list.append(QVariantMap{{"title", L10n::t(Dlo::displayKey(ratio), language)}});
    return list;
}

int EditorLogoPanelModel::selectedRatio() const
{
    // Without a store, -1 matches no row.
    return m_store ? int(m_store->aspectRatio()) : -1;
}

bool EditorLogoPanelModel::watermarkEnabled() const
{
    return m_store && m_store->shopWatermark().enabled;
}

bool EditorLogoPanelModel::useCustomLogo() const
{
    return m_store && m_store->shopWatermark().useCustomLogoImage;
}

double EditorLogoPanelModel::opacity() const
{
    return m_store ? m_store->shopWatermark().opacity : 0;
}

QString EditorLogoPanelModel::codePlaceholder() const
{
    if (!m_store)
        return {};
    const ProductCodeConfig &config = m_store->productCodeConfig();
    return ProductCodeFormatter::preview(config).display;
}

void EditorLogoPanelModel::tapRatio(int index)
{
    const auto &all = Dlo::allCases<DloAspectRatio>();
    // Checked before the haptic, so a tap that changes nothing gives no feedback.
    if (!m_store || index < 0 || index >= all.size())
        return;
    DloHaptics::selectionGen().fire();
    m_store->setAspectRatio(all[index]);
}

void EditorLogoPanelModel::setWatermarkEnabled(bool on)
{
    if (!m_store)
        return;
    ShopWatermarkConfig watermark = m_store->shopWatermark();
    watermark.enabled = on;
    m_store->setShopWatermark(watermark);
}

void EditorLogoPanelModel::tapLogoMode(bool png)
{
    if (!m_store)
        return;
    DloHaptics::selectionGen().fire();
    ShopWatermarkConfig watermark = m_store->shopWatermark();
    watermark.useCustomLogoImage = png;
    m_store->setShopWatermark(watermark);
}

void EditorLogoPanelModel::setOpacity(double value)
{
    if (!m_store)
        return;
    ShopWatermarkConfig watermark = m_store->shopWatermark();
    // Held within 10 to 85: 0 is stored as 10 and 100 as 85.
    watermark.opacity = std::clamp(value, kMinOpacity, kMaxOpacity);
    m_store->setShopWatermark(watermark);
}
