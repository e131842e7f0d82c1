#pragma once

#include "state/AppStateStore.h"
#include "models/DloEnums.h"
#include "models/ProductCodeConfig.h"
#include "models/ShopWatermarkConfig.h"
#include "ui/DloListModel.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The settings sheet: every control writes its store member at once (the store persists it and
// carries out its effects); this model turns the store into ready texts, menus and the live
// watermark preview, and holds the few rules of the screen — the start number read from the code
// template, the saturating stepper, the logo pick, the legal links and the version footer. One
// instance lives for one presentation of the sheet.
class CameraSettingsViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppStateStore *store READ store WRITE setStore NOTIFY storeChanged)

    // Capture quality and smart shooting.
    Q_PROPERTY(int captureResolution READ captureResolution NOTIFY valuesChanged)

    // Shop kit.
    Q_PROPERTY(QImage previewImage READ previewImage NOTIFY previewChanged)
    Q_PROPERTY(int previewRenderCount READ previewRenderCount NOTIFY previewChanged)
    Q_PROPERTY(bool watermarkEnabled READ watermarkEnabled NOTIFY valuesChanged)
    Q_PROPERTY(QString shopName READ shopName NOTIFY valuesChanged)
    Q_PROPERTY(int watermarkPosition READ watermarkPosition NOTIFY valuesChanged)
    Q_PROPERTY(double watermarkOpacity READ watermarkOpacity NOTIFY valuesChanged)
    Q_PROPERTY(bool useCustomLogo READ useCustomLogo NOTIFY valuesChanged)
    Q_PROPERTY(QImage logoImage READ logoImage NOTIFY logoImageChanged)
    Q_PROPERTY(bool hasLogo READ hasLogo NOTIFY logoImageChanged)
    Q_PROPERTY(bool hasPreview READ hasPreview NOTIFY previewChanged)
    // Width over height of the preview picture.
    Q_PROPERTY(double previewAspect READ previewAspect NOTIFY previewChanged)
    Q_PROPERTY(QString watermarkPositionText READ watermarkPositionText NOTIFY valuesChanged)

    // Product code.
    Q_PROPERTY(bool codeAutoEnabled READ codeAutoEnabled NOTIFY valuesChanged)
    Q_PROPERTY(QString codeTemplate READ codeTemplate NOTIFY valuesChanged)
    Q_PROPERTY(QString codeTemplatePlaceholder READ codeTemplatePlaceholder NOTIFY valuesChanged)
    Q_PROPERTY(int codeTemplateMaxLength READ codeTemplateMaxLength CONSTANT)
    // Why the template can take no more characters; empty while it is shorter.
    Q_PROPERTY(QString codeTemplateLimitText READ codeTemplateLimitText NOTIFY valuesChanged)
    // Plain decimal digits (a 64-bit number does not fit a QML number).
    Q_PROPERTY(QString nextNumberText READ nextNumberText NOTIFY valuesChanged)
    Q_PROPERTY(QString nextCodeText READ nextCodeText NOTIFY valuesChanged)
    Q_PROPERTY(int badgeStyle READ badgeStyle NOTIFY valuesChanged)
    Q_PROPERTY(int codePosition READ codePosition NOTIFY valuesChanged)
    Q_PROPERTY(QString codePositionText READ codePositionText NOTIFY valuesChanged)

    Q_PROPERTY(QString currentTemplateName READ currentTemplateName NOTIFY valuesChanged)
    Q_PROPERTY(bool defaultTemplateEnabled READ defaultTemplateEnabled NOTIFY valuesChanged)

    // Language and currency: ready texts.
    Q_PROPERTY(QString languageLabel READ languageLabel NOTIFY valuesChanged)
    Q_PROPERTY(QString currencyLabel READ currencyLabel NOTIFY valuesChanged)

    // The pull-down menus, rows of {text, symbol, checked, divider, value}; a pick hands `value`
    // back. The five corners in their order; the user's templates newest first, then the
    // built-ins (value: the template id); following the device, a divider, then each language;
    // the automatic currency, a divider, then each currency.
    Q_PROPERTY(DloListModel *watermarkPositionMenu READ watermarkPositionMenu CONSTANT)
    Q_PROPERTY(DloListModel *codePositionMenu READ codePositionMenu CONSTANT)
    Q_PROPERTY(DloListModel *templateMenu READ templateMenu CONSTANT)
    Q_PROPERTY(DloListModel *languageMenu READ languageMenu CONSTANT)
    Q_PROPERTY(DloListModel *currencyMenu READ currencyMenu CONSTANT)

    // Legal links (empty when the address is not valid) and the footer.
    Q_PROPERTY(QUrl privacyUrl READ privacyUrl NOTIFY valuesChanged)
    Q_PROPERTY(QUrl termsUrl READ termsUrl NOTIFY valuesChanged)
    Q_PROPERTY(QString versionFooter READ versionFooter NOTIFY valuesChanged)

