#include "screens/editor/EditorLiveCutoutView.h"

#include "screens/editor/PhotoEditorController.h"

EditorLiveCutoutView::EditorLiveCutoutView(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void EditorLiveCutoutView::setController(PhotoEditorController *controller)
{
    if (m_controller == controller)
        return;
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    if (m_controller) {
        // The live placement moves with viewChanged; a new studio comes with imagesChanged.
        connect(m_controller, &PhotoEditorController::viewChanged, this, [this] { update(); });
        connect(m_controller, &PhotoEditorController::imagesChanged, this, [this] { update(); });
    }
    emit controllerChanged();
    update();
}

void EditorLiveCutoutView::paint(QPainter *painter)
{
    // The scene graph calls this while the UI thread waits, so reading the controller is safe.
    if (m_controller && isVisible())
        m_controller->paintLiveCutout(*painter, QSizeF(width(), height()));
}
