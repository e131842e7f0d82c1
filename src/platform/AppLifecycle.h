#pragma once

#include <QObject>

// The moments the application is about to lose the user's attention. willResignActive comes when
// the window is deactivated; willTerminate when the application quits, after which no event loop
// runs, so anything that must reach the disk has to be done before the handler returns.
class AppLifecycle : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    static AppLifecycle &current();
    // Installs an instance (not owned); nullptr restores the Linux one.
    static void setCurrent(AppLifecycle *lifecycle);

signals:
    void willResignActive();
    void willTerminate();
};

// Follows QGuiApplication: leaving the active application state, and aboutToQuit.
class QtAppLifecycle final : public AppLifecycle
{
    Q_OBJECT
public:
    explicit QtAppLifecycle(QObject *parent = nullptr);
};

// Tests raise the moments by hand.
class FakeAppLifecycle final : public AppLifecycle
{
    Q_OBJECT
public:
    using AppLifecycle::AppLifecycle;
    void resignActive() { emit willResignActive(); }
    void terminate() { emit willTerminate(); }
};
