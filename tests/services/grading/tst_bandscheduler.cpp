/*
 * Tests that BandScheduler runs each band number exactly once, whether bands are handed out singly
 * by run() or in stretches by runChained(). Atomic counters record the work, since the callbacks
 * may run on several threads, and they are read after the call has returned. Further tests cover a
 * callback that throws and several callers sharing one scheduler.
 */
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
        // Atomics can be neither copied nor moved, so the vector is built at its final size and
        // not grown. A count per band shows both a skipped band (0) and a repeated one (2).
        std::vector<std::atomic<int>> hits(bands);
        scheduler.run(bands, [&](int band) { hits[band].fetch_add(1); });
        for (int i = 0; i < bands; ++i)
            QCOMPARE(hits[i].load(), 1);
    }

    // Every band once, though a band can be reached both as a start and from the band before it;
    // one thread runs them all as a single stretch.
    void chainedBandsRunOnceInStretches_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("bands");
        QTest::newRow("serial") << 1 << 37;
        QTest::newRow("more bands than threads") << 8 << 200;
        QTest::newRow("uneven stride") << 3 << 16;
        QTest::newRow("fewer bands than threads") << 8 << 3;
    }
    void chainedBandsRunOnceInStretches()
    {
        QFETCH(int, threads);
        QFETCH(int, bands);
        BandScheduler scheduler(threads);
        std::vector<std::atomic<int>> hits(bands);
        std::atomic<int> stretches{0};
        // takeNext(band) tries to claim band + 1. On true this stretch owns that band and must run
        // it; on false the stretch has to end, because the next band is taken or there is none.
        scheduler.runChained(bands, [&](int first, const BandScheduler::TakeNext &takeNext) {
            stretches.fetch_add(1);
            for (int band = first;; ++band) {
                hits[band].fetch_add(1);
                if (!takeNext(band))
                    break;
            }
        });
        for (int i = 0; i < bands; ++i)
            QCOMPARE(hits[i].load(), 1);
        if (threads == 1)
            QCOMPARE(stretches.load(), 1);
    }

    void chainedFailureIsRethrownAfterTheOtherBands()
    {
        BandScheduler scheduler(4);
        std::atomic<int> done{0};
        bool thrown = false;
        try {
            scheduler.runChained(50, [&](int first, const BandScheduler::TakeNext &takeNext) {
                for (int band = first;; ++band) {
                    // The throw comes before the count, so band 7 is not counted and 50 bands give
                    // 49. By then the stretch may already have run the bands before it.
                    if (band == 7)
                        throw std::runtime_error("band 7");
                    done.fetch_add(1);
                    if (!takeNext(band))
                        break;
                }
            });
        } catch (const std::runtime_error &) {
            thrown = true;
        }
        QVERIFY(thrown);
        // The stretch that met band 7 stops there; every other band still runs.
        QCOMPARE(done.load(), 49);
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
            // Catching runtime_error also checks that the exception reaches the caller with its
            // own type.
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
        // Six callers with 20 bands each share a scheduler made for 2 threads, which gives the
        // total of 120. The short sleep makes their runs overlap.
        for (int c = 0; c < 6; ++c)
            callers.emplace_back([&] {
                scheduler.run(20, [&](int) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    total.fetch_add(1);
                });
            });
        // The threads use the scheduler and the counter by reference, so they must be joined
        // before either is read or destroyed.
        for (auto &t : callers)
            t.join();
        QCOMPARE(total.load(), 120);
    }
};

RUDIRU_TEST(TestBandScheduler);

#include "tst_bandscheduler.moc"
