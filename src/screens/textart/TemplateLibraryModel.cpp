/*
 * Keeps the user's and the built-in templates as two lists, turns them into card rows and carries
 * out what the cards offer. Duplicating, renaming and deleting go to the template store and then
 * raise the catalog revision in the app store, whose change signal leads back to reload(), which
 * rebuilds lists and cards together. Renaming and deleting take two steps: the begin method keeps
 * a copy of the template, and the commit, confirm or cancel method ends by dropping it. Without an
 * app store both lists are empty, so lookups by id find nothing.
 */
#include "screens/textart/TemplateLibraryModel.h"

#include "localization/L10n.h"
#include "state/AppStateStore.h"
#include "services/ProductCodeFormatter.h"
#include "services/TextTemplateStore.h"
#include "ui/DloHaptics.h"

QString TemplateLibraryModel::categorySymbol(TextTemplateCategory category)
{
    switch (category) {
    case TextTemplateCategory::fashion: return QStringLiteral("tshirt.fill");
    case TextTemplateCategory::beauty: return QStringLiteral("sparkles");
    case TextTemplateCategory::food: return QStringLiteral("cup.and.saucer.fill");
    case TextTemplateCategory::flashSale: return QStringLiteral("bolt.fill");
    case TextTemplateCategory::custom: return QStringLiteral("star.fill");
    }
    return {};
}

TemplateLibraryModel::TemplateLibraryModel(QObject *parent) : QObject(parent) {}

void TemplateLibraryModel::setStore(AppStateStore *store)
{
    if (store == m_store)
        return;
    // Cuts the connections from the old store to this model, otherwise changes there would go on
    // reloading cards that now belong to another store.
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    if (m_store) {
        // Each of these changes something a card shows: the templates themselves, the texts and
        // prices of the built-in ones, the code in the chips, or the default mark. The loop needs
        // signals of one common signature, because the list must have a single element type.
        for (auto signal : {&AppStateStore::templateCatalogRevisionChanged, &AppStateStore::languageChanged,
                            &AppStateStore::currencyPreferenceChanged, &AppStateStore::productCodeConfigChanged,
                            &AppStateStore::selectedTemplateIDChanged})
            connect(m_store, signal, this, &TemplateLibraryModel::reload);
    }
    // Reloads before the signal, so whoever reacts to storeChanged already reads the new store's
    // cards.
    reload();
    emit storeChanged();
}

void TemplateLibraryModel::setTemplateStore(TextTemplateStore *templates)
{
    m_templates = templates;
    reload();
}

void TemplateLibraryModel::setApplyHandler(std::function<void(const TextTemplatePreset &)> handler)
{
    m_apply = std::move(handler);
    emit offersApplyChanged();
}

TextTemplateStore &TemplateLibraryModel::templates() const
{
    // A null template store means the shared one, so setTemplateStore(nullptr) goes back to it.
    return m_templates ? *m_templates : TextTemplateStore::shared();
}

DloLanguage TemplateLibraryModel::language() const
{
    return m_store ? m_store->language() : DloLanguage::en;
}

void TemplateLibraryModel::reload()
{
    if (!m_store) {
        m_user.clear();
        m_builtIn.clear();
    } else {
        // The built-in templates are generated anew on each reload because language, currency and
        // badge style are part of their content.
        m_user = templates().userTemplates();
        m_builtIn = TextTemplateStore::builtInTemplates(m_store->language(), m_store->currencyPreference(),
                                                        m_store->productCodeConfig().badgeStyle);
    }
    m_userCards->setRows(cardRows(m_user));
    m_builtInCards->setRows(cardRows(m_builtIn));
}

void TemplateLibraryModel::raiseRevision()
{
    // The cards are not reloaded here directly; that is left to the connection made in setStore().
    if (m_store)
        m_store->setTemplateCatalogRevision(m_store->templateCatalogRevision() + 1);
}

std::optional<TextTemplatePreset> TemplateLibraryModel::find(const QString &templateId) const
{
    // Returns a copy, which stays valid when a later reload() replaces the lists. The user's
    // templates are searched first, and an unknown id gives nullopt.
    for (const QList<TextTemplatePreset> *list : {&m_user, &m_builtIn})
        for (const TextTemplatePreset &preset : *list)
            if (preset.id == templateId)
                return preset;
    return std::nullopt;
}

QString TemplateLibraryModel::chipText(const TextTemplateItem &item) const
{
    if (!m_store || !item.text.contains(TextTemplateItem::kSkuPlaceholder))
        return item.text;
    const ProductCodeConfig &config = m_store->productCodeConfig();
    // QString::replace changes the string in place, so it works on a copy and the item keeps its
    // placeholder.
    QString text = item.text;
    return text.replace(TextTemplateItem::kSkuPlaceholder,
                        ProductCodeFormatter::preview(config).display);
}

