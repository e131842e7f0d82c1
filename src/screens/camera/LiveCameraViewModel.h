#pragma once

#include "state/AppStateStore.h"
#include "models/DloEnums.h"
#include "models/DloRecipe.h"
#include "services/CameraService.h"
#include "screens/camera/CameraQuickActions.h"
#include "ui/DloListModel.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The camera screen around the viewfinder: the two layouts' sizes, the top quick bar and the
// side deck's inspector buttons, the zoom chips, the mode switcher, the bottom bar and the four
// drop-down panels. Everything it shows is read from the store and the capture service; every
// control writes back there. The quick actions it runs are the ones the tabletop screen shares;
// the shutter flow is its own object on the screen.
class LiveCameraViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppStateStore *store READ store WRITE setStore NOTIFY servicesChanged)
    Q_PROPERTY(CameraService *camera READ camera WRITE setCamera NOTIFY servicesChanged)
    // The chips of the focal-length bar; QML hands them in as a list of numbers.
    Q_PROPERTY(QVariantList zoomSteps READ zoomStepValues WRITE setZoomStepValues NOTIFY changed)

    // The rows QML repeats; their roles are listed where they are made.
    Q_PROPERTY(DloListModel *topControls READ topControls CONSTANT)
    Q_PROPERTY(DloListModel *deckButtons READ deckButtons CONSTANT)
    Q_PROPERTY(DloListModel *zoomChips READ zoomChips CONSTANT)
    Q_PROPERTY(DloListModel *modes READ modes CONSTANT)
    Q_PROPERTY(DloListModel *presetTiles READ presetTiles CONSTANT)
    Q_PROPERTY(QString studioBadge READ studioBadge NOTIFY changed)
    Q_PROPERTY(QImage studioPicture READ studioPicture NOTIFY changed)
    Q_PROPERTY(bool hasStudioPicture READ hasStudioPicture NOTIFY changed)
    Q_PROPERTY(bool quickPillShown READ quickPillShown NOTIFY changed)
    Q_PROPERTY(QString quickPillCode READ quickPillCode NOTIFY changed)
    Q_PROPERTY(bool shutterVideoMode READ shutterVideoMode NOTIFY changed)

    // The open panel (-1 for none) and its rows.
    Q_PROPERTY(int dropdown READ dropdown NOTIFY changed)
    Q_PROPERTY(DloListModel *aspectRows READ aspectRows CONSTANT)
    Q_PROPERTY(DloListModel *timerRows READ timerRows CONSTANT)
    Q_PROPERTY(DloListModel *templateRows READ templateRows CONSTANT)
    Q_PROPERTY(QString codeTemplate READ codeTemplate NOTIFY changed)
    Q_PROPERTY(QString codePlaceholder READ codePlaceholder NOTIFY changed)
    Q_PROPERTY(int codeTemplateMaxLength READ codeTemplateMaxLength CONSTANT)
    // Why the template can take no more characters; empty while it is shorter.
    Q_PROPERTY(QString codeTemplateLimitText READ codeTemplateLimitText NOTIFY changed)
    Q_PROPERTY(QString nextCodePreview READ nextCodePreview NOTIFY changed)
    Q_PROPERTY(double backdropBright READ backdropBright NOTIFY changed)
    Q_PROPERTY(double crispClarity READ crispClarity NOTIFY changed)

