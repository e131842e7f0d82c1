/*
 * Declares the QML element for the framing guide, whose three properties are the whole input to
 * paint() besides the item's size.
 */
#pragma once

#include "models/DloEnums.h"

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// One framing guide drawn over whatever lies beneath; pure drawing, never takes a touch.
class FramingGuideOverlayView : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Dlo::FramingGuideType guide READ guide WRITE setGuide NOTIFY changed)
    Q_PROPERTY(bool isLevelAligned READ isLevelAligned WRITE setIsLevelAligned NOTIFY changed)
    Q_PROPERTY(double lineOpacity READ lineOpacity WRITE setLineOpacity NOTIFY changed)

public:
    explicit FramingGuideOverlayView(QQuickItem *parent = nullptr);

    FramingGuideType guide() const { return m_guide; }
    void setGuide(FramingGuideType guide);
    bool isLevelAligned() const { return m_levelAligned; }
    void setIsLevelAligned(bool aligned);
    double lineOpacity() const { return m_lineOpacity; }
    void setLineOpacity(double opacity);

    void paint(QPainter *painter) override;

signals:
    // Shared by all three properties, so a change to one makes QML bindings on the others evaluate
    // again too.
    void changed();

private:
    // These starting values are drawn until QML sets its own.
    FramingGuideType m_guide = FramingGuideType::cosmeticBottle;
    bool m_levelAligned = false;
    double m_lineOpacity = 0.88;
};
