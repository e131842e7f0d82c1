#pragma once

#include "platform/ShareService.h"
#include "ui/DloListModel.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// What the share sheet repeats, fed from the share service: the shared items.
class ShareSheetModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // A SheetShareService; anything else shows nothing.
    Q_PROPERTY(QObject *share READ share WRITE setShare NOTIFY shareChanged)
    // {isImage, text} per item, in the order given.
    Q_PROPERTY(DloListModel *items READ items CONSTANT)
    // Whether a picture is among them.
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY hasImageChanged)

public:
    explicit ShareSheetModel(QObject *parent = nullptr);

    QObject *share() const { return m_share; }
    void setShare(QObject *share);
    DloListModel *items() const { return m_items; }
    bool hasImage() const { return m_hasImage; }

signals:
    void shareChanged();
    void hasImageChanged();

private:
    void refreshItems();

    QPointer<SheetShareService> m_share;
    bool m_hasImage = false;
    DloListModel *const m_items = new DloListModel({"isImage", "text"}, this);
};
