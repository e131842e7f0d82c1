/*
 * Feeds the filters panel from the store: getters read the active recipe and category on demand,
 * while the list models hold rows pushed into them. Taps and slider moves write a category, preset
 * or recipe back to the store, whose change signals return as valuesChanged and make the bindings
 * read again. The chosen hue band is held here instead, so tapBand emits that signal itself.
 */
#include "screens/editor/EditorFiltersPanelModel.h"

#include "data/FilterPresetCatalog.h"
#include "localization/L10n.h"
#include "ui/DloHaptics.h"
#include "ui/DloSliderLabel.h"
#include "models/DloPalette.h"

#include <algorithm>

namespace {

// Chips appear in this order, and tapCategory uses a chip's index to pick from
// allCases<DloFilterCategory>, so the two orders must match.
constexpr const char *kCategoryKeys[] = {"cat.shopCrisp", "cat.dloFood", "cat.cafeSkin", "cat.filmDigicam"};

} // namespace

EditorFiltersPanelModel::EditorFiltersPanelModel(QObject *parent) : EditorPanelModel(parent)
{
    connect(this, &EditorPanelModel::textsChanged, this, [this] { m_categories->setRows(categoryRows()); });
    // The preset row is read again only when the category shown changes, not on every recipe write.
    connect(this, &EditorPanelModel::valuesChanged, this, [this] {
        // m_listedCategory starts at -1, which is also what selectedCategory() gives without a
        // store. When a store arrives with category 0, 0 differs from -1 and the list is filled;
        // when the store goes away, -1 differs again and the list is emptied.
        if (selectedCategory() != m_listedCategory) {
            m_listedCategory = selectedCategory();
            m_presets->setRows(presetRows());
        }
    });
    QVariantList bands;
    for (HSLChannel band : Dlo::allCases<HSLChannel>())
        bands.append(QVariantMap{{"color", DloPalette::hueBand(band)}});
    m_bands->setRows(bands);
    // Until a store is set the titles are English; setStore emits textsChanged, which rebuilds
    // them.
    m_categories->setRows(categoryRows());
}

QVariantList EditorFiltersPanelModel::categoryRows() const
{
    QVariantList list;
    const DloLanguage language = m_store ? m_store->language() : DloLanguage::en;
    for (const char *key : kCategoryKeys)
        list.append(QVariantMap{{"title", L10n::t(QString::fromLatin1(key), language)}});
    return list;
}

QVariantList EditorFiltersPanelModel::presetRows() const
{
    QVariantList list;
    if (!m_store)
        return list;
    for (const DloFilterPreset &p : FilterPresetCatalog::presets(m_store->selectedFilterCategory()))
        list.append(QVariantMap{{"presetId", p.id}, {"name", p.name}});
    return list;
}

QString EditorFiltersPanelModel::strengthTitle() const
{
    return L10n::t(QStringLiteral("slider.strength"), m_store ? m_store->language() : DloLanguage::en);
}

int EditorFiltersPanelModel::selectedCategory() const
{
    return m_store ? int(m_store->selectedFilterCategory()) : -1;
}

QString EditorFiltersPanelModel::selectedPreset() const
{
    return m_store ? m_store->activeRecipe().presetId : QString();
}

double EditorFiltersPanelModel::strength() const
{
    return m_store ? m_store->activeRecipe().strength : 0;
}

QColor EditorFiltersPanelModel::bandColor() const
{
    return DloPalette::hueBand(m_band);
}

double EditorFiltersPanelModel::saturation() const
{
    return m_store ? m_store->activeRecipe().hsl.value(m_band).saturation : 0;
}

QString EditorFiltersPanelModel::saturationText() const
{
    return DloSliderLabel::signedText(saturation());
}

void EditorFiltersPanelModel::tapCategory(int index)
{
    const auto &all = Dlo::allCases<DloFilterCategory>();
    if (!m_store || index < 0 || index >= all.size())
        return;
    DloHaptics::selectionGen().fire();
    m_store->setSelectedFilterCategory(all[index]);
}

void EditorFiltersPanelModel::tapPreset(const QString &presetId)
{
    if (!m_store)
        return;
    DloHaptics::selectionGen().fire();
    m_store->selectPreset(presetId);
}

void EditorFiltersPanelModel::setStrength(double value)
{
    if (!m_store)
        return;
    DloRecipe recipe = m_store->activeRecipe();
    // Kept within 0 to 100: 130 is stored as 100 and -5 as 0.
    recipe.strength = std::clamp(value, 0.0, 100.0);
    m_store->setActiveRecipe(recipe);
}

void EditorFiltersPanelModel::tapBand(int index)
{
    const auto &all = Dlo::allCases<HSLChannel>();
    // No store is needed here, since the band belongs to this model.
    if (index < 0 || index >= all.size())
        return;
    DloHaptics::selectionGen().fire();
    m_band = all[index];
    // The store does not change with the band, so without this the colour, saturation and its text
    // would go on showing the old one.
    emit valuesChanged();
}

void EditorFiltersPanelModel::setSaturation(double value)
{
    if (!m_store)
        return;
    DloRecipe recipe = m_store->activeRecipe();
    HSLAdjustment adjustment = recipe.hsl.value(m_band);
    adjustment.saturation = std::clamp(value, -50.0, 50.0);
    // Replaces the band's whole entry, which is why the edit starts from the stored adjustment and
    // not from a blank one.
    recipe.hsl.insert(m_band, adjustment);
    m_store->setActiveRecipe(recipe);
}
