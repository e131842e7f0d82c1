/*
 * Composes a user template from up to four parts: product code, old price, new price and spec
 * line. reset() fills the inputs with samples formatted for the store's language and currency,
 * buildItems() turns the inputs into styled items, and save() wraps those in a preset and hands it
 * to the template store. The app store should be set before reset(), since without one the samples
 * are empty and those parts are left out.
 */
#include "screens/textart/TemplateComposerModel.h"

#include "localization/DloLocaleFormatter.h"
#include "localization/L10n.h"
#include "state/AppStateStore.h"
#include "platform/DeviceLocale.h"
#include "services/ProductCodeFormatter.h"
#include "services/TextTemplateStore.h"

namespace {

// The fixed parts every composed item shares.
TextTemplateItem composedItem(CanvasLayerKind kind, const QString &text, double x, double y, double fontSizeRatio,
                              TextArtFontChoice font, const QString &textColor, TextArtBackgroundStyle background,
                              const QString &backgroundColor, double backgroundOpacity)
{
    TextTemplateItem item;
    item.kind = kind;
    // The same tag goes on every item, so the parts of one template carry a common group.
    item.groupTag = QStringLiteral("combo");
    item.text = text;
    item.normalizedX = x;
    item.normalizedY = y;
    item.fontSizeRatio = fontSizeRatio;
    item.scale = 1;
    item.rotationDegrees = 0;
    item.fontChoice = font;
    item.textColorHex = textColor;
    item.strokeColorHex = QStringLiteral("#111827");
    item.strokeWidth = 0;
    item.backgroundStyle = background;
    item.backgroundColorHex = backgroundColor;
    item.backgroundOpacity = backgroundOpacity;
    item.shadowRadius = 6;
    item.shadowOpacity = 0.3;
    item.shadowColorHex = QStringLiteral("#000000");
    item.kerning = 0;
    item.alignment = TextArtAlignment::center;
    item.isUppercase = false;
    item.isBold = false;
    item.isItalic = false;
    item.isUnderline = false;
    item.isStrikethrough = false;
    item.strikethroughColorHex.reset();
    item.opacity = 1;
    // A starting value only: buildItems() replaces it on the code item, just as it turns on bold
    // or strikethrough on the prices.
    item.skuBadgeStyle = ProductCodeBadgeStyle::darkGlass;
    item.customLogoPNGData.reset();
    item.logoBaseWidthRatio = 0.26;
    return item;
}

// Spaces alone count as blank, both for the part texts and for the template's name.
bool blank(const QString &text)
{
    return text.trimmed().isEmpty();
}

} // namespace

TemplateComposerModel::TemplateComposerModel(QObject *parent) : QObject(parent) {}

void TemplateComposerModel::setStore(AppStateStore *store)
{
    if (store == m_store)
        return;
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    if (m_store) {
        // These three settings are what the samples and the code preview are computed from, so a
        // change to one of them makes the shown values stale.
        connect(m_store, &AppStateStore::languageChanged, this, &TemplateComposerModel::samplesChanged);
        connect(m_store, &AppStateStore::currencyPreferenceChanged, this, &TemplateComposerModel::samplesChanged);
        connect(m_store, &AppStateStore::productCodeConfigChanged, this, &TemplateComposerModel::samplesChanged);
    }
    emit storeChanged();
    emit samplesChanged();
}

QString TemplateComposerModel::skuPreview() const
{
    if (!m_store)
        return {};
    const ProductCodeConfig &config = m_store->productCodeConfig();
    return ProductCodeFormatter::preview(config).display;
}

QString TemplateComposerModel::oldPriceSample() const
{
    if (!m_store)
        return {};
    // The sample amounts, 45 here and 29 for the new price, make the pair read as a markdown. The
    // currency is worked out from the preference, the language and the device locale together.
    return DloLocaleFormatter::formatPrice(
        45, DloLocaleFormatter::effectiveCurrency(m_store->currencyPreference(), m_store->language(),
                                                  DeviceLocale::current()));
}

QString TemplateComposerModel::newPriceSample() const
{
    if (!m_store)
        return {};
    return DloLocaleFormatter::formatPrice(
        29, DloLocaleFormatter::effectiveCurrency(m_store->currencyPreference(), m_store->language(),
                                                  DeviceLocale::current()));
}

QString TemplateComposerModel::specSample() const
{
    return m_store ? DloLocaleFormatter::sampleFashionVariant(m_store->language()) : QString();
}

