/*
 * Drives the text-art panel by reading the canvas, editing a copy and writing the difference back.
 * state() takes the snapshot, a tap handler alters it, and commit() passes on the parts that
 * differ. The canvas's edit and selection signals come back as changed(), which rebuilds the chips
 * and the rows of the open sub-tab. Presets and combos do not depend on the selection, so
 * refreshLists() rebuilds them on store, template and sub-tab changes instead. Without a canvas
 * the snapshot is empty and commits do nothing.
 */
#include "screens/editor/TextArtPanelModel.h"

#include "localization/DloLocaleFormatter.h"
#include "localization/L10n.h"
#include "state/AppStateStore.h"
#include "models/DloHexColor.h"
#include "models/ShopWatermarkConfig.h"
#include "platform/DeviceLocale.h"
#include "services/ProductCodeFormatter.h"
#include "services/ResolvedTextArtFont.h"
#include "services/TextTemplateStore.h"
#include "ui/DloHaptics.h"
#include "screens/textart/ColorPickerSheetModel.h"
#include "screens/textart/TemplateLibraryModel.h"
#include "screens/textart/TextArtCanvasController.h"

namespace Ops = TextArtLayerOperations;

namespace {

// Layer IDs travel to QML and back as text in this form; parseId() reads it back.
QString idText(const QUuid &id) { return id.toString(QUuid::WithoutBraces); }

// Malformed text parses to a null QUuid, which becomes nullopt here, so callers treat it like an
// ID that matches no layer.
std::optional<QUuid> parseId(const QString &text)
{
    const QUuid id = QUuid::fromString(text);
    return id.isNull() ? std::nullopt : std::optional<QUuid>(id);
}

// There is no default label, so a compiler that checks enum switches can point out a category
// added later; custom leaves the switch and takes the star.
QString categorySymbol(TextTemplateCategory category)
{
    switch (category) {
    case TextTemplateCategory::fashion: return QStringLiteral("tshirt.fill");
    case TextTemplateCategory::beauty: return QStringLiteral("sparkles");
    case TextTemplateCategory::food: return QStringLiteral("cup.and.saucer.fill");
    case TextTemplateCategory::flashSale: return QStringLiteral("bolt.fill");
    case TextTemplateCategory::custom: break;
    }
    return QStringLiteral("star.fill");
}

const char *plateKey(TextArtBackgroundStyle style)
{
    switch (style) {
    case TextArtBackgroundStyle::none: return "textart.bgNone";
    case TextArtBackgroundStyle::roundedPill: return "textart.bgPill";
    case TextArtBackgroundStyle::frostedDark: return "textart.bgGlass";
    case TextArtBackgroundStyle::editorialBox: return "textart.bgBox";
    case TextArtBackgroundStyle::highlightStrip: break;
    }
    return "textart.bgStrip";
}

} // namespace

TextArtPanelModel::TextArtPanelModel(QObject *parent)
    : QObject(parent), m_picker(new ColorPickerSheetModel(this))
{
    // One picker serves both colours, and the plate flag it reports decides which of the two is
    // written.
    connect(m_picker, &ColorPickerSheetModel::picked, this,
            [this](const QString &layerId, bool plate, const QColor &color) {
                plate ? pickPlateColor(layerId, color) : pickTextColor(layerId, color);
            });
    // The rows follow every change, but the font list depends only on the selected layer's font
    // and the language. It is therefore rebuilt here only when that font differs from the one last
    // listed: dragging the kerning slider fires changed() repeatedly and leaves the font list
    // alone. A language change reaches it through refreshLists().
    connect(this, &TextArtPanelModel::changed, this, [this] {
        refreshRows();
        const std::optional<TextArtFontChoice> font = selectedFont();
        if (font != m_listedFont) {
            m_listedFont = font;
            refreshFonts();
        }
    });
    // Fills the lists for the first display, as nothing has emitted changed() yet.
    refreshLists();
}

void TextArtPanelModel::setStore(AppStateStore *store)
{
    if (store == m_store)
        return;
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_store = store;
    if (m_store) {
        // These four alter what presets or combos show: language and currency their texts, the
        // catalog revision the set of combos, and the code config the badge and the next code.
        // changed() does not rebuild those lists, hence the explicit refreshLists().
        for (auto signal : {&AppStateStore::languageChanged, &AppStateStore::currencyPreferenceChanged,
                            &AppStateStore::templateCatalogRevisionChanged, &AppStateStore::productCodeConfigChanged})
            m_connections.append(connect(m_store, signal, this, [this] {
                emit changed();
                refreshLists();
            }));
    }
    emit storeChanged();
    emit changed();
    refreshLists();
}

