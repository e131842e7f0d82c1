/*
 * Turns the store's backdrop settings into list rows and current values for the panel, and turns
 * taps and slider moves back into store or editor calls. The rows hold translated titles and
 * thumbnails and are rebuilt when texts or thumbnails change; the selection and slider values are
 * read from the store on each call. Two constant tables drive the source cards and sliders, so
 * rows, reading and writing share the same entries.
 */
#include "screens/editor/EditorBackdropPanelModel.h"

#include "data/FilterPresetCatalog.h"
#include "localization/L10n.h"
#include "ui/DloHaptics.h"

#include <algorithm>

namespace {

struct Source
{
    BackdropSourceType type;
    const char *titleKey;
    const char *icon;
};
// Array order is the order of the cards. The title keys are translated when rows are built, not
// here.
constexpr Source kSources[] = {
    {BackdropSourceType::pureWhite, "backdrop.pureWhite", "square"},
    {BackdropSourceType::studioPodium, "backdrop.studioPodium", "cylinder.split.1x2"},
    {BackdropSourceType::customPhoto, "backdrop.yourPhoto", "plus"},
    {BackdropSourceType::transparentPNG, "backdrop.png", "photo.on.rectangle.angled"},
};

// One slider: the field name that identifies it to callers, its range and unit, and the config
// member it edits.
struct Slider
{
    const char *field;
    const char *titleKey;
    double from, to;
    const char *unit;
    // A pointer to member lets values and setValue reach the right field without a branch per
    // slider.
    double BackdropCompositeConfig::*member;
};
// These ranges do double duty: sliderRows passes them on as limits and setValue clamps to them, so
// changing one here changes both.
constexpr Slider kSliders[] = {
    {"contactShadow", "slider.contactShadow", 0, 100, "%", &BackdropCompositeConfig::contactShadow},
    {"lightMatch", "slider.lightMatch", 0, 100, "%", &BackdropCompositeConfig::lightMatch},
    {"mirrorReflection", "slider.mirrorReflection", 0, 100, "%", &BackdropCompositeConfig::mirrorReflection},
    {"edgeShrink", "editor.edgeShrink", -4, 4, "px", &BackdropCompositeConfig::edgeShrink},
    {"edgeFeather", "editor.edgeFeather", 0, 6, "px", &BackdropCompositeConfig::edgeFeather},
};

} // namespace

EditorBackdropPanelModel::EditorBackdropPanelModel(QObject *parent) : EditorPanelModel(parent)
{
    connect(this, &EditorPanelModel::textsChanged, this, &EditorBackdropPanelModel::refreshLists);
    // Fills the lists at once, so they have rows before a store is set; titles are in English
    // until then.
    refreshLists();
}

void EditorBackdropPanelModel::setThumbnails(BackdropThumbnailPreloader *thumbnails)
{
    if (thumbnails == m_thumbnails)
        return;
    // Stops the former preloader from refreshing the tiles after it has been replaced.
    if (m_thumbnails)
        disconnect(m_thumbnails, nullptr, this, nullptr);
    m_thumbnails = thumbnails;
    if (m_thumbnails)
        connect(m_thumbnails, &BackdropThumbnailPreloader::thumbnailsChanged, this,
                [this] { m_tiles->setRows(tileRows()); });
    // Needed besides the connection: thumbnails stored before this call have already sent their
    // signal, and a null preloader must clear the old images.
    m_tiles->setRows(tileRows());
    emit thumbnailsChanged();
}

void EditorBackdropPanelModel::refreshLists()
{
    m_sourceCards->setRows(sourceCardRows());
    m_tiles->setRows(tileRows());
    m_sliders->setRows(sliderRows());
}

QVariantList EditorBackdropPanelModel::sourceCardRows() const
{
    QVariantList list;
    // The store may be absent, as during construction, hence the fallback language.
    const DloLanguage language = m_store ? m_store->language() : DloLanguage::en;
    for (const Source &s : kSources)
        list.append(QVariantMap{{"type", int(s.type)},
                                {"title", L10n::t(QString::fromLatin1(s.titleKey), language)},
                                {"icon", QString::fromLatin1(s.icon)}});
    return list;
}

