#pragma once

#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include "services/CameraService.h"
class LiveQRCameraScanner;
#include "screens/deck/QRRecipeModalModel.h"

// The camera frame of the QR sheet's live-scan mode: the capture service's picture filling the
// frame over a dark background, and the scanner that hands the first recipe to the sheet. Each
// appearance scans afresh; going away gives the camera's frames back.
class LiveQRCameraScannerView : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CameraService *camera READ camera WRITE setCamera NOTIFY cameraChanged)
    Q_PROPERTY(QRRecipeModalModel *recipeSheet READ sheet WRITE setSheet NOTIFY sheetChanged)

public:
    explicit LiveQRCameraScannerView(QQuickItem *parent = nullptr);
    ~LiveQRCameraScannerView() override;

    CameraService *camera() const { return m_camera; }
    void setCamera(CameraService *camera);
    QRRecipeModalModel *sheet() const { return m_sheet; }
    void setSheet(QRRecipeModalModel *sheet);
    LiveQRCameraScanner *scanner() const { return m_scanner.get(); }

    void paint(QPainter *painter) override;

signals:
    void cameraChanged();
    void sheetChanged();

protected:
    void componentComplete() override;

private:
    void startIfReady();

    QPointer<CameraService> m_camera;
    QPointer<QRRecipeModalModel> m_sheet;
    std::unique_ptr<LiveQRCameraScanner> m_scanner;
    QImage m_picture;
    bool m_complete = false;
};
