/*
 * Feeds the filter deck's list models from the store's active recipe and writes user edits back to
 * the store, whose change signals then rebuild the rows. Preset thumbnails are rendered on a
 * worker thread, one at a time per pass, and kept both in the deck and in a shared cache that
 * outlives it. The QR preview is delayed and tagged with a generation number, so just the newest
 * request may set the picture. A store has to be set before the rows hold anything.
 */
#include "screens/deck/FiltersCrispQRDeckModel.h"

#include "data/FilterPresetCatalog.h"
#include "models/DloPalette.h"
#include "ui/DloSliderLabel.h"
#include "localization/L10n.h"
#include "state/AppStateStore.h"
#include "platform/BackgroundTask.h"
#include "platform/Haptics.h"
#include "services/AutoCrispGradingEngine.h"
#include "services/ImageHelpers.h"
#include "services/QRRecipeCodec.h"
#include "services/StudioThumbnailCache.h"

#include <QColor>
#include <QCoreApplication>
#include <QMutex>
#include <QPainter>

#include <cmath>

namespace {

// A tab's position here is the index that selectTab takes and the row it fills, and kTabKeys must
// keep the same order. tabIndex casts the enum value instead, so it agrees with these rows only
// while the enum is numbered in this order.
constexpr FilterDeckSubTab kTabs[] = {FilterDeckSubTab::filters, FilterDeckSubTab::crispTune,
                                      FilterDeckSubTab::recipesQR};
constexpr const char *kTabKeys[] = {"deck.filters", "deck.crispTune", "deck.recipesQR"};
// Parallel to kCategoryKeys: entry i supplies the value and its title key. A new category needs an
// entry in both arrays and a higher bound in categoryRows and selectCategory.
constexpr DloFilterCategory kCategories[] = {DloFilterCategory::shopCrisp, DloFilterCategory::dloFood,
                                             DloFilterCategory::cafeSkin, DloFilterCategory::filmDigicam};
constexpr const char *kCategoryKeys[] = {"cat.shopCrisp", "cat.dloFood", "cat.cafeSkin", "cat.filmDigicam"};
// The swatch order, and the meaning of selectBand's index: 0 is red, 7 is magenta.
constexpr HSLChannel kBands[] = {HSLChannel::red,  HSLChannel::orange, HSLChannel::yellow, HSLChannel::green,
                                 HSLChannel::aqua, HSLChannel::blue,   HSLChannel::purple, HSLChannel::magenta};

// One slider of the selected hue band. The member pointer lets the same code read and write
// whichever value the row stands for.
struct BandField
{
    const char *icon;
    double from;
    double to;
    double HSLAdjustment::*member;
};
// The position is the field number that goes out in bandSliderRows and comes back in setBandValue.
// The two numbers are the slider's ends, handed to the view.
const BandField kBandFields[] = {{"paintpalette", -30, 30, &HSLAdjustment::hue},
                                 {"drop.halffull", -50, 50, &HSLAdjustment::saturation},
                                 {"sun.max", -40, 40, &HSLAdjustment::luminance}};

// Ties the field name used by the view to a title key and to the recipe member it edits.
struct SliderField
{
    const char *field;
    const char *key;
    double DloRecipe::*member;
};
// The constructor picks sliders by position: 0, 1, 2 for the quick strip and 1 to 5 for crisp
// tune, which leaves out strength. Reordering these rows changes which sliders each tab shows.
const SliderField kSliderFields[] = {{"strength", "slider.strength", &DloRecipe::strength},
                                     {"backdropBright", "slider.backdropBright", &DloRecipe::backdropBright},
                                     {"crispClarity", "slider.crispClarity", &DloRecipe::crispClarity},
                                     {"smoothPolish", "slider.smoothPolish", &DloRecipe::smoothPolish},
                                     {"deYellow", "slider.deYellow", &DloRecipe::deYellow},
                                     {"shadowErase", "slider.shadowErase", &DloRecipe::shadowErase}};

// Sample photos already drawn at thumbnail size, by asset name: six pictures serve 64 presets.
QMutex g_sampleMutex;
// Read and written under g_sampleMutex, because thumbnail workers and the card rows both use it. A
// null image is a valid entry and means that loading was tried and gave nothing.
QHash<QString, QImage> g_stretchedSamples;

// Workers pass true and may load and draw; cardPicture passes false and gets only what is already
// here, so building rows never waits for an image load.
std::optional<QImage> stretchedSample(const QString &assetName, bool loadIfMissing)
{
    {
        QMutexLocker lock(&g_sampleMutex);
        const auto found = g_stretchedSamples.constFind(assetName);
        // A remembered failure ends here as well, so a missing sample is not looked up again for
        // each preset that uses it.
        if (found != g_stretchedSamples.constEnd())
            return found->isNull() ? std::nullopt : std::optional<QImage>(*found);
    }
    if (!loadIfMissing)
        return std::nullopt;
    // The lock is released while loading and drawing, so other threads can still read finished
    // samples. Two threads may draw the same sample at once; the later insert replaces the earlier
    // with an equal picture.
    const QImage source = ImageHelpers::applicationSample(assetName);
    QImage drawn;
    if (!source.isNull()) {
        drawn = QImage(FiltersCrispQRDeckModel::kThumbnailWidth, FiltersCrispQRDeckModel::kThumbnailHeight,
                       QImage::Format_RGB32);
        // The target format has no alpha, so transparent parts of a sample come out white rather
        // than as uninitialised pixels.
        drawn.fill(Qt::white);
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The source is stretched over the full 148 x 168 target without keeping its aspect ratio.
        painter.drawImage(QRect(QPoint(0, 0), drawn.size()), source);
    }
    QMutexLocker lock(&g_sampleMutex);
    // Stored even when null; this is what records the failure.
    g_stretchedSamples.insert(assetName, drawn);
    return drawn.isNull() ? std::nullopt : std::optional<QImage>(drawn);
}

// Rounds to a whole percent: 71.6 becomes "72%".
QString strengthBadge(double strength)
{
    return QStringLiteral("%1%").arg(std::round(strength));
}

QVariantMap sliderEntry(const SliderField &slider, const DloRecipe &recipe, DloLanguage language)
{
    return {{"field", QString::fromLatin1(slider.field)},
            {"title", L10n::t(QString::fromLatin1(slider.key), language)},
            {"value", recipe.*slider.member}};
}

} // namespace

