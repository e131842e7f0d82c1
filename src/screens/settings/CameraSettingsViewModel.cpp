/*
 * Stands between the app's state store and the settings sheet: reads come straight from the store,
 * edits go back through its setters, and the store's change signals lead to valuesChanged, which
 * also rebuilds the pull-down menus. Shop mark and product code are changed as whole config
 * values, copied, altered and written back. Stamping the sample photo and decoding the logo run on
 * the global thread pool, and a generation counter for each drops results that a later request has
 * overtaken. A new preview starts only when the key built from its inputs differs from the last
 * one. Until a store is set, getters give fallbacks and edits do nothing.
 */
#include "screens/settings/CameraSettingsViewModel.h"

#include "localization/DloLocaleFormatter.h"
#include "localization/L10n.h"
#include "state/AppStateStore.h"
#include "platform/BackgroundTask.h"
#include "platform/DeviceLocale.h"
#include "platform/PhotoPicker.h"
#include "platform/UrlOpener.h"
#include "platform/imagekit/Image.h"
#include "services/ImageHelpers.h"
#include "services/OverlayStamper.h"
#include "services/ProductCodeFormatter.h"
#include "services/ShopLogoImport.h"
#include "services/TextTemplateStore.h"
#include "ui/DloHaptics.h"
#include "ui/ModalHandOver.h"

#include <QVariantMap>

#include <cmath>
#include <exception>
#include <limits>

#ifndef RUDIRU_APP_VERSION
#define RUDIRU_APP_VERSION ""
#endif
#ifndef RUDIRU_APP_BUILD
#define RUDIRU_APP_BUILD ""
#endif

