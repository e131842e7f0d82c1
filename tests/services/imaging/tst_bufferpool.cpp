#include "RudiruTest.h"
#include "platform/imagekit/BufferPool.h"
#include "platform/imagekit/Image.h"

#include <QTest>

#include <cstring>

using namespace imagekit;

// Large buffers wait for reuse only while a hold is alive, only for a request they fit without
// wasting more than half, and a pooled bitmap goes back when its last copy does.
class BufferPoolTest : public QObject {
    Q_OBJECT
private slots:
    void reusesOnlyWhileHeld()
    {
        constexpr std::size_t kBytes = 3 << 20;
        {
            BufferPool::Buffer first = BufferPool::acquire(kBytes);
            QVERIFY(first.bytes >= kBytes);
            std::memset(first.data, 0x5A, kBytes); // every page writable
            BufferPool::release(first);
            QCOMPARE(BufferPool::bytesWaiting(), std::size_t(0)); // no hold: unmapped at once
        }
        const BufferPool::Hold hold;
        BufferPool::Buffer first = BufferPool::acquire(kBytes);
        void* const address = first.data;
        BufferPool::release(first);
        QCOMPARE(BufferPool::bytesWaiting(), first.bytes);
        // Too small a request leaves it waiting; a fitting one gets the same pages back.
        BufferPool::Buffer small = BufferPool::acquire(kBytes / 4);
        QVERIFY(small.data != address);
        QCOMPARE(BufferPool::bytesWaiting(), first.bytes);
        BufferPool::Buffer again = BufferPool::acquire(kBytes - 4096);
        QCOMPARE(again.data, address);
        QCOMPARE(BufferPool::bytesWaiting(), std::size_t(0));
        BufferPool::release(small);
        BufferPool::release(again);
        QCOMPARE(BufferPool::bytesWaiting(), small.bytes + again.bytes);
    }

    void waitingBuffersGoWithTheLastHold()
    {
        {
            const BufferPool::Hold outer;
            {
                const BufferPool::Hold inner;
                BufferPool::release(BufferPool::acquire(1 << 20));
            }
            QVERIFY(BufferPool::bytesWaiting() > 0); // the outer hold keeps it
        }
        QCOMPARE(BufferPool::bytesWaiting(), std::size_t(0));
    }

    // Dropped buffers are unmapped while the hold lives on and pools what comes back next.
    void dropWaitingKeepsTheHold()
    {
        const BufferPool::Hold hold;
        BufferPool::release(BufferPool::acquire(1 << 20));
        QVERIFY(BufferPool::bytesWaiting() > 0);
        BufferPool::dropWaiting();
        QCOMPARE(BufferPool::bytesWaiting(), std::size_t(0));
        BufferPool::release(BufferPool::acquire(1 << 20));
        QVERIFY(BufferPool::bytesWaiting() > 0);
    }

    void bitmapGivesItsBufferBackWithItsLastCopy()
    {
        const BufferPool::Hold hold;
        Image image = Image::uninitialized(640, 480);
        QCOMPARE(image.width(), 640);
        QCOMPARE(image.height(), 480);
        QCOMPARE(image.bitmap().format(), QImage::Format_RGBA8888_Premultiplied);
        QVERIFY(Image::uninitialized(0, 10).isNull());
        Image copy = image;
        image = {};
        QCOMPARE(BufferPool::bytesWaiting(), std::size_t(0));
        copy = {};
        QVERIFY(BufferPool::bytesWaiting() >= std::size_t(640 * 480 * 4));
    }
};

RUDIRU_TEST(BufferPoolTest);

#include "tst_bufferpool.moc"