// A pass renders its list to the end even when the sheet closes meanwhile: what it renders goes
// to the shared cache, where the next presentation finds it.
struct FiltersCrispQRDeckModel::Pass
{
    // Turns null when the deck is destroyed, while the pass itself stays alive through the shared
    // pointer in its callbacks.
    QPointer<FiltersCrispQRDeckModel> owner;
    QList<DloFilterPreset> presets;
    // Index of the next preset to look at. It is moved on before a render starts, so the resumed
    // loop goes on with the following one.
    int next = 0;
};

// The lists refill from the model's own signals, so emitting a signal is enough to refresh both
// the bound properties and the rows that depend on it.
FiltersCrispQRDeckModel::FiltersCrispQRDeckModel(QObject *parent) : QObject(parent)
{
    connect(this, &FiltersCrispQRDeckModel::tabsChanged, this, [this] { m_tabs->setRows(tabRows()); });
    connect(this, &FiltersCrispQRDeckModel::recipeChanged, this, [this] {
        m_quickSliders->setRows(sliderRows({0, 1, 2}));
        m_crispSliders->setRows(sliderRows({1, 2, 3, 4, 5}));
    });
    connect(this, &FiltersCrispQRDeckModel::bandsChanged, this, [this] {
        m_bandSwatches->setRows(bandSwatchRows());
        m_bandSliders->setRows(bandSliderRows());
    });
}

FiltersCrispQRDeckModel::~FiltersCrispQRDeckModel()
{
    m_qrDelay.cancel();
}

