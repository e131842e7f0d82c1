// A process that saves through one of the stores and says "ack <n>" on stdout once save n is
// acknowledged; the fault tests and the kill harness stop it at random moments. The data and config
// folders come from $RUDIRU_DATA_DIR and $RUDIRU_CONFIG_DIR.
//
//   save_worker state-signal <n>   sets the next product code to n, says "changed", waits for a signal
//   save_worker state              takes product codes one after another
//   save_worker templates          renames one template to "seq <n>"
//   save_worker logo               sets logo bytes that carry n
//   save_worker index              saves record "rec-<n>" with a thumbnail
#include "localization/L10n.h"
#include "models/AppStateStore.h"
#include "platform/AppPaths.h"
#include "platform/QuitSignalWatcher.h"
#include "services/PhotoMetadataDatabase.h"
#include "services/TextTemplateStore.h"

#include <QGuiApplication>

#include <cstdio>

namespace {
void say(const QByteArray &line)
{
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

bool saveFailed(AppStateStore &store)
{
    store.waitForPendingWrites();
    QCoreApplication::processEvents();
    const bool failed = store.toastMessage()
        == std::optional(L10n::t(QStringLiteral("persist.saveFailedToast"), store.language()));
    store.setToastMessage(std::nullopt);
    return failed;
}
} // namespace

// Logo bytes for save n: a header with n and the length, then filler of a size that varies.
QByteArray logoBytesFor(qint64 n)
{
    QByteArray bytes = "LOGO " + QByteArray::number(n) + ' ';
    bytes += QByteArray(int(100 + (n * 7919) % 40000), char('a' + n % 26));
    return bytes;
}

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLatin1(argv[1]) : QString();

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
        for (;;) {
            store.consumeNextProductCode();
            if (!saveFailed(store))
                say("ack " + QByteArray::number(store.productCodeConfig().nextSequence - 1));
        }
    }
    if (mode == QLatin1String("logo")) {
        AppStateStore store;
        for (qint64 n = 1;; ++n) {
            ShopWatermarkConfig mark = store.shopWatermark();
            mark.customLogoPNGData = logoBytesFor(n);
            store.setShopWatermark(mark);
            if (!saveFailed(store))
                say("ack " + QByteArray::number(n));
        }
    }
    if (mode == QLatin1String("templates")) {
        TextTemplateStore store(TextTemplateStore::defaultFilePath());
        TextTemplatePreset preset;
        preset.id = QStringLiteral("user_SEQ00000");
        preset.createdAt = QDateTime::currentDateTimeUtc();
        for (qint64 n = 1;; ++n) {
            preset.name = QStringLiteral("seq %1").arg(n);
            // Filler templates vary the file's size from save to save.
            TextTemplatePreset filler = preset;
            filler.id = QStringLiteral("user_FILL%1").arg(n % 7);
            store.upsertUserTemplate(filler);
            store.upsertUserTemplate(preset);
            store.waitForPendingWrites();
            if (!store.lastWriteFailed())
                say("ack " + QByteArray::number(n));
        }
    }
    if (mode == QLatin1String("index")) {
        PhotoMetadataDatabase index;
        QImage bitmap(200, 150, QImage::Format_RGB32);
        for (qint64 n = 1;; ++n) {
            bitmap.fill(QColor::fromHsv(int(n % 360), 200, 200));
            PhotoMetadataDatabase::WriteResult result;
            index.saveRecord(QStringLiteral("rec-%1").arg(n), std::nullopt, QStringLiteral("SKU-%1").arg(n),
                             QStringLiteral("SKU-%1").arg(n), {}, imagekit::Image(bitmap, 1.0), {},
                             QStringLiteral("1:1"), QStringLiteral("p"), QDateTime::currentDateTimeUtc(), &result);
            if (result.ok())
                say("ack " + QByteArray::number(n));
        }
    }
    std::fputs("usage: save_worker state-signal <n> | state | templates | logo | index\n", stderr);
    return 2;
}