QVariantList EditorBackdropPanelModel::tileRows() const
{
    QVariantList list;
    const DloLanguage language = m_store ? m_store->language() : DloLanguage::en;
    for (const StudioBackdropPreset &b : FilterPresetCatalog::studioBackdrops()) {
        // Null while no preloader is set or this entry is not stored yet; hasThumbnail below tells
        // the two states of a tile apart.
        const QImage thumbnail = m_thumbnails ? m_thumbnails->thumbnail(b.id) : QImage();
        list.append(QVariantMap{{"backdropId", b.id},
                                {"name", L10n::t(b.nameKey, language)},
                                {"primary", b.primaryHex},
                                {"secondary", b.secondaryHex},
                                {"hasThumbnail", m_thumbnails && m_thumbnails->hasThumbnail(b.id)},
                                {"thumbnail", thumbnail}});
    }
    return list;
}

QVariantList EditorBackdropPanelModel::sliderRows() const
{
    QVariantList list;
    const DloLanguage language = m_store ? m_store->language() : DloLanguage::en;
    for (const Slider &s : kSliders)
        list.append(QVariantMap{{"field", QString::fromLatin1(s.field)},
                                {"title", L10n::t(QString::fromLatin1(s.titleKey), language)},
                                {"from", s.from},
                                {"to", s.to},
                                {"unit", QString::fromLatin1(s.unit)}});
    return list;
}

int EditorBackdropPanelModel::selectedSource() const
{
    // -1 matches none of the source cards, so nothing is selected without a store.
    return m_store ? int(m_store->backdropConfig().sourceType) : -1;
}

QString EditorBackdropPanelModel::selectedTile() const
{
    // The config can still carry a presetId while another source is chosen, so the source is
    // checked first and no tile shows as selected.
    if (!m_store || m_store->backdropConfig().sourceType != BackdropSourceType::studioPodium)
        return {};
    return m_store->backdropConfig().presetId;
}

QVariantMap EditorBackdropPanelModel::values() const
{
    QVariantMap map;
    // Without a store the map is empty rather than filled with zeros.
    if (!m_store)
        return map;
    const BackdropCompositeConfig &config = m_store->backdropConfig();
    for (const Slider &s : kSliders)
        map.insert(QString::fromLatin1(s.field), config.*s.member);
    return map;
}

void EditorBackdropPanelModel::tapSource(int type)
{
    if (!m_editor)
        return;
    // Choosing a photo needs a picker first, so this source is not set directly here; the editor
    // handles both routes.
    if (BackdropSourceType(type) == BackdropSourceType::customPhoto)
        m_editor->pickBackdropPhoto();
    else
        m_editor->chooseBackdropSource(BackdropSourceType(type));
}

void EditorBackdropPanelModel::tapTile(const QString &backdropId)
{
    // Both are needed: the store takes the settings and the editor switches the composite on.
    // Checking up front avoids doing only half.
    if (!m_store || !m_editor)
        return;
    DloHaptics::selectionGen().fire();
    // Two writes, as the batch studio sees them: the source, then the backdrop.
    BackdropCompositeConfig config = m_store->backdropConfig();
    config.sourceType = BackdropSourceType::studioPodium;
    m_store->setBackdropConfig(config);
    // Read again after the first write, so the second write builds on what the store now holds
    // instead of on the earlier copy.
    config = m_store->backdropConfig();
    config.presetId = backdropId;
    m_store->setBackdropConfig(config);
    // Done after both writes, so the source and backdrop are already in the store when the
    // composite is switched on.
    m_editor->setCompositeEnabled(true);
}

void EditorBackdropPanelModel::setValue(const QString &field, double value)
{
    if (!m_store)
        return;
    // A field name that matches no entry ends the loop without writing to the store.
    for (const Slider &s : kSliders) {
        if (field == QLatin1String(s.field)) {
            BackdropCompositeConfig config = m_store->backdropConfig();
            // For edgeShrink, with its range of -4 to 4, a value of -7 is stored as -4; for
            // edgeFeather, 9 becomes 6.
            config.*s.member = std::clamp(value, s.from, s.to);
            m_store->setBackdropConfig(config);
            return;
        }
    }
}
