#pragma once

#include "state/AppStateStore.h"
#include "models/TextTemplatePreset.h"
#include "ui/DloListModel.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class TextTemplateStore;

// The template library: the user's templates (newest first) and the six built-in ones as cards,
// the camera's default, duplicate, rename and delete of the user's own, the composer, and — when
// the presenter gives an apply handler — applying a template to the photo being edited.
// Built-in cards are never renamed or deleted.
class TemplateLibraryModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppStateStore *store READ store WRITE setStore NOTIFY storeChanged)
    // Card: {templateId, name, symbol, isDefault, itemCountText, editable, chips: [{text, bold, struck}]}.
    Q_PROPERTY(DloListModel *userCards READ userCards CONSTANT)
    Q_PROPERTY(DloListModel *builtInCards READ builtInCards CONSTANT)
    Q_PROPERTY(bool offersApply READ offersApply NOTIFY offersApplyChanged)
    Q_PROPERTY(bool composerShown READ composerShown NOTIFY composerShownChanged)
    Q_PROPERTY(bool renaming READ renaming NOTIFY renameChanged)
    Q_PROPERTY(QString renameDraft READ renameDraft WRITE setRenameDraft NOTIFY renameDraftChanged)
    Q_PROPERTY(bool deleting READ deleting NOTIFY deleteChanged)
    Q_PROPERTY(QString deleteBody READ deleteBody NOTIFY deleteChanged)

public:
    static constexpr auto kFallbackDefaultTemplateID = "builtin_ecom_price_sku";
    // The symbol of a template's category, shared with the camera's template panel.
    static QString categorySymbol(TextTemplateCategory category);

    explicit TemplateLibraryModel(QObject *parent = nullptr);

    AppStateStore *store() const { return m_store; }
    void setStore(AppStateStore *store);
    void setTemplateStore(TextTemplateStore *templates);
    // With a handler every card offers apply (the photo editor); without one it does not.
    void setApplyHandler(std::function<void(const TextTemplatePreset &)> handler);

    DloListModel *userCards() const { return m_userCards; }
    DloListModel *builtInCards() const { return m_builtInCards; }
    bool offersApply() const { return bool(m_apply); }
    bool composerShown() const { return m_composerShown; }
    bool renaming() const { return m_renaming.has_value(); }
    QString renameDraft() const { return m_renameDraft; }
    void setRenameDraft(const QString &draft);
    bool deleting() const { return m_deleting.has_value(); }
    QString deleteBody() const;

    const QList<TextTemplatePreset> &userTemplates() const { return m_user; }
    const QList<TextTemplatePreset> &builtInTemplates() const { return m_builtIn; }
    // The chip text of an item: every "{{SKU}}" replaced by the next code, nothing consumed.
    QString chipText(const TextTemplateItem &item) const;

    Q_INVOKABLE void setDefault(const QString &templateId);
    Q_INVOKABLE void duplicate(const QString &templateId);
    Q_INVOKABLE void beginRename(const QString &templateId);
    Q_INVOKABLE void commitRename();
    Q_INVOKABLE void cancelRename();
    Q_INVOKABLE void beginDelete(const QString &templateId);
    Q_INVOKABLE void confirmDelete();
    Q_INVOKABLE void cancelDelete();
    Q_INVOKABLE void apply(const QString &templateId);
    Q_INVOKABLE void openComposer();
    Q_INVOKABLE void composerClosed();
    // The composer stored a new template: it becomes the camera's template and is announced.
    Q_INVOKABLE void composerCreated(const QString &templateId, const QString &name);

signals:
    void storeChanged();
    void offersApplyChanged();
    void composerShownChanged();
    void renameChanged();
    void renameDraftChanged();
    void deleteChanged();
    void dismissRequested();

private:
    TextTemplateStore &templates() const;
    DloLanguage language() const;
    void reload();
    void raiseRevision();
    std::optional<TextTemplatePreset> find(const QString &templateId) const;
    QVariantMap card(const TextTemplatePreset &preset) const;
    QVariantList cardRows(const QList<TextTemplatePreset> &presets) const;

    QPointer<AppStateStore> m_store;
    TextTemplateStore *m_templates = nullptr;
    std::function<void(const TextTemplatePreset &)> m_apply;
    QList<TextTemplatePreset> m_user;
    QList<TextTemplatePreset> m_builtIn;
    bool m_composerShown = false;
    std::optional<TextTemplatePreset> m_renaming;
    QString m_renameDraft;
    std::optional<TextTemplatePreset> m_deleting;
    DloListModel *newCards()
    {
        return new DloListModel({"templateId", "name", "symbol", "isDefault", "itemCountText", "editable", "chips"}, this);
    }
    DloListModel *const m_userCards = newCards();
    DloListModel *const m_builtInCards = newCards();
};
