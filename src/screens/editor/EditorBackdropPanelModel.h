#pragma once

#include "screens/editor/EditorPanelModel.h"

#include <QVariantList>
#include <QVariantMap>

// The backdrop tab's panel: the cut-out switch (the editor's), the four source cards, the studio
// tiles and the five sliders of the store's backdrop settings.
class EditorBackdropPanelModel : public EditorPanelModel
{
    Q_OBJECT
    QML_ELEMENT
    // {type, title, icon}
    Q_PROPERTY(QVariantList sourceCards READ sourceCards NOTIFY textsChanged)
    // {id, name, primary, secondary}
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY textsChanged)
    // {field, title, from, to, unit}
    Q_PROPERTY(QVariantList sliders READ sliders NOTIFY textsChanged)
    Q_PROPERTY(int selectedSource READ selectedSource NOTIFY valuesChanged)
    // The selected tile's id; empty while the source is not the studio podium.
    Q_PROPERTY(QString selectedTile READ selectedTile NOTIFY valuesChanged)
    // field -> value
    Q_PROPERTY(QVariantMap values READ values NOTIFY valuesChanged)

public:
    using EditorPanelModel::EditorPanelModel;

    QVariantList sourceCards() const;
    QVariantList tiles() const;
    QVariantList sliders() const;
    int selectedSource() const;
    QString selectedTile() const;
    QVariantMap values() const;

    // The your-photo card opens the picker; the others choose their source.
    Q_INVOKABLE void tapSource(int type);
    Q_INVOKABLE void tapTile(const QString &backdropId);
    // field: "contactShadow", "lightMatch", "mirrorReflection", "edgeShrink", "edgeFeather"
    Q_INVOKABLE void setValue(const QString &field, double value);
};
