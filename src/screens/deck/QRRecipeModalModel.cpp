/*
 * Renders the active recipe as a QR card and brings recipes back in from scans. Store changes lead
 * to a keyed render on a worker, whose image then serves sharing and saving. Picked photos are
 * decoded on a worker too, and a found recipe goes through applyDecodedRecipe, the same entry the
 * live scanner uses. Two generation counters, one for cards and one for picks, decide whether a
 * late result still counts.
 */
#include "screens/deck/QRRecipeModalModel.h"

#include "localization/L10n.h"
#include "state/AppStateStore.h"
#include "platform/BackgroundTask.h"
#include "platform/Haptics.h"
#include "platform/Pasteboard.h"
#include "platform/PhotoPicker.h"
#include "platform/ShareService.h"
#include "services/AutoCrispGradingEngine.h"
#include "services/ImageHelpers.h"
#include "services/PhotoExporter.h"
#include "services/QRRecipeCodec.h"

#include <QFutureWatcher>

QRRecipeModalModel::QRRecipeModalModel(QObject *parent) : QObject(parent) {}

void QRRecipeModalModel::setStore(AppStateStore *store)
{
    if (m_store == store)
        return;
    // Without this the former store's changes would go on triggering renders here.
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    emit storeChanged();
    // A null store stops here, leaving the last card image and its key in place.
    if (!store)
        return;
    connect(store, &AppStateStore::activeRecipeChanged, this, &QRRecipeModalModel::renderPolaroidCardIfKeyChanged);
    connect(store, &AppStateStore::shopWatermarkChanged, this, &QRRecipeModalModel::renderPolaroidCardIfKeyChanged);
    renderPolaroidCardIfKeyChanged();
}

void QRRecipeModalModel::selectMode(int mode)
{
    // The range check comes before the cast, so m_mode only ever holds one of the two enum values.
    if (mode < 0 || mode > 1)
        return;
    Haptics::current().play(HapticFeedback::Selection);
    // std::exchange returns the former mode, so modeChanged is emitted only on a real change,
    // while the haptic above also plays when the current mode is tapped again.
    if (std::exchange(m_mode, QRModalMode(mode)) != QRModalMode(mode))
        emit modeChanged();
}

QString QRRecipeModalModel::cardKey(const DloRecipe &recipe, const QString &shopName)
{
    // Id "a", preset "b" and shop "c" give "a_b_c". Even with three empty parts the key is "__",
    // so it never equals the initially empty m_cardKey and the first render always goes ahead.
    return recipe.id + u'_' + recipe.presetId + u'_' + shopName;
}

QImage QRRecipeModalModel::cardPhoto(const QImage &editingImage)
{
    if (!editingImage.isNull())
        return editingImage;
    // The samples are tried in this order and the first that loads is used. If neither does, the
    // null image returned makes renderCard skip the grading.
    for (const char *name : {"SampleSerum", "SampleHandbag"}) {
        const QImage image = ImageHelpers::applicationSample(QString::fromLatin1(name));
        if (!image.isNull())
            return image;
    }
    return {};
}

QImage QRRecipeModalModel::renderCard(const DloRecipe &recipe, const QImage &photo, const QString &shopName)
{
    // Stays default-constructed when there is no photo; the card is still rendered, from the
    // recipe and shop name.
    imagekit::Image graded;
    if (!photo.isNull())
        graded = AutoCrispGradingEngine::shared().renderGradedStill(imagekit::Image(photo), recipe);
    return QRRecipeCodec::renderPolaroidQRCard(recipe, graded, shopName).bitmap();
}

void QRRecipeModalModel::renderPolaroidCardIfKeyChanged()
{
    if (!m_store)
        return;
    const DloRecipe recipe = m_store->activeRecipe();
    const QString shopName = m_store->shopWatermark().shopName;
    const QString key = cardKey(recipe, shopName);
    if (key == m_cardKey)
        return;
    // Stored before the render finishes, so further signals with the same key don't queue a second
    // render of the same card.
    m_cardKey = key;
    // Only the newest key's card is kept; an older render that lands later is dropped.
    const quint64 generation = ++m_cardGeneration;
    const QImage editing = m_store->currentEditingImage();
    emit cardRenderStarted();
    // The worker gets its own copies of the recipe, image and shop name and never touches the
    // store.
    BackgroundTask::run(
        QThreadPool::globalInstance(), this,
        [recipe, editing, shopName] { return renderCard(recipe, cardPhoto(editing), shopName); },
        [this, generation](const QImage &card) {
            // If render 1 lands after render 2 was started, 1 no longer equals the counter's 2 and
            // its card is discarded.
            if (generation != m_cardGeneration)
                return;
            m_cardImage = card;
            emit cardImageChanged();
        });
}

void QRRecipeModalModel::shareCard()
{
    if (!m_store || m_cardImage.isNull())
        return;
    Haptics::current().play(HapticFeedback::LightImpact);
    ShareService::current().share({ShareItem::fromImage(m_cardImage),
                                   ShareItem::fromText(QRRecipeCodec::encodePayload(m_store->activeRecipe()))});
}