namespace {

// The template menu and the current template's name both read the list through here, so they agree
// on language, currency and badge style.
QList<TextTemplatePreset> cameraTemplates(const AppStateStore &store)
{
    return TextTemplateStore::shared().cameraTemplates(store.language(), store.currencyPreference(),
                                                       store.productCodeConfig().badgeStyle);
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Whole number toward zero; the editors never produce a value that is not finite.
QString wholeText(double value)
{
    // Converting NaN or an infinity to an integer is undefined, and std::clamp would let NaN
    // through, so all of these become one fixed text.
    if (!std::isfinite(value))
        return QStringLiteral("nan");
    // The bounds keep the conversion inside the qint64 range and below 2^53, where a double still
    // holds whole numbers exactly. 35.8 gives "35" and -0.5 gives "0".
    return QString::number(qint64(std::trunc(std::clamp(value, -9.0e15, 9.0e15))));
}

// Turns a plain number from QML into an enum case by comparing it with the number of each listed
// case, not with its place in the list. A bare cast would accept any number; here an unknown one
// gives nullopt and the callers ignore the pick.
template<typename E>
std::optional<E> caseAt(int value)
{
    for (E e : Dlo::allCases<E>()) {
        if (int(e) == value)
            return e;
    }
    return std::nullopt;
}

// The keys have to match the role names that newMenu() gives each list model, so a key renamed
// here must be renamed there too.
QVariantMap menuRow(const QVariant &value, const QString &text, bool checked, const QString &symbol = {})
{
    return {{QStringLiteral("value"), value},
            {QStringLiteral("text"), text},
            {QStringLiteral("checked"), checked},
            {QStringLiteral("symbol"), symbol},
            {QStringLiteral("divider"), false}};
}

// Starts from a full row so that a divider carries the same five keys as a normal one.
QVariantMap dividerRow()
{
    QVariantMap row = menuRow({}, {}, false);
    row[QStringLiteral("divider")] = true;
    return row;
}

} // namespace

CameraSettingsViewModel::CameraSettingsViewModel(QObject *parent) : QObject(parent)
{
    // Tied to the model's own signal, so whatever emits valuesChanged refreshes the menus without
    // calling refreshMenus() itself.
    connect(this, &CameraSettingsViewModel::valuesChanged, this, &CameraSettingsViewModel::refreshMenus);
    // The list models already exist, since member initialisers run before this body. With no store
    // yet the template menu gets no rows and the others are built in the fallback language.
    refreshMenus();
}

// Rebuilds all five menus whichever value changed, because one change can touch several: a new
// language alters the texts of each, and a new badge style alters the template list.
void CameraSettingsViewModel::refreshMenus()
{
    m_watermarkPositionMenu->setRows(positionMenuRows(watermarkPosition()));
    m_codePositionMenu->setRows(positionMenuRows(codePosition()));
    m_templateMenu->setRows(templateMenuRows());
    m_languageMenu->setRows(languageMenuRows());
    m_currencyMenu->setRows(currencyMenuRows());
}

CameraSettingsViewModel::~CameraSettingsViewModel() = default;

AppStateStore *CameraSettingsViewModel::store() const
{
    return m_store;
}

void CameraSettingsViewModel::setStore(AppStateStore *store)
{
    if (m_store == store)
        return;
    // Without this a replaced store would keep driving the model, through slots that read the new
    // store.
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    if (m_store) {
        // The braced list is deduced as one type, so a signal added here needs the same signature
        // as the rest. languageChanged is listed for the texts and connected once more below for
        // the preview, which is drawn in that language.
        for (auto signal : {&AppStateStore::captureResolutionChanged, &AppStateStore::saveCleanOriginalCopyChanged,
                            &AppStateStore::trueColorLockInProductModeChanged,
                            &AppStateStore::antiFlipTopView90LockChanged,
                            &AppStateStore::keepBackgroundMusicPlayingChanged,
                            &AppStateStore::defaultAutoTemplateEnabledChanged,
                            &AppStateStore::selectedTemplateIDChanged, &AppStateStore::templateCatalogRevisionChanged,
                            &AppStateStore::useSystemLanguageChanged, &AppStateStore::languageChanged,
                            &AppStateStore::currencyPreferenceChanged})
            connect(m_store, signal, this, &CameraSettingsViewModel::valuesChanged);
        // The watermark has its own slot because it feeds three things: the decoded logo, the
        // plain values and the preview.
        connect(m_store, &AppStateStore::shopWatermarkChanged, this, [this] {
            decodeLogo();
            emit valuesChanged();
            onWatermarkInputsChanged();
        });
        // Kept apart from the plain list above since a changed template may also move the counter.
        connect(m_store, &AppStateStore::productCodeConfigChanged, this, &CameraSettingsViewModel::onProductCodeChanged);
        connect(m_store, &AppStateStore::languageChanged, this, &CameraSettingsViewModel::onWatermarkInputsChanged);
        // Seeds the comparison in onProductCodeChanged(). Otherwise the first unrelated change
        // would look like a new template: with a start number of 100 in the template and the
        // counter at 137, switching the badge style would set the counter back to 100.
        m_lastTemplate = m_store->productCodeConfig().codeTemplate;
        // A built key holds eleven separators and so is never empty; clearing the stored one makes
        // the call below render even when the new store has the same settings as the old.
        m_lastKey.clear();
        decodeLogo();
        onWatermarkInputsChanged();
    }
    // Emitted after the store pointer and the seeds are in place, so listeners that read back at
    // once see the new store.
    emit storeChanged();
    emit valuesChanged();
}

// The one source of the language for this model's texts; English stands in while there is no
// store.
DloLanguage CameraSettingsViewModel::language() const
{
    return m_store ? m_store->language() : DloLanguage::en;
}

// --- preview ---------------------------------------------------------------------------------

QString CameraSettingsViewModel::watermarkKey(const ShopWatermarkConfig &watermark, const ProductCodeConfig &code)
{
    // Opacity and size scale enter as whole numbers, so dragging the opacity from 35.2 to 35.8
    // leaves the key as it is and starts no render. The language is not part of it;
    // onWatermarkInputsChanged() appends that.
    return QStringList{boolText(watermark.enabled),
                       watermark.shopName,
                       Dlo::rawValue(watermark.position),
                       wholeText(watermark.opacity),
                       boolText(watermark.useCustomLogoImage),
                       QString::number(watermark.customLogoPNGData ? watermark.customLogoPNGData->size() : 0),
                       boolText(code.defaultAutoEnabled),
                       code.codeTemplate,
                       QString::number(code.nextSequence),
                       Dlo::rawValue(code.position),
                       Dlo::rawValue(code.badgeStyle),
                       wholeText(code.sizeScale)}
        .join(QLatin1Char('_'));
}

// Called both by previewImage() and by renders on pool threads. Initialisation of a function's
// static is thread-safe, so a second caller waits for the first decode. If both pictures are
// missing, the null result is kept for the life of the process.
QImage CameraSettingsViewModel::samplePhoto()
{
    // Decoded once; every render stamps its own copy.
    static const QImage sample = [] {
        const QImage image = ImageHelpers::applicationSample(QStringLiteral("SamplePerfume"));
        return image.isNull() ? ImageHelpers::applicationSample(QStringLiteral("SampleSerum")) : image;
    }();
    return sample;
}

// Takes everything as arguments and touches no member, so a pool thread can run it while the
// settings go on changing. A null result stands for a missing sample as well as a failed stamp,
// and renderWatermarkPreview() drops both.
QImage CameraSettingsViewModel::renderPreview(const ShopWatermarkConfig &watermark, const ProductCodeConfig &code,
                                              const QString &codeText, DloLanguage language)
{
    const QImage sample = samplePhoto();
    if (sample.isNull())
        return {};
    // Stamped as a photo is: one pass, in the store's language, the badge avoiding only a shown mark.
    const std::optional<QString> stampedCode = code.defaultAutoEnabled ? std::optional(codeText) : std::nullopt;
    // Runs as background work, which nothing may leave: a stamp that fails keeps the old preview.
    try {
        return OverlayStamper::renderCombinedOverlays(imagekit::Image(sample), watermark, stampedCode, code, {}, false,
                                                      language)
            .bitmap();
    } catch (const std::exception &) {
        return {};
    }
}

// The gate in front of every render: several signals arrive here, and those that leave the key
// unchanged cost only the comparison.
void CameraSettingsViewModel::onWatermarkInputsChanged()
{
    if (!m_store)
        return;
    const QString key = watermarkKey(m_store->shopWatermark(), m_store->productCodeConfig())
                        + Dlo::rawValue(m_store->language());
    if (key == m_lastKey)
        return;
    // Stored before the render has finished, so a failed render is not tried again until an input
    // changes or the key is cleared.
    m_lastKey = key;
    renderWatermarkPreview();
}

// Needs a store and does not check for one; onWatermarkInputsChanged(), its caller, has done so.
void CameraSettingsViewModel::renderWatermarkPreview()
{
    // Copies taken here travel into the task, so the worker does not read the store while it may
    // be changing.
    const ShopWatermarkConfig watermark = m_store->shopWatermark();
    const ProductCodeConfig code = m_store->productCodeConfig();
    // The code the next photo would get; the counter stays where it is.
    const QString codeText = ProductCodeFormatter::preview(code).display;
    // Numbers this request. If renders 5 and 6 overlap and 5 ends last, its number no longer
    // matches the counter and its picture is dropped.
    const quint64 generation = ++m_renderGeneration;
    ++m_renderCount;
    // The picture is still the old one at this point; this announces the raised render count,
    // which shares the signal.
    emit previewChanged();
    BackgroundTask::run(
        QThreadPool::globalInstance(), this,
        [watermark, code, codeText, language = m_store->language()] {
            return renderPreview(watermark, code, codeText, language);
        },
        [this, generation](const QImage &image) {
            // A newer render replaces this one; a missing sample leaves the preview as it was.
            if (generation != m_renderGeneration || image.isNull())
                return;
            m_preview = image;
            emit previewChanged();
        });
}

void CameraSettingsViewModel::presentationStarted()
{
    if (!m_store)
        return;
    // With no stamped picture, previewImage() falls back to the bare sample until the new render
    // arrives.
    m_preview = QImage();
    // With unchanged settings the old key would match, no render would start and the bare sample
    // would stay. The new render also raises the generation, so one still running from before
    // cannot land.
    m_lastKey.clear();
    m_lastTemplate = m_store->productCodeConfig().codeTemplate;
    emit previewChanged();
    onWatermarkInputsChanged();
}

double CameraSettingsViewModel::previewAspect() const
{
    const QImage image = previewImage();
    // The cast comes before the division to keep the fraction: 1200 by 900 gives 1.33, not 1. With
    // no picture at all the height is 0, and 1.0 avoids dividing by it.
    return image.height() > 0 ? double(image.width()) / image.height() : 1.0;
}

QImage CameraSettingsViewModel::previewImage() const
{
    return m_preview.isNull() ? samplePhoto() : m_preview;
}

// --- capture quality and smart shooting ------------------------------------------------------

int CameraSettingsViewModel::captureResolution() const
{
    return m_store ? int(m_store->captureResolution()) : int(DloCaptureResolution::mp24);
}

void CameraSettingsViewModel::chooseResolution(int megapixels)
{
    const std::optional<DloCaptureResolution> resolution = caseAt<DloCaptureResolution>(megapixels);
    // Tested before the haptic, so a number that matches no resolution gives neither feedback nor
    // a write. The other choose methods that take a number follow the same order.
    if (!m_store || !resolution)
        return;
    DloHaptics::selectionGen().fire();
    m_store->setCaptureResolution(*resolution);
}

void CameraSettingsViewModel::setSaveCleanOriginalCopy(bool on)
{
    if (m_store)
        m_store->setSaveCleanOriginalCopy(on);
}

void CameraSettingsViewModel::setTrueColorLock(bool on)
{
    if (m_store)
        m_store->setTrueColorLockInProductMode(on);
}

void CameraSettingsViewModel::setAntiFlipLock(bool on)
{
    if (m_store)
        m_store->setAntiFlipTopView90Lock(on);
}

void CameraSettingsViewModel::setKeepMusicPlaying(bool on)
{
    if (m_store)
        m_store->setKeepBackgroundMusicPlaying(on);
}

// --- shop kit --------------------------------------------------------------------------------

void CameraSettingsViewModel::writeWatermark(const std::function<void(ShopWatermarkConfig &)> &change)
{
    if (!m_store)
        return;
    // Changes one field by rewriting the whole config, which keeps the other fields as they are.
    // The change function runs before this method returns, so callers may capture their arguments
    // by reference, as setShopName() does.
    ShopWatermarkConfig value = m_store->shopWatermark();
    change(value);
    m_store->setShopWatermark(value);
}

bool CameraSettingsViewModel::watermarkEnabled() const { return m_store && m_store->shopWatermark().enabled; }
QString CameraSettingsViewModel::shopName() const { return m_store ? m_store->shopWatermark().shopName : QString(); }
int CameraSettingsViewModel::watermarkPosition() const { return m_store ? int(m_store->shopWatermark().position) : 0; }
double CameraSettingsViewModel::watermarkOpacity() const { return m_store ? m_store->shopWatermark().opacity : 35; }
bool CameraSettingsViewModel::useCustomLogo() const { return m_store && m_store->shopWatermark().useCustomLogoImage; }

// Serves both the watermark and the code badge, which share one position enum; only the checked
// row differs.
QVariantList CameraSettingsViewModel::positionMenuRows(int current) const
{
    QVariantList rows;
    for (ShopWatermarkPosition position : Dlo::allCases<ShopWatermarkPosition>())
        rows.append(menuRow(int(position), L10n::t(displayKey(position), language()), int(position) == current));
    return rows;
}

QString CameraSettingsViewModel::watermarkPositionText() const
{
    return L10n::t(displayKey(ShopWatermarkPosition(watermarkPosition())), language());
}

void CameraSettingsViewModel::setWatermarkEnabled(bool on)
{
    writeWatermark([on](ShopWatermarkConfig &w) { w.enabled = on; });
}

void CameraSettingsViewModel::setShopName(const QString &name)
{
    writeWatermark([&name](ShopWatermarkConfig &w) { w.shopName = name; });
}

void CameraSettingsViewModel::setWatermarkPosition(int position)
{
    if (const auto value = caseAt<ShopWatermarkPosition>(position))
        writeWatermark([value](ShopWatermarkConfig &w) { w.position = *value; });
}

void CameraSettingsViewModel::setWatermarkOpacity(double percent)
{
    // NaN compares false with both bounds and would pass through std::clamp into the store, so
    // values that are not finite are refused first. Finite ones are pulled into range: 5 becomes
    // 10 and 92 becomes 85.
    if (std::isfinite(percent))
        writeWatermark([percent](ShopWatermarkConfig &w) { w.opacity = std::clamp(percent, 10.0, 85.0); });
}

void CameraSettingsViewModel::chooseLogoMode(bool png)
{
    if (!m_store)
        return;
    DloHaptics::selectionGen().fire();
    // Only the mode changes. The stored PNG bytes stay, so switching back shows the same logo
    // again.
    writeWatermark([png](ShopWatermarkConfig &w) { w.useCustomLogoImage = png; });
}

void CameraSettingsViewModel::pickLogo()
{
    if (!m_store)
        return;
    // The logo lands in the store even when the sheet has closed meanwhile.
    QPointer<AppStateStore> store = m_store;
    // The store, not this model, is the context object, and no lambda here captures this, because
    // the model may be gone when the pick arrives. The QPointer covers the store itself going
    // away.
    PhotoPicker::current().pick({PickerFilter::Images, 1}, m_store, [store](QList<PickedMedia> picks) {
        if (picks.isEmpty() || !store)
            return;
        BackgroundTask::run(
            QThreadPool::globalInstance(), store.data(),
            [data = picks.first().data] { return ShopLogoImport::fromPicked(data); },
            [store, name = picks.first().displayName](const ShopLogoImport &logo) {
                // Empty PNG bytes mean that the import refused the picture; the toast gives the
                // reason together with the picked item's name, and the stored logo stays
                // untouched.
                if (logo.png.isEmpty()) {
                    store->showToast(L10n::tf(logo.refusalKey, store->language(), name));
                    return;
                }
                // Does the work of writeWatermark(), which cannot be called here since it belongs
                // to a model that may no longer exist.
                auto write = [&store](auto &&change) {
                    ShopWatermarkConfig value = store->shopWatermark();
                    change(value);
                    store->setShopWatermark(value);
                };
                // The bytes go in first, so the new logo is already stored when the custom mode
                // and then the mark are switched on.
                write([&logo](ShopWatermarkConfig &w) { w.customLogoPNGData = logo.png; });
                write([](ShopWatermarkConfig &w) { w.useCustomLogoImage = true; });
                write([](ShopWatermarkConfig &w) { w.enabled = true; });
                DloHaptics::notifyGen().fire();
            });
    });
}

void CameraSettingsViewModel::decodeLogo()
{
    const QByteArray bytes = m_store ? m_store->shopWatermark().customLogoPNGData.value_or(QByteArray()) : QByteArray();
    // The watermark signal also fires for edits such as the shop name; comparing the bytes avoids
    // decoding the same logo again for each of them. At first both sides are empty when there is
    // no logo, which matches the null image.
    if (bytes == m_decodedLogoBytes)
        return;
    m_decodedLogoBytes = bytes;
    // Raised before the check for empty bytes, so removing the logo also cancels a decode that is
    // still running.
    const quint64 generation = ++m_logoGeneration;
    if (bytes.isEmpty()) {
        m_logoImage = QImage();
        emit logoImageChanged();
        return;
    }
    BackgroundTask::run(
        QThreadPool::globalInstance(), this,
        [bytes] {
            // Shown at 28 points at most.
            QImage image = QImage::fromData(bytes);
            // Six pixels for each of those points. The longer side becomes 168, so 1000 by 500
            // turns into 168 by 84, and smaller logos are scaled up.
            return image.isNull() ? image : image.scaled(168, 168, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        },
        [this, generation](const QImage &image) {
            if (generation != m_logoGeneration)
                return;
            // Unlike the preview, a null image is accepted here: bytes that cannot be decoded
            // clear the logo, and hasLogo turns false.
            m_logoImage = image;
            emit logoImageChanged();
        });
}

// --- product code ----------------------------------------------------------------------------

void CameraSettingsViewModel::writeCode(const std::function<void(ProductCodeConfig &)> &change)
{
    if (!m_store)
        return;
    // Works as writeWatermark() does, for the product code. The resulting change signal leads to
    // onProductCodeChanged().
    ProductCodeConfig value = m_store->productCodeConfig();
    change(value);
    m_store->setProductCodeConfig(value);
}

void CameraSettingsViewModel::onProductCodeChanged()
{
    emit valuesChanged();
    // Every change of the template, here or elsewhere (a language swap), reads its start number.
    const QString templateText = m_store->productCodeConfig().codeTemplate;
    if (templateText != m_lastTemplate) {
        // Remembered before the write below, which changes the config again. A nested call then
        // finds the template unchanged and does not write a second time.
        m_lastTemplate = templateText;
        // A template without a start number leaves the counter where it is.
        if (const std::optional<qint64> start = ProductCodeFormatter::extractEmbeddedStartNumber(templateText))
            writeCode([start](ProductCodeConfig &c) { c.nextSequence = *start; });
    }
    onWatermarkInputsChanged();
}

bool CameraSettingsViewModel::codeAutoEnabled() const { return m_store && m_store->productCodeConfig().defaultAutoEnabled; }
QString CameraSettingsViewModel::codeTemplate() const { return m_store ? m_store->productCodeConfig().codeTemplate : QString(); }
QString CameraSettingsViewModel::codeTemplatePlaceholder() const { return DloLocaleFormatter::defaultSKUTemplate(language()); }
int CameraSettingsViewModel::badgeStyle() const { return m_store ? int(m_store->productCodeConfig().badgeStyle) : 0; }
int CameraSettingsViewModel::codePosition() const { return m_store ? int(m_store->productCodeConfig().position) : 0; }

QString CameraSettingsViewModel::codePositionText() const
{
    return L10n::t(displayKey(ShopWatermarkPosition(codePosition())), language());
}

QString CameraSettingsViewModel::nextNumberText() const
{
    return m_store ? QString::number(m_store->productCodeConfig().nextSequence) : QString();
}

QString CameraSettingsViewModel::nextCodeText() const
{
    if (!m_store)
        return {};
    const ProductCodeConfig &code = m_store->productCodeConfig();
    // The same call that gives the badge its text in renderWatermarkPreview(), so the label and
    // the picture show the same code.
    return ProductCodeFormatter::preview(code).display;
}

void CameraSettingsViewModel::setCodeAutoEnabled(bool on)
{
    writeCode([on](ProductCodeConfig &c) { c.defaultAutoEnabled = on; });
}

void CameraSettingsViewModel::editCodeTemplate(const QString &text)
{
    // The text is cut to the limit before it is stored. The change then reaches
    // onProductCodeChanged(), so editing the template can also set the next number.
    writeCode([text = ProductCodeFormatter::withinTemplateLimit(text)](ProductCodeConfig &c) { c.codeTemplate = text; });
}

int CameraSettingsViewModel::codeTemplateMaxLength()
{
    return ProductCodeFormatter::kMaxTemplateLength;
}

QString CameraSettingsViewModel::codeTemplateLimitText() const
{
    // The notice appears as soon as the template is exactly full, not only beyond that, since
    // editCodeTemplate() does not store a longer one.
    if (codeTemplate().size() < ProductCodeFormatter::kMaxTemplateLength)
        return {};
    return L10n::tf(QStringLiteral("sku.templateTooLong"), language(), ProductCodeFormatter::kMaxTemplateLength);
}

qint64 CameraSettingsViewModel::incremented(qint64 value)
{
    // Adding one to the largest value would overflow a signed integer, which is undefined, so
    // 9223372036854775807 stays as it is.
    return value == std::numeric_limits<qint64>::max() ? value : value + 1;
}

void CameraSettingsViewModel::decrementNextNumber()
{
    if (!m_store)
        return;
    DloHaptics::selectionGen().fire();
    // The number does not go below 1 here: 5 becomes 4, while 1 would become 0 and is lifted back
    // to 1.
    writeCode([](ProductCodeConfig &c) { c.nextSequence = std::max<qint64>(c.nextSequence - 1, 1); });
}

void CameraSettingsViewModel::incrementNextNumber()
{
    if (!m_store)
        return;
    DloHaptics::selectionGen().fire();
    writeCode([](ProductCodeConfig &c) { c.nextSequence = incremented(c.nextSequence); });
}

void CameraSettingsViewModel::resetNextNumber()
{
    if (!m_store)
        return;
    DloHaptics::lightGen().fire();
    // Goes to 1 even when the template holds a start number. The template itself is unchanged, so
    // onProductCodeChanged() does not put that number back.
    writeCode([](ProductCodeConfig &c) { c.nextSequence = 1; });
}

void CameraSettingsViewModel::chooseBadgeStyle(int style)
{
    const auto value = caseAt<ProductCodeBadgeStyle>(style);
    if (!m_store || !value)
        return;
    DloHaptics::selectionGen().fire();
    // The camera templates are built for a badge style, so this pick also refreshes the template
    // menu by way of valuesChanged.
    writeCode([value](ProductCodeConfig &c) { c.badgeStyle = *value; });
}

void CameraSettingsViewModel::setCodePosition(int position)
{
    if (const auto value = caseAt<ShopWatermarkPosition>(position))
        writeCode([value](ProductCodeConfig &c) { c.position = *value; });
}

// --- text templates --------------------------------------------------------------------------

QVariantList CameraSettingsViewModel::templateMenuRows() const
{
    if (!m_store)
        return {};
    QVariantList rows;
    for (const TextTemplatePreset &preset : cameraTemplates(*m_store))
        rows.append(menuRow(preset.id, preset.name, preset.id == m_store->selectedTemplateID()));
    return rows;
}

QString CameraSettingsViewModel::currentTemplateName() const
{
    if (!m_store)
        return {};
    const QList<TextTemplatePreset> templates = cameraTemplates(*m_store);
    for (const TextTemplatePreset &preset : templates)
        if (preset.id == m_store->selectedTemplateID())
            return preset.name;
    // When the selected id is not in the list, the first template's name is shown, although the
    // menu then has no checked row.
    return templates.isEmpty() ? QString() : templates.first().name;
}

bool CameraSettingsViewModel::defaultTemplateEnabled() const
{
    return m_store && m_store->defaultAutoTemplateEnabled();
}

void CameraSettingsViewModel::setDefaultTemplateEnabled(bool on)
{
    if (m_store)
        m_store->setDefaultAutoTemplateEnabled(on);
}

void CameraSettingsViewModel::chooseTemplate(const QString &id)
{
    if (!m_store)
        return;
    DloHaptics::selectionGen().fire();
    m_store->setSelectedTemplateID(id);
    // Picking a template also switches it on for the camera, so the choice does not stay without
    // effect while templates are off.
    m_store->setCameraTemplateEnabled(true);
}

void CameraSettingsViewModel::manageTemplates()
{
    if (!m_store)
        return;
    DloHaptics::lightGen().fire();
    ModalHandOver::handOver(*m_store, DloActiveSheet::templateManager());
}

// --- language and currency -------------------------------------------------------------------

bool CameraSettingsViewModel::followsDevice() const { return m_store && m_store->useSystemLanguage(); }

QString CameraSettingsViewModel::languageLabel() const
{
    const QString name = nativeDisplayName(language());
    return followsDevice() ? L10n::tf(QStringLiteral("settings.languageSystem"), language(), name) : name;
}

QString CameraSettingsViewModel::followDeviceText() const
{
    // Names the language the device would give, not the one in use, so the row tells what picking
    // it leads to even while another language is chosen.
    return L10n::tf(QStringLiteral("settings.languageSystem"), language(),
                    nativeDisplayName(Dlo::systemDefaultLanguage()));
}

QVariantList CameraSettingsViewModel::languageMenuRows() const
{
    // This row has no value, since following the device is not a language number that
    // chooseLanguage() could take. Its state shows in the symbol instead of the checked flag.
    QVariantList rows{menuRow({}, followDeviceText(), false,
                              followsDevice() ? QStringLiteral("checkmark") : QStringLiteral("globe")),
                      dividerRow()};
    // While the device is followed no language row is checked, even the one in use.
    for (DloLanguage lang : Dlo::allCases<DloLanguage>())
        rows.append(menuRow(int(lang), nativeDisplayName(lang), !followsDevice() && lang == language()));
    return rows;
}

void CameraSettingsViewModel::chooseFollowDevice()
{
    if (!m_store)
        return;
    DloHaptics::selectionGen().fire();
    m_store->setUseSystemLanguage(true);
    // The flag alone does not name a language, so the device's current one is written along with
    // it.
    m_store->setLanguage(Dlo::systemDefaultLanguage());
}

void CameraSettingsViewModel::chooseLanguage(int value)
{
    const auto lang = caseAt<DloLanguage>(value);
    if (!m_store || !lang)
        return;
    DloHaptics::selectionGen().fire();
    // Left on, the flag would make the label and the menu go on showing the device choice beside a
    // language picked by hand.
    m_store->setUseSystemLanguage(false);
    m_store->setLanguage(*lang);
}

bool CameraSettingsViewModel::currencyAutomatic() const
{
    // No store counts as automatic, which matches the fallback in currencyMenuRows().
    return !m_store || m_store->currencyPreference() == DloCurrencyPreference::autoDevice;
}

QString CameraSettingsViewModel::currencyLabel() const
{
    if (!m_store)
        return {};
    // Resolves the preference to a real currency first, so the automatic setting can show the
    // symbol it currently stands for.
    const DloCurrencyCode currency = DloLocaleFormatter::effectiveCurrency(m_store->currencyPreference(), language(),
                                                                           DeviceLocale::current());
    if (currencyAutomatic())
        return L10n::t(QStringLiteral("settings.currencyAuto"), language()) + QStringLiteral(" \u2022 ") + symbol(currency);
    return Dlo::currencyLabel(currency);
}

QString CameraSettingsViewModel::automaticCurrencyText() const
{
    // Asks with the automatic preference whatever is stored, so the row shows what automatic would
    // give even while a fixed currency is chosen.
    const DloCurrencyCode currency = DloLocaleFormatter::effectiveCurrency(DloCurrencyPreference::autoDevice,
                                                                           language(), DeviceLocale::current());
    return L10n::t(QStringLiteral("settings.currencyAuto"), language()) + QStringLiteral(" (") + Dlo::rawValue(currency)
        + QLatin1Char(' ') + symbol(currency) + QLatin1Char(')');
}

QVariantList CameraSettingsViewModel::currencyMenuRows() const
{
    QVariantList rows{menuRow(int(DloCurrencyPreference::autoDevice), automaticCurrencyText(), currencyAutomatic()),
                      dividerRow()};
    const DloCurrencyPreference current = m_store ? m_store->currencyPreference() : DloCurrencyPreference::autoDevice;
    for (DloCurrencyCode code : Dlo::allCases<DloCurrencyCode>()) {
        // Currency codes and preferences are separate enums matched by their raw text. A code
        // without a matching preference would get the automatic one as its value, and picking that
        // row would choose automatic.
        const DloCurrencyPreference preference =
            Dlo::fromRawValue<DloCurrencyPreference>(Dlo::rawValue(code)).value_or(DloCurrencyPreference::autoDevice);
        rows.append(menuRow(int(preference), Dlo::currencyLabel(code), preference == current));
    }
    return rows;
}

void CameraSettingsViewModel::chooseCurrency(int preference)
{
    const auto value = caseAt<DloCurrencyPreference>(preference);
    if (!m_store || !value)
        return;
    DloHaptics::selectionGen().fire();
    m_store->setCurrencyPreference(*value);
}

// --- legal links and footer ------------------------------------------------------------------

QUrl CameraSettingsViewModel::legalPageUrl(const QString &base, DloLanguage language, const QString &page)
{
    // Nothing is put between base and route code, so the base has to end with a slash. Strict mode
    // rejects malformed text instead of repairing it.
    const QUrl url(base + webRouteCode(language) + QLatin1Char('/') + page, QUrl::StrictMode);
    // Validity alone is not enough: a bare path such as "en/privacy" parses as a valid relative
    // address. Scheme and host are therefore required, and schemes other than the two web ones
    // give an empty result.
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return {};
    return url;
}

QUrl CameraSettingsViewModel::privacyUrl() const
{
    return legalPageUrl(kLegalPagesBaseUrl, language(), QStringLiteral("privacy"));
}

QUrl CameraSettingsViewModel::termsUrl() const
{
    return legalPageUrl(kLegalPagesBaseUrl, language(), QStringLiteral("terms"));
}

void CameraSettingsViewModel::openPrivacy()
{
    // legalPageUrl() answers with an empty QUrl for an unusable address; that is not valid, so the
    // tap does nothing.
    if (const QUrl url = privacyUrl(); url.isValid())
        UrlOpener::current().openUrl(url);
}

void CameraSettingsViewModel::openTerms()
{
    if (const QUrl url = termsUrl(); url.isValid())
        UrlOpener::current().openUrl(url);
}

QString CameraSettingsViewModel::versionOr(const QString &configured, const QString &fallback)
{
    // Text made only of spaces counts as not configured, and " 2.0 " comes out as "2.0".
    const QString trimmed = configured.trimmed();
    return trimmed.isEmpty() ? fallback : trimmed;
}

QString CameraSettingsViewModel::appVersion()
{
    // QStringLiteral takes a string literal, so a build that sets this macro has to define it with
    // its quotes. The same goes for the build number below.
    return versionOr(QStringLiteral(RUDIRU_APP_VERSION), kFallbackVersion);
}

QString CameraSettingsViewModel::appBuild()
{
    return versionOr(QStringLiteral(RUDIRU_APP_BUILD), kFallbackBuild);
}

QString CameraSettingsViewModel::versionFooter() const
{
    return L10n::tf(QStringLiteral("settings.versionFooter"), language(), appVersion(), appBuild());
}