// Passing null unbinds the panel, which then reads as having no layers.
void TextArtPanelModel::setCanvas(TextArtCanvasController *canvas)
{
    if (canvas == m_canvas)
        return;
    if (m_canvas)
        disconnect(m_canvas, nullptr, this, nullptr);
    m_canvas = canvas;
    // The wildcard disconnect above removes all three of these at once, so a canvas that was
    // swapped out no longer drives the panel or opens its text sheet.
    if (m_canvas) {
        connect(m_canvas, &TextArtCanvasController::layersEdited, this, &TextArtPanelModel::changed);
        connect(m_canvas, &TextArtCanvasController::selectionChanged, this, &TextArtPanelModel::changed);
        connect(m_canvas, &TextArtCanvasController::editLayerTextRequested, this, &TextArtPanelModel::openTextEditor);
    }
    emit canvasChanged();
    emit changed();
}

// There is no equality check, so handing in the same store again still rebuilds the combos. With
// null, comboTemplates() and templateSaved() go back to the shared store.
void TextArtPanelModel::setTemplateStore(TextTemplateStore *templates)
{
    m_templates = templates;
    emit changed();
    refreshLists();
}

// Used for product code layers and templates added from now on; layers already on the canvas are
// not rewritten here.
void TextArtPanelModel::setSkuDisplayText(const QString &text)
{
    if (text == m_sku)
        return;
    m_sku = text;
    emit skuDisplayTextChanged();
}

DloLanguage TextArtPanelModel::language() const
{
    return m_store ? m_store->language() : DloLanguage::en;
}

DloCurrencyPreference TextArtPanelModel::currency() const
{
    return m_store ? m_store->currencyPreference() : DloCurrencyPreference::autoDevice;
}

// A copy of the canvas's layers and selection. Changes to it have no effect until they go through
// commit().
TextArtSelection TextArtPanelModel::state() const
{
    TextArtSelection s;
    if (!m_canvas)
        return s;
    s.layers = m_canvas->layers();
    s.selectedID = m_canvas->selectedLayerID();
    s.selectedIDs = m_canvas->selectedLayerIDs();
    s.multiSelect = m_canvas->isMultiSelectMode();
    return s;
}

// Compares with one snapshot taken before the first write and calls a setter only where something
// differs, so an edit that changes nothing leaves the canvas untouched. Layers go first: when a
// layer was just added, the selection written after them names one the canvas already has.
void TextArtPanelModel::commit(const TextArtSelection &next)
{
    if (!m_canvas)
        return;
    const TextArtSelection before = state();
    if (next.layers != before.layers)
        m_canvas->editLayers(next.layers);
    if (next.selectedID != before.selectedID)
        m_canvas->setSelectedLayerID(next.selectedID);
    if (next.selectedIDs != before.selectedIDs)
        m_canvas->setSelectedLayerIDs(next.selectedIDs);
    if (next.multiSelect != before.multiSelect)
        m_canvas->setMultiSelectMode(next.multiSelect);
}

// The common path for changing one layer: find it by ID, alter the copy, commit. A malformed ID, a
// layer that has since been removed or an absent canvas all end in index -1 and change nothing.
// Going by ID and not by the selection keeps a late control event on the layer it was meant for.
// The template can live in this .cpp because its callers are here too.
template <typename Edit>
void TextArtPanelModel::editLayer(const QString &layerId, Edit edit)
{
    const std::optional<QUuid> id = parseId(layerId);
    TextArtSelection s = state();
    const int index = id ? s.indexOf(*id) : -1;
    if (index < 0)
        return;
    edit(s.layers[index]);
    commit(s);
}

// Returns a copy, so writing to the result does not reach the canvas; use editLayer() for that.
std::optional<TextArtLayer> TextArtPanelModel::selectedLayer() const
{
    const TextArtSelection s = state();
    const std::optional<int> index = s.selectedIndex();
    return index ? std::optional<TextArtLayer>(s.layers[*index]) : std::nullopt;
}

std::optional<TextArtFontChoice> TextArtPanelModel::selectedFont() const
{
    const std::optional<TextArtLayer> layer = selectedLayer();
    return layer ? std::optional<TextArtFontChoice>(layer->fontChoice) : std::nullopt;
}

void TextArtPanelModel::toast(const QString &text)
{
    if (m_store)
        m_store->showToast(text);
}

// ---- Read-outs ---------------------------------------------------------------------------------

