#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The colour picker sheet: hue, saturation and value the shop owner moves, the hex text they may
// type instead, and the layer and row the sheet was opened for, so OK paints that layer even if
// the selection moved meanwhile. The hue is kept apart from the colour: greys and black have none
// of their own, and dragging through them must not snap the hue strip back to red.
class ColorPickerSheetModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the panel that raises it")
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(QString layerId READ layerId NOTIFY shownChanged)
    Q_PROPERTY(bool plate READ plate NOTIFY shownChanged)
    Q_PROPERTY(qreal hue READ hue NOTIFY colorChanged)
    Q_PROPERTY(qreal saturation READ saturation NOTIFY colorChanged)
    Q_PROPERTY(qreal value READ value NOTIFY colorChanged)
    Q_PROPERTY(QColor color READ color NOTIFY colorChanged)
    // "#RRGGBB", upper case.
    Q_PROPERTY(QString hex READ hex NOTIFY colorChanged)

public:
    explicit ColorPickerSheetModel(QObject *parent = nullptr);

    bool shown() const { return m_shown; }
    QString layerId() const { return m_layerId; }
    bool plate() const { return m_plate; }
    qreal hue() const { return m_hue; }
    qreal saturation() const { return m_saturation; }
    qreal value() const { return m_value; }
    QColor color() const { return m_color; }
    QString hex() const;

    void open(const QString &layerId, bool plate, const QColor &current);
    // A place in the square as fractions of its width and height from the top left; clamped.
    Q_INVOKABLE void pickInSquare(qreal x, qreal y);
    // A place along the hue strip as a fraction of its length; clamped.
    Q_INVOKABLE void pickHue(qreal fraction);
    // Six hex digits, "#" optional; false (and nothing changes) for anything else.
    Q_INVOKABLE bool editHex(const QString &text);
    Q_INVOKABLE void accept();
    Q_INVOKABLE void cancel();

signals:
    void shownChanged();
    void colorChanged();
    // OK on the sheet opened for that layer and row.
    void picked(const QString &layerId, bool plate, const QColor &color);

private:
    void setColor(const QColor &color);
    void setHsv(qreal hue, qreal saturation, qreal value);

    bool m_shown = false;
    QString m_layerId;
    bool m_plate = false;
    qreal m_hue = 0;
    qreal m_saturation = 0;
    qreal m_value = 1;
    QColor m_color{Qt::white};
};