QVariantMap TemplateLibraryModel::card(const TextTemplatePreset &preset) const
{
    QVariantList chips;
    for (const TextTemplateItem &item : preset.items)
        chips.append(QVariantMap{{QStringLiteral("text"), chipText(item)},
                                 {QStringLiteral("bold"), item.isBold},
                                 {QStringLiteral("struck"), item.isStrikethrough}});
    // The keys must match the role names given in newCards(), or the delegates find no value for
    // them.
    return {{QStringLiteral("templateId"), preset.id},
            {QStringLiteral("name"), preset.name},
            {QStringLiteral("symbol"), categorySymbol(preset.category)},
            {QStringLiteral("isDefault"), m_store && m_store->selectedTemplateID() == preset.id},
            {QStringLiteral("itemCountText"),
             L10n::tn(QStringLiteral("tpl.itemsCount"), language(), {preset.items.size()})},
            {QStringLiteral("editable"), !preset.isBuiltIn},
            {QStringLiteral("chips"), chips}};
}

QVariantList TemplateLibraryModel::cardRows(const QList<TextTemplatePreset> &presets) const
{
    QVariantList cards;
    for (const TextTemplatePreset &preset : presets)
        cards.append(card(preset));
    return cards;
}

void TemplateLibraryModel::setDefault(const QString &templateId)
{
    if (!m_store)
        return;
    DloHaptics::selectionGen().fire();
    // The id is taken as given, without a lookup in the lists. The camera template is switched on
    // as well, so the choice also takes effect when it was off.
    m_store->setSelectedTemplateID(templateId);
    m_store->setCameraTemplateEnabled(true);
}

void TemplateLibraryModel::duplicate(const QString &templateId)
{
    const std::optional<TextTemplatePreset> source = find(templateId);
    if (!source)
        return;
    DloHaptics::lightGen().fire();
    // The suffix is a fixed English word, also in other languages.
    templates().duplicateTemplate(*source, QStringLiteral("Copy"));
    raiseRevision();
}

void TemplateLibraryModel::beginRename(const QString &templateId)
{
    const std::optional<TextTemplatePreset> preset = find(templateId);
    // Built-in templates are refused here, so commitRename() can rely on m_renaming being one of
    // the user's.
    if (!preset || preset->isBuiltIn)
        return;
    // The draft is filled before renameChanged announces the rename, so an input that appears then
    // already has the current name.
    setRenameDraft(preset->name);
    m_renaming = preset;
    emit renameChanged();
}

void TemplateLibraryModel::setRenameDraft(const QString &draft)
{
    if (draft == m_renameDraft)
        return;
    m_renameDraft = draft;
    emit renameDraftChanged();
}

void TemplateLibraryModel::commitRename()
{
    if (!m_renaming)
        return;
    // The draft is handed over as it stands, also when it is empty or equal to the old name. The
    // id comes from the kept copy, so the rename does not depend on the lists staying the same
    // since beginRename().
    templates().renameUserTemplate(m_renaming->id, m_renameDraft);
    raiseRevision();
    m_renaming.reset();
    emit renameChanged();
    DloHaptics::notifyGen().fire();
}

void TemplateLibraryModel::cancelRename()
{
    if (!m_renaming)
        return;
    m_renaming.reset();
    emit renameChanged();
}

void TemplateLibraryModel::beginDelete(const QString &templateId)
{
    const std::optional<TextTemplatePreset> preset = find(templateId);
    if (!preset || preset->isBuiltIn)
        return;
    // The copy supplies the name for deleteBody() and the id for confirmDelete().
    m_deleting = preset;
    emit deleteChanged();
}

QString TemplateLibraryModel::deleteBody() const
{
    return m_deleting ? L10n::tf(QStringLiteral("tpl.deleteConfirmBody"), language(), m_deleting->name) : QString();
}

void TemplateLibraryModel::confirmDelete()
{
    if (!m_deleting)
        return;
    const QString id = m_deleting->id;
    templates().deleteUserTemplate(id);
    // If the deleted template was the default, the built-in fallback takes its place; otherwise
    // the selection would name a template that no longer exists.
    if (m_store && m_store->selectedTemplateID() == id)
        m_store->setSelectedTemplateID(QString::fromLatin1(kFallbackDefaultTemplateID));
    raiseRevision();
    if (m_store)
        m_store->showToast(L10n::t(QStringLiteral("tpl.deletedToast"), language()));
    m_deleting.reset();
    emit deleteChanged();
    DloHaptics::lightGen().fire();
}

void TemplateLibraryModel::cancelDelete()
{
    if (!m_deleting)
        return;
    m_deleting.reset();
    emit deleteChanged();
}

void TemplateLibraryModel::apply(const QString &templateId)
{
    const std::optional<TextTemplatePreset> preset = find(templateId);
    if (!preset || !m_apply)
        return;
    DloHaptics::notifyGen().fire();
    // The handler gets the local copy, so a reload it may cause cannot pull the template away
    // under it. The screen is asked to close only after the handler returns.
    m_apply(*preset);
    emit dismissRequested();
}

void TemplateLibraryModel::openComposer()
{
    DloHaptics::lightGen().fire();
    m_composerShown = true;
    emit composerShownChanged();
}

void TemplateLibraryModel::composerClosed()
{
    // A repeated close emits nothing.
    if (!m_composerShown)
        return;
    m_composerShown = false;
    emit composerShownChanged();
}

void TemplateLibraryModel::composerCreated(const QString &templateId, const QString &name)
{
    // The revision goes first, so the new template is asked for before its id becomes the default.
    raiseRevision();
    if (!m_store)
        return;
    m_store->setSelectedTemplateID(templateId);
    m_store->showToast(L10n::tf(QStringLiteral("tpl.savedToast"), language(), name));
}
