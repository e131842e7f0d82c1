#pragma once

#include <QObject>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

// The containment mask of the screens under the modals. Qt hands a press that an item above has
// accepted on to the pointer handlers underneath, so the screens must refuse the presses a sheet
// or a cover holds themselves: all of them, or those inside `hole`. In the masked item's own
// coordinates.
class DloPressMask : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool holdsAll MEMBER m_holdsAll NOTIFY changed)
    Q_PROPERTY(QRectF hole MEMBER m_hole NOTIFY changed)

public:
    using QObject::QObject;

    Q_INVOKABLE bool contains(const QPointF &point) const { return !m_holdsAll && !m_hole.contains(point); }

signals:
    void changed();

private:
    bool m_holdsAll = false;
    QRectF m_hole;
};