void FiltersCrispQRDeckModel::setStore(AppStateStore *store)
{
    if (m_store == store)
        return;
    // Without this the old store would go on triggering refreshes that read the new one.
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    // Assigned before any signal goes out, since the row builders and bound properties read
    // m_store.
    m_store = store;
    emit storeChanged();
    if (!store)
        return;
    connect(store, &AppStateStore::activeRecipeChanged, this, &FiltersCrispQRDeckModel::onRecipeChanged);
    connect(store, &AppStateStore::filterDeckTabChanged, this, &FiltersCrispQRDeckModel::onTabChanged);
    connect(store, &AppStateStore::savedRecipesChanged, this, &FiltersCrispQRDeckModel::refreshSavedRows);
    connect(store, &AppStateStore::selectedFilterCategoryChanged, this, [this] {
        refreshCategories();
        refreshPresetCards();
        // The store announces every assignment; a pass starts only for a new category.
        if (m_passCategory != m_store->selectedFilterCategory())
            renderThumbnailsForCurrentCategory();
    });
    // Tabs, categories and recipe sliders carry translated titles; band rows hold only icons and
    // numbers, so they are left as they are.
    connect(store, &AppStateStore::languageChanged, this, [this] {
        emit tabsChanged();
        refreshCategories();
        emit recipeChanged();
    });
    emit tabsChanged();
    refreshCategories();
    refreshPresetCards();
    emit recipeChanged();
    emit bandsChanged();
    refreshSavedRows();
    renderThumbnailsForCurrentCategory();
    // Forgets the previous store's key; otherwise an equal recipe in the new store would count as
    // unchanged and start no render.
    m_qrKey.clear();
    restartQrPreviewIfKeyChanged();
}

// ---- tabs and categories ----------------------------------------------------------------------

QVariantList FiltersCrispQRDeckModel::tabRows() const
{
    QVariantList list;
    if (!m_store)
        return list;
    for (int i = 0; i < 3; ++i)
        list.append(QVariantMap{{"title", L10n::t(QString::fromLatin1(kTabKeys[i]), m_store->language())},
                                {"selected", m_store->filterDeckTab() == kTabs[i]}});
    return list;
}

int FiltersCrispQRDeckModel::tabIndex() const
{
    return m_store ? int(m_store->filterDeckTab()) : 0;
}

void FiltersCrispQRDeckModel::selectTab(int index)
{
    if (!m_store || index < 0 || index >= 3)
        return;
    Haptics::current().play(HapticFeedback::Selection);
    // No refresh here: the store's change signal leads to onTabChanged, which also serves tab
    // changes made elsewhere.
    m_store->setFilterDeckTab(kTabs[index]);
}

QVariantList FiltersCrispQRDeckModel::categoryRows() const
{
    QVariantList list;
    if (!m_store)
        return list;
    for (int i = 0; i < 4; ++i)
        list.append(QVariantMap{{"title", L10n::t(QString::fromLatin1(kCategoryKeys[i]), m_store->language())},
                                {"selected", m_store->selectedFilterCategory() == kCategories[i]}});
    return list;
}

void FiltersCrispQRDeckModel::refreshCategories()
{
    m_categories->setRows(categoryRows());
}

void FiltersCrispQRDeckModel::selectCategory(int index)
{
    if (!m_store || index < 0 || index >= 4)
        return;
    Haptics::current().play(HapticFeedback::Selection);
    m_store->setSelectedFilterCategory(kCategories[index]);
}

// Leaving the recipes tab turns the key into "inactive", which cancels a waiting render. Coming
// back gives a different key again, so the preview is rendered anew.
void FiltersCrispQRDeckModel::onTabChanged()
{
    emit tabsChanged();
    restartQrPreviewIfKeyChanged();
}

// ---- preset cards and thumbnails --------------------------------------------------------------

QVariantList FiltersCrispQRDeckModel::presetCardRows() const
{
    // One shared transparent pixel, so the picture role holds a valid image in each row;
    // hasPicture tells the view whether it is a real one.
    static const QImage clear = [] {
        QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
        pixel.fill(Qt::transparent);
        return pixel;
    }();
    QVariantList list;
    if (!m_store)
        return list;
    const DloRecipe &recipe = m_store->activeRecipe();
    for (const DloFilterPreset &preset : FilterPresetCatalog::presets(m_store->selectedFilterCategory())) {
        const bool selected = recipe.presetId == preset.id;
        const QImage picture = cardPicture(preset);
        list.append(QVariantMap{{"presetId", preset.id},
                                {"name", preset.name},
                                {"selected", selected},
                                {"badge", selected ? strengthBadge(recipe.strength) : QString()},
                                {"hasPicture", !picture.isNull()},
                                {"picture", picture.isNull() ? clear : picture}});
    }
    return list;
}

void FiltersCrispQRDeckModel::refreshPresetCards()
{
    m_presetCards->setRows(presetCardRows());
}

