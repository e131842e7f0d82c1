#include "RudiruTest.h"
#include "platform/HeapTuning.h"

#include <QAnimationDriver>
#include <QBasicTimer>
#include <QGuiApplication>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <vector>

Q_IMPORT_QML_PLUGIN(RudiruPlugin)

namespace {

std::vector<RudiruTest::Factory> &factories()
{
    static std::vector<RudiruTest::Factory> list;
    return list;
}

std::size_t g_firstCount = 0;
QTemporaryDir *g_root = nullptr;

}

void RudiruTest::add(Factory make, bool first)
{
    auto &list = factories();
    if (first)
        list.insert(list.begin() + std::ptrdiff_t(g_firstCount++), make);
    else
        list.push_back(make);
}

QString RudiruTest::runRoot()
{
    return g_root->path();
}

// Each tick moves the animation clock on by a minute.
class RudiruTest::InstantAnimations::Driver final : public QAnimationDriver
{
public:
    qint64 elapsed() const override { return m_elapsed; }

protected:
    void start() override
    {
        QAnimationDriver::start();
        m_timer.start(1, this);
    }
    void stop() override
    {
        m_timer.stop();
        QAnimationDriver::stop();
    }
    void timerEvent(QTimerEvent *event) override
    {
        if (event->timerId() != m_timer.timerId())
            return QAnimationDriver::timerEvent(event);
        m_elapsed += 60000;
        advance();
    }

private:
    QBasicTimer m_timer;
    qint64 m_elapsed = 0;
};

RudiruTest::InstantAnimations::InstantAnimations() : m_driver(std::make_unique<Driver>())
{
    m_driver->install();
}

RudiruTest::InstantAnimations::~InstantAnimations()
{
    m_driver->uninstall();
}

void RudiruTest::InstantAnimations::settle()
{
    // Animations start through two queued calls; one that ends may start the next.
    for (;;) {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        if (!m_driver->isRunning())
            return;
        QTRY_VERIFY(!m_driver->isRunning());
    }
}

// An area whose file defines its own main (QTEST_MAIN) links this library too: nothing it uses
// lives here, so this main is never pulled in.
int main(int argc, char **argv)
{
    HeapTuning::returnLargeBuffersWhenFreed(); // as the application does
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QTemporaryDir root;
    g_root = &root;
    bool failed = false;
    for (const RudiruTest::Factory make : factories()) {
        const std::unique_ptr<QObject> test = make();
        failed |= QTest::qExec(test.get(), argc, argv) != 0;
    }
    return failed ? 1 : 0;
}
