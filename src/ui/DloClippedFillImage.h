#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

// A picture scaled to fill its frame (aspect kept, overflow cut equally on both sides) and
// clipped to rounded corners. Drawn with QPainter, since the software scene graph clips only to
// rectangles. The height is the item's; the width is whatever the layout offers.
class DloClippedFillImage : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)

public:
    explicit DloClippedFillImage(QQuickItem *parent = nullptr);

    const QImage &image() const { return m_image; }
    void setImage(const QImage &image);
    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);

    // The part of an image of `imageSize` that fills `frameSize`: the largest centred region with
    // the frame's aspect ratio.
    static QRectF fillSourceRect(QSizeF imageSize, QSizeF frameSize);

    // Hidden (a toast at rest, a feed not shown) it paints nothing; it paints once shown.
    void paint(QPainter *painter) override;

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;

signals:
    void imageChanged();
    void cornerRadiusChanged();

private:
    QImage m_image;
    qreal m_cornerRadius = 0;
};