void FiltersCrispQRDeckModel::tapPreset(const QString &presetId)
{
    if (!m_store)
        return;
    Haptics::current().play(HapticFeedback::Selection);
    m_store->selectPreset(presetId);
}

// Starts from a fixed built-in recipe, not the active one, so a thumbnail does not depend on the
// user's edits and can be cached by preset id alone.
DloRecipe FiltersCrispQRDeckModel::thumbnailRecipe(const DloFilterPreset &preset)
{
    const bool shop = preset.category == DloFilterCategory::shopCrisp;
    DloRecipe recipe = shop ? DloRecipe::defaultProductRecipe() : DloRecipe::defaultFoodRecipe();
    recipe.presetId = preset.id;
    recipe.strength = preset.toneProfile.defaultStrength;
    recipe.trueColorLock = shop;
    return recipe;
}

// Runs on a worker thread, so it touches no member of the deck. Each failing step falls back to
// the last good picture; an empty result comes only from a missing sample.
std::optional<QImage> FiltersCrispQRDeckModel::renderPresetThumbnail(const DloFilterPreset &preset)
{
    const std::optional<QImage> sample = stretchedSample(preset.sampleAssetName, true);
    if (!sample)
        return std::nullopt;
    const imagekit::Image upright = ImageHelpers::normalizeOrientation(imagekit::Image(*sample));
    if (upright.isNull())
        return sample;
    const imagekit::Image graded = AutoCrispGradingEngine::shared().gradeImage(
        upright, thumbnailRecipe(preset), DloRenderQuality::preview, {}, std::nullopt, 0, 0.72);
    return graded.isNull() ? upright.bitmap() : graded.bitmap();
}

// A pass already running is not stopped, so two can overlap after a category change. The category
// is noted first so that a repeated announcement of it starts no second pass.
void FiltersCrispQRDeckModel::renderThumbnailsForCurrentCategory()
{
    if (!m_store)
        return;
    m_passCategory = m_store->selectedFilterCategory();
    auto pass = std::make_shared<Pass>();
    pass->owner = this;
    pass->presets = FilterPresetCatalog::presets(*m_passCategory);
    continuePass(pass);
}

// Skips presets that already have a picture, starts one render and returns; the render's callback
// calls it again. With three presets of which the second is cached, it renders the first, takes
// the second from the cache, then renders the third.
void FiltersCrispQRDeckModel::continuePass(const std::shared_ptr<Pass> &pass)
{
    while (pass->next < pass->presets.size()) {
        const DloFilterPreset preset = pass->presets[pass->next++];
        // Looked up anew on each round, since the deck may have gone since the last render.
        // Without an owner only the shared cache is checked and filled.
        FiltersCrispQRDeckModel *owner = pass->owner;
        if (owner && owner->m_presetThumbnails.contains(preset.id))
            continue;
        if (const auto cached = StudioThumbnailCache::shared().filterCache.object(preset.id)) {
            if (owner) {
                // Keeps a copy in the deck, so the card no longer depends on the shared cache
                // holding the entry.
                owner->m_presetThumbnails.insert(preset.id, *cached);
                owner->refreshPresetCards();
            }
            continue;
        }
        if (owner)
            emit owner->thumbnailRenderStarted(preset.id);
        // Handed back through the application, not the sheet, so a closed sheet's pass goes on.
        BackgroundTask::run(
            QThreadPool::globalInstance(), QCoreApplication::instance(),
            [preset] { return renderPresetThumbnail(preset); },
            [pass, id = preset.id](const std::optional<QImage> &image) {
                // A failed render is stored nowhere, so a later pass tries that preset again.
                if (image) {
                    StudioThumbnailCache::shared().filterCache.setObject(id, *image);
                    if (FiltersCrispQRDeckModel *owner = pass->owner) {
                        owner->m_presetThumbnails.insert(id, *image);
                        owner->refreshPresetCards();
                    }
                }
                // Called after a failure too, so one missing sample does not end the pass.
                continuePass(pass);
            });
        return;
    }
}