int TextArtPanelModel::layerCount() const
{
    return m_canvas ? int(m_canvas->layers().size()) : 0;
}

bool TextArtPanelModel::multiSelect() const
{
    return m_canvas && m_canvas->isMultiSelectMode();
}

// An empty map tells QML that no layer is selected. Enums go out as ints. Font size and opacity
// are converted to the units the sliders show, and moveSlider() converts them back; kerning,
// stroke and shadow go out as stored.
QVariantMap TextArtPanelModel::selected() const
{
    const std::optional<TextArtLayer> layer = selectedLayer();
    if (!layer)
        return {};
    return {
        {QStringLiteral("id"), idText(layer->id)},
        {QStringLiteral("kind"), int(layer->kind)},
        {QStringLiteral("fontChoice"), int(layer->fontChoice)},
        {QStringLiteral("isBold"), layer->isBold},
        {QStringLiteral("isItalic"), layer->isItalic},
        {QStringLiteral("isUnderline"), layer->isUnderline},
        {QStringLiteral("isStrikethrough"), layer->isStrikethrough},
        {QStringLiteral("isUppercase"), layer->isUppercase},
        {QStringLiteral("alignment"), int(layer->alignment)},
        {QStringLiteral("hasPlate"), layer->backgroundStyle != TextArtBackgroundStyle::none},
        {QStringLiteral("rotation"), layer->rotationDegrees},
        {QStringLiteral("fontSize"), Ops::fontSizeShown(layer->fontSizeRatio)},
        {QStringLiteral("kerning"), layer->kerning},
        {QStringLiteral("strokeWidth"), layer->strokeWidth},
        {QStringLiteral("shadow"), layer->shadowRadius},
        {QStringLiteral("opacity"), Ops::opacityShown(layer->opacity)},
    };
}

bool TextArtPanelModel::showsEdit() const
{
    const std::optional<TextArtLayer> layer = selectedLayer();
    return layer && layer->kind == CanvasLayerKind::text;
}

bool TextArtPanelModel::showsGroup() const
{
    const TextArtSelection s = state();
    return s.multiSelect && s.selectedIDs.size() >= 2;
}

bool TextArtPanelModel::showsUngroup() const
{
    // Keeps the two buttons from showing together: with two or more layers multi-selected, Group
    // wins even if a group is active.
    return !showsGroup() && state().activeGroupID().has_value();
}

QString TextArtPanelModel::groupTitle() const
{
    return L10n::tf(QStringLiteral("group.groupBtn"), language(), int(state().selectedIDs.size()));
}

QVariantList TextArtPanelModel::chipRows() const
{
    const TextArtSelection s = state();
    QVariantList list;
    for (const TextArtLayer &layer : s.layers) {
        // The chip follows the layer's uppercase flag, while the stored text keeps its typed case.
        QString title = layer.isUppercase ? layer.text.toUpper() : layer.text;
        // A layer without text would give a blank chip, so the logo label stands in.
        if (title.isEmpty())
            title = L10n::t(QStringLiteral("decor.addLogo"), language());
        list.append(QVariantMap{{QStringLiteral("layerId"), idText(layer.id)},
                                {QStringLiteral("title"), title},
                                {QStringLiteral("grouped"), layer.groupId.has_value()},
                                {QStringLiteral("selected"), s.chipSelected(layer)}});
    }
    return list;
}

QVariantList TextArtPanelModel::presetRows() const
{
    QVariantList list;
    for (const TextArtStylePreset &p : TextArtStylePreset::catalog()) {
        const QFont font = TextArtFonts::resolvedFont(p.fontChoice, 12.5, p.isBold, p.isItalic, language()).font;
        const bool plate = p.backgroundStyle != TextArtBackgroundStyle::none;
        // A strike colour the preset leaves unset follows its text colour. The pill's radius of
        // 999 is meant to exceed half the plate's height, which rounds the ends fully; other
        // plates get 5. The preview behind the sample is dark except for the one preset that asks
        // for the light fill.
        list.append(QVariantMap{
            {QStringLiteral("presetId"), p.id},
            {QStringLiteral("title"), L10n::t(p.nameKey, language())},
            {QStringLiteral("sample"),
             DloLocaleFormatter::presetSampleText(p, language(), currency(), DeviceLocale::current())},
            {QStringLiteral("font"), font},
            {QStringLiteral("textColor"), DloHexColor::toColor(p.textColorHex)},
            {QStringLiteral("hasPlate"), plate},
            {QStringLiteral("plateColor"), DloHexColor::toColor(p.backgroundColorHex)},
            {QStringLiteral("plateOpacity"), p.backgroundOpacity},
            {QStringLiteral("plateRadius"), p.backgroundStyle == TextArtBackgroundStyle::roundedPill ? 999 : 5},
            {QStringLiteral("previewFill"), p.id == QLatin1String("old_price_light") ? QStringLiteral("#F1F5F9")
                                                                                     : QStringLiteral("#273447")},
            {QStringLiteral("underline"), p.isUnderline},
            {QStringLiteral("strike"), p.isStrikethrough},
            {QStringLiteral("strikeColor"), DloHexColor::toColor(p.strikethroughColorHex.value_or(p.textColorHex))},
            {QStringLiteral("rotation"), p.presetRotation.value_or(0)},
        });
    }
    return list;
}

