#pragma once

#include "screens/editor/EditorPanelModel.h"
#include "ui/DloListModel.h"

#include <QVariantList>

// The logo tab's panel: the export ratio, the shop watermark (switch, text or PNG logo, opacity)
// and the product-code stamp (the editor's switch and code text).
class EditorLogoPanelModel : public EditorPanelModel
{
    Q_OBJECT
    QML_ELEMENT
    // {title}, in ratio order
    Q_PROPERTY(DloListModel *ratios READ ratios CONSTANT)
    Q_PROPERTY(int selectedRatio READ selectedRatio NOTIFY valuesChanged)
    Q_PROPERTY(bool watermarkEnabled READ watermarkEnabled NOTIFY valuesChanged)
    Q_PROPERTY(bool useCustomLogo READ useCustomLogo NOTIFY valuesChanged)
    Q_PROPERTY(double opacity READ opacity NOTIFY valuesChanged)
    // The next code the numbering would give; consumes nothing.
    Q_PROPERTY(QString codePlaceholder READ codePlaceholder NOTIFY valuesChanged)

public:
    static constexpr double kMinOpacity = 10;
    static constexpr double kMaxOpacity = 85;

    explicit EditorLogoPanelModel(QObject *parent = nullptr);

    DloListModel *ratios() const { return m_ratios; }
    int selectedRatio() const;
    bool watermarkEnabled() const;
    bool useCustomLogo() const;
    double opacity() const;
    QString codePlaceholder() const;

    Q_INVOKABLE void tapRatio(int index);
    Q_INVOKABLE void setWatermarkEnabled(bool on);
    // Writes the watermark even when the mode is already set (the store then saves again).
    Q_INVOKABLE void tapLogoMode(bool png);
    Q_INVOKABLE void setOpacity(double value);

private:
    QVariantList ratioRows() const;

    DloListModel *const m_ratios = new DloListModel({"title"}, this);
};
