#pragma once

#include "screens/editor/EditorPanelModel.h"
#include "ui/DloListModel.h"

#include <QVariantList>
#include <QVariantMap>

// The Auto Crisp and clean tabs' panel: three quick chips and the Auto Crisp sliders of the
// store's recipe (backdrop brightness on the Auto Crisp tab only).
class EditorCleanPanelModel : public EditorPanelModel
{
    Q_OBJECT
    QML_ELEMENT
    // {name, title, icon}; name: "eraseShadow", "spotClean", "deYellow"
    Q_PROPERTY(DloListModel *chips READ chips CONSTANT)
    // {field, title}, backdrop brightness first
    Q_PROPERTY(DloListModel *sliders READ sliders CONSTANT)
    // name -> active; field -> value
    Q_PROPERTY(QVariantMap activeChips READ activeChips NOTIFY valuesChanged)
    Q_PROPERTY(QVariantMap values READ values NOTIFY valuesChanged)
    Q_PROPERTY(bool showsBackdropBright READ showsBackdropBright NOTIFY valuesChanged)

public:
    // A two-level chip: above the threshold it is on and a tap clears it; else a tap sets the strength.
    static constexpr double kShadowThreshold = 5;
    static constexpr double kShadowStrength = 72;
    static constexpr double kYellowThreshold = 10;
    static constexpr double kYellowStrength = 65;
    static bool chipActive(double value, double threshold) { return value > threshold; }
    static double chipTapped(double value, double threshold, double strength)
    {
        return chipActive(value, threshold) ? 0 : strength;
    }

    explicit EditorCleanPanelModel(QObject *parent = nullptr);

    DloListModel *chips() const { return m_chips; }
    DloListModel *sliders() const { return m_sliders; }
    QVariantMap activeChips() const;
    QVariantMap values() const;
    bool showsBackdropBright() const;

    Q_INVOKABLE void tapChip(const QString &name);
    // field: "backdropBright", "crispClarity", "smoothPolish"
    Q_INVOKABLE void setValue(const QString &field, double value);

private:
    QVariantList chipRows() const;
    QVariantList sliderRows() const;

    DloListModel *const m_chips = new DloListModel({"name", "title", "icon"}, this);
    DloListModel *const m_sliders = new DloListModel({"field", "title"}, this);
};
