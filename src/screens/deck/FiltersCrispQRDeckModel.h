#pragma once

#include "models/DloEnums.h"
#include "models/DloFilterPreset.h"
#include "models/DloRecipe.h"
#include "platform/Clock.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

#include "state/AppStateStore.h"
#include "ui/DloListModel.h"

// The filter deck: tab bar, the filters tab (categories, preset cards with graded thumbnails,
// quick sliders), the crisp tune tab (five Auto Crisp sliders, hue bands) and the recipes tab
// (QR preview of the active recipe, save, saved recipes). Every control writes the store's
// active recipe at once; the deck keeps only its thumbnails, the selected hue band and the QR
// preview, which live for one presentation.
class FiltersCrispQRDeckModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppStateStore *store READ store WRITE setStore NOTIFY storeChanged)
    // {title, selected}
    Q_PROPERTY(DloListModel *tabs READ tabs CONSTANT)
    Q_PROPERTY(int tabIndex READ tabIndex NOTIFY tabsChanged)
    // {title, selected}
    Q_PROPERTY(DloListModel *categories READ categories CONSTANT)
    // {presetId, name, selected, badge, hasPicture, picture}: the picture is the deck's thumbnail,
    // the shared cache's, or the ungraded sample once loaded; a clear pixel when there is none yet.
    Q_PROPERTY(DloListModel *presetCards READ presetCards CONSTANT)
    // {field, title, value}; the strip of the filters tab and the five of the crisp tune tab
    Q_PROPERTY(DloListModel *quickSliders READ quickSliders CONSTANT)
    Q_PROPERTY(DloListModel *crispSliders READ crispSliders CONSTANT)
    // {color, edited, selected}
    Q_PROPERTY(DloListModel *bandSwatches READ bandSwatches CONSTANT)
    // {field, icon, from, to, value, valueText}
    Q_PROPERTY(DloListModel *bandSliders READ bandSliders CONSTANT)
    Q_PROPERTY(QColor selectedBandColor READ selectedBandColor NOTIFY bandsChanged)
    Q_PROPERTY(QImage qrPreviewImage READ qrPreviewImage NOTIFY qrPreviewImageChanged)
    Q_PROPERTY(bool hasQrPreview READ hasQrPreview NOTIFY qrPreviewImageChanged)
    Q_PROPERTY(QString activeRecipeName READ activeRecipeName NOTIFY recipeChanged)
    // {recipeId, name, metrics, active}
    Q_PROPERTY(DloListModel *savedRows READ savedRows CONSTANT)

