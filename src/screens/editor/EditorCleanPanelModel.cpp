/*
 * Presents the clean-up chips and sliders and writes their changes back. Most of the state is in
 * the store's active recipe, which is copied, changed in one field and set again as a whole. The
 * spot-clean chip is the exception: it toggles a mode of the editor and leaves the recipe alone.
 * Rows carry only names, titles and icons, so they are rebuilt on text changes, while active
 * states and values are read on demand.
 */
#include "screens/editor/EditorCleanPanelModel.h"

#include "localization/L10n.h"
#include "ui/DloHaptics.h"

#include <algorithm>

namespace {

struct Chip
{
    const char *name;
    const char *titleKey;
    const char *icon;
};
// The names here must match the strings compared in tapChip and the keys returned by activeChips.
constexpr Chip kChips[] = {
    {"eraseShadow", "editor.eraseShadow", "shadow"},
    {"spotClean", "editor.spotClean", "bandage"},
    {"deYellow", "editor.deYellow", "sun.min"},
};

// Has no range of its own: setValue limits each of these fields to 0 to 100.
struct Slider
{
    const char *field;
    const char *titleKey;
    double DloRecipe::*member;
};
constexpr Slider kSliders[] = {
    {"backdropBright", "slider.backdropBright", &DloRecipe::backdropBright},
    {"crispClarity", "slider.crispDetail", &DloRecipe::crispClarity},
    {"smoothPolish", "slider.smoothPolish", &DloRecipe::smoothPolish},
};

} // namespace

EditorCleanPanelModel::EditorCleanPanelModel(QObject *parent) : EditorPanelModel(parent)
{
    // Shared by the first fill and later text changes; the first one runs without a store and so
    // uses English titles.
    const auto refresh = [this] {
        m_chips->setRows(chipRows());
        m_sliders->setRows(sliderRows());
    };
    connect(this, &EditorPanelModel::textsChanged, this, refresh);
    refresh();
}

QVariantList EditorCleanPanelModel::chipRows() const
{
    QVariantList list;
    const DloLanguage language = m_store ? m_store->language() : DloLanguage::en;
    for (const Chip &c : kChips)
        list.append(QVariantMap{{"name", QString::fromLatin1(c.name)},
                                {"title", L10n::t(QString::fromLatin1(c.titleKey), language)},
                                {"icon", QString::fromLatin1(c.icon)}});
    return list;
}

QVariantList EditorCleanPanelModel::sliderRows() const
{
    QVariantList list;
    const DloLanguage language = m_store ? m_store->language() : DloLanguage::en;
    for (const Slider &s : kSliders)
        list.append(QVariantMap{{"field", QString::fromLatin1(s.field)},
                                {"title", L10n::t(QString::fromLatin1(s.titleKey), language)}});
    return list;
}

QVariantMap EditorCleanPanelModel::activeChips() const
{
    if (!m_store)
        return {};
    const DloRecipe &recipe = m_store->activeRecipe();
    // Two chips derive their state from a recipe strength and a threshold, so a strength changed
    // elsewhere shows here too. Spot clean is simply inactive while there is no editor.
    return {{"eraseShadow", chipActive(recipe.shadowErase, kShadowThreshold)},
            {"spotClean", m_editor && m_editor->spotCleanMode()},
            {"deYellow", chipActive(recipe.deYellow, kYellowThreshold)}};
}

QVariantMap EditorCleanPanelModel::values() const
{
    QVariantMap map;
    if (!m_store)
        return map;
    // The member pointer picks the recipe field, so a slider added to the table appears here
    // without further code.
    for (const Slider &s : kSliders)
        map.insert(QString::fromLatin1(s.field), m_store->activeRecipe().*s.member);
    return map;
}

bool EditorCleanPanelModel::showsBackdropBright() const
{
    // False without an editor, so the backdrop slider shows only on the autoCrisp tab.
    return m_editor && m_editor->activeTab() == EditorBottomTab::autoCrisp;
}

void EditorCleanPanelModel::tapChip(const QString &name)
{
    if (!m_store)
        return;
    DloHaptics::selectionGen().fire();
    // Handled before the recipe is copied, because this chip changes no recipe field and must not
    // cause a store write.
    if (name == QLatin1String("spotClean")) {
        if (m_editor)
            m_editor->setSpotCleanMode(!m_editor->spotCleanMode());
        return;
    }
    // Works on a copy, so the store sees one complete change through setActiveRecipe. An unknown
    // name returns before that and writes nothing.
    DloRecipe recipe = m_store->activeRecipe();
    if (name == QLatin1String("eraseShadow"))
        recipe.shadowErase = chipTapped(recipe.shadowErase, kShadowThreshold, kShadowStrength);
    else if (name == QLatin1String("deYellow"))
        recipe.deYellow = chipTapped(recipe.deYellow, kYellowThreshold, kYellowStrength);
    else
        return;
    m_store->setActiveRecipe(recipe);
}

void EditorCleanPanelModel::setValue(const QString &field, double value)
{
    if (!m_store)
        return;
    for (const Slider &s : kSliders) {
        if (field == QLatin1String(s.field)) {
            DloRecipe recipe = m_store->activeRecipe();
            // A value of 130 is stored as 100 and -5 as 0. Only the matching field changes; the
            // rest of the recipe is written back as read.
            recipe.*s.member = std::clamp(value, 0.0, 100.0);
            m_store->setActiveRecipe(recipe);
            return;
        }
    }
}