void QRRecipeModalModel::copyLink()
{
    // Needs only the store: the link is encoded from the active recipe, so it can be copied before
    // a card has been rendered.
    if (!m_store)
        return;
    Pasteboard::current().setText(QRRecipeCodec::encodePayload(m_store->activeRecipe()));
    Haptics::current().play(HapticFeedback::Success);
    m_store->showToast(L10n::t(QStringLiteral("qr.copiedToast"), m_store->language()));
}

void QRRecipeModalModel::saveCard()
{
    // m_savingCard admits one save at a time, so a second tap while one is running does nothing.
    if (!m_store || m_cardImage.isNull() || m_savingCard)
        return;
    m_savingCard = true;
    emit savingCardChanged();
    auto *watcher = new QFutureWatcher<PhotoSaveOutcome>(this);
    // Connected before setFuture below, so the finished signal can't be missed even if the save
    // ends at once.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        // Cleared before the store check, so saving becomes possible again even when the store
        // went away meanwhile.
        m_savingCard = false;
        emit savingCardChanged();
        if (!m_store)
            return;
        // An asset ID in the outcome is what counts as success; without one the user is asked to
        // allow library access.
        if (watcher->result().assetID) {
            Haptics::current().play(HapticFeedback::Success);
            m_store->showToast(L10n::t(QStringLiteral("editor.savedToast"), m_store->language()));
            return;
        }
        Haptics::current().play(HapticFeedback::LightImpact);
        m_store->showToast(m_store->language() == DloLanguage::vi
                               ? QStringLiteral("Chưa thể lưu thẻ QR — vui lòng cấp quyền Thư viện Ảnh")
                               : QStringLiteral("Unable to save QR card — please allow Photos library access"));
    });
    watcher->setFuture(PhotoExporter::saveToPhotoLibraryReturningIDResult(imagekit::Image(m_cardImage), false));
}

void QRRecipeModalModel::scanFromAlbum()
{
    // Opening the picker already makes any earlier pick or scan stale. If a scan holds generation
    // 2, this moves the counter to 3 and that scan's result is dropped, even if the new pick comes
    // back empty.
    const quint64 generation = ++m_pickGeneration;
    PhotoPicker::current().pick({PickerFilter::Images, 1}, this, [this, generation](QList<PickedMedia> picks) {
        if (generation != m_pickGeneration || picks.isEmpty())
            return;
        scanPickedData(picks.first().data, picks.first().displayName);
    });
}

void QRRecipeModalModel::scanPickedData(const QByteArray &data, const QString &name)
{
    // Takes a new number of its own because this method can also be called directly, without the
    // picker.
    const quint64 generation = ++m_pickGeneration;
    BackgroundTask::run(
        QThreadPool::globalInstance(), this, [data] { return QRRecipeCodec::scanPhoto(data); },
        [this, generation, name](const QRRecipeCodec::PhotoScan &outcome) {
            if (generation != m_pickGeneration || !m_store)
                return;
            // Unreadable bytes are told apart from a readable photo without a recipe: the first
            // names the file and the reason, the second falls through to the invalid-QR toast.
            if (outcome.problem != imagekit::PhotoReader::Problem::None) {
                Haptics::current().play(HapticFeedback::LightImpact);
                m_store->showToast(L10n::tf(ImageHelpers::refusalKey(outcome.problem), m_store->language(), name));
                return;
            }
            if (outcome.recipe) {
                applyDecodedRecipe(*outcome.recipe);
                return;
            }
            Haptics::current().play(HapticFeedback::LightImpact);
            m_store->showToast(L10n::t(QStringLiteral("qr.invalidQR"), m_store->language()));
        });
}

void QRRecipeModalModel::applyDecodedRecipe(const DloRecipe &recipe)
{
    if (!m_store)
        return;
    m_store->setActiveRecipe(recipe);
    PresetStrengths strengths = m_store->perPresetStrengths();
    // The strength is also recorded under the recipe's preset, with the other presets' entries
    // kept, so both places in the store agree.
    strengths[recipe.presetId] = recipe.strength;
    m_store->setPerPresetStrengths(strengths);
    const QList<DloRecipe> &saved = m_store->savedRecipes();
    // Recipes are matched by id alone. One already saved leaves the list as it is, neither moved
    // nor added twice.
    const bool known = std::any_of(saved.begin(), saved.end(), [&](const DloRecipe &r) { return r.id == recipe.id; });
    if (!known) {
        QList<DloRecipe> recipes = saved;
        recipes.prepend(recipe);
        m_store->setSavedRecipes(recipes);
    }
    Haptics::current().play(HapticFeedback::Success);
    m_store->showToast(L10n::t(QStringLiteral("qr.appliedToast"), m_store->language()));
    // Comes last, after the store holds the recipe and the toast has been requested.
    emit dismissRequested();
}
