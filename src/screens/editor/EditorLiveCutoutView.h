#pragma once

#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

class PhotoEditorController;

// The cut-out while a drag or pinch moves it: the preview's studio (backdrop, reflection, contact
// shadow, subject) drawn again at the live placement, clipped to the rounded card, so the subject
// looks as it will once rendered and never reaches past the card.
class EditorLiveCutoutView : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PhotoEditorController *controller READ controller WRITE setController NOTIFY controllerChanged)

public:
    explicit EditorLiveCutoutView(QQuickItem *parent = nullptr);

    PhotoEditorController *controller() const { return m_controller; }
    void setController(PhotoEditorController *controller);

    void paint(QPainter *painter) override;

signals:
    void controllerChanged();

private:
    QPointer<PhotoEditorController> m_controller;
};
