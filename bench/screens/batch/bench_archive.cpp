#include "platform/AppPaths.h"
#include "services/PhotoMetadataDatabase.h"
#include "screens/batch/BatchArchiveModel.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const QStringList kWords = {QStringLiteral("Đầm Lụa"), QStringLiteral("Áo thun"), QStringLiteral("Giá 299k"),
                            QStringLiteral("Trà sữa"), QStringLiteral("Nến thơm"), QStringLiteral("Sale 50%"),
                            QStringLiteral("Bánh mì"), QStringLiteral("Cà phê sữa đá"), QStringLiteral("Son môi"),
                            QStringLiteral("Túi da")};

// 10,000 records with a code and two text layers each, built once.
struct Archive
{
    QTemporaryDir root;
    FakeAppPaths paths{root.path()};
    std::unique_ptr<PhotoMetadataDatabase> db;

    Archive()
    {
        AppPaths::setCurrent(&paths);
        db = std::make_unique<PhotoMetadataDatabase>();
        const QDateTime start(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc());
        for (int i = 0; i < 10000; ++i) {
            QList<TextArtLayer> layers(2);
            layers[0].text = kWords[i % kWords.size()];
            layers[1].text = kWords[(i / 10) % kWords.size()];
            const QString code = QStringLiteral("SKU-%1").arg(i, 5, 10, QLatin1Char('0'));
            db->saveRecord(QStringLiteral("REC-%1").arg(i), QStringLiteral("PH-%1").arg(i), code, code, layers,
                           imagekit::Image(), imagekit::Image(), QStringLiteral("1:1"),
                           QStringLiteral("shop_pure_flagship"), start.addSecs(i));
        }
    }
};

Archive &archive()
{
    static Archive instance;
    return instance;
}

// From a new text in the field to the grid's tiles: the search on its worker, the hop back, the
// selection and the tile list. Thumbnails decode afterwards and are not counted.
void archiveSearchToGrid(benchmark::State &state)
{
    BatchArchiveModel model;
    model.setIndex(archive().db.get());
    const QStringList queries = {QStringLiteral("sku-0 lua dam"), QStringLiteral("sku-01 ao thun")};
    int turn = 0;
    qsizetype tiles = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QObject::connect(&model, &BatchArchiveModel::recordsChanged, &loop, &QEventLoop::quit);
        model.setSearchQuery(queries[turn++ % 2]);
        loop.exec();
        tiles = model.records()->count();
        benchmark::DoNotOptimize(tiles);
    }
    state.counters["tiles"] = double(tiles);
}

} // namespace

BENCHMARK(archiveSearchToGrid)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
