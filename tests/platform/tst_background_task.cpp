#include "RudiruTest.h"
#include "platform/BackgroundTask.h"

#include <QThreadPool>
#include <QtTest>

#include <memory>

class BackgroundTaskTest : public QObject
{
    Q_OBJECT

private slots:
    // The idle wait covers the jobs, their hand-backs and the work those hand-backs start.
    void idleWaitCoversChainedWork()
    {
        QThreadPool pool;
        pool.setMaxThreadCount(2);
        QObject context;
        QList<int> order;
        BackgroundTask::run(
            &pool, &context, [] { return 1; },
            [&](int first) {
                order << first;
                BackgroundTask::run(&pool, &context, [] { return 2; }, [&](int second) { order << second; });
            });
        BackgroundTask::waitForIdle();
        QCOMPARE(order, (QList<int>{1, 2}));
        QCOMPARE(BackgroundTask::pendingCount(), 0);
    }

    // A result whose object is gone by the time it arrives is dropped, and still counts as done.
    void handBackToAGoneObjectIsDropped()
    {
        QThreadPool pool;
        auto context = std::make_unique<QObject>();
        bool delivered = false;
        BackgroundTask::run(&pool, context.get(), [] { return 1; }, [&](int) { delivered = true; });
        const QPointer<QObject> guard(context.get());
        BackgroundTask::start(&pool, [guard, &delivered] {
            BackgroundTask::handBack(guard, [&delivered] { delivered = true; });
        });
        context.reset();
        BackgroundTask::waitForIdle();
        QVERIFY(!delivered);
        QCOMPARE(BackgroundTask::pendingCount(), 0);
    }
};

RUDIRU_TEST(BackgroundTaskTest);
#include "tst_background_task.moc"