void TemplateComposerModel::reset()
{
    m_name.clear();
    m_includeSKU = m_includeOldPrice = m_includeNewPrice = m_includeSpec = true;
    // The samples are copied, not bound: a later language or currency change emits samplesChanged
    // but leaves these texts as they are until the next reset().
    m_oldPriceText = oldPriceSample();
    m_newPriceText = newPriceSample();
    m_specText = specSample();
    emit inputsChanged();
}

// Works from its arguments alone, so equal inputs give equal items. Parts are appended in a fixed
// order: code, old price, new price, spec. A ticked part with blank text is skipped, while the
// code has no text input and depends on its tick alone.
QList<TextTemplateItem> TemplateComposerModel::buildItems(const Inputs &inputs, ProductCodeBadgeStyle codeBadgeStyle)
{
    QList<TextTemplateItem> items;
    if (inputs.includeSKU) {
        TextTemplateItem code = composedItem(CanvasLayerKind::skuDecoration, TextTemplateItem::kSkuPlaceholder, 0.25,
                                             0.11, 0.036, TextArtFontChoice::modernBold, QStringLiteral("#FFFFFF"),
                                             TextArtBackgroundStyle::frostedDark, QStringLiteral("#101215"), 0.72);
        // The item carries the placeholder text and this flag instead of a fixed code, so the
        // preview shown while composing is not saved into the template.
        code.bindsLiveSKU = true;
        code.skuBadgeStyle = codeBadgeStyle;
        items.append(code);
    }
    if (inputs.includeOldPrice && !blank(inputs.oldPriceText)) {
        // Both prices sit at y 0.77, the old one at x 0.27 and the new one at x 0.65. The old
        // price is also smaller, 0.044 against 0.068, which keeps the weight on the new one.
        TextTemplateItem old = composedItem(CanvasLayerKind::text, inputs.oldPriceText, 0.27, 0.77, 0.044,
                                            TextArtFontChoice::geometricClean, QStringLiteral("#CBD5E1"),
                                            TextArtBackgroundStyle::frostedDark, QStringLiteral("#1E293B"), 0.68);
        old.isStrikethrough = true;
        old.strikethroughColorHex = QStringLiteral("#EF4444");
        items.append(old);
    }
    if (inputs.includeNewPrice && !blank(inputs.newPriceText)) {
        TextTemplateItem price = composedItem(CanvasLayerKind::text, inputs.newPriceText, 0.65, 0.77, 0.068,
                                              TextArtFontChoice::modernBold, QStringLiteral("#111827"),
                                              TextArtBackgroundStyle::highlightStrip, QStringLiteral("#FFFFFF"), 0.96);
        price.isBold = true;
        items.append(price);
    }
    // Centred at x 0.5 on a line of its own, y 0.89, and needs no changes after composedItem().
    if (inputs.includeSpec && !blank(inputs.specText))
        items.append(composedItem(CanvasLayerKind::text, inputs.specText, 0.5, 0.89, 0.038,
                                  TextArtFontChoice::geometricClean, QStringLiteral("#FFFFFF"),
                                  TextArtBackgroundStyle::frostedDark, QStringLiteral("#111827"), 0.76));
    return items;
}

bool TemplateComposerModel::save()
{
    const ProductCodeBadgeStyle badge =
        m_store ? m_store->productCodeConfig().badgeStyle : ProductCodeBadgeStyle::darkGlass;
    // Filled by position, so the order must match the fields of Inputs. Swapping the two price
    // texts would still compile and would exchange old and new price.
    const QList<TextTemplateItem> items = buildItems(
        {m_includeSKU, m_includeOldPrice, m_oldPriceText, m_includeNewPrice, m_newPriceText, m_includeSpec, m_specText},
        badge);
    // Happens when each part is unticked or blank; nothing is stored or signalled then. A ticked
    // code is enough to save.
    if (items.isEmpty())
        return false;
    TextTemplatePreset preset;
    preset.id = TextTemplateStore::makeUserTemplateId();
    const DloLanguage language = m_store ? m_store->language() : DloLanguage::en;
    // Only the test ignores spaces: a name with some visible text is stored as typed, including
    // spaces around it.
    preset.name = blank(m_name) ? L10n::t(QStringLiteral("tpl.userSection"), language) : m_name;
    preset.category = TextTemplateCategory::custom;
    preset.isBuiltIn = false;
    preset.items = items;
    preset.createdAt = QDateTime::currentDateTimeUtc();
    TextTemplateStore &templates = m_templates ? *m_templates : TextTemplateStore::shared();
    // The signals use what the store returned, not the local preset, and m_created is set before
    // they go out. dismissRequested comes last, so listeners hear of the template before the sheet
    // is asked to close.
    m_created = templates.upsertUserTemplate(preset);
    emit created(m_created.id, m_created.name);
    emit dismissRequested();
    return true;
}