// User templates come before the built-in ones, and comboRows() and tapCombo() both use this
// order. The built-ins are made anew on each call, so they carry the language, currency and badge
// style of the moment.
QList<TextTemplatePreset> TextArtPanelModel::comboTemplates() const
{
    const TextTemplateStore &templates = m_templates ? *m_templates : TextTemplateStore::shared();
    QList<TextTemplatePreset> list = templates.userTemplates();
    const ProductCodeBadgeStyle badge = m_store ? m_store->productCodeConfig().badgeStyle
                                                : ProductCodeBadgeStyle::darkGlass;
    list.append(TextTemplateStore::builtInTemplates(language(), currency(), badge));
    return list;
}

QVariantList TextArtPanelModel::comboRows() const
{
    const ProductCodeConfig config = m_store ? m_store->productCodeConfig() : ProductCodeConfig();
    // Worked out once for all rows, from a local copy of the config.
    const QString nextCode = ProductCodeFormatter::preview(config).display;
    QVariantList list;
    for (const TextTemplatePreset &t : comboTemplates()) {
        QStringList previews;
        // At most two items are previewed, though itemsText counts them all: a template of three
        // items shows two lines and a count of 3. The QString copy is needed because replace()
        // edits in place and the template is const.
        for (int i = 0; i < std::min<qsizetype>(2, t.items.size()); ++i)
            previews.append(QString(t.items[i].text).replace(TextTemplateItem::kSkuPlaceholder, nextCode));
        list.append(QVariantMap{
            {QStringLiteral("templateId"), t.id},
            {QStringLiteral("name"), t.name},
            {QStringLiteral("symbol"), categorySymbol(t.category)},
            {QStringLiteral("builtIn"), t.isBuiltIn},
            {QStringLiteral("itemsText"), L10n::tn(QStringLiteral("tpl.itemsCount"), language(), {t.items.size()})},
            {QStringLiteral("previews"), previews},
        });
    }
    return list;
}

// Each label is set in the font it names. With nothing selected the list is still shown, with no
// row marked.
QVariantList TextArtPanelModel::fontRows() const
{
    const std::optional<TextArtLayer> layer = selectedLayer();
    QVariantList list;
    for (const auto &entry : Dlo::EnumTable<TextArtFontChoice>::entries()) {
        list.append(QVariantMap{
            {QStringLiteral("fontChoice"), int(entry.value)},
            {QStringLiteral("label"), TextArtFonts::displayName(entry.value)},
            {QStringLiteral("labelFont"), TextArtFonts::resolvedFont(entry.value, 13, false, false, language()).font},
            {QStringLiteral("on"), layer && layer->fontChoice == entry.value},
        });
    }
    return list;
}

// Lists a palette and marks the entry that matches the stored colour. With ringWhiteOnly, only the
// entry written exactly as #FFFFFF is ringed; without it every swatch is.
QVariantList TextArtPanelModel::swatches(const QStringList &entries, const QString &stored, bool ringWhiteOnly) const
{
    QVariantList list;
    for (const QString &hex : entries)
        list.append(QVariantMap{{QStringLiteral("hex"), hex},
                                {QStringLiteral("on"), Ops::hexMatches(stored, hex)},
                                {QStringLiteral("ringed"), !ringWhiteOnly || hex == QLatin1String("#FFFFFF")}});
    return list;
}

