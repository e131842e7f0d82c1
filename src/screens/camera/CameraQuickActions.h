#pragma once

#include "state/AppStateStore.h"
#include "models/DloEnums.h"
#include "models/DloRecipe.h"
#include "services/CameraService.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The one-tap camera settings shared by the top quick bar, the wide layout's side deck and the
// tabletop screen: each changes one store member and, for the code stamp and the template, says
// what changed in a toast. Main thread.
class CameraQuickActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppStateStore *store READ store WRITE setStore NOTIFY servicesChanged)
    Q_PROPERTY(CameraService *camera READ camera WRITE setCamera NOTIFY servicesChanged)

public:
    static constexpr double kSliderMax = 100;

    using QObject::QObject;

    AppStateStore *store() const { return m_store; }
    void setStore(AppStateStore *store);
    CameraService *camera() const { return m_camera; }
    void setCamera(CameraService *camera);

    // The next entry of each cycle, wrapping after the last.
    static DloAspectRatio nextAspectRatio(DloAspectRatio ratio);
    static DloTimerOption nextTimerOption(DloTimerOption option);

    Q_INVOKABLE void cycleAspectRatio();
    Q_INVOKABLE void cycleTimer();
    // Turning it on shows the code the next photo gets, without taking it.
    Q_INVOKABLE void toggleCameraCodeStamp();
    Q_INVOKABLE void toggleCameraTemplate();
    Q_INVOKABLE void toggleTorch();
    Q_INVOKABLE void selectPreset(const QString &presetId);
    // The tuning sliders under the viewfinder: one member of the active recipe, 0...100.
    void setRecipeSlider(double DloRecipe::*field, double value);

signals:
    void servicesChanged();

private:
    QPointer<AppStateStore> m_store;
    QPointer<CameraService> m_camera;
};
