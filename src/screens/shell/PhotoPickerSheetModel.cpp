/*
 * Feeds a picker's two lists into list models that stay the same objects throughout. Each change
 * signal reloads its own list, and a new picker reloads both before pickerChanged, so handlers
 * never see the previous picker's rows.
 */
#include "screens/shell/PhotoPickerSheetModel.h"

PhotoPickerSheetModel::PhotoPickerSheetModel(QObject *parent) : QObject(parent) {}

void PhotoPickerSheetModel::setPicker(QObject *picker)
{
    auto *sheetPicker = qobject_cast<SheetPhotoPicker *>(picker);
    if (sheetPicker == m_picker)
        return;
    // Without this, a replaced picker that lives on would keep triggering reloads.
    if (m_picker)
        disconnect(m_picker, nullptr, this, nullptr);
    m_picker = sheetPicker;
    if (m_picker) {
        connect(m_picker, &SheetPhotoPicker::libraryItemsChanged, this, &PhotoPickerSheetModel::refreshTiles);
        connect(m_picker, &SheetPhotoPicker::refusalsChanged, this, &PhotoPickerSheetModel::refreshRefusals);
    }
    refreshTiles();
    refreshRefusals();
    emit pickerChanged();
}

void PhotoPickerSheetModel::refreshTiles()
{
    m_tiles->setRows(m_picker ? m_picker->libraryItems() : QVariantList());
}

void PhotoPickerSheetModel::refreshRefusals()
{
    m_refusals->setRows(m_picker ? m_picker->refusals() : QVariantList());
}
