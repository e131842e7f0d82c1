#pragma once

#include "screens/editor/EditorPanelModel.h"
#include "ui/DloListModel.h"

#include <QColor>
#include <QVariantList>

// The filters tab's panel: category chips, the category's presets, the strength slider and the
// saturation of one hue band. The selected band is the editor's and lives as long as it does.
class EditorFiltersPanelModel : public EditorPanelModel
{
    Q_OBJECT
    QML_ELEMENT
    // {title}, in category order
    Q_PROPERTY(DloListModel *categories READ categories CONSTANT)
    // {presetId, name} of the selected category
    Q_PROPERTY(DloListModel *presets READ presets CONSTANT)
    // {color}, in band order
    Q_PROPERTY(DloListModel *bands READ bands CONSTANT)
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

    DloListModel *categories() const { return m_categories; }
    DloListModel *presets() const { return m_presets; }
    DloListModel *bands() const { return m_bands; }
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

private:
    QVariantList categoryRows() const;
    QVariantList presetRows() const;

    HSLChannel m_band = HSLChannel::orange;
    int m_listedCategory = -1;
    DloListModel *const m_categories = new DloListModel({"title"}, this);
    DloListModel *const m_presets = new DloListModel({"presetId", "name"}, this);
    DloListModel *const m_bands = new DloListModel({"color"}, this);
};
