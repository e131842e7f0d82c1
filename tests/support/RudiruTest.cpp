/*
 * Keeps the list of test classes that static registration objects fill before main runs, and
 * supplies the run's shared folder and a fast animation clock. The clock replaces Qt's while its
 * owner lives, and settle() alternates between delivering events and waiting for it to stop.
 */
#include "RudiruTest.h"

#include <QAnimationDriver>
#include <QBasicTimer>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>

namespace {

std::vector<RudiruTest::Registered> &entries()
{
    // Built on first call, so registrations from other source files can't reach it before it
    // exists.
    static std::vector<RudiruTest::Registered> list;
    return list;
}

std::size_t g_firstCount = 0;

} // namespace

void RudiruTest::add(Factory make, const QMetaObject &type, bool first)
{
    auto &list = entries();
    const Registered entry{make, &type};
    // Early classes go in after the earlier early ones: registering X, then A and B as first,
    // gives A, B, X.
    if (first)
        list.insert(list.begin() + std::ptrdiff_t(g_firstCount++), entry);
    else
        list.push_back(entry);
}

const std::vector<RudiruTest::Registered> &RudiruTest::registered()
{
    return entries();
}

QString RudiruTest::runRoot()
{
    // Made on first use, removed at exit.
    static QTemporaryDir root;
    return root.path();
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
        // Timers other than this driver's own go to the base class.
        if (event->timerId() != m_timer.timerId())
            return QAnimationDriver::timerEvent(event);
        // The clock must move before advance(), which makes the animations read it.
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
        // On a timeout this macro records the failure and returns, which also ends the loop.
        QTRY_VERIFY_WITH_TIMEOUT(!m_driver->isRunning(), RudiruTest::kWaitLimitMs);
    }
}