// Rebuilds whatever depends on the selected layer. Apart from the chips, rows that do not belong
// to the open sub-tab are emptied, so an edit does no work for tabs out of sight. Quick angles
// serve two sub-tabs, 0 and 2.
void TextArtPanelModel::refreshRows()
{
    m_chips->setRows(chipRows());
    const std::optional<TextArtLayer> layer = selectedLayer();
    // The test for a layer is part of these flags because the swatch calls below dereference it,
    // and they are reached only when the flag is true.
    const bool colours = layer && m_subTab == 3;
    const bool stroke = layer && m_subTab == 4;
    m_quickAngles->setRows(m_subTab == 0 || m_subTab == 2 ? quickAngleRows() : QVariantList());
    m_strikeChips->setRows(m_subTab == 2 ? strikeChipRows() : QVariantList());
    m_textSwatches->setRows(colours ? swatches(Ops::kColorSwatches, layer->textColorHex, true) : QVariantList());
    m_plateStyles->setRows(m_subTab == 3 ? plateStyleRows() : QVariantList());
    m_plateSwatches->setRows(colours ? swatches(Ops::kColorSwatches, layer->backgroundColorHex, false)
                                     : QVariantList());
    // Strokes offer only the first kStrokeSwatchCount colours of the shared palette.
    m_strokeSwatches->setRows(
        stroke ? swatches(Ops::kColorSwatches.mid(0, Ops::kStrokeSwatchCount), layer->strokeColorHex, false)
               : QVariantList());
}

// Kept apart from refreshRows() because presets and combos do not read the canvas, and rebuilding
// them on every edit would give the same rows again. Lists of closed sub-tabs are emptied, so
// tapSubTab() must call this to fill the one it opens.
void TextArtPanelModel::refreshLists()
{
    m_presets->setRows(m_subTab == 0 ? presetRows() : QVariantList());
    // The combos read the template file's list.
    m_combos->setRows(m_subTab == 1 ? comboRows() : QVariantList());
    refreshFonts();
}

void TextArtPanelModel::refreshFonts()
{
    m_fonts->setRows(m_subTab == 2 ? fontRows() : QVariantList());
}

// The MATCH entry stands for a layer with no strike colour of its own. While the colour is unset,
// MATCH alone is on; once one is set, MATCH goes off and the entry with that colour comes on.
// Without a selected layer there are no chips.
QVariantList TextArtPanelModel::strikeChipRows() const
{
    const std::optional<TextArtLayer> layer = selectedLayer();
    QVariantList list;
    if (!layer)
        return list;
    for (const QString &entry : Ops::kStrikeChoices) {
        const bool match = entry == QLatin1String("MATCH");
        const bool on = match ? !layer->strikethroughColorHex
                              : layer->strikethroughColorHex && Ops::hexMatches(*layer->strikethroughColorHex, entry);
        list.append(QVariantMap{{QStringLiteral("entry"), entry}, {QStringLiteral("match"), match},
                                {QStringLiteral("on"), on}});
    }
    return list;
}

// Unlike the strike chips, these rows stay when no layer is selected, all of them off.
QVariantList TextArtPanelModel::plateStyleRows() const
{
    const std::optional<TextArtLayer> layer = selectedLayer();
    QVariantList list;
    for (const auto &entry : Dlo::EnumTable<TextArtBackgroundStyle>::entries())
        list.append(QVariantMap{{QStringLiteral("style"), int(entry.value)},
                                {QStringLiteral("label"), L10n::t(QString::fromLatin1(plateKey(entry.value)), language())},
                                {QStringLiteral("on"), layer && layer->backgroundStyle == entry.value}});
    return list;
}

QVariantList TextArtPanelModel::quickAngleRows() const
{
    const std::optional<TextArtLayer> layer = selectedLayer();
    QVariantList list;
    for (int angle : Ops::kQuickAngles)
        list.append(QVariantMap{{QStringLiteral("angle"), angle},
                                {QStringLiteral("label"), Ops::quickAngleLabel(angle)},
                                {QStringLiteral("on"), layer && Ops::quickAngleOn(layer->rotationDegrees, angle)}});
    return list;
}

QColor TextArtPanelModel::textPickerColor() const
{
    const std::optional<TextArtLayer> layer = selectedLayer();
    return Ops::pickerColor(layer ? layer->textColorHex : QString());
}

QColor TextArtPanelModel::platePickerColor() const
{
    const std::optional<TextArtLayer> layer = selectedLayer();
    return Ops::pickerColor(layer ? layer->backgroundColorHex : QString());
}

// ---- Action bar and chips ----------------------------------------------------------------------

void TextArtPanelModel::addText()
{
    DloHaptics::selectionGen().fire();
    TextArtSelection s = state();
    // The new layer is told how many layers exist before it joins them, so with two on the canvas
    // it gets 2.
    s.addAndSelect(Ops::newTextLayer(int(s.layers.size()), language()));
    commit(s);
}

