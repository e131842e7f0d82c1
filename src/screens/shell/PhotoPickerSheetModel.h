#pragma once

#include "platform/PhotoPicker.h"
#include "ui/DloListModel.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// What the photo picker's sheet repeats, fed from the picker: the library tiles and the refusals
// of the last choice.
class PhotoPickerSheetModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // A SheetPhotoPicker; anything else shows nothing.
    Q_PROPERTY(QObject *picker READ picker WRITE setPicker NOTIFY pickerChanged)
    // {assetId, isVideo, durationText}, newest first.
    Q_PROPERTY(DloListModel *tiles READ tiles CONSTANT)
    // {key, name}
    Q_PROPERTY(DloListModel *refusals READ refusals CONSTANT)

public:
    explicit PhotoPickerSheetModel(QObject *parent = nullptr);

    QObject *picker() const { return m_picker; }
    void setPicker(QObject *picker);
    DloListModel *tiles() const { return m_tiles; }
    DloListModel *refusals() const { return m_refusals; }

signals:
    void pickerChanged();

private:
    void refreshTiles();
    void refreshRefusals();

    QPointer<SheetPhotoPicker> m_picker;
    DloListModel *const m_tiles = new DloListModel({"assetId", "isVideo", "durationText"}, this);
    DloListModel *const m_refusals = new DloListModel({"key", "name"}, this);
};
