// A process that saves through one of the stores and says "ack <n>" on stdout once save n is
// acknowledged, or "fail <n>" when the save reported a failure; the fault tests and the kill
// harness stop it at random moments. The data and config folders come from $RUDIRU_DATA_DIR and
// $RUDIRU_CONFIG_DIR; [count] ends the loop after that many saves (default: never).
//
//   save_worker state-signal <n>   sets the next product code to n, says "changed", waits for a signal
//   save_worker state [count]      takes product codes one after another
//   save_worker templates [count]  renames one template to "seq <n>"
//   save_worker logo [count]       sets logo bytes that carry n
//   save_worker index [count]      saves record "rec-<n>" with a thumbnail
#include "SaveWorkerProtocol.h"
#include "state/AppStateStore.h"
#include "platform/AppPaths.h"
#include "platform/QuitSignalWatcher.h"
#include "services/PhotoMetadataDatabase.h"
#include "services/TextTemplateStore.h"
#include "platform/BackgroundTask.h"

#include <QGuiApplication>

#include <cstdio>

namespace {
void say(const QByteArray &line)
{
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

bool saveFailed(AppStateStore &store, AppStateStore::SaveTarget target)
{
    BackgroundTask::waitForIdle();
    QCoreApplication::processEvents(); // the outcome comes back queued
    return store.isSaveFailing(target);
}

void report(bool ok, qint64 n)
{
    say((ok ? "ack " : "fail ") + QByteArray::number(n));
}
} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLatin1(argv[1]) : QString();
    const qint64 count = argc > 2 ? QByteArray(argv[2]).toLongLong() : 0;
    auto more = [count](qint64 n) { return count <= 0 || n <= count; };

    if (mode == QLatin1String("state-signal") && argc > 2) {
        QuitSignalWatcher quitSignals;
        AppStateStore store;
        ProductCodeConfig config = store.productCodeConfig();
        config.nextSequence = QByteArray(argv[2]).toLongLong();
        store.setProductCodeConfig(config); // a debounced save, still pending when the signal comes
        say("changed");
        return app.exec();
    }
    if (mode == QLatin1String("state")) {
        AppStateStore store;
        for (qint64 n = 1; more(n); ++n) {
            store.consumeNextProductCode();
            report(!saveFailed(store, AppStateStore::SaveTarget::State),
                   store.productCodeConfig().nextSequence - 1);
        }
        return 0;
    }
    if (mode == QLatin1String("logo")) {
        AppStateStore store;
        for (qint64 n = 1; more(n); ++n) {
            ShopWatermarkConfig mark = store.shopWatermark();
            mark.customLogoPNGData = logoBytesFor(n);
            store.setShopWatermark(mark);
            report(!saveFailed(store, AppStateStore::SaveTarget::Logo), n);
        }
        return 0;
    }
    if (mode == QLatin1String("templates")) {
        TextTemplateStore store(TextTemplateStore::defaultFilePath());
        TextTemplatePreset preset;
        preset.id = QStringLiteral("user_SEQ00000");
        preset.createdAt = QDateTime::currentDateTimeUtc();
        for (qint64 n = 1; more(n); ++n) {
            preset.name = QStringLiteral("seq %1").arg(n);
            // Filler templates vary the file's size from save to save.
            TextTemplatePreset filler = preset;
            filler.id = QStringLiteral("user_FILL%1").arg(n % 7);
            store.upsertUserTemplate(filler);
            store.upsertUserTemplate(preset);
            BackgroundTask::waitForIdle();
            report(!store.lastWriteFailed(), n);
        }
        return 0;
    }
    if (mode == QLatin1String("index")) {
        PhotoMetadataDatabase index;
        QImage bitmap(200, 150, QImage::Format_RGB32);
        for (qint64 n = 1; more(n); ++n) {
            bitmap.fill(QColor::fromHsv(int(n % 360), 200, 200));
            PhotoMetadataDatabase::WriteResult result;
            index.saveRecord(QStringLiteral("rec-%1").arg(n), std::nullopt, QStringLiteral("SKU-%1").arg(n),
                             QStringLiteral("SKU-%1").arg(n), {}, imagekit::Image(bitmap, 1.0), {},
                             QStringLiteral("1:1"), QStringLiteral("p"), QDateTime::currentDateTimeUtc(), &result);
            report(result.ok(), n);
        }
        return 0;
    }
    std::fputs("usage: save_worker state-signal <n> | state | templates | logo | index\n", stderr);
    return 2;
}