void TextArtPanelModel::addLogo()
{
    DloHaptics::selectionGen().fire();
    TextArtSelection s = state();
    s.addAndSelect(TextArtLayer::makeLogoDecoration(m_store ? m_store->shopWatermark() : ShopWatermarkConfig(),
                                                    0.78, 0.14));
    commit(s);
}

void TextArtPanelModel::addProductCode()
{
    DloHaptics::selectionGen().fire();
    TextArtSelection s = state();
    // Without a store the badge falls back to the same style comboTemplates() uses.
    const ProductCodeBadgeStyle badge = m_store ? m_store->productCodeConfig().badgeStyle
                                                : ProductCodeBadgeStyle::darkGlass;
    s.addAndSelect(Ops::newProductCodeLayer(m_sku, badge));
    commit(s);
}

// Opens the sheet for a selected text layer only; a logo layer or an empty selection leaves it
// closed and gives no haptic.
void TextArtPanelModel::editSelected()
{
    const TextArtSelection s = state();
    if (!showsEdit())
        return;
    DloHaptics::lightGen().fire();
    // Dereferencing selectedID leans on showsEdit() having found a selected layer above.
    openTextEditor(idText(*s.selectedID));
}

void TextArtPanelModel::toggleMultiSelect()
{
    DloHaptics::selectionGen().fire();
    TextArtSelection s = state();
    s.toggleMultiSelect();
    commit(s);
}

void TextArtPanelModel::group()
{
    TextArtSelection s = state();
    // A refused grouping stops here. The haptic and toast come after the commit, so the user is
    // told of a group only when one was made.
    if (!s.groupSelected())
        return;
    commit(s);
    DloHaptics::notifyGen().fire();
    toast(L10n::tf(QStringLiteral("group.groupedToast"), language(), int(s.selectedIDs.size())));
}

void TextArtPanelModel::ungroup()
{
    TextArtSelection s = state();
    if (!s.ungroupActive())
        return;
    commit(s);
    DloHaptics::selectionGen().fire();
    toast(L10n::t(QStringLiteral("group.ungroupedToast"), language()));
}

// Only raises the sheet's flag; the saved template is announced through templateSaved().
void TextArtPanelModel::saveCombo()
{
    DloHaptics::lightGen().fire();
    m_saveSheet = true;
    emit sheetsChanged();
}

void TextArtPanelModel::tapSelectAll()
{
    DloHaptics::selectionGen().fire();
    TextArtSelection s = state();
    s.tapSelectAll();
    commit(s);
}

void TextArtPanelModel::tapChip(const QString &layerId)
{
    const std::optional<QUuid> id = parseId(layerId);
    if (!id)
        return;
    DloHaptics::lightGen().fire();
    TextArtSelection s = state();
    s.tapChip(*id);
    commit(s);
}

// Indexes run from 0 to 4, and others are ignored. m_subTab is set first because both refreshes
// read it: changed() refills the rows tied to the layer, refreshLists() the rest. Going from 0 to
// 2 empties the presets, fills the strike chips and fonts, and keeps the quick angles.
void TextArtPanelModel::tapSubTab(int index)
{
    if (index < 0 || index > 4)
        return;
    DloHaptics::selectionGen().fire();
    m_subTab = index;
    emit changed();
    refreshLists();
}

// ---- Styles, combos, fonts ---------------------------------------------------------------------

void TextArtPanelModel::tapPreset(const QString &presetId)
{
    DloHaptics::selectionGen().fire();
    const TextArtStylePreset &preset = TextArtStylePreset::preset(presetId);
    TextArtSelection s = state();
    const std::optional<int> index = s.selectedIndex();
    // A selected text layer is restyled in place. With a logo layer selected, or nothing, the
    // preset becomes a new layer instead.
    if (index && s.layers[*index].kind == CanvasLayerKind::text) {
        Ops::applyStylePreset(preset, s.layers[*index], language(), currency(), DeviceLocale::current());
        commit(s);
        return;
    }
    const TextArtLayer layer = Ops::newPresetLayer(preset, int(s.layers.size()), language(), currency(),
                                                   DeviceLocale::current());
    // The new layer becomes the whole selection, in both the single ID and the set. The
    // multi-select mode is left as it was.
    s.layers.append(layer);
    s.selectedID = layer.id;
    s.selectedIDs = {layer.id};
    commit(s);
}

