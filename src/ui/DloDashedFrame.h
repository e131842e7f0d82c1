#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// A rounded rectangle outline, solid or dashed, with an optional fill; or, with `line` set, one
// dashed line through the middle along the longer side. Dash lengths are in points, not stroke
// widths, and the software scene graph has no dashed border of its own.
class DloDashedFrame : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor strokeColor MEMBER m_strokeColor NOTIFY lookChanged)
    Q_PROPERTY(QColor fillColor MEMBER m_fillColor NOTIFY lookChanged)
    Q_PROPERTY(qreal strokeWidth MEMBER m_strokeWidth NOTIFY lookChanged)
    Q_PROPERTY(qreal radius MEMBER m_radius NOTIFY lookChanged)
    // Empty for a solid stroke: lengths on, off, … in points.
    Q_PROPERTY(QList<qreal> dashPattern MEMBER m_dashPattern NOTIFY lookChanged)
    Q_PROPERTY(bool line MEMBER m_line NOTIFY lookChanged)

public:
    explicit DloDashedFrame(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;

signals:
    void lookChanged();

private:
    QColor m_strokeColor{Qt::white};
    QColor m_fillColor{Qt::transparent};
    qreal m_strokeWidth = 1;
    qreal m_radius = 0;
    QList<qreal> m_dashPattern;
    bool m_line = false;
};
