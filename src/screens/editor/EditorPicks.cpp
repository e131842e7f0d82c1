/*
 * Turns a picked file into the editor's photo, its custom backdrop or the shop logo. Each pick
 * asks the platform picker for one image and passes the bytes to a load method, which raises its
 * own counter and queues the decoding on the editor's runner. The result returns through
 * BackgroundTask::handBack, where the callback compares its counter with the current one, checks
 * that the store still exists and only then writes to store and editor. The photo path also keeps
 * a loading flag that the view reads.
 */
#include "screens/editor/EditorPicks.h"

#include "localization/L10n.h"
#include "platform/BackgroundTask.h"
#include "platform/PhotoPicker.h"
#include "screens/editor/PhotoEditorController.h"
#include "services/PhotoExporter.h"
#include "services/ShopLogoImport.h"
#include "ui/DloHaptics.h"

#include <QPointer>
#include <QUuid>

#include <algorithm>

// An empty answer from the picker leaves the current photo, and a load still under way, as they
// are.
void EditorPicks::pickSourcePhoto()
{
    PhotoPicker::current().pick({PickerFilter::Images, 1}, this, [this](const QList<PickedMedia> &picks) {
        if (!picks.isEmpty())
            loadSourcePhotoData(picks.first().data);
    });
}

void EditorPicks::pickBackdropPhoto()
{
    PhotoPicker::current().pick({PickerFilter::Images, 1}, this, [this](const QList<PickedMedia> &picks) {
        if (!picks.isEmpty())
            loadBackdropPhotoData(picks.first().data);
    });
}

void EditorPicks::pickLogo()
{
    PhotoPicker::current().pick({PickerFilter::Images, 1}, this, [this](const QList<PickedMedia> &picks) {
        if (!picks.isEmpty())
            loadLogoData(picks.first().data, picks.first().displayName);
    });
}

void EditorPicks::loadSourcePhotoData(const QByteArray &data)
{
    // The flag goes up before viewChanged, so a view that reads it on the signal already sees the
    // load.
    m_loadingPickedPhoto = true;
    const int generation = ++m_pickerLoadGeneration;
    emit m_editor.viewChanged();
    auto engine = m_editor.m_engine;
    QPointer<EditorPicks> self(this);
    m_editor.m_runner->start([engine, data, generation, self] {
        std::optional<imagekit::Image> preview, full;
        // Empty data skips the decoding but still goes on to the hand-back, which is what clears
        // the loading flag.
        if (!data.isEmpty()) {
            preview = engine->decodeDownsampled(data, EditorRenderPipeline::kPreviewBaseEdge);
            full = engine->decodeDownsampled(data, EditorExport::kExportBaseEdge);
        }
        if (!self)
            return;
        BackgroundTask::handBack(self, [self, generation, preview, full] {
            // This check must precede the flag's reset. With two quick picks, load 1 returns to
            // find the counter at 2 and leaves the flag raised for load 2.
            if (generation != self->m_pickerLoadGeneration)
                return;
            self->m_loadingPickedPhoto = false;
            emit self->m_editor.viewChanged();
            PhotoEditorController &editor = self->m_editor;
            // When neither size decoded, the old photo stays and only the loading flag has
            // changed.
            if ((!preview && !full) || !editor.m_store)
                return;
            // One decoded size is enough: each stands in for the other when that one failed.
            const imagekit::Image base = full ? *full : *preview;
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            // The preview base is cached under the new id, and the old photo's spots are dropped,
            // before the store learns the id. A render started by the store's change then finds
            // matching state.
            editor.m_pipeline.adoptPickedPhoto(id, preview ? *preview : base);
            editor.m_export.forgetPhoto();
            editor.m_spotCleanPoints.clear();
            editor.m_store->setCurrentEditingImage(base.bitmap());
            editor.m_store->setCurrentEditingImageID(id);
            DloHaptics::notifyGen().fire();
        });
    });
}

void EditorPicks::loadBackdropPhotoData(const QByteArray &data)
{
    // A failed decode hands nothing back, yet its raised counter still outdates an earlier pick
    // that has not landed.
    const int generation = ++m_backdropPickGeneration;
    auto engine = m_editor.m_engine;
    QPointer<EditorPicks> self(this);
    m_editor.m_runner->start([engine, data, generation, self] {
        const auto image = engine->decodeDownsampled(data, 2400);
        if (!image || !self)
            return;
        BackgroundTask::handBack(self, [self, generation, image] {
            if (generation != self->m_backdropPickGeneration)
                return;
            PhotoEditorController &editor = self->m_editor;
            AppStateStore *store = editor.m_store;
            if (!store)
                return;
            // Unlike the pick counter, this one rises only when a photo lands, and it does so
            // before the store changes, so render keys built from then on are already new.
            ++self->m_customBackdropGeneration;
            store->setCustomBackdropImage(image->bitmap());
            BackdropCompositeConfig b = store->backdropConfig();
            b.sourceType = BackdropSourceType::customPhoto;
            store->setBackdropConfig(b);
            editor.m_compositeEnabled = true;
            DloHaptics::notifyGen().fire();
            editor.changed();
        });
    });
}

void EditorPicks::loadLogoData(const QByteArray &data, const QString &name)
{
    const int generation = ++m_logoPickGeneration;
    QPointer<EditorPicks> self(this);
    m_editor.m_runner->start([data, name, generation, self] {
        if (!self)
            return;
        const ShopLogoImport logo = ShopLogoImport::fromPicked(data);
        BackgroundTask::handBack(self, [self, generation, logo, name] {
            if (generation != self->m_logoPickGeneration)
                return;
            AppStateStore *store = self->m_editor.m_store;
            if (!store)
                return;
            // An empty PNG means the import refused the file. The message uses the store's
            // language at this moment, and the watermark stays unchanged.
            if (logo.png.isEmpty()) {
                store->showToast(L10n::tf(logo.refusalKey, store->language(), name));
                return;
            }
            // The logo's data goes in first, then the switch to it, then the watermark itself, so
            // the custom logo is not switched on before its image is stored. Reading the config
            // again before each write keeps what the store may have adjusted in the previous one.
            ShopWatermarkConfig w = store->shopWatermark();
            w.customLogoPNGData = logo.png;
            store->setShopWatermark(w);
            w = store->shopWatermark();
            w.useCustomLogoImage = true;
            store->setShopWatermark(w);
            w = store->shopWatermark();
            w.enabled = true;
            store->setShopWatermark(w);
            DloHaptics::notifyGen().fire();
        });
    });
}
