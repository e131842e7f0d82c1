/*
 * Measures searching and saving in a photo metadata database filled with generated records of
 * accented Vietnamese shop texts. The search benchmarks share one 10,000-record index, built on
 * first use, while the save benchmarks build their own so that their writes leave the shared one
 * as it was. Building an index also installs its temporary folder as the process-wide current
 * AppPaths, which has to happen before the database is created. Record contents follow from the
 * record number alone, so row counts can be compared between runs.
 */
#include "platform/AppPaths.h"
#include "services/PhotoMetadataDatabase.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <memory>

namespace {
const QStringList kWords = {QStringLiteral("Đầm Lụa"), QStringLiteral("Áo thun"), QStringLiteral("Giá 299k"),
                            QStringLiteral("Trà sữa"), QStringLiteral("Nến thơm"), QStringLiteral("Sale 50%"),
                            QStringLiteral("Bánh mì"), QStringLiteral("Cà phê sữa đá"), QStringLiteral("Son môi"),
                            QStringLiteral("Túi da")};

// The first text changes with every record and the second with every tenth, so 100 records in a
// row cover all pairs of the ten words. Record 25 gets "Sale 50%" and "Giá 299k".
QList<TextArtLayer> layersFor(int i)
{
    QList<TextArtLayer> layers(2);
    layers[0].text = kWords[i % kWords.size()];
    layers[1].text = kWords[(i / 10) % kWords.size()];
    layers[1].kind = CanvasLayerKind::skuDecoration;
    // True for records 3, 10, 17 and so on, which makes 1,429 of 10,000 rows carry an 8 KiB image.
    if (i % 7 == 3) { // a shop logo image rides along in some photos' layers
        TextArtLayer logo;
        logo.kind = CanvasLayerKind::logoDecoration;
        logo.customLogoPNGData = QByteArray(8 * 1024, char(i % 251));
        layers.append(logo);
    }
    return layers;
}

// A fixed UTC start keeps the dates equal on every machine. Callers pass the record number, so a
// higher number is a newer record.
QDateTime at(int seconds)
{
    return QDateTime(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc()).addSecs(seconds);
}

// A 10,000-record index in a temporary folder, built once for the search benchmarks.
struct Index
{
    // Members are destroyed in reverse order: the database goes first, then the paths, and the
    // folder is removed last.
    QTemporaryDir root;
    FakeAppPaths paths{root.path()};
    std::unique_ptr<PhotoMetadataDatabase> db;

    explicit Index(int records)
    {
        AppPaths::setCurrent(&paths);
        db = std::make_unique<PhotoMetadataDatabase>();
        for (int i = 0; i < records; ++i) {
            // Codes are padded to five digits, so record 42 is SKU-00042.
            const QString code = QStringLiteral("SKU-%1").arg(i, 5, 10, QLatin1Char('0'));
            db->saveRecord(QStringLiteral("REC-%1").arg(i), QStringLiteral("PH-%1").arg(i), code, code, layersFor(i),
                           imagekit::Image(), imagekit::Image(), QStringLiteral("1:1"), QStringLiteral("shop_pure_flagship"), at(i));
        }
    }
    ~Index() { AppPaths::setCurrent(nullptr); }
};

// The static is built during the first call, which runSearch makes ahead of its timed loop.
Index &searchIndex()
{
    static Index index(10000);
    return index;
}

void runSearch(benchmark::State &state, const QString &query)
{
    PhotoMetadataDatabase &db = *searchIndex().db;
    qsizetype found = 0;
    for (auto _ : state) {
        found = db.search(query, 200).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["rows"] = double(found);
}

// Two tokens that most rows lack: the whole table is scanned.
void BM_SearchTwoTokensRare(benchmark::State &state)
{
    // "SKU-0999" begins only the codes SKU-09990 to SKU-09999, and of those ten records just 9990
    // has "Đầm Lụa" as a text.
    runSearch(state, QStringLiteral("SKU-0999 lua"));
}
// Two common tokens: the newest 200 matches are read.
void BM_SearchTwoTokensCommon(benchmark::State &state)
{
    // "Đầm Lụa" is in 19 of every 100 records, 1,900 in all, far more than the limit of 200.
    runSearch(state, QStringLiteral("dam lua"));
}
void BM_SearchNothingMatches(benchmark::State &state)
{
    runSearch(state, QStringLiteral("khong co ma"));
}

// Saves without images, so only the SQL part of the save is measured.
void BM_SaveRecordInsert(benchmark::State &state)
{
    // Each call starts from an empty database and counts up from NEW-0, so no id repeats and every
    // save is an insert.
    Index index(0);
    int i = 0;
    for (auto _ : state) {
        const QString id = QStringLiteral("NEW-%1").arg(i);
        index.db->saveRecord(id, std::nullopt, id, id, layersFor(i), imagekit::Image(), imagekit::Image(), QStringLiteral("1:1"),
                             QStringLiteral("shop_pure_flagship"), at(i));
        ++i;
    }
}

void BM_SaveRecordUpsert(benchmark::State &state)
{
    Index index(1000);
    int i = 0;
    for (auto _ : state) {
        // The modulo keeps the id among REC-0 to REC-999, which the index already holds: pass 1000
        // saves REC-0 again.
        const QString id = QStringLiteral("REC-%1").arg(i % 1000);
        index.db->saveRecord(id, std::nullopt, id, id, layersFor(i), imagekit::Image(), imagekit::Image(), QStringLiteral("1:1"),
                             QStringLiteral("shop_pure_flagship"), at(i));
        ++i;
    }
}
} // namespace

BENCHMARK(BM_SearchTwoTokensRare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchTwoTokensCommon)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchNothingMatches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveRecordInsert)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveRecordUpsert)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
