#pragma once

#include "models/DloEnums.h"
#include "platform/Clock.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "state/AppStateStore.h"
#include "services/CameraService.h"

// What the root view shows, from the store: the layout direction, and the one modal split into a
// sheet presentation and a cover presentation, at most one of them non-empty. Dismissals clear
// the store's modal only while it still holds a case of the dismissed kind, so a late report from
// the previous modal never wipes one another screen has already asked for. Pauses the live camera
// while a cover is up.
class RootViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppStateStore *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(CameraService *camera READ camera WRITE setCamera NOTIFY cameraChanged)
    Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY rightToLeftChanged)
    // -1 when no sheet (cover) is up, else the Dlo.DloActiveSheetKind of it.
    Q_PROPERTY(int sheetKind READ sheetKind NOTIFY routeChanged)
    Q_PROPERTY(int coverKind READ coverKind NOTIFY routeChanged)
    // Tells cases apart (the editor with another tab is another cover); empty when none.
    Q_PROPERTY(QString sheetIdentity READ sheetIdentity NOTIFY routeChanged)
    Q_PROPERTY(QString coverIdentity READ coverIdentity NOTIFY routeChanged)
    Q_PROPERTY(Dlo::EditorBottomTab coverEditorTab READ coverEditorTab NOTIFY routeChanged)

public:
    static constexpr qreal kWideLayoutMinWidth = 600;
    static constexpr qreal kLargeDetent = 1.0;

    // How a sheet case is presented (the presenter shows it): rest heights as fractions of the
    // window (1 is the large detent), the fraction up to which the screen underneath stays live,
    // and the background.
    struct SheetPresentation
    {
        QList<qreal> detents;
        qreal liveBackgroundUpTo = 0;
        QColor background;
    };

    explicit RootViewModel(QObject *parent = nullptr);

    AppStateStore *store() const { return m_store; }
    void setStore(AppStateStore *store);
    CameraService *camera() const { return m_camera; }
    void setCamera(CameraService *camera);

    bool rightToLeft() const;
    int sheetKind() const;
    int coverKind() const;
    QString sheetIdentity() const;
    QString coverIdentity() const;
    EditorBottomTab coverEditorTab() const;

    // The two presentations read from the one member.
    static std::optional<DloActiveSheet> sheetCase(const std::optional<DloActiveSheet> &active);
    static std::optional<DloActiveSheet> coverCase(const std::optional<DloActiveSheet> &active);
    static SheetPresentation presentation(DloActiveSheetKind kind);
    // 600 itself is wide.
    Q_INVOKABLE static bool isWideLayout(qreal width) { return width >= kWideLayoutMinWidth; }

    // Screens open a modal by setting the store's case.
    Q_INVOKABLE void open(Dlo::DloActiveSheetKind kind,
                          Dlo::EditorBottomTab tab = Dlo::EditorBottomTab::autoCrisp);
    // From one modal to another, with the hand-over delay.
    Q_INVOKABLE void handOver(Dlo::DloActiveSheetKind kind,
                              Dlo::EditorBottomTab tab = Dlo::EditorBottomTab::autoCrisp);
    // The presentation reports that the user dismissed it.
    Q_INVOKABLE void dismissSheet();
    Q_INVOKABLE void dismissCover();
    // The cover's content came on screen / went away.
    Q_INVOKABLE void coverContentShown();
    Q_INVOKABLE void coverContentRemoved();

signals:
    void storeChanged();
    void cameraChanged();
    void rightToLeftChanged();
    void routeChanged();

private:
    void onActiveSheetChanged();
    std::optional<DloActiveSheet> active() const;
    void suspendPreview(bool suspended);

    QPointer<AppStateStore> m_store;
    QPointer<CameraService> m_camera;
    std::optional<DloActiveSheet> m_lastSheet;
    ScheduledTask m_handOver;
};
