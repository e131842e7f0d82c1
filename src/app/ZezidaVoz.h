#pragma once

#include "models/DloEnums.h"

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class AppStateStore;
class BatchExportService;
class CameraService;
class MotionLevelService;
class QGuiApplication;
class SheetPhotoPicker;
class SheetShareService;


// The application: owns the state store, the capture service and the level service for the life
// of the process (made in that order, before the window), shows the one window with the root
// view, starts the camera and the motion sensors once it has drawn its first frame, re-applies the
// background-music preference to the camera, and applies recipe links opened from outside. Also
// owns the window's photo picker and share sheets, and the batch export.
class ZezidaVoz : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("There is one application")
    // Dark while the camera screen is shown with no modal; light under any modal or the tabletop
    // screen.
    Q_PROPERTY(bool windowDark READ windowDark NOTIFY windowDarkChanged)
    // Ctrl+Q and whatever the desktop names as its quit shortcut, each once.
    Q_PROPERTY(QStringList quitSequences READ quitSequences CONSTANT)

public:
    explicit ZezidaVoz(QObject *parent = nullptr);
    ~ZezidaVoz() override;

    static constexpr QSize kPhoneSize{430, 880};
    static constexpr QSize kMinimumSize{320, 480};
    static constexpr int kScreenMargin = 24;

    // The program: one instance per user, the window, the links on the command line.
    static int exec(QGuiApplication &app);
    // Names, style and icon of the application, before any window.
    static void configureApplication();
    // Noto Sans, then the Noto faces of the language's script and of the other scripts.
    static QFont applicationFont(DloLanguage language);
    // The first window: the phone's portrait size where the screen allows (less a margin, down to
    // the window's minimum), centred in the screen's available area.
    static QRect initialWindowGeometry(const QRect &available);

    AppStateStore &state() const { return *m_state; }
    CameraService &camera() const { return *m_camera; }
    MotionLevelService &motion() const { return *m_motion; }
    BatchExportService &batchExport() const { return *m_batchExport; }

    // Builds and shows the window around the root view; false when it could not be built.
    bool showWindow();
    QQuickWindow *window() const { return m_window; }

    bool windowDark() const { return m_windowDark; }
    QStringList quitSequences() const;
    static bool windowDarkFor(const std::optional<DloActiveSheet> &activeSheet, bool tabletopFlexMode);

    // The window drew its first frame: start the camera and the motion sensors, once, and tell
    // the user when the saved settings could not be read.
    Q_INVOKABLE void windowContentShown();
    // The quit shortcut: closes the window, so the application ends as when the user closes it
    // (the state and the window's place are saved on the way out).
    Q_INVOKABLE void quit();

    // A link the system (or a second start) opened in the application. Only the "rudiru"
    // scheme, in any letter case, is read. A link that holds no recipe changes nothing but shows
    // the invalid-code toast; false then.
    bool handleIncomingURL(const QString &url);
    void showInvalidLinkToast();
    // The links the program was started with: opened once the window has drawn its first
    // frame, so their toast does not run out while a slow start is still drawing.
    void openLaunchLinks(const QStringList &links);
    // The text handed to the recipe decoder: the first query item named exactly "r" when it has
    // a value, else the whole link. Nothing for a link without a scheme or of another scheme.
    static std::optional<QString> recipePayload(const QString &url);

signals:
    void windowDarkChanged();

private:
    void updateWindowDark();
    void onMusicPreferenceAssigned();
    void raiseWindow();
    void placeWindow();
    void saveWindowPlacement();
    void onFirstFrameShown();

    std::unique_ptr<AppStateStore> m_state;
    std::unique_ptr<CameraService> m_camera;
    std::unique_ptr<MotionLevelService> m_motion;
    // Outlives any screen, so an export goes on after the batch studio closes.
    std::unique_ptr<BatchExportService> m_batchExport;
    // The window's picker and share sheets; installed as the current ones unless a test has
    // installed its own.
    std::unique_ptr<SheetPhotoPicker> m_picker;
    std::unique_ptr<SheetShareService> m_share;
    bool m_installedPicker = false;
    bool m_installedShare = false;
    // Declared last so the window goes before the objects it shows.
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QPointer<QQuickWindow> m_window;
    bool m_windowDark = true;
    bool m_started = false;
    bool m_firstFrameShown = false;
    QStringList m_launchLinks;
    bool m_lastMusicPreference = false;
};