public:
    // The top bar's nine controls, in order, and the deck's seven buttons use the same names.
    enum class Control {
        settings, torch, aspectRatio, timer, codeStamp, textTemplate, silent, split, flip, tabletop
    };
    Q_ENUM(Control)

    static constexpr qreal kWideDeckMin = 284;
    static constexpr qreal kWideDeckMax = 336;
    static constexpr qreal kWideDeckFraction = 0.36;
    static constexpr double kZoomMatch = 0.05;
    static constexpr int kBadgeCap = 99;
    static constexpr int kPresetStripCount = 8;

    // What the mode switcher leaves in the store.
    struct ModeSwap
    {
        DloFilterCategory category;
        DloRecipe recipe;
    };

    // The colours and inset of one surface's drop-down panel.
    struct PanelPalette
    {
        QColor fill, border, header, text, detail, selectionFill, backdropDim, shadow;
        qreal topInset = 0;
    };

    explicit LiveCameraViewModel(QObject *parent = nullptr);

    AppStateStore *store() const { return m_store; }
    void setStore(AppStateStore *store);
    CameraService *camera() const { return m_camera; }
    void setCamera(CameraService *camera);
    const QList<double> &zoomSteps() const { return m_zoomSteps; }
    void setZoomSteps(const QList<double> &steps);
    QVariantList zoomStepValues() const;
    void setZoomStepValues(const QVariantList &steps);

    // The rules, pure so the tests read them as tables.
    static QSizeF fittedViewfinderSize(QSizeF available, DloAspectRatio aspect);
    static qreal deckWidth(qreal windowWidth);
    static QString zoomLabel(double zoom);
    static bool zoomSelected(double selectedZoom, double step);
    // Category and recipe after picking a mode; video keeps both.
    static ModeSwap modeSwap(DloShootingMode mode, DloFilterCategory category, const DloRecipe &recipe);
    // Empty for none.
    static QString badgeText(qint64 indexedCount);
    static QString ratioPlatformSubtitle(DloAspectRatio ratio, DloLanguage language);
    static QString timerOptionDisplayLabel(DloTimerOption option, DloLanguage language);
    static qreal panelWidth(CameraTopDropdown kind);
    static QSizeF miniFrameSize(DloAspectRatio ratio);
    static PanelPalette palette(bool darkSurface);
    // Where a long press of a control goes, if anywhere.
    static std::optional<CameraTopDropdown> dropdownOf(Control control);

    DloListModel *topControls() const { return m_topControls; }
    DloListModel *deckButtons() const { return m_deckButtons; }
    DloListModel *zoomChips() const { return m_zoomChips; }
    DloListModel *modes() const { return m_modes; }
    DloListModel *presetTiles() const { return m_presetTiles; }
    QString studioBadge() const;
    QImage studioPicture() const;
    bool hasStudioPicture() const { return !studioPicture().isNull(); }
    bool quickPillShown() const;
    QString quickPillCode() const;
    bool shutterVideoMode() const;
    int dropdown() const;
    DloListModel *aspectRows() const { return m_aspectRows; }
    DloListModel *timerRows() const { return m_timerRows; }
    DloListModel *templateRows() const { return m_templateRows; }
    QString codeTemplate() const;
    QString codePlaceholder() const;
    static int codeTemplateMaxLength();
    QString codeTemplateLimitText() const;
    QString nextCodePreview() const;
    double backdropBright() const;
    double crispClarity() const;

    Q_INVOKABLE QVariantMap paletteFor(bool darkSurface) const;
    // The small picture of a preset's sample photo; null until the pictures are loaded.
    Q_INVOKABLE QImage presetTileImage(const QString &presetId) const;
    Q_INVOKABLE QSizeF fittedSizeFor(qreal width, qreal height) const;
    Q_INVOKABLE qreal panelWidthFor(int kind) const;
    Q_INVOKABLE qreal deckWidthFor(qreal windowWidth) const { return deckWidth(windowWidth); }
    Q_INVOKABLE QSizeF miniFrameSizeFor(int ratio) const;

    // Opens that panel, or closes it when it is the one open.
    Q_INVOKABLE void openDropdown(Dlo::CameraTopDropdown kind);
    // The dim backdrop and the product-code panel's Done.
    Q_INVOKABLE void closeDropdown();

    // Toolbar gestures. The top bar closes an open panel before each tap action; the deck does
    // not. A long press opens or closes the control's panel and is ignored by the others.
    Q_INVOKABLE void tapTopControl(Control control);
    Q_INVOKABLE void tapDeckButton(Control control);
    Q_INVOKABLE void longPressControl(Control control);

    Q_INVOKABLE void selectZoom(double zoom);
    // The wheel over the viewfinder: one zoom chip per notch, up zooming in, as a tap on that
    // chip; nothing past the first or last chip.
    Q_INVOKABLE void wheelZoom(int angleDeltaY);
    Q_INVOKABLE void selectMode(Dlo::DloShootingMode mode);
    Q_INVOKABLE void openStudio();
    Q_INVOKABLE void openFilters();
    Q_INVOKABLE void openQuickTextArt();
    Q_INVOKABLE void selectPreset(const QString &presetId);
    Q_INVOKABLE void setBackdropBright(double value);
    Q_INVOKABLE void setCrispClarity(double value);

    // Panel contents.
    Q_INVOKABLE void chooseAspectRatio(Dlo::DloAspectRatio ratio);
    Q_INVOKABLE void chooseTimer(Dlo::DloTimerOption option);
    Q_INVOKABLE void setCodeStampEnabled(bool on);
    Q_INVOKABLE void setTemplateEnabled(bool on);
    Q_INVOKABLE void editCodeTemplate(const QString &text);
    Q_INVOKABLE void decreaseNextCode();
    Q_INVOKABLE void increaseNextCode();
    Q_INVOKABLE void resetNextCode();
    Q_INVOKABLE void chooseTemplate(const QString &templateId);
    Q_INVOKABLE void manageTemplates();

signals:
    void servicesChanged();
    void changed();

private:
    // The quick actions of the tap column; the top bar has already closed the panel.
    void runQuickAction(Control control);
    void setNextSequence(qint64 next);
    void loadTileImages();
    void refreshLists();
    QVariantList topControlRows() const;
    QVariantList deckButtonRows() const;
    QVariantList zoomChipRows() const;
    QVariantList modeRows() const;
    QVariantList presetTileRows() const;
    QVariantList aspectRowList() const;
    QVariantList timerRowList() const;
    QVariantList templateRowList() const;

    QPointer<AppStateStore> m_store;
    QPointer<CameraService> m_camera;
    CameraQuickActions m_quickActions;
    QList<QMetaObject::Connection> m_storeLinks;
    QList<QMetaObject::Connection> m_cameraLinks;
    QList<double> m_zoomSteps{0.5, 1.0, 1.5, 2.0, 3.0};
    QHash<QString, QImage> m_tileImages;
    bool m_tilesRequested = false;
    int m_wheelRemainder = 0;

    DloListModel *const m_topControls =
        new DloListModel({"control", "symbol", "text", "badge", "label", "active", "holds"}, this);
    DloListModel *const m_deckButtons = new DloListModel({"control", "symbol", "text", "active"}, this);
    DloListModel *const m_zoomChips = new DloListModel({"value", "label", "selected"}, this);
    DloListModel *const m_modes = new DloListModel({"mode", "title", "selected"}, this);
    DloListModel *const m_presetTiles = new DloListModel({"presetId", "name", "hasImage", "selected"}, this);
    DloListModel *const m_aspectRows = new DloListModel({"ratio", "text", "subtitle", "frame", "selected"}, this);
    DloListModel *const m_timerRows = new DloListModel({"option", "symbol", "text", "selected"}, this);
    DloListModel *const m_templateRows =
        new DloListModel({"templateId", "name", "symbol", "count", "selected"}, this);
};