// Tries the best picture first: the deck's own, then the shared cache, then the ungraded sample if
// a worker has already drawn it. Null means none exists yet.
QImage FiltersCrispQRDeckModel::cardPicture(const DloFilterPreset &preset) const
{
    QImage picture = m_presetThumbnails.value(preset.id);
    if (picture.isNull())
        picture = StudioThumbnailCache::shared().filterCache.object(preset.id).value_or(QImage());
    if (picture.isNull())
        picture = stretchedSample(preset.sampleAssetName, false).value_or(QImage());
    return picture;
}

// ---- sliders ----------------------------------------------------------------------------------

QVariantList FiltersCrispQRDeckModel::sliderRows(std::initializer_list<int> fields) const
{
    QVariantList list;
    if (!m_store)
        return list;
    for (int i : fields)
        list.append(sliderEntry(kSliderFields[i], m_store->activeRecipe(), m_store->language()));
    return list;
}

// Unknown field names change nothing. The edit is made on a copy, and the store gets the whole
// recipe in one assignment.
void FiltersCrispQRDeckModel::setRecipeValue(const QString &field, double value)
{
    if (!m_store)
        return;
    for (const SliderField &slider : kSliderFields) {
        if (field == QLatin1String(slider.field)) {
            DloRecipe recipe = m_store->activeRecipe();
            // Keeps the value in 0 to 100: 130 is stored as 100, -5 as 0.
            recipe.*slider.member = std::clamp(value, 0.0, 100.0);
            writeRecipe(recipe);
            return;
        }
    }
}

// Callers must have checked m_store. The rows are not touched here; they follow from the store's
// activeRecipeChanged.
void FiltersCrispQRDeckModel::writeRecipe(const DloRecipe &recipe)
{
    m_store->setActiveRecipe(recipe);
}

// The one place where a recipe change reaches the deck, whether it came from a slider, a preset or
// a saved recipe. Saved rows are rebuilt because their active mark depends on the recipe's id.
void FiltersCrispQRDeckModel::onRecipeChanged()
{
    emit recipeChanged();
    // A slider step changes no card, so no card repaints.
    refreshPresetCards();
    emit bandsChanged();
    refreshSavedRows();
    restartQrPreviewIfKeyChanged();
}

// ---- hue bands --------------------------------------------------------------------------------

QColor FiltersCrispQRDeckModel::selectedBandColor() const
{
    return DloPalette::hueBand(m_selectedHSLChannel);
}

QVariantList FiltersCrispQRDeckModel::bandSwatchRows() const
{
    QVariantList list;
    if (!m_store)
        return list;
    const auto &hsl = m_store->activeRecipe().hsl;
    for (HSLChannel band : kBands) {
        const auto entry = hsl.constFind(band);
        // Having an entry is not enough to mark a band as edited, because setBandValue leaves
        // entries behind whose values are all back at zero.
        const bool edited = entry != hsl.constEnd() && entry->hasEffect();
        list.append(QVariantMap{{"color", DloPalette::hueBand(band)},
                                {"edited", edited},
                                {"selected", band == m_selectedHSLChannel}});
    }
    return list;
}

QVariantList FiltersCrispQRDeckModel::bandSliderRows() const
{
    QVariantList list;
    if (!m_store)
        return list;
    // A band without an entry yields a default adjustment, so its sliders still get rows.
    const HSLAdjustment adjustment = m_store->activeRecipe().hsl.value(m_selectedHSLChannel);
    for (int i = 0; i < 3; ++i) {
        const double value = adjustment.*kBandFields[i].member;
        list.append(QVariantMap{{"field", i},
                                {"icon", QString::fromLatin1(kBandFields[i].icon)},
                                {"from", kBandFields[i].from},
                                {"to", kBandFields[i].to},
                                {"value", value},
                                {"valueText", DloSliderLabel::signedText(value)}});
    }
    return list;
}

// The selected band belongs to the deck, not the recipe, so this works without a store and sends
// bandsChanged itself to refresh swatches, sliders and the band colour.
void FiltersCrispQRDeckModel::selectBand(int index)
{
    if (index < 0 || index >= 8)
        return;
    Haptics::current().play(HapticFeedback::Selection);
    m_selectedHSLChannel = kBands[index];
    emit bandsChanged();
}

