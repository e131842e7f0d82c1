#include "RudiruTest.h"
#include "services/BandScheduler.h"

#include <QTest>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

class TestBandScheduler : public QObject {
    Q_OBJECT

private slots:
    void everyBandRunsOnce_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("bands");
        QTest::newRow("serial") << 1 << 37;
        QTest::newRow("more bands than threads") << 8 << 200;
        QTest::newRow("fewer bands than threads") << 8 << 3;
    }
    void everyBandRunsOnce()
    {
        QFETCH(int, threads);
        QFETCH(int, bands);
        BandScheduler scheduler(threads);
        std::vector<std::atomic<int>> hits(bands);
        scheduler.run(bands, [&](int band) { hits[band].fetch_add(1); });
        for (int i = 0; i < bands; ++i)
            QCOMPARE(hits[i].load(), 1);
    }

    void failureIsRethrownAfterTheOtherBands()
    {
        BandScheduler scheduler(4);
        std::atomic<int> done{0};
        bool thrown = false;
        try {
            scheduler.run(50, [&](int band) {
                if (band == 7)
                    throw std::runtime_error("band 7");
                done.fetch_add(1);
            });
        } catch (const std::runtime_error &) {
            thrown = true;
        }
        QVERIFY(thrown);
        QCOMPARE(done.load(), 49);
    }

    // Callers that outnumber the workers still finish: each works its own bands.
    void busyPoolStillFinishes()
    {
        BandScheduler scheduler(2);
        std::atomic<int> total{0};
        std::vector<std::thread> callers;
        for (int c = 0; c < 6; ++c)
            callers.emplace_back([&] {
                scheduler.run(20, [&](int) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    total.fetch_add(1);
                });
            });
        for (auto &t : callers)
            t.join();
        QCOMPARE(total.load(), 120);
    }
};

RUDIRU_TEST(TestBandScheduler);

#include "tst_bandscheduler.moc"
