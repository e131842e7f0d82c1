#pragma once

#include "state/AppStateStore.h"
#include "models/TextTemplatePreset.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class TextTemplateStore;

// The template composer: a name and up to four switched items (live product-code badge, old price
// struck through, new price on a bright strip, a details line) built with fixed looks and
// places into a new user template.
class TemplateComposerModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppStateStore *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(QString name MEMBER m_name NOTIFY inputsChanged)
    Q_PROPERTY(bool includeSKU MEMBER m_includeSKU NOTIFY inputsChanged)
    Q_PROPERTY(bool includeOldPrice MEMBER m_includeOldPrice NOTIFY inputsChanged)
    Q_PROPERTY(QString oldPriceText MEMBER m_oldPriceText NOTIFY inputsChanged)
    Q_PROPERTY(bool includeNewPrice MEMBER m_includeNewPrice NOTIFY inputsChanged)
    Q_PROPERTY(QString newPriceText MEMBER m_newPriceText NOTIFY inputsChanged)
    Q_PROPERTY(bool includeSpec MEMBER m_includeSpec NOTIFY inputsChanged)
    Q_PROPERTY(QString specText MEMBER m_specText NOTIFY inputsChanged)
    // The code the next numbered photo would get; nothing is consumed.
    Q_PROPERTY(QString skuPreview READ skuPreview NOTIFY samplesChanged)
    Q_PROPERTY(QString oldPriceSample READ oldPriceSample NOTIFY samplesChanged)
    Q_PROPERTY(QString newPriceSample READ newPriceSample NOTIFY samplesChanged)
    Q_PROPERTY(QString specSample READ specSample NOTIFY samplesChanged)

public:
    struct Inputs
    {
        bool includeSKU = true;
        bool includeOldPrice = true;
        QString oldPriceText;
        bool includeNewPrice = true;
        QString newPriceText;
        bool includeSpec = true;
        QString specText;
    };

    explicit TemplateComposerModel(QObject *parent = nullptr);

    AppStateStore *store() const { return m_store; }
    void setStore(AppStateStore *store);
    void setTemplateStore(TextTemplateStore *templates) { m_templates = templates; }

    QString skuPreview() const;
    QString oldPriceSample() const;
    QString newPriceSample() const;
    QString specSample() const;

    // As the sheet appears: empty name, every switch on, the texts set to the samples.
    Q_INVOKABLE void reset();
    // Stores the composed template; false (nothing stored) when it would have no item.
    Q_INVOKABLE bool save();
    const TextTemplatePreset &createdTemplate() const { return m_created; }

    // Code badge, old price, new price, details, in that order; a text item only when its
    // switch is on and its text is not blank (it keeps the text as typed).
    static QList<TextTemplateItem> buildItems(const Inputs &inputs, ProductCodeBadgeStyle codeBadgeStyle);

signals:
    void storeChanged();
    void inputsChanged();
    void samplesChanged();
    void created(const QString &templateId, const QString &name);
    void dismissRequested();

private:
    QPointer<AppStateStore> m_store;
    TextTemplateStore *m_templates = nullptr;
    QString m_name;
    bool m_includeSKU = true;
    bool m_includeOldPrice = true;
    QString m_oldPriceText;
    bool m_includeNewPrice = true;
    QString m_newPriceText;
    bool m_includeSpec = true;
    QString m_specText;
    TextTemplatePreset m_created;
};