void FiltersCrispQRDeckModel::setBandValue(int field, double value)
{
    if (!m_store || field < 0 || field >= 3)
        return;
    DloRecipe recipe = m_store->activeRecipe();
    // The entry stays once made, even when every value returns to zero.
    HSLAdjustment adjustment = recipe.hsl.value(m_selectedHSLChannel);
    // Replaces one of the three values and keeps the other two: field 1 changes the saturation of
    // the selected band and leaves its hue and luminance alone.
    adjustment.*kBandFields[field].member = value;
    recipe.hsl.insert(m_selectedHSLChannel, adjustment);
    writeRecipe(recipe);
}

// ---- recipes and QR ---------------------------------------------------------------------------

QString FiltersCrispQRDeckModel::activeRecipeName() const
{
    return m_store ? m_store->activeRecipe().name : QString();
}

// The metrics cut off decimals where the card badge rounds: a strength of 71.6 reads 71% here and
// 72% on the card.
QVariantList FiltersCrispQRDeckModel::savedRecipeRows() const
{
    QVariantList list;
    if (!m_store)
        return list;
    const QString activeId = m_store->activeRecipe().id;
    for (const DloRecipe &recipe : m_store->savedRecipes())
        list.append(QVariantMap{
            {"recipeId", recipe.id},
            {"name", recipe.name},
            {"metrics", QStringLiteral("%1% • %2%").arg(std::trunc(recipe.strength)).arg(std::trunc(recipe.crispClarity))},
            {"active", recipe.id == activeId}});
    return list;
}

void FiltersCrispQRDeckModel::refreshSavedRows()
{
    m_savedRows->setRows(savedRecipeRows());
}

void FiltersCrispQRDeckModel::saveRecipe()
{
    if (m_store)
        m_store->saveCurrentAsRecipe();
}

void FiltersCrispQRDeckModel::applySavedRecipe(const QString &recipeId)
{
    if (!m_store)
        return;
    for (const DloRecipe &recipe : m_store->savedRecipes()) {
        if (recipe.id == recipeId) {
            Haptics::current().play(HapticFeedback::Selection);
            // The saved recipe is assigned with its id, and that id is what marks its row as
            // active. An id not in the list changes nothing.
            m_store->setActiveRecipe(recipe);
            return;
        }
    }
}

void FiltersCrispQRDeckModel::openQRSheet()
{
    Haptics::current().play(HapticFeedback::LightImpact);
    emit qrSheetRequested();
}

// Off the recipes tab the key is constant, so recipe edits made there compare equal and cost no QR
// work.
QString FiltersCrispQRDeckModel::qrPreviewKey(FilterDeckSubTab tab, const DloRecipe &recipe)
{
    if (tab != FilterDeckSubTab::recipesQR)
        return QStringLiteral("inactive");
    // The link is exactly what the code shows: every field it carries, hue bands included.
    return QRRecipeCodec::encodePayload(recipe);
}

// Called after each recipe or tab change; an unchanged key leaves a waiting or running render
// alone.
void FiltersCrispQRDeckModel::restartQrPreviewIfKeyChanged()
{
    if (!m_store)
        return;
    const QString key = qrPreviewKey(m_store->filterDeckTab(), m_store->activeRecipe());
    if (key == m_qrKey)
        return;
    m_qrKey = key;
    // Raised before the tab check, so leaving the tab also outdates a render already running,
    // which cancelling the delay cannot stop.
    const quint64 generation = ++m_qrGeneration;
    m_qrDelay.cancel();
    if (m_store->filterDeckTab() != FilterDeckSubTab::recipesQR)
        return;
    // Each new key restarts the wait, so a slider drag renders once it pauses: changes at 0, 100
    // and 200 ms give one render at about 380 ms.
    m_qrDelay = Clock::current().schedule(kQrPreviewDelayMs, this, [this, generation] {
        if (generation != m_qrGeneration || !m_store)
            return;
        // Copied before the worker starts, so the worker never reads the store.
        const DloRecipe recipe = m_store->activeRecipe();
        BackgroundTask::run(
            QThreadPool::globalInstance(), this,
            [recipe] { return QRRecipeCodec::generateQRCodeImage(recipe, kQrPreviewSize).bitmap(); },
            [this, generation](const QImage &image) {
                // A newer key may have come while the code was drawn; an older result must not
                // replace the newer one.
                if (generation != m_qrGeneration)
                    return;
                // The previous picture stays up until this point, so the preview does not go blank
                // between two codes.
                m_qrPreviewImage = image;
                emit qrPreviewImageChanged();
            });
    });
}