// Searches a freshly built list and stops at the first match, so a user template would win over a
// built-in one with the same ID. The range-for keeps that list alive, which leaves t valid even if
// applying it makes the combo rows rebuild. An unknown ID does nothing.
void TextArtPanelModel::tapCombo(const QString &templateId)
{
    for (const TextTemplatePreset &t : comboTemplates()) {
        if (t.id != templateId)
            continue;
        DloHaptics::notifyGen().fire();
        applyTemplate(t);
        return;
    }
}

void TextArtPanelModel::manageCombos()
{
    DloHaptics::lightGen().fire();
    m_librarySheet = true;
    emit sheetsChanged();
}

// Shared by the combo row and the template library's handler. When no layers are added it returns
// before the commit, and no toast claims otherwise.
void TextArtPanelModel::applyTemplate(const TextTemplatePreset &preset)
{
    TextArtSelection s = state();
    if (!s.addTemplateLayers(preset.instantiateLayers(m_sku, true)))
        return;
    commit(s);
    toast(L10n::tf(QStringLiteral("tpl.appliedToast"), language(), preset.name));
}

// The int is cast as it comes, so it has to be a value fontRows() handed out. setAlignment() and
// tapPlateStyle() expect enum values in the same way.
void TextArtPanelModel::tapFont(const QString &layerId, int fontChoice)
{
    DloHaptics::selectionGen().fire();
    editLayer(layerId, [&](TextArtLayer &l) { l.fontChoice = TextArtFontChoice(fontChoice); });
}

// ---- Format, colours, plate, rotation, sliders -------------------------------------------------

void TextArtPanelModel::toggleFormat(const QString &layerId, int format)
{
    DloHaptics::selectionGen().fire();
    editLayer(layerId, [&](TextArtLayer &l) {
        // A number outside the five formats matches no case; the layer then equals the old one and
        // commit() sends nothing.
        switch (Format(format)) {
        case Bold: l.isBold = !l.isBold; break;
        case Italic: l.isItalic = !l.isItalic; break;
        case Underline: l.isUnderline = !l.isUnderline; break;
        case Strikethrough: l.isStrikethrough = !l.isStrikethrough; break;
        case Uppercase: l.isUppercase = !l.isUppercase; break;
        }
    });
}

void TextArtPanelModel::setAlignment(const QString &layerId, int alignment)
{
    DloHaptics::selectionGen().fire();
    editLayer(layerId, [&](TextArtLayer &l) { l.alignment = TextArtAlignment(alignment); });
}

// The writing side of strikeChipRows(). MATCH clears the colour and does not copy the text colour
// in, because an unset colour is what those rows read as MATCH.
void TextArtPanelModel::tapStrikeChip(const QString &layerId, const QString &entry)
{
    DloHaptics::selectionGen().fire();
    editLayer(layerId, [&](TextArtLayer &l) {
        if (entry == QLatin1String("MATCH"))
            l.strikethroughColorHex.reset();
        else
            l.strikethroughColorHex = entry;
    });
}

void TextArtPanelModel::tapTextSwatch(const QString &layerId, const QString &hex)
{
    DloHaptics::selectionGen().fire();
    editLayer(layerId, [&](TextArtLayer &l) { l.textColorHex = hex; });
}

// Stores the same hex text form the swatches use, so swatches() can mark an entry that equals the
// picked colour.
void TextArtPanelModel::pickTextColor(const QString &layerId, const QColor &color)
{
    editLayer(layerId, [&](TextArtLayer &l) { l.textColorHex = DloHexColor::fromColor(color); });
}

void TextArtPanelModel::tapPlateStyle(const QString &layerId, int style)
{
    DloHaptics::selectionGen().fire();
    editLayer(layerId, [&](TextArtLayer &l) { Ops::choosePlateStyle(l, TextArtBackgroundStyle(style)); });
}

void TextArtPanelModel::tapPlateSwatch(const QString &layerId, const QString &hex)
{
    DloHaptics::selectionGen().fire();
    editLayer(layerId, [&](TextArtLayer &l) { l.backgroundColorHex = hex; });
}

void TextArtPanelModel::pickPlateColor(const QString &layerId, const QColor &color)
{
    editLayer(layerId, [&](TextArtLayer &l) { l.backgroundColorHex = DloHexColor::fromColor(color); });
}

void TextArtPanelModel::tapStrokeSwatch(const QString &layerId, const QString &hex)
{
    DloHaptics::selectionGen().fire();
    editLayer(layerId, [&](TextArtLayer &l) { Ops::chooseStrokeColor(l, hex); });
}

