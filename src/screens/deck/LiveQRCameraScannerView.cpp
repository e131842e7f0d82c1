/*
 * Shows the live camera picture and feeds recipes decoded from it to the sheet. The camera, the
 * sheet and component completion may arrive in any order, so each of the three calls startIfReady,
 * which builds the scanner once. From then on each preview frame replaces the stored picture and
 * asks for a repaint.
 */
#include "screens/deck/LiveQRCameraScannerView.h"

#include "services/CameraService.h"
#include "services/LiveQRCameraScanner.h"
#include "ui/DloClippedFillImage.h"
#include "screens/deck/QRRecipeModalModel.h"

#include <QPainter>
#include <QPainterPath>

LiveQRCameraScannerView::LiveQRCameraScannerView(QQuickItem *parent) : QQuickPaintedItem(parent)
{
}

LiveQRCameraScannerView::~LiveQRCameraScannerView() = default;

void LiveQRCameraScannerView::setCamera(CameraService *camera)
{
    if (m_camera == camera)
        return;
    m_camera = camera;
    emit cameraChanged();
    startIfReady();
}

void LiveQRCameraScannerView::setSheet(QRRecipeModalModel *sheet)
{
    if (m_sheet == sheet)
        return;
    m_sheet = sheet;
    emit sheetChanged();
    startIfReady();
}

void LiveQRCameraScannerView::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    m_complete = true;
    startIfReady();
}

void LiveQRCameraScannerView::startIfReady()
{
    // Runs on past this check at most once per view: an existing scanner blocks a second start.
    if (!m_complete || !m_sheet || m_scanner)
        return;
    // The callback holds a guarded pointer, so a sheet destroyed while scanning goes on is skipped
    // rather than dereferenced.
    QPointer<QRRecipeModalModel> sheet = m_sheet;
    m_scanner = std::make_unique<LiveQRCameraScanner>([sheet](const DloRecipe &recipe) {
        if (sheet)
            sheet->applyDecodedRecipe(recipe);
    });
    connect(m_scanner.get(), &LiveQRCameraScanner::previewFrame, this, [this](const QImage &picture) {
        m_picture = picture;
        update();
    });
    m_scanner->start(m_camera);
}

void LiveQRCameraScannerView::paint(QPainter *painter)
{
    const QRectF frame = boundingRect();
    if (frame.isEmpty())
        return;
    // The software scene graph clips only to rectangles: round the frame here.
    QPainterPath clip;
    clip.addRoundedRect(frame, 19, 19);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setClipPath(clip);
    painter->fillRect(frame, QColor(16, 18, 21));
    // Before the first frame only the dark rounded background is drawn.
    if (m_picture.isNull())
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(frame, m_picture, DloClippedFillImage::fillSourceRect(m_picture.size(), frame.size()));
}