public:
    static inline const QString kLegalPagesBaseUrl = QStringLiteral("https://rudiru.app/legal/");
    static inline const QString kFallbackVersion = QStringLiteral("1.4.0");
    static inline const QString kFallbackBuild = QStringLiteral("5");

    explicit CameraSettingsViewModel(QObject *parent = nullptr);
    ~CameraSettingsViewModel() override;

    AppStateStore *store() const;
    void setStore(AppStateStore *store);

    int captureResolution() const;
    QImage previewImage() const;
    int previewRenderCount() const { return m_renderCount; }
    bool watermarkEnabled() const;
    QString shopName() const;
    int watermarkPosition() const;
    double watermarkOpacity() const;
    bool useCustomLogo() const;
    QImage logoImage() const { return m_logoImage; }
    bool hasLogo() const { return !m_logoImage.isNull(); }
    bool hasPreview() const { return !previewImage().isNull(); }
    double previewAspect() const;
    QString watermarkPositionText() const;
    bool codeAutoEnabled() const;
    QString codeTemplate() const;
    QString codeTemplatePlaceholder() const;
    static int codeTemplateMaxLength();
    QString codeTemplateLimitText() const;
    QString nextNumberText() const;
    QString nextCodeText() const;
    int badgeStyle() const;
    int codePosition() const;
    QString codePositionText() const;
    QString currentTemplateName() const;
    bool defaultTemplateEnabled() const;
    QString languageLabel() const;
    QString followDeviceText() const;
    bool followsDevice() const;
    QString currencyLabel() const;
    QString automaticCurrencyText() const;
    bool currencyAutomatic() const;
    DloListModel *watermarkPositionMenu() const { return m_watermarkPositionMenu; }
    DloListModel *codePositionMenu() const { return m_codePositionMenu; }
    DloListModel *templateMenu() const { return m_templateMenu; }
    DloListModel *languageMenu() const { return m_languageMenu; }
    DloListModel *currencyMenu() const { return m_currencyMenu; }
    QUrl privacyUrl() const;
    QUrl termsUrl() const;
    QString versionFooter() const;

    // The sheet came up again: the preview starts from the sample photo and renders anew.
    Q_INVOKABLE void presentationStarted();

    Q_INVOKABLE void chooseResolution(int megapixels);
    Q_INVOKABLE void setSaveCleanOriginalCopy(bool on);
    Q_INVOKABLE void setTrueColorLock(bool on);
    Q_INVOKABLE void setAntiFlipLock(bool on);
    Q_INVOKABLE void setKeepMusicPlaying(bool on);

    Q_INVOKABLE void setWatermarkEnabled(bool on);
    Q_INVOKABLE void setShopName(const QString &name);
    Q_INVOKABLE void setWatermarkPosition(int position);
    Q_INVOKABLE void setWatermarkOpacity(double percent);
    Q_INVOKABLE void chooseLogoMode(bool png);
    // Opens the photo picker (photos, one); the picked photo becomes the PNG logo.
    Q_INVOKABLE void pickLogo();

    Q_INVOKABLE void setCodeAutoEnabled(bool on);
    Q_INVOKABLE void editCodeTemplate(const QString &text);
    Q_INVOKABLE void decrementNextNumber();
    Q_INVOKABLE void incrementNextNumber();
    Q_INVOKABLE void resetNextNumber();
    Q_INVOKABLE void chooseBadgeStyle(int style);
    Q_INVOKABLE void setCodePosition(int position);

    Q_INVOKABLE void setDefaultTemplateEnabled(bool on);
    Q_INVOKABLE void chooseTemplate(const QString &id);
    // Closes the sheet; the template library opens once it is on its way out.
    Q_INVOKABLE void manageTemplates();

    Q_INVOKABLE void chooseFollowDevice();
    Q_INVOKABLE void chooseLanguage(int language);
    Q_INVOKABLE void chooseCurrency(int preference);

    Q_INVOKABLE void openPrivacy();
    Q_INVOKABLE void openTerms();

    // The preview's key: a change of any of its twelve values starts a new render.
    static QString watermarkKey(const ShopWatermarkConfig &watermark, const ProductCodeConfig &code);
    // The sample photo stamped as a photo is with the watermark and, when codes are stamped by
    // default, the badge of `codeText`, in `language`; null when there is no sample photo. Any thread.
    static QImage renderPreview(const ShopWatermarkConfig &watermark, const ProductCodeConfig &code,
                                const QString &codeText, DloLanguage language);
    static QImage samplePhoto();
    // "<base><route code>/<page>", or empty when that is not a valid web address.
    static QUrl legalPageUrl(const QString &base, DloLanguage language, const QString &page);
    // The configured value, or the fallback when there is none.
    static QString versionOr(const QString &configured, const QString &fallback);
    static QString appVersion();
    static QString appBuild();
    // The plus button: one more, saturating at the largest number.
    static qint64 incremented(qint64 value);

signals:
    void storeChanged();
    void valuesChanged();
    void previewChanged();
    void logoImageChanged();

private:
    void onWatermarkInputsChanged();
    void onProductCodeChanged();
    void renderWatermarkPreview();
    void decodeLogo();
    void writeWatermark(const std::function<void(ShopWatermarkConfig &)> &change);
    void writeCode(const std::function<void(ProductCodeConfig &)> &change);
    DloLanguage language() const;
    void refreshMenus();
    QVariantList positionMenuRows(int current) const;
    QVariantList templateMenuRows() const;
    QVariantList languageMenuRows() const;
    QVariantList currencyMenuRows() const;

    QPointer<AppStateStore> m_store;
    QString m_lastKey;
    QString m_lastTemplate;
    QImage m_preview;
    int m_renderCount = 0;
    quint64 m_renderGeneration = 0;
    QImage m_logoImage;
    QByteArray m_decodedLogoBytes;
    quint64 m_logoGeneration = 0;
    DloListModel *newMenu() { return new DloListModel({"text", "symbol", "checked", "divider", "value"}, this); }
    DloListModel *const m_watermarkPositionMenu = newMenu();
    DloListModel *const m_codePositionMenu = newMenu();
    DloListModel *const m_templateMenu = newMenu();
    DloListModel *const m_languageMenu = newMenu();
    DloListModel *const m_currencyMenu = newMenu();
};