public:
    static constexpr int kThumbnailWidth = 148;
    static constexpr int kThumbnailHeight = 168;
    static constexpr int kQrPreviewDelayMs = 180;
    static constexpr int kQrPreviewSize = 140;

    explicit FiltersCrispQRDeckModel(QObject *parent = nullptr);
    ~FiltersCrispQRDeckModel() override;

    AppStateStore *store() const { return m_store; }
    // Starts the presentation: the thumbnail pass of the current category and the QR preview.
    void setStore(AppStateStore *store);

    DloListModel *tabs() const { return m_tabs; }
    int tabIndex() const;
    DloListModel *categories() const { return m_categories; }
    DloListModel *presetCards() const { return m_presetCards; }
    DloListModel *quickSliders() const { return m_quickSliders; }
    DloListModel *crispSliders() const { return m_crispSliders; }
    DloListModel *bandSwatches() const { return m_bandSwatches; }
    DloListModel *bandSliders() const { return m_bandSliders; }
    QColor selectedBandColor() const;
    const QImage &qrPreviewImage() const { return m_qrPreviewImage; }
    bool hasQrPreview() const { return !m_qrPreviewImage.isNull(); }
    QString activeRecipeName() const;
    DloListModel *savedRows() const { return m_savedRows; }

    HSLChannel selectedHSLChannel() const { return m_selectedHSLChannel; }
    const QHash<QString, QImage> &presetThumbnails() const { return m_presetThumbnails; }

    Q_INVOKABLE void selectTab(int index);
    Q_INVOKABLE void selectCategory(int index);
    Q_INVOKABLE void tapPreset(const QString &presetId);
    // field: "strength", "backdropBright", "crispClarity", "smoothPolish", "deYellow", "shadowErase"
    Q_INVOKABLE void setRecipeValue(const QString &field, double value);
    Q_INVOKABLE void selectBand(int index);
    // field: 0 hue, 1 saturation, 2 luminance
    Q_INVOKABLE void setBandValue(int field, double value);
    Q_INVOKABLE void saveRecipe();
    Q_INVOKABLE void applySavedRecipe(const QString &recipeId);
    // Light haptic, then asks the presenter to hand over to the QR recipe sheet.
    Q_INVOKABLE void openQRSheet();

    // Walks the current category's presets one at a time; runs to its end even when the
    // category changes or the sheet closes.
    void renderThumbnailsForCurrentCategory();

    // What a preset's thumbnail is graded with: the built-in recipe of its category, the preset's
    // own default strength, true-colour lock exactly for shop presets.
    static DloRecipe thumbnailRecipe(const DloFilterPreset &preset);
    // The preset's sample photo stretched to 148 x 168 and graded at preview quality; the
    // ungraded sample when grading fails, nothing when the sample is missing. Any thread.
    static std::optional<QImage> renderPresetThumbnail(const DloFilterPreset &preset);
    // "inactive" off the recipes tab; otherwise a key that changes with anything the code shows.
    static QString qrPreviewKey(FilterDeckSubTab tab, const DloRecipe &recipe);

signals:
    void storeChanged();
    void tabsChanged();
    void recipeChanged();
    void bandsChanged();
    void qrPreviewImageChanged();
    void qrSheetRequested();
    // A preset's sample is handed to the grading engine.
    void thumbnailRenderStarted(const QString &presetId);

private:
    struct Pass;
    static void continuePass(const std::shared_ptr<Pass> &pass);
    void onRecipeChanged();
    void onTabChanged();
    void restartQrPreviewIfKeyChanged();
    void writeRecipe(const DloRecipe &recipe);
    QImage cardPicture(const DloFilterPreset &preset) const;
    QVariantList tabRows() const;
    QVariantList categoryRows() const;
    QVariantList presetCardRows() const;
    QVariantList sliderRows(std::initializer_list<int> fields) const;
    QVariantList bandSwatchRows() const;
    QVariantList bandSliderRows() const;
    QVariantList savedRecipeRows() const;
    void refreshCategories();
    void refreshPresetCards();
    void refreshSavedRows();

    QPointer<AppStateStore> m_store;
    HSLChannel m_selectedHSLChannel = HSLChannel::orange;
    QHash<QString, QImage> m_presetThumbnails;
    QImage m_qrPreviewImage;
    QString m_qrKey;
    quint64 m_qrGeneration = 0;
    ScheduledTask m_qrDelay;
    std::optional<DloFilterCategory> m_passCategory;

    DloListModel *const m_tabs = new DloListModel({"title", "selected"}, this);
    DloListModel *const m_categories = new DloListModel({"title", "selected"}, this);
    DloListModel *const m_presetCards =
        new DloListModel({"presetId", "name", "selected", "badge", "hasPicture", "picture"}, this);
    DloListModel *const m_quickSliders = new DloListModel({"field", "title", "value"}, this);
    DloListModel *const m_crispSliders = new DloListModel({"field", "title", "value"}, this);
    DloListModel *const m_bandSwatches = new DloListModel({"color", "edited", "selected"}, this);
    DloListModel *const m_bandSliders =
        new DloListModel({"field", "icon", "from", "to", "value", "valueText"}, this);
    DloListModel *const m_savedRows = new DloListModel({"recipeId", "name", "metrics", "active"}, this);
};
