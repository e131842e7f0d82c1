/*
 * Turns a list of layers into tickable rows and saves the ticked ones as a template. The layers
 * and the set of ticked ids are the state; rows, counts and label are derived from them and
 * announced together by rowsChanged, so whatever alters either must emit it. setLayers comes
 * first, then toggles, then save, which reports through saved and dismissRequested.
 */
#include "screens/textart/SaveTextTemplateSheetModel.h"

#include "localization/L10n.h"
#include "state/AppStateStore.h"
#include "services/ResolvedTextArtFont.h"
#include "services/TextTemplateStore.h"
#include "ui/DloHaptics.h"
#include "screens/textart/TextArtCanvasController.h"

namespace {

// No default case, so a compiler can warn when a new kind lacks a symbol.
QString kindSymbol(CanvasLayerKind kind)
{
    switch (kind) {
    case CanvasLayerKind::text: return QStringLiteral("textformat");
    case CanvasLayerKind::logoDecoration: return QStringLiteral("tag.fill");
    case CanvasLayerKind::skuDecoration: return QStringLiteral("number.square.fill");
    }
    return {};
}

} // namespace

SaveTextTemplateSheetModel::SaveTextTemplateSheetModel(QObject *parent) : QObject(parent)
{
    // The one place where the row model is refilled; emitting rowsChanged is enough to bring it up
    // to date.
    connect(this, &SaveTextTemplateSheetModel::rowsChanged, this, [this] { m_rows->setRows(layerRows()); });
}

void SaveTextTemplateSheetModel::setStore(AppStateStore *store)
{
    if (store == m_store)
        return;
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    // Row titles, subtitles and the save label hold translated text, so a language change has to
    // rebuild them.
    if (m_store)
        connect(m_store, &AppStateStore::languageChanged, this, &SaveTextTemplateSheetModel::rowsChanged);
    emit storeChanged();
    emit rowsChanged();
}

DloLanguage SaveTextTemplateSheetModel::language() const
{
    return m_store ? m_store->language() : DloLanguage::en;
}

void SaveTextTemplateSheetModel::setLayers(const QList<TextArtLayer> &layers)
{
    m_layers = layers;
    // Ticks from an earlier set of layers are dropped, or selectedCount would include ids that no
    // longer have a row.
    m_selectedIDs.clear();
    for (const TextArtLayer &layer : layers)
        m_selectedIDs.insert(layer.id);
    emit rowsChanged();
}

void SaveTextTemplateSheetModel::setLayersFrom(TextArtCanvasController *canvas)
{
    setLayers(canvas ? canvas->layers() : QList<TextArtLayer>{});
}

void SaveTextTemplateSheetModel::setTemplateName(const QString &name)
{
    if (name == m_templateName)
        return;
    m_templateName = name;
    emit templateNameChanged();
}

// Shows the text as the layer displays it, so "sale" with the uppercase flag reads "SALE". A layer
// without text would leave an empty title and gets the logo label instead.
QString SaveTextTemplateSheetModel::rowTitle(const TextArtLayer &layer, DloLanguage language)
{
    const QString text = layer.isUppercase ? layer.text.toUpper() : layer.text;
    return text.isEmpty() ? L10n::t(QStringLiteral("decor.addLogo"), language) : text;
}

QString SaveTextTemplateSheetModel::layerKindSubtitle(const TextArtLayer &layer, DloLanguage language)
{
    switch (layer.kind) {
    case CanvasLayerKind::logoDecoration: return L10n::t(QStringLiteral("decor.addLogo"), language);
    case CanvasLayerKind::skuDecoration: return L10n::t(QStringLiteral("decor.addSKU"), language);
    // Text layers already show their words as the title, so the subtitle names the font.
    case CanvasLayerKind::text: return TextArtFonts::displayName(layer.fontChoice);
    }
    return {};
}

QVariantList SaveTextTemplateSheetModel::layerRows() const
{
    QVariantList rows;
    const DloLanguage lang = language();
    for (const TextArtLayer &layer : m_layers)
        rows.append(QVariantMap{{QStringLiteral("layerId"), layer.id.toString(QUuid::WithoutBraces)},
                                {QStringLiteral("title"), rowTitle(layer, lang)},
                                {QStringLiteral("subtitle"), layerKindSubtitle(layer, lang)},
                                {QStringLiteral("symbol"), kindSymbol(layer.kind)},
                                {QStringLiteral("grouped"), layer.groupId.has_value()},
                                {QStringLiteral("selected"), m_selectedIDs.contains(layer.id)}});
    return rows;
}

// With two of five layers ticked, the translated action is followed by "(2/5)".
QString SaveTextTemplateSheetModel::saveLabel() const
{
    return QStringLiteral("%1 (%2/%3)")
        .arg(L10n::t(QStringLiteral("tpl.saveAction"), language()))
        .arg(selectedCount())
        .arg(layerCount());
}

void SaveTextTemplateSheetModel::toggle(const QString &layerId)
{
    const QUuid id = QUuid::fromString(layerId);
    DloHaptics::selectionGen().fire();
    // remove() returns false when the id was not ticked, which makes this one test both the untick
    // and the tick.
    if (!m_selectedIDs.remove(id))
        m_selectedIDs.insert(id);
    emit rowsChanged();
}

void SaveTextTemplateSheetModel::selectAll()
{
    DloHaptics::selectionGen().fire();
    // Works as a switch: with five of five ticked it clears them all, with four of five it ticks
    // the rest.
    if (m_selectedIDs.size() == m_layers.size()) {
        m_selectedIDs.clear();
    } else {
        m_selectedIDs.clear();
        for (const TextArtLayer &layer : m_layers)
            m_selectedIDs.insert(layer.id);
    }
    emit rowsChanged();
}

bool SaveTextTemplateSheetModel::save()
{
    QList<TextArtLayer> selected;
    // Walks the layers instead of the set, because a QSet has no order and the template must keep
    // the layer order.
    for (const TextArtLayer &layer : m_layers)
        if (m_selectedIDs.contains(layer.id))
            selected.append(layer);
    if (selected.isEmpty())
        return false;
    // A name of only spaces gets the same localised name as an empty one.
    const QString name = m_templateName.trimmed().isEmpty()
        ? L10n::t(QStringLiteral("tpl.userSection"), language())
        : m_templateName;
    TextTemplateStore &templates = m_templates ? *m_templates : TextTemplateStore::shared();
    // Kept before the signals go out, so a handler of saved can already read savedTemplate().
    m_saved = templates.saveTemplateFromLayers(name, selected);
    // Raised only after the template is stored, so anything reacting to the new revision finds it
    // there.
    if (m_store)
        m_store->setTemplateCatalogRevision(m_store->templateCatalogRevision() + 1);
    DloHaptics::notifyGen().fire();
    emit saved(m_saved.id);
    emit dismissRequested();
    return true;
}
