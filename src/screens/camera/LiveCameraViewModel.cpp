#include "screens/camera/LiveCameraViewModel.h"

#include "data/FilterPresetCatalog.h"
#include "localization/DloLocaleFormatter.h"
#include "localization/L10n.h"
#include "services/ImageHelpers.h"
#include "services/ProductCodeFormatter.h"
#include "ui/DloHaptics.h"
#include "ui/DloTheme.h"
#include "ui/DloWheel.h"
#include "screens/camera/CameraCaptureFlow.h"
#include "screens/textart/TemplateLibraryModel.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <algorithm>
#include <cmath>

namespace {

using Control = LiveCameraViewModel::Control;

QColor withAlpha(QColor colour, qreal alpha)
{
    colour.setAlphaF(alpha);
    return colour;
}

// The preset tiles show the catalogue photos small; each decodes once per process, straight at
// twice the tile's size.
QImage tileFromAsset(const QString &name)
{
    const QImage image = ImageHelpers::applicationSample(name, 240);
    return image.isNull() ? image
                          : image.scaled(QSize(120, 120), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
}

} // namespace

LiveCameraViewModel::LiveCameraViewModel(QObject *parent) : QObject(parent)
{
    connect(this, &LiveCameraViewModel::changed, this, &LiveCameraViewModel::refreshLists);
    refreshLists();
}

void LiveCameraViewModel::refreshLists()
{
    m_topControls->setRows(topControlRows());
    m_deckButtons->setRows(deckButtonRows());
    m_zoomChips->setRows(zoomChipRows());
    m_modes->setRows(modeRows());
    m_presetTiles->setRows(presetTileRows());
    m_aspectRows->setRows(aspectRowList());
    m_timerRows->setRows(timerRowList());
    m_templateRows->setRows(templateRowList());
}

void LiveCameraViewModel::setStore(AppStateStore *store)
{
    if (m_store == store)
        return;
    for (const auto &link : std::as_const(m_storeLinks))
        disconnect(link);
    m_storeLinks.clear();
    m_store = store;
    m_quickActions.setStore(store);
    if (store) {
        // Every member the screen shows; the lists are cheap to rebuild.
        const auto relay = [this] { emit changed(); };
        for (const auto signal :
             {&AppStateStore::activeCameraDropdownChanged, &AppStateStore::aspectRatioChanged,
              &AppStateStore::timerOptionChanged, &AppStateStore::cameraCodeStampEnabledChanged,
              &AppStateStore::cameraTemplateEnabledChanged, &AppStateStore::silentShutterChanged,
              &AppStateStore::splitBeforeAfterEnabledChanged, &AppStateStore::torchEnabledChanged,
              &AppStateStore::tabletopFlexModeChanged, &AppStateStore::languageChanged,
              &AppStateStore::selectedZoomChanged, &AppStateStore::shootingModeChanged,
              &AppStateStore::selectedFilterCategoryChanged, &AppStateStore::activeRecipeChanged,
              &AppStateStore::indexedAnnotationCountChanged, &AppStateStore::lastCapturedThumbnailChanged,
              &AppStateStore::showQuickTextArtPromptChanged, &AppStateStore::currentEditingImageChanged,
              &AppStateStore::currentEditingAssignedCodeChanged, &AppStateStore::productCodeConfigChanged,
              &AppStateStore::selectedTemplateIDChanged, &AppStateStore::templateCatalogRevisionChanged,
              &AppStateStore::currencyPreferenceChanged})
            m_storeLinks.append(connect(store, signal, this, relay));
    }
    emit servicesChanged();
    emit changed();
    loadTileImages();
}

void LiveCameraViewModel::setCamera(CameraService *camera)
{
    if (m_camera == camera)
        return;
    for (const auto &link : std::as_const(m_cameraLinks))
        disconnect(link);
    m_cameraLinks.clear();
    m_camera = camera;
    m_quickActions.setCamera(camera);
    if (camera) {
        const auto relay = [this] { emit changed(); };
        m_cameraLinks.append(connect(camera, &CameraService::cameraPositionChanged, this, relay));
        m_cameraLinks.append(connect(camera, &CameraService::lastCapturedImageChanged, this, relay));
        m_cameraLinks.append(connect(camera, &CameraService::isRecordingChanged, this, relay));
    }
    emit servicesChanged();
    emit changed();
}

void LiveCameraViewModel::setZoomSteps(const QList<double> &steps)
{
    if (m_zoomSteps == steps)
        return;
    m_zoomSteps = steps;
    emit changed();
}

QVariantList LiveCameraViewModel::zoomStepValues() const
{
    QVariantList values;
    for (const double z : m_zoomSteps)
        values.append(z);
    return values;
}

void LiveCameraViewModel::setZoomStepValues(const QVariantList &steps)
{
    QList<double> values;
    for (const QVariant &z : steps)
        values.append(z.toDouble());
    setZoomSteps(values);
}

// ---- rules ----------------------------------------------------------------------------------------

QSizeF LiveCameraViewModel::fittedViewfinderSize(QSizeF available, DloAspectRatio aspect)
{
    const double w = available.width();
    const double h = available.height();
    const double r = Dlo::ratioValue(aspect);
    const double q = w / std::max(h, 1.0);
    if (q > r)
        return {r * h, h};
    return {w, std::min(w / r, h)};
}

qreal LiveCameraViewModel::deckWidth(qreal windowWidth)
{
    return std::max(std::min(windowWidth * kWideDeckFraction, kWideDeckMax), kWideDeckMin);
}

QString LiveCameraViewModel::zoomLabel(double zoom)
{
    if (zoom == std::floor(zoom))
        return QString::number(qint64(zoom)) + u'x';
    return QString::asprintf("%.1fx", zoom);
}

bool LiveCameraViewModel::zoomSelected(double selectedZoom, double step)
{
    return std::abs(selectedZoom - step) < kZoomMatch;
}

LiveCameraViewModel::ModeSwap LiveCameraViewModel::modeSwap(DloShootingMode mode, DloFilterCategory category,
                                                            const DloRecipe &recipe)
{
    ModeSwap swap{category, recipe};
    if (mode == DloShootingMode::foodCafe) {
        swap.category = DloFilterCategory::dloFood;
        if (recipe.presetId == DloRecipe::defaultProductRecipe().presetId)
            swap.recipe = DloRecipe::defaultFoodRecipe();
    } else if (mode == DloShootingMode::product) {
        swap.category = DloFilterCategory::shopCrisp;
        if (recipe.presetId == DloRecipe::defaultFoodRecipe().presetId)
            swap.recipe = DloRecipe::defaultProductRecipe();
    }
    return swap;
}

QString LiveCameraViewModel::badgeText(qint64 indexedCount)
{
    if (indexedCount < 1)
        return {};
    return QString::number(std::min<qint64>(indexedCount, kBadgeCap));
}

QString LiveCameraViewModel::ratioPlatformSubtitle(DloAspectRatio ratio, DloLanguage language)
{
    const QString text = L10n::t(Dlo::displayKey(ratio), language);
    const QString prefix = Dlo::rawValue(ratio) + u' ';
    return text.startsWith(prefix) ? text.mid(prefix.size()) : text;
}

QString LiveCameraViewModel::timerOptionDisplayLabel(DloTimerOption option, DloLanguage language)
{
    if (option == DloTimerOption::off)
        return L10n::t(QStringLiteral("dropdown.timerOff"), language);
    return L10n::tf(QStringLiteral("dropdown.timerSeconds"), language, Dlo::seconds(option));
}

qreal LiveCameraViewModel::panelWidth(CameraTopDropdown kind)
{
    switch (kind) {
    case CameraTopDropdown::aspectRatio: return 224;
    case CameraTopDropdown::timer: return 184;
    case CameraTopDropdown::productCode: return 260;
    case CameraTopDropdown::textTemplate: return 268;
    }
    return 224;
}

QSizeF LiveCameraViewModel::miniFrameSize(DloAspectRatio ratio)
{
    switch (ratio) {
    case DloAspectRatio::oneToOne: return {15, 15};
    case DloAspectRatio::threeToFour: return {13, 17};
    case DloAspectRatio::fourToFive: return {14, 17};
    case DloAspectRatio::nineToSixteen: return {10, 18};
    case DloAspectRatio::fourToThree: return {18, 13};
    }
    return {15, 15};
}

LiveCameraViewModel::PanelPalette LiveCameraViewModel::palette(bool darkSurface)
{
    if (darkSurface)
        return {QColor::fromRgbF(24 / 255.0, 28 / 255.0, 35 / 255.0, 0.96), withAlpha(Qt::white, 0.16),
                withAlpha(Qt::white, 0.68), QColor(Qt::white), withAlpha(Qt::white, 0.64),
                withAlpha(DloTheme::coralAccent(), 0.2), withAlpha(Qt::black, 0.28), withAlpha(Qt::black, 0.45), 54};
    return {DloTheme::studioCard(), DloTheme::studioBorder(), DloTheme::inkSecondary(), DloTheme::inkPrimary(),
            DloTheme::inkSecondary(), DloTheme::coralTint(), withAlpha(Qt::black, 0.14), withAlpha(Qt::black, 0.16), 52};
}

std::optional<CameraTopDropdown> LiveCameraViewModel::dropdownOf(Control control)
{
    switch (control) {
    case Control::aspectRatio: return CameraTopDropdown::aspectRatio;
    case Control::timer: return CameraTopDropdown::timer;
    case Control::codeStamp: return CameraTopDropdown::productCode;
    case Control::textTemplate: return CameraTopDropdown::textTemplate;
    default: return std::nullopt;
    }
}

// ---- what the screen shows ------------------------------------------------------------------------

QVariantList LiveCameraViewModel::topControlRows() const
{
    if (!m_store)
        return {};
    const AppStateStore &s = *m_store;
    const DloLanguage lang = s.language();
    const auto open = s.activeCameraDropdown();
    const auto isOpen = [&open](CameraTopDropdown kind) { return open == kind; };
    const bool front = m_camera && m_camera->cameraPosition() == CameraService::CameraPosition::front;
    const auto entry = [lang](Control control, const QString &symbol, const char *labelKey, const QString &badge,
                              bool active) {
        return QVariantMap{{QStringLiteral("control"), int(control)},
                           {QStringLiteral("symbol"), symbol},
                           {QStringLiteral("text"), QString()},
                           {QStringLiteral("badge"), badge},
                           {QStringLiteral("label"), labelKey ? L10n::t(QLatin1String(labelKey), lang) : QString()},
                           {QStringLiteral("active"), active},
                           {QStringLiteral("holds"), dropdownOf(control).has_value()}};
    };
    const bool timerOn = s.timerOption() != DloTimerOption::off;
    QVariantMap aspect = entry(Control::aspectRatio, {}, nullptr, {}, isOpen(CameraTopDropdown::aspectRatio));
    aspect[QStringLiteral("text")] = Dlo::rawValue(s.aspectRatio());
    return {
        entry(Control::settings, QStringLiteral("gearshape"), "top.settings", {}, false),
        entry(Control::torch, s.torchEnabled() ? QStringLiteral("flashlight.on.fill") : QStringLiteral("flashlight.off.fill"),
              "top.torch", {}, s.torchEnabled()),
        aspect,
        entry(Control::timer, QStringLiteral("timer"), "top.timer",
              timerOn ? QString::number(Dlo::seconds(s.timerOption())) + u's' : QString(),
              timerOn || isOpen(CameraTopDropdown::timer)),
        entry(Control::codeStamp, s.cameraCodeStampEnabled() ? QStringLiteral("number.square.fill") : QStringLiteral("number.square"),
              "top.skuStamp", s.cameraCodeStampEnabled() ? L10n::t(QStringLiteral("sku.shortBadge"), lang) : QString(),
              s.cameraCodeStampEnabled() || isOpen(CameraTopDropdown::productCode)),
        entry(Control::textTemplate,
              s.cameraTemplateEnabled() ? QStringLiteral("rectangle.3.group.fill") : QStringLiteral("rectangle.3.group"),
              "top.template", s.cameraTemplateEnabled() ? L10n::t(QStringLiteral("top.templateBadge"), lang) : QString(),
              s.cameraTemplateEnabled() || isOpen(CameraTopDropdown::textTemplate)),
        entry(Control::silent, s.silentShutter() ? QStringLiteral("speaker.slash.fill") : QStringLiteral("speaker.wave.2"),
              "top.silent", {}, s.silentShutter()),
        entry(Control::split, QStringLiteral("rectangle.split.2x1"), "top.split", {}, s.splitBeforeAfterEnabled()),
        entry(Control::flip, QStringLiteral("arrow.triangle.2.circlepath.camera"), "camera.flip", {}, front),
    };
}

QVariantList LiveCameraViewModel::deckButtonRows() const
{
    if (!m_store)
        return {};
    const AppStateStore &s = *m_store;
    const auto entry = [](Control control, const QString &symbol, const QString &text, bool active) {
        return QVariantMap{{QStringLiteral("control"), int(control)},
                           {QStringLiteral("symbol"), symbol},
                           {QStringLiteral("text"), text},
                           {QStringLiteral("active"), active}};
    };
    return {
        entry(Control::settings, QStringLiteral("gearshape"), {}, false),
        entry(Control::torch, s.torchEnabled() ? QStringLiteral("flashlight.on.fill") : QStringLiteral("flashlight.off.fill"),
              {}, s.torchEnabled()),
        entry(Control::aspectRatio, {}, Dlo::rawValue(s.aspectRatio()), true),
        entry(Control::timer, QStringLiteral("timer"), {}, s.timerOption() != DloTimerOption::off),
        entry(Control::codeStamp, s.cameraCodeStampEnabled() ? QStringLiteral("number.square.fill") : QStringLiteral("number.square"),
              {}, s.cameraCodeStampEnabled()),
        entry(Control::textTemplate,
              s.cameraTemplateEnabled() ? QStringLiteral("rectangle.3.group.fill") : QStringLiteral("rectangle.3.group"), {},
              s.cameraTemplateEnabled()),
        entry(Control::tabletop, QStringLiteral("rectangle.split.1x2"), {}, s.tabletopFlexMode()),
    };
}

QVariantList LiveCameraViewModel::zoomChipRows() const
{
    const double selected = m_store ? m_store->selectedZoom() : 0;
    QVariantList chips;
    for (const double z : m_zoomSteps)
        chips.append(QVariantMap{{QStringLiteral("value"), z},
                                 {QStringLiteral("label"), zoomLabel(z)},
                                 {QStringLiteral("selected"), m_store && zoomSelected(selected, z)}});
    return chips;
}

QVariantList LiveCameraViewModel::modeRows() const
{
    QVariantList list;
    if (!m_store)
        return list;
    for (const DloShootingMode mode : Dlo::allCases<DloShootingMode>())
        list.append(QVariantMap{{QStringLiteral("mode"), int(mode)},
                                {QStringLiteral("title"), L10n::t(Dlo::displayKey(mode), m_store->language())},
                                {QStringLiteral("selected"), m_store->shootingMode() == mode}});
    return list;
}

QVariantList LiveCameraViewModel::presetTileRows() const
{
    QVariantList tiles;
    if (!m_store)
        return tiles;
    const QList<DloFilterPreset> presets = FilterPresetCatalog::presets(m_store->selectedFilterCategory());
    for (const DloFilterPreset &p : presets.mid(0, kPresetStripCount))
        tiles.append(QVariantMap{{QStringLiteral("presetId"), p.id},
                                 {QStringLiteral("name"), p.name},
                                 {QStringLiteral("hasImage"), !m_tileImages.value(p.sampleAssetName).isNull()},
                                 {QStringLiteral("selected"), m_store->activeRecipe().presetId == p.id}});
    return tiles;
}

QString LiveCameraViewModel::studioBadge() const
{
    return m_store ? badgeText(m_store->indexedAnnotationCount()) : QString();
}

QImage LiveCameraViewModel::studioPicture() const
{
    if (m_store && !m_store->lastCapturedThumbnail().isNull())
        return m_store->lastCapturedThumbnail();
    if (m_camera && !m_camera->lastCapturedImage().isNull())
        return m_camera->lastCapturedImage();
    return m_tileImages.value(QStringLiteral("SampleHandbag"));
}

bool LiveCameraViewModel::quickPillShown() const
{
    return m_store && m_store->showQuickTextArtPrompt() && !m_store->currentEditingImage().isNull();
}

QString LiveCameraViewModel::quickPillCode() const
{
    if (!m_store || !m_store->currentEditingAssignedCode())
        return {};
    return m_store->currentEditingAssignedCode()->rawCode;
}

bool LiveCameraViewModel::shutterVideoMode() const
{
    return m_store && m_store->shootingMode() == DloShootingMode::video;
}

int LiveCameraViewModel::dropdown() const
{
    if (!m_store || !m_store->activeCameraDropdown())
        return -1;
    return int(*m_store->activeCameraDropdown());
}

QVariantList LiveCameraViewModel::aspectRowList() const
{
    QVariantList rows;
    if (!m_store)
        return rows;
    for (const DloAspectRatio ratio : Dlo::allCases<DloAspectRatio>())
        rows.append(QVariantMap{{QStringLiteral("ratio"), int(ratio)},
                                {QStringLiteral("text"), Dlo::rawValue(ratio)},
                                {QStringLiteral("subtitle"), ratioPlatformSubtitle(ratio, m_store->language())},
                                {QStringLiteral("frame"), miniFrameSize(ratio)},
                                {QStringLiteral("selected"), m_store->aspectRatio() == ratio}});
    return rows;
}

QVariantList LiveCameraViewModel::timerRowList() const
{
    QVariantList rows;
    if (!m_store)
        return rows;
    for (const DloTimerOption option : Dlo::allCases<DloTimerOption>())
        rows.append(QVariantMap{{QStringLiteral("option"), int(option)},
                                {QStringLiteral("symbol"), option == DloTimerOption::off ? QStringLiteral("nosign")
                                                                                         : QStringLiteral("timer")},
                                {QStringLiteral("text"), timerOptionDisplayLabel(option, m_store->language())},
                                {QStringLiteral("selected"), m_store->timerOption() == option}});
    return rows;
}

QVariantList LiveCameraViewModel::templateRowList() const
{
    QVariantList rows;
    if (!m_store)
        return rows;
    for (const TextTemplatePreset &t : CameraCaptureFlow::cameraTemplates(*m_store))
        rows.append(QVariantMap{
            {QStringLiteral("templateId"), t.id},
            {QStringLiteral("name"), t.name},
            {QStringLiteral("symbol"), TemplateLibraryModel::categorySymbol(t.category)},
            {QStringLiteral("count"), L10n::tn(QStringLiteral("tpl.itemsCount"), m_store->language(), {t.items.size()})},
            {QStringLiteral("selected"), m_store->cameraTemplateEnabled() && m_store->selectedTemplateID() == t.id}});
    return rows;
}

QString LiveCameraViewModel::codeTemplate() const
{
    return m_store ? m_store->productCodeConfig().codeTemplate : QString();
}

QString LiveCameraViewModel::codePlaceholder() const
{
    return m_store ? DloLocaleFormatter::defaultSKUTemplate(m_store->language()) : QString();
}

int LiveCameraViewModel::codeTemplateMaxLength()
{
    return ProductCodeFormatter::kMaxTemplateLength;
}

QString LiveCameraViewModel::codeTemplateLimitText() const
{
    if (!m_store || codeTemplate().size() < ProductCodeFormatter::kMaxTemplateLength)
        return {};
    return L10n::tf(QStringLiteral("sku.templateTooLong"), m_store->language(), ProductCodeFormatter::kMaxTemplateLength);
}

QString LiveCameraViewModel::nextCodePreview() const
{
    if (!m_store)
        return {};
    const ProductCodeConfig &config = m_store->productCodeConfig();
    return ProductCodeFormatter::preview(config).display;
}

double LiveCameraViewModel::backdropBright() const
{
    return m_store ? m_store->activeRecipe().backdropBright : 0;
}

double LiveCameraViewModel::crispClarity() const
{
    return m_store ? m_store->activeRecipe().crispClarity : 0;
}

QImage LiveCameraViewModel::presetTileImage(const QString &presetId) const
{
    return m_tileImages.value(FilterPresetCatalog::preset(presetId).sampleAssetName);
}

QVariantMap LiveCameraViewModel::paletteFor(bool darkSurface) const
{
    const PanelPalette p = palette(darkSurface);
    return {{QStringLiteral("fill"), p.fill},
            {QStringLiteral("border"), p.border},
            {QStringLiteral("header"), p.header},
            {QStringLiteral("text"), p.text},
            {QStringLiteral("detail"), p.detail},
            {QStringLiteral("selectionFill"), p.selectionFill},
            {QStringLiteral("backdropDim"), p.backdropDim},
            {QStringLiteral("shadow"), p.shadow},
            {QStringLiteral("topInset"), p.topInset}};
}

QSizeF LiveCameraViewModel::fittedSizeFor(qreal width, qreal height) const
{
    return fittedViewfinderSize({width, height}, m_store ? m_store->aspectRatio() : DloAspectRatio::oneToOne);
}

qreal LiveCameraViewModel::panelWidthFor(int kind) const
{
    return panelWidth(CameraTopDropdown(kind));
}

QSizeF LiveCameraViewModel::miniFrameSizeFor(int ratio) const
{
    return miniFrameSize(DloAspectRatio(ratio));
}

// ---- controls -------------------------------------------------------------------------------------

void LiveCameraViewModel::openDropdown(CameraTopDropdown kind)
{
    if (!m_store)
        return;
    if (m_store->activeCameraDropdown() == kind)
        m_store->setActiveCameraDropdown(std::nullopt);
    else
        m_store->setActiveCameraDropdown(kind);
}

void LiveCameraViewModel::closeDropdown()
{
    if (!m_store)
        return;
    DloHaptics::lightGen().fire();
    m_store->setActiveCameraDropdown(std::nullopt);
}

void LiveCameraViewModel::tapTopControl(Control control)
{
    if (!m_store || control == Control::tabletop)
        return;
    DloHaptics::lightGen().fire();
    m_store->setActiveCameraDropdown(std::nullopt);
    runQuickAction(control);
}

void LiveCameraViewModel::tapDeckButton(Control control)
{
    if (!m_store || control == Control::silent || control == Control::split || control == Control::flip)
        return;
    DloHaptics::lightGen().fire();
    runQuickAction(control);
}

void LiveCameraViewModel::longPressControl(Control control)
{
    const auto kind = dropdownOf(control);
    if (!m_store || !kind)
        return;
    DloHaptics::mediumGen().fire();
    openDropdown(*kind);
}

void LiveCameraViewModel::runQuickAction(Control control)
{
    switch (control) {
    case Control::settings:
        m_store->setActiveSheet(DloActiveSheet::settings());
        break;
    case Control::silent:
        DloHaptics::selectionGen().fire();
        m_store->setSilentShutter(!m_store->silentShutter());
        break;
    case Control::split:
        DloHaptics::selectionGen().fire();
        m_store->setSplitBeforeAfterEnabled(!m_store->splitBeforeAfterEnabled());
        break;
    case Control::flip:
        DloHaptics::lightGen().fire();
        if (m_camera)
            m_camera->toggleCameraPosition();
        break;
    case Control::tabletop:
        DloHaptics::mediumGen().fire();
        m_store->setTabletopFlexMode(true);
        break;
    case Control::torch:
        m_quickActions.toggleTorch();
        break;
    case Control::aspectRatio:
        m_quickActions.cycleAspectRatio();
        break;
    case Control::timer:
        m_quickActions.cycleTimer();
        break;
    case Control::codeStamp:
        m_quickActions.toggleCameraCodeStamp();
        break;
    case Control::textTemplate:
        m_quickActions.toggleCameraTemplate();
        break;
    }
}

void LiveCameraViewModel::selectZoom(double zoom)
{
    if (!m_store || (m_camera && m_camera->isRecording()))
        return;
    DloHaptics::selectionGen().fire();
    m_store->setSelectedZoom(zoom);
    if (m_camera)
        m_camera->setZoom(zoom);
}

void LiveCameraViewModel::wheelZoom(int angleDeltaY)
{
    const int notches = DloWheel::takeNotches(angleDeltaY, m_wheelRemainder);
    if (notches == 0 || !m_store)
        return;
    QList<double> steps = m_zoomSteps;
    std::sort(steps.begin(), steps.end());
    const double current = m_store->selectedZoom();
    const double target = DloWheel::stepFrom(current, steps, notches);
    if (!zoomSelected(current, target))
        selectZoom(target);
}

void LiveCameraViewModel::selectMode(DloShootingMode mode)
{
    if (!m_store || (m_camera && m_camera->isRecording()))
        return;
    DloHaptics::selectionGen().fire();
    m_store->setShootingMode(mode);
    if (mode == DloShootingMode::video)
        return;
    const ModeSwap swap = modeSwap(mode, m_store->selectedFilterCategory(), m_store->activeRecipe());
    m_store->setSelectedFilterCategory(swap.category);
    if (swap.recipe != m_store->activeRecipe())
        m_store->setActiveRecipe(swap.recipe);
}

void LiveCameraViewModel::openStudio()
{
    if (!m_store)
        return;
    DloHaptics::lightGen().fire();
    m_store->setActiveCameraDropdown(std::nullopt);
    m_store->setActiveSheet(DloActiveSheet::batchStudio());
}

void LiveCameraViewModel::openFilters()
{
    if (!m_store)
        return;
    DloHaptics::lightGen().fire();
    m_store->setActiveSheet(DloActiveSheet::filtersDeck());
}

void LiveCameraViewModel::openQuickTextArt()
{
    if (!m_store)
        return;
    DloHaptics::selectionGen().fire();
    m_store->setShowQuickTextArtPrompt(false);
    if (m_store->currentEditingImage().isNull())
        return;
    m_store->setEditorTab(EditorBottomTab::textArt);
    m_store->setActiveSheet(DloActiveSheet::photoEditor(EditorBottomTab::textArt));
}

void LiveCameraViewModel::selectPreset(const QString &presetId)
{
    m_quickActions.selectPreset(presetId);
}

void LiveCameraViewModel::setBackdropBright(double value)
{
    m_quickActions.setRecipeSlider(&DloRecipe::backdropBright, value);
}

void LiveCameraViewModel::setCrispClarity(double value)
{
    m_quickActions.setRecipeSlider(&DloRecipe::crispClarity, value);
}

// ---- panels ---------------------------------------------------------------------------------------

void LiveCameraViewModel::chooseAspectRatio(DloAspectRatio ratio)
{
    if (!m_store)
        return;
    DloHaptics::selectionGen().fire();
    m_store->setAspectRatio(ratio);
    m_store->setActiveCameraDropdown(std::nullopt);
}

void LiveCameraViewModel::chooseTimer(DloTimerOption option)
{
    if (!m_store)
        return;
    DloHaptics::selectionGen().fire();
    m_store->setTimerOption(option);
    m_store->setActiveCameraDropdown(std::nullopt);
}

void LiveCameraViewModel::setCodeStampEnabled(bool on)
{
    if (m_store)
        m_store->setCameraCodeStampEnabled(on);
}

void LiveCameraViewModel::setTemplateEnabled(bool on)
{
    if (m_store)
        m_store->setCameraTemplateEnabled(on);
}

void LiveCameraViewModel::editCodeTemplate(const QString &typed)
{
    const QString text = ProductCodeFormatter::withinTemplateLimit(typed);
    if (!m_store || m_store->productCodeConfig().codeTemplate == text)
        return;
    ProductCodeConfig config = m_store->productCodeConfig();
    config.codeTemplate = text;
    m_store->setProductCodeConfig(config);
}

void LiveCameraViewModel::setNextSequence(qint64 next)
{
    ProductCodeConfig config = m_store->productCodeConfig();
    config.nextSequence = next;
    m_store->setProductCodeConfig(config);
}

void LiveCameraViewModel::decreaseNextCode()
{
    if (!m_store)
        return;
    DloHaptics::selectionGen().fire();
    setNextSequence(std::max<qint64>(m_store->productCodeConfig().nextSequence - 1, 1));
}

void LiveCameraViewModel::increaseNextCode()
{
    if (!m_store)
        return;
    DloHaptics::selectionGen().fire();
    setNextSequence(m_store->productCodeConfig().nextSequence + 1);
}

void LiveCameraViewModel::resetNextCode()
{
    if (!m_store)
        return;
    DloHaptics::lightGen().fire();
    setNextSequence(1);
}

void LiveCameraViewModel::chooseTemplate(const QString &templateId)
{
    if (!m_store)
        return;
    DloHaptics::selectionGen().fire();
    QString name;
    for (const TextTemplatePreset &t : CameraCaptureFlow::cameraTemplates(*m_store)) {
        if (t.id == templateId) {
            name = t.name;
            break;
        }
    }
    m_store->setSelectedTemplateID(templateId);
    m_store->setCameraTemplateEnabled(true);
    m_store->setActiveCameraDropdown(std::nullopt);
    m_store->showToast(L10n::tf(QStringLiteral("tpl.enabledToast"), m_store->language(), name));
}

void LiveCameraViewModel::manageTemplates()
{
    if (!m_store)
        return;
    DloHaptics::lightGen().fire();
    m_store->setActiveCameraDropdown(std::nullopt);
    m_store->setActiveSheet(DloActiveSheet::templateManager());
}

// ---- tile pictures --------------------------------------------------------------------------------

void LiveCameraViewModel::loadTileImages()
{
    if (m_tilesRequested || !m_store)
        return;
    m_tilesRequested = true;
    QPointer<LiveCameraViewModel> self(this);
    QThreadPool::globalInstance()->start([self] {
        QHash<QString, QImage> tiles;
        for (const DloFilterPreset &p : FilterPresetCatalog::allPresets())
            if (!tiles.contains(p.sampleAssetName))
                tiles.insert(p.sampleAssetName, tileFromAsset(p.sampleAssetName));
        tiles.insert(QStringLiteral("SampleHandbag"), tileFromAsset(QStringLiteral("SampleHandbag")));
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, tiles] {
            if (!self)
                return;
            self->m_tileImages = tiles;
            emit self->changed();
        }, Qt::QueuedConnection);
    });
}
