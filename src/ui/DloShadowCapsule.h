#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// A filled, outlined capsule with a soft drop shadow, painted in C++ because the software scene
// graph has no shadow effect. The item extends `shadowMargin` beyond the capsule on every side so
// the shadow has room; place it with negative margins of that size.
class DloShadowCapsule : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor fillColor MEMBER m_fillColor WRITE setFillColor NOTIFY lookChanged)
    Q_PROPERTY(QColor strokeColor MEMBER m_strokeColor WRITE setStrokeColor NOTIFY lookChanged)
    Q_PROPERTY(QColor shadowColor MEMBER m_shadowColor WRITE setShadowColor NOTIFY lookChanged)
    Q_PROPERTY(qreal shadowRadius MEMBER m_shadowRadius WRITE setShadowRadius NOTIFY lookChanged)
    Q_PROPERTY(qreal shadowOffsetY MEMBER m_shadowOffsetY WRITE setShadowOffsetY NOTIFY lookChanged)
    Q_PROPERTY(qreal shadowMargin READ shadowMargin NOTIFY lookChanged)

public:
    explicit DloShadowCapsule(QQuickItem *parent = nullptr);

    void setFillColor(const QColor &color);
    void setStrokeColor(const QColor &color);
    void setShadowColor(const QColor &color);
    void setShadowRadius(qreal radius);
    void setShadowOffsetY(qreal offset);
    qreal shadowMargin() const;

    // Hidden (a toast at rest, a feed not shown) it paints nothing; it paints once shown.
    void paint(QPainter *painter) override;

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;

signals:
    void lookChanged();

private:
    void changed();
    QImage shadowImage(QSize size, qreal dpr);

    QColor m_fillColor{Qt::black};
    QColor m_strokeColor{Qt::transparent};
    QColor m_shadowColor{0, 0, 0, 61};
    qreal m_shadowRadius = 12;
    qreal m_shadowOffsetY = 6;
    QImage m_shadowCache;
};
