#pragma once

#include "screens/editor/EditorPanelModel.h"

#include <QColor>
#include <QVariantList>

// The filters tab's panel: category chips, the category's presets, the strength slider and the
// saturation of one hue band. The selected band is the editor's and lives as long as it does.
class EditorFiltersPanelModel : public EditorPanelModel
{
    Q_OBJECT
    QML_ELEMENT
    // {title}, in category order
    Q_PROPERTY(QVariantList categories READ categories NOTIFY textsChanged)
    // {id, name} of the selected category
    Q_PROPERTY(QVariantList presets READ presets NOTIFY presetsChanged)
    // {color}, in band order
    Q_PROPERTY(QVariantList bands READ bands CONSTANT)
    Q_PROPERTY(QString strengthTitle READ strengthTitle NOTIFY textsChanged)
    Q_PROPERTY(int selectedCategory READ selectedCategory NOTIFY valuesChanged)
    Q_PROPERTY(QString selectedPreset READ selectedPreset NOTIFY valuesChanged)
    Q_PROPERTY(double strength READ strength NOTIFY valuesChanged)
    Q_PROPERTY(int selectedBand READ selectedBand NOTIFY valuesChanged)
    Q_PROPERTY(QColor bandColor READ bandColor NOTIFY valuesChanged)
    Q_PROPERTY(double saturation READ saturation NOTIFY valuesChanged)
    Q_PROPERTY(QString saturationText READ saturationText NOTIFY valuesChanged)

public:
    explicit EditorFiltersPanelModel(QObject *parent = nullptr);

    QVariantList categories() const;
    QVariantList presets() const;
    QVariantList bands() const;
    QString strengthTitle() const;
    int selectedCategory() const;
    QString selectedPreset() const;
    double strength() const;
    int selectedBand() const { return int(m_band); }
    HSLChannel selectedHSLChannel() const { return m_band; }
    QColor bandColor() const;
    double saturation() const;
    QString saturationText() const;

    Q_INVOKABLE void tapCategory(int index);
    Q_INVOKABLE void tapPreset(const QString &presetId);
    Q_INVOKABLE void setStrength(double value);
    Q_INVOKABLE void tapBand(int index);
    // Only the band's saturation changes; its hue and luminance stay.
    Q_INVOKABLE void setSaturation(double value);

signals:
    void presetsChanged();

private:
    HSLChannel m_band = HSLChannel::orange;
    int m_listedCategory = -1;
};
