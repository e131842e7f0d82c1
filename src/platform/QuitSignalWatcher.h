#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (logout, `kill`, Ctrl+C, a closed terminal) into an ordinary
// quit of the event loop, so everything that runs on quit (the last save among it) runs as after
// closing the window. One instance at a time; the default actions come back when it goes.
class QuitSignalWatcher : public QObject
{
    Q_OBJECT
public:
    explicit QuitSignalWatcher(QObject *parent = nullptr);
    ~QuitSignalWatcher() override;

    bool isActive() const { return m_notifier != nullptr; }

signals:
    // The signal number, just before the application is asked to quit.
    void quitRequested(int signalNumber);

private:
    QSocketNotifier *m_notifier = nullptr;
};
