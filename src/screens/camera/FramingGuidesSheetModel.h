#pragma once

#include "state/AppStateStore.h"
#include "models/DloEnums.h"
#include "services/CameraService.h"
#include "ui/DloListModel.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The framing guides sheet: one card per guide, picking a guide (which also moves the camera to
// the zoom that suits it) and the anti-flip switch for top-down shots.
class FramingGuidesSheetModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppStateStore *store READ store WRITE setStore NOTIFY changed)
    Q_PROPERTY(CameraService *camera READ camera WRITE setCamera NOTIFY changed)
    // Per card: guide, title, symbol, badge (empty for none), selected.
    Q_PROPERTY(DloListModel *cards READ cards CONSTANT)
    Q_PROPERTY(bool antiFlipOn READ antiFlipOn NOTIFY changed)

public:
    explicit FramingGuidesSheetModel(QObject *parent = nullptr);

    AppStateStore *store() const { return m_store; }
    void setStore(AppStateStore *store);
    CameraService *camera() const { return m_camera; }
    void setCamera(CameraService *camera);

    static QString cardSymbol(FramingGuideType guide);
    // None for the guide that switches guides off: the zoom is left alone.
    static std::optional<double> recommendedZoom(FramingGuideType guide);
    // The one text of a zoom factor: "2x" for whole numbers, "1.5x" otherwise.
    static QString zoomLabel(double zoom);

    DloListModel *cards() const { return m_cards; }
    bool antiFlipOn() const;

    Q_INVOKABLE void selectGuide(int guide);
    Q_INVOKABLE void toggleAntiFlip();

signals:
    void changed();

private:
    QVariantList cardRows() const;

    QPointer<AppStateStore> m_store;
    QPointer<CameraService> m_camera;
    QList<QMetaObject::Connection> m_links;
    DloListModel *const m_cards = new DloListModel({"guide", "title", "symbol", "badge", "selected"}, this);
};
