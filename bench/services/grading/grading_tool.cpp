// Writes the grading benchmarks' pictures, and a few more recipes, so two builds can be compared
// byte by byte:
//   grading_tool write <dir>       one raw RGBA file per case, and its SHA-1
//   grading_tool compare <a> <b>   per case: the largest difference of a channel and how many differ
//   grading_tool run <case> [threads] [count]   grades one case count times (for a profiler), with
//                                  the wall and CPU time and minor page faults of each grade after the
//                                  first, then the best wall time
//   grading_tool source <case> <file>   the case's source picture as raw RGBA, for ffmpeg
//   grading_tool cube <case> <file>     the case's colour cube as a .cube file, for ffmpeg's lut3d
//   grading_tool sigma <case>           the case's clarity blur sigma
#include "platform/imagekit/BufferPool.h"
#include "platform/imagekit/GeometryFilters.h"
#include "platform/imagekit/RowBands.h"
#include "services/AutoCrispGradingEngine.h"
#include "support/CubeFile.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace imagekit;

namespace {

// One picture to grade. The name serves both as the command-line key and as the stem of the file
// that write makes and compare looks for, so renaming a case breaks comparison with folders
// written earlier. The recipe is kept as a function and built when a command needs it.
struct Case {
    const char *name;
    const char *sample;
    int width, height;
    DloRenderQuality quality;
    std::function<DloRecipe()> recipe;
    bool mask = false;
};

DloRecipe everyStep()
{
    DloRecipe r = DloRecipe::defaultProductRecipe();
    r.presetId = "film_cinestill_cool"; // grain and halation, strength below 100: every step runs
    r.strength = 88;
    return r;
}

// Runs at full strength, so together with everyStep, which uses 88, the cases cover grading both
// with and without the step that only a strength below 100 brings in.
DloRecipe shopFull()
{
    DloRecipe r = DloRecipe::defaultProductRecipe();
    r.strength = 100;
    return r;
}

// The list is a function-local static, so every call returns the same vector. The lookups in run
// and main rely on this: they compare an iterator from one call with end() from another.
const std::vector<Case> &cases()
{
    static const std::vector<Case> list = {
        {"preview-720p", "SampleHandbag", 1280, 720, DloRenderQuality::preview, everyStep},
        {"video-1080p", "SampleHandbag", 1920, 1080, DloRenderQuality::video, everyStep},
        {"full-3mp", "SampleHandbag", 2016, 1512, DloRenderQuality::full, everyStep},
        {"full-12mp", "SampleHandbag", 4032, 3024, DloRenderQuality::full, everyStep},
        {"full-12mp-shop", "SampleSneaker", 4032, 3024, DloRenderQuality::full, shopFull},
        {"full-12mp-shop-mask", "SamplePerfume", 4032, 3024, DloRenderQuality::full, shopFull, true},
        {"full-12mp-food", "SampleCroissantLatte", 4032, 3024, DloRenderQuality::full, DloRecipe::defaultFoodRecipe},
        {"video-1080p-shop-mask", "SampleSerum", 1920, 1080, DloRenderQuality::video, shopFull, true},
    };
    return list;
}

// Decodes and enlarges the sample again on each call, with no cache, so callers that measure time
// must call it before starting the clock.
Image sourceFor(const Case &c)
{
    const QImage q(QStringLiteral(":/assets/samples/%1.jpg").arg(QLatin1String(c.sample)));
    return resize(Image(q), QSize(c.width, c.height));
}

// A white ellipse on black, at 512 x 384 whatever the size of the case. The same mask goes with a
// 4032 x 3024 and a 1920 x 1080 picture, so fitting it is left to the engine.
Image maskFor()
{
    QImage m(512, 384, QImage::Format_Grayscale8);
    // A new QImage holds uninitialised memory. Without this fill the area outside the ellipse
    // could change from run to run, and the written files with it.
    m.fill(0);
    QPainter p(&m);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(150, 90, 212, 220));
    return Image(m);
}

// Packs the pixels row by row, because a scan line may be longer than its visible pixels. The
// picture must have 4 bytes per pixel: 1280 x 720 gives rows of 5120 bytes and 3686400 bytes in
// all.
QByteArray bytesOf(const QImage &image)
{
    QByteArray bytes;
    const qsizetype row = qsizetype(image.width()) * 4;
    bytes.reserve(row * image.height());
    for (int y = 0; y < image.height(); ++y)
        bytes.append(reinterpret_cast<const char *>(image.constScanLine(y)), row);
    return bytes;
}

// Grades all cases with a fixed 8 threads and a fixed last argument of 0, so that two builds get
// identical input. It stops with 1 at the first file that can't be written completely, leaving the
// later cases unwritten.
int write(const QString &dirPath)
{
    QDir().mkpath(dirPath);
    const QDir dir(dirPath);
    AutoCrispGradingEngine &engine = AutoCrispGradingEngine::shared();
    engine.setThreadCount(8);
    imagekit::setThreadCount(8);
    for (const Case &c : cases()) {
        const Image out = engine.gradeImage(sourceFor(c), c.recipe(), c.quality, c.mask ? maskFor() : Image(),
                                            std::nullopt, 0);
        const QByteArray bytes = bytesOf(out.bitmap());
        QFile file(dir.filePath(QString::fromLatin1(c.name) + ".rgba"));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 1;
        // Prints the first 16 hex digits, which is 8 of the hash's 20 bytes; enough to spot a
        // change by eye, while compare reads the whole files.
        std::printf("%-24s sha1=%s\n", c.name,
                    QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(16).constData());
    }
    return 0;
}