void TextArtPanelModel::tapQuickAngle(const QString &layerId, int angle)
{
    DloHaptics::selectionGen().fire();
    editLayer(layerId, [&](TextArtLayer &l) { l.rotationDegrees = angle; });
}

void TextArtPanelModel::moveRotation(const QString &layerId, double degrees)
{
    // Clamps and does not wrap: 200 becomes 180, not -160.
    editLayer(layerId, [&](TextArtLayer &l) { l.rotationDegrees = std::clamp(degrees, -180.0, 180.0); });
}

// Takes the value in the slider's units, as selected() gives them out. Font size and opacity are
// turned back into their stored form, and the other three are stored as shown.
void TextArtPanelModel::moveSlider(const QString &layerId, int slider, double shown)
{
    editLayer(layerId, [&](TextArtLayer &l) {
        switch (Slider(slider)) {
        case FontSize: l.fontSizeRatio = Ops::fontSizeRatioFor(shown); break;
        case Kerning: l.kerning = shown; break;
        case StrokeWidth: l.strokeWidth = shown; break;
        case Shadow: l.shadowRadius = shown; break;
        case Opacity: l.opacity = Ops::opacityFor(shown); break;
        }
    });
}

// ---- Sheets ------------------------------------------------------------------------------------

void TextArtPanelModel::setEditingDraft(const QString &draft)
{
    if (draft == m_draft)
        return;
    m_draft = draft;
    emit editingDraftChanged();
}

// Reached from the Edit button and from the canvas's own request. It remembers the layer's ID, so
// the typed text goes to that layer even if the selection moves while the sheet is up.
void TextArtPanelModel::openTextEditor(const QString &layerId)
{
    const std::optional<QUuid> id = parseId(layerId);
    const TextArtSelection s = state();
    const int index = id ? s.indexOf(*id) : -1;
    if (index < 0)
        return;
    m_editingID = id;
    // Kept beside the draft because commitTypedText() is given both when the sheet closes.
    m_originalText = s.layers[index].text;
    // Set before the sheet is announced, so it opens with the layer's text and not with the
    // previous draft.
    setEditingDraft(m_originalText);
    m_textSheet = true;
    emit sheetsChanged();
}

// Accepts only the selected layer, because the starting colour is read from the selection; another
// ID would open the picker with the wrong layer's colour.
void TextArtPanelModel::openPicker(const QString &layerId, bool plate)
{
    const std::optional<TextArtLayer> layer = selectedLayer();
    if (!layer || idText(layer->id) != layerId)
        return;
    m_picker->open(layerId, plate, plate ? platePickerColor() : textPickerColor());
}

// The flag also guards against a second close, which would otherwise commit the draft again. It is
// cleared before the edit, so whatever reacts to the commit already sees the sheet as closed. If
// the layer was removed in the meantime, editLayer() finds no match and the draft is dropped.
void TextArtPanelModel::textSheetClosed()
{
    if (!m_textSheet)
        return;
    m_textSheet = false;
    emit sheetsChanged();
    if (m_editingID)
        editLayer(idText(*m_editingID), [&](TextArtLayer &l) { Ops::commitTypedText(l, m_draft, m_originalText); });
}

void TextArtPanelModel::saveSheetClosed()
{
    m_saveSheet = false;
    emit sheetsChanged();
}

void TextArtPanelModel::librarySheetClosed()
{
    m_librarySheet = false;
    emit sheetsChanged();
}

void TextArtPanelModel::templateSaved(const QString &templateId)
{
    const TextTemplateStore &templates = m_templates ? *m_templates : TextTemplateStore::shared();
    // The new combo leads the row even when the save came from outside the sheet's revision bump.
    refreshLists();
    // The toast needs the template's name, which is looked up by ID among the user templates; an
    // ID not listed there gives no toast.
    for (const TextTemplatePreset &t : templates.userTemplates())
        if (t.id == templateId)
            toast(L10n::tf(QStringLiteral("tpl.savedToast"), language(), t.name));
}

void TextArtPanelModel::attachLibrary(TemplateLibraryModel *library)
{
    if (!library)
        return;
    // Without a store of its own the panel leaves the library's store as it is.
    if (m_templates)
        library->setTemplateStore(m_templates);
    // The library keeps the handler and may outlive this panel. The QPointer turns null when the
    // panel goes, so applying a template then does nothing.
    QPointer<TextArtPanelModel> self(this);
    library->setApplyHandler([self](const TextTemplatePreset &preset) {
        if (self)
            self->applyTemplate(preset);
    });
}
