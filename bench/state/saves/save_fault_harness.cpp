// Kills a saving process at random moments and saves onto full and read-only disks, then checks
// that no acknowledged save was lost, no file was left torn, and every failed save was reported.
//
//   save_fault_harness [kills per store] [fault saves per store]
#include "SaveWorkerProtocol.h"
#include "support/SmallTmpfs.h"

#include "state/AppStateStore.h"
#include "models/PersistedPayload.h"
#include "platform/AppPaths.h"
#include "platform/KeyValueStore.h"
#include "services/PhotoMetadataDatabase.h"
#include "services/TextTemplateStore.h"

#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>

namespace {

const QStringList kStores = {QStringLiteral("state"), QStringLiteral("templates"), QStringLiteral("logo"),
                             QStringLiteral("index")};

struct Run
{
    QList<qint64> acked;
    int failed = 0;
    bool finished = false;
};

void parse(const QByteArray &output, Run &run)
{
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith("ack "))
            run.acked.append(line.mid(4).toLongLong());
        else if (line.startsWith("fail "))
            ++run.failed;
    }
}

QProcessEnvironment environmentFor(const QString &root)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("RUDIRU_CONFIG_DIR"), root + QStringLiteral("/config"));
    env.insert(QStringLiteral("RUDIRU_DATA_DIR"), root + QStringLiteral("/data"));
    env.insert(QStringLiteral("RUDIRU_PHOTO_LIBRARY_DIR"), root + QStringLiteral("/photos"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// Starts the worker and SIGKILLs it mid-save: most runs a little after their first save was
// acknowledged, some while they are still starting.
Run killedRun(const QString &store, const QString &root)
{
    QProcess worker;
    worker.setProcessEnvironment(environmentFor(root));
    worker.start(QStringLiteral(SAVE_WORKER_PATH), {store});
    worker.waitForStarted();
    QRandomGenerator *random = QRandomGenerator::global();
    Run run;
    if (random->bounded(10) == 0) {
        QThread::msleep(random->bounded(80));
    } else {
        worker.waitForReadyRead(5000);
        QThread::msleep(random->bounded(120));
    }
    ::kill(pid_t(worker.processId()), SIGKILL);
    worker.waitForFinished(5000);
    parse(worker.readAllStandardOutput(), run);
    return run;
}

Run countedRun(const QString &store, const QString &root, int count)
{
    QProcess worker;
    worker.setProcessEnvironment(environmentFor(root));
    worker.start(QStringLiteral(SAVE_WORKER_PATH), {store, QString::number(count)});
    Run run;
    run.finished = worker.waitForFinished(120000) && worker.exitStatus() == QProcess::NormalExit
        && worker.exitCode() == 0;
    parse(worker.readAllStandardOutput(), run);
    return run;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the store holds now, as the newest save number it contains; -1 when the file is torn or
// unreadable, 0 when there is none yet. `ids` are the index records that must be there.
qint64 storedSave(const QString &store, const QString &root, const QList<qint64> &ids)
{
    const QString data = root + QStringLiteral("/data");
    if (store == QLatin1String("state")) {
        const std::optional<QByteArray> bytes =
            FileKeyValueStore(root + QStringLiteral("/config/defaults")).value(AppStateStore::kStateKey);
        if (!bytes)
            return 0;
        const std::optional<PersistedPayload> payload = PersistedPayload::decode(*bytes);
        return payload && payload->productCodeConfig ? payload->productCodeConfig->nextSequence - 1 : -1;
    }
    if (store == QLatin1String("templates")) {
        const QString path = data + QLatin1Char('/') + QLatin1String(TextTemplateStore::kFileName);
        if (!QFile::exists(path))
            return 0;
        const auto list = TextTemplatePreset::listFromJson(QJsonDocument::fromJson(readAll(path)).array());
        if (!list)
            return -1;
        for (const TextTemplatePreset &preset : *list) {
            if (preset.id == QLatin1String("user_SEQ00000"))
                return preset.name.mid(4).toLongLong();
        }
        return 0;
    }
    if (store == QLatin1String("logo")) {
        const QString path = data + QLatin1Char('/') + AppStateStore::kLogoFileName;
        if (!QFile::exists(path))
            return 0;
        const QByteArray bytes = readAll(path);
        const qint64 n = bytes.mid(5, bytes.indexOf(' ', 5) - 5).toLongLong();
        return n > 0 && bytes == logoBytesFor(n) ? n : -1;
    }
    // The index: every record asked for is there with a thumbnail that decodes.
    FakeAppPaths paths(root);
    AppPaths::setCurrent(&paths);
    qint64 newest = 0;
    {
        PhotoMetadataDatabase index(data + QStringLiteral("/rudiru_catalog.sqlite3"),
                                    data + QStringLiteral("/Thumbnails"));
        if (index.takeNotice() != PhotoMetadataDatabase::Notice::None)
            newest = -1;
        for (const qint64 id : ids) {
            const auto record = index.recordByID(QStringLiteral("rec-%1").arg(id));
            if (newest < 0 || !record || !record->thumbFilename
                || QImage(index.thumbnailsDirectory() + QLatin1Char('/') + *record->thumbFilename).isNull()) {
                newest = -1;
                break;
            }
            newest = std::max(newest, id);
        }
    }
    AppPaths::setCurrent(nullptr);
    return newest;
}

int killTrials(int kills)
{
    int lostTotal = 0;
    for (const QString &store : kStores) {
        QTemporaryDir root;
        int lost = 0, torn = 0, acked = 0, emptyRuns = 0;
        qint64 highest = 0; // product codes continue across runs; the others start again at 1
        for (int k = 0; k < kills; ++k) {
            const Run run = killedRun(store, root.path());
            acked += int(run.acked.size());
            emptyRuns += run.acked.isEmpty() ? 1 : 0;
            const qint64 newest = run.acked.isEmpty() ? 0 : run.acked.last();
            const qint64 stored = storedSave(store, root.path(), run.acked);
            if (stored < 0)
                ++torn;
            else if (store == QLatin1String("state") ? stored < std::max(highest, newest) : stored < newest)
                ++lost;
            highest = std::max(highest, newest);
        }
        std::printf("%-9s %d SIGKILLs, %d saves acknowledged, %d runs killed before their first, "
                    "%d acknowledged saves lost, %d torn or unreadable files\n",
                    qPrintable(store), kills, acked, emptyRuns, lost, torn);
        lostTotal += lost + torn;
    }
    return lostTotal;
}

int faultTrials(int saves)
{
    int bad = 0;
    for (const bool readOnly : {false, true}) {
        for (const QString &store : kStores) {
            SmallTmpfs fs(4096);
            if (!fs.mounted()) {
                std::printf("disk faults skipped: mounting a tmpfs needs root\n");
                return 0;
            }
            const Run before = countedRun(store, fs.path(), 3);
            const QList<qint64> ids = before.acked;
            const qint64 kept = storedSave(store, fs.path(), ids);
            if (readOnly)
                fs.setReadOnly(true);
            else
                fs.fill();
            const Run run = countedRun(store, fs.path(), saves);
            // Read back once the fault is gone: SQLite cannot even read a WAL file on a full or
            // read-only disk, and the bytes are the same either way.
            if (readOnly)
                fs.setReadOnly(false);
            else
                fs.makeRoom();
            const qint64 after = storedSave(store, fs.path(), ids);
            // Every save must fail and say so, and what was there before must be intact.
            const bool ok = before.acked.size() == 3 && run.finished && run.acked.isEmpty()
                && run.failed == saves && after == kept;
            std::printf("%-9s %d saves onto a %s disk: %d reported failed, %d acknowledged, earlier save %s\n",
                        qPrintable(store), saves, readOnly ? "read-only" : "full", run.failed,
                        int(run.acked.size()), after == kept ? "intact" : "CHANGED");
            bad += ok ? 0 : 1;
        }
    }
    return bad;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const int kills = argc > 1 ? QByteArray(argv[1]).toInt() : 200;
    const int saves = argc > 2 ? QByteArray(argv[2]).toInt() : 100;
    const int lost = killTrials(kills);
    const int faults = faultTrials(saves);
    std::printf("%s\n", lost == 0 && faults == 0 ? "no acknowledged save lost, every failure reported"
                                                 : "FAILED");
    return lost == 0 && faults == 0 ? 0 : 1;
}