// Goes through the case list rather than the folders, so extra files are ignored. A missing or
// differently sized file is reported and the remaining cases are still compared. The result is 0
// only if each case exists in both folders at equal size with no byte off by more than 1.
int compare(const QString &a, const QString &b)
{
    int status = 0;
    for (const Case &c : cases()) {
        const QString name = QString::fromLatin1(c.name) + ".rgba";
        QFile fa(QDir(a).filePath(name)), fb(QDir(b).filePath(name));
        if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly)) {
            std::printf("%-24s missing\n", c.name);
            status = 1;
            continue;
        }
        const QByteArray da = fa.readAll(), db = fb.readAll();
        if (da.size() != db.size()) {
            std::printf("%-24s size differs\n", c.name);
            status = 1;
            continue;
        }
        int worst = 0;
        qint64 differing = 0;
        for (qsizetype i = 0; i < da.size(); ++i) {
            // Plain char may be signed, so the bytes are made unsigned first: 0x80 against 0x7F
            // must count as 1, not as the 255 between -128 and 127.
            const int d = std::abs(int(quint8(da[i])) - int(quint8(db[i])));
            worst = std::max(worst, d);
            differing += d != 0;
        }
        std::printf("%-24s max_diff %d/255, %lld of %lld bytes differ\n", c.name, worst,
                    static_cast<long long>(differing), static_cast<long long>(da.size()));
        // A difference of one step in a channel is tolerated as rounding; it is still counted in
        // the printed line.
        if (worst > 1)
            status = 2;
    }
    return status;
}

// The first grade is left out of the results, so a count of 5 prints four timings, and a
// meaningful best needs a count of at least 2.
int run(const QString &name, int threads, int count)
{
    const auto found = std::find_if(cases().begin(), cases().end(), [&](const Case &c) { return name == c.name; });
    if (found == cases().end())
        return 2;
    AutoCrispGradingEngine &engine = AutoCrispGradingEngine::shared();
    engine.setThreadCount(threads);
    imagekit::setThreadCount(threads);
    // Has to outlive the loop, so that buffers wait for the next grade instead of being released
    // in between, as in a batch export.
    const BufferPool::Hold batch;
    const Image source = sourceFor(*found);
    const Image mask = found->mask ? maskFor() : Image();
    const DloRecipe recipe = found->recipe();
    double best = 1e9;
    for (int i = 0; i < count; ++i) {
        rusage before{}, after{};
        // The usage readings sit outside the wall timer, so their own cost does not enter the wall
        // time.
        getrusage(RUSAGE_SELF, &before);
        QElapsedTimer timer;
        timer.start();
        const Image out = engine.gradeImage(source, recipe, found->quality, mask, std::nullopt, float(i));
        const double wall = timer.nsecsElapsed() / 1e6;
        getrusage(RUSAGE_SELF, &after);
        // User plus system time, summed over all threads of the process, so with 8 threads it can
        // be well above the wall time. 1 s and 250000 µs become 1250 ms.
        const auto ms = [](const rusage &u) {
            return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
        };
        // The first grade also pays for building the colour cube and for first-time allocations,
        // which would hide the steady cost.
        if (i == 0)
            continue;
        best = std::min(best, wall);
        std::printf("wall_ms %.2f cpu_ms %.1f faults %ld\n", wall, ms(after) - ms(before),
                    after.ru_minflt - before.ru_minflt);
    }
    std::printf("best_wall_ms %.2f\n", best);
    return 0;
}

} // namespace

// Each command is accepted only with its exact number of arguments, run excepted, and source, cube
// and sigma also need a known case. Whatever matches nothing falls through to the usage text and
// status 2.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == "write")
        return write(args[2]);
    if (args.size() == 4 && args[1] == "compare")
        return compare(args[2], args[3]);
    const auto found = [&](const QString &name) {
        return std::find_if(cases().begin(), cases().end(), [&](const Case &c) { return name == c.name; });
    };
    if (args.size() == 4 && args[1] == "source" && found(args[2]) != cases().end()) {
        QFile file(args[3]);
        const QByteArray bytes = bytesOf(sourceFor(*found(args[2])).bitmap());
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? 0 : 1;
    }
    if (args.size() == 4 && args[1] == "cube" && found(args[2]) != cases().end())
        return writeCubeFile(args[3], found(args[2])->recipe()) ? 0 : 1;
    if (args.size() == 3 && args[1] == "sigma" && found(args[2]) != cases().end()) {
        const Case &c = *found(args[2]);
        const DloRecipe recipe = c.recipe();
        // Only the plan is made, no picture is graded. The case's quality and size go in because
        // the plan is made for one particular output.
        const GradingPlan plan = GradingPlan::make(
            AutoCrispGradingEngine::inputsFor(recipe, FilterPresetCatalog::preset(recipe.presetId)), c.quality,
            c.width, c.height, std::nullopt, 0, 0.72);
        // A plan without a clarity step prints 0.00, so a calling script always gets a number.
        std::printf("%.2f\n", plan.clarity ? plan.clarity->blurRadius : 0.0);
        return 0;
    }
    if (args.size() >= 3 && args[1] == "run")
        return run(args[2], args.size() > 3 ? args[3].toInt() : 8, args.size() > 4 ? args[4].toInt() : 5);
    std::fprintf(stderr, "usage: grading_tool write <dir> | compare <a> <b> | run <case> [threads] [count]\n");
    return 2;
}
