// Helper of bench/run-imaging.sh for the comparison with ffmpeg's lut3d:
//   imaging_lut_tool prepare <dir>   writes cube.cube, input.rgba (4000x3000) and ours.rgba,
//                                    and prints our cube-stage time on 8 threads with the
//                                    memory floor's, measured in turns in the same run
//   imaging_lut_tool compare <a> <b> prints the largest byte difference of two raw frames
#include "BenchImages.h"
#include "MemoryFloor.h"

#include "data/FilterPresetCatalog.h"
#include "platform/imagekit/ColorFilters.h"
#include "platform/imagekit/RowBands.h"
#include "services/ColorCubeBuilder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

namespace {

// Writes the picture as bare RGBA bytes, one row after another with no header. Each row is cut to
// width * 4 bytes, so padding that QImage may keep at the end of a scan line stays out of the
// file. A 4000x3000 frame gives 48,000,000 bytes.
bool writeRaw(const QString& path, const imagekit::Image& image)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QImage& b = image.bitmap();
    for (int y = 0; y < b.height(); ++y)
        file.write(reinterpret_cast<const char*>(b.constScanLine(y)), b.width() * 4);
    return true;
}

int prepare(const QString& dirPath)
{
    QDir().mkpath(dirPath);
    const QDir dir(dirPath);
    const imagekit::ColorCube cube = ColorCubeBuilder::build(FilterPresetCatalog::preset("film_kodak_warm"), false, {});
    QFile cubeFile(dir.filePath("cube.cube"));
    if (!cubeFile.open(QIODevice::WriteOnly | QIODevice::Text))
        return 1;
    QTextStream out(&cubeFile);
    out << "LUT_3D_SIZE " << cube.dimension << "\n";
    const auto& d = *cube.data;
    // The cube holds four floats per entry and the text format takes three, so the loop steps by 4
    // and leaves the fourth out.
    for (std::size_t i = 0; i < d.size(); i += 4)
        out << QString::number(d[i], 'f', 7) << ' ' << QString::number(d[i + 1], 'f', 7) << ' '
            << QString::number(d[i + 2], 'f', 7) << "\n";
    cubeFile.close();

    const imagekit::Image frame = benchFrame12MP();
    if (!writeRaw(dir.filePath("input.rgba"), frame))
        return 1;
    imagekit::setThreadCount(8);
    double best = 1e9, floor = 1e9;
    imagekit::Image result;
    imagekit::Image scratch(frame.bitmap().copy());
    // Cube and floor passes alternate so that both meet the same load on the machine, and the
    // minimum of 20 runs drops the disturbed ones.
    for (int run = 0; run < 20; ++run) {
        // The cube is applied in place, so each run needs an ungraded copy. It is made before the
        // timer starts and stays out of the measured time.
        imagekit::Image copy(frame.bitmap().copy());
        QElapsedTimer timer;
        timer.start();
        imagekit::applyColorCube(copy.view(), cube);
        best = std::min(best, timer.nsecsElapsed() / 1e6);
        result = copy;
        floor = std::min(floor, memoryFloorPassMs(scratch.view()));
    }
    if (!writeRaw(dir.filePath("ours.rgba"), result))
        return 1;
    std::printf("ours_ms %.2f\nfloor_ms %.2f\n", best, floor);
    return 0;
}

// Returns 0 when no byte differs by more than 1, 2 when one does, and 1 when the files can't be
// opened, differ in size or are empty.
int compare(const QString& a, const QString& b)
{
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray da = fa.readAll(), db = fb.readAll();
    // Two empty files have equal sizes but nothing to compare, and the mean below would divide by
    // zero.
    if (da.size() != db.size() || da.isEmpty()) {
        std::printf("size mismatch %lld %lld\n", qint64(da.size()), qint64(db.size()));
        return 1;
    }
    int worst = 0;
    double sum = 0;
    for (qsizetype i = 0; i < da.size(); ++i) {
        // The casts through quint8 matter where char is signed: byte 200 would read as -56, and
        // its distance to 100 would come out as 156.
        const int diff = std::abs(int(quint8(da[i])) - int(quint8(db[i])));
        worst = std::max(worst, diff);
        sum += diff;
    }
    std::printf("max_diff %d/255 mean_diff %.4f/255\n", worst, sum / da.size());
    return worst <= 1 ? 0 : 2;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == "prepare")
        return prepare(args[2]);
    if (args.size() == 4 && args[1] == "compare")
        return compare(args[2], args[3]);
    std::fprintf(stderr, "usage: imaging_lut_tool prepare <dir> | compare <a.rgba> <b.rgba>\n");
    return 2;
}
