// Cut-out quality through the app's own paths, on scene sets with known product masks:
//
//   preview  the editor's preview session (the photo as given, preview mode)
//   save     the editor's save: the photo reduced to 3200 px, an export session showing what the
//            preview showed
//   batch    the batch export's session (the photo as given, export mode)
//   network  the bare network at the full look, thresholded at one half, for comparison
//
// Each path is scored on its cut-out's alpha (the default edge shrink and feather) at its
// working size: IoU against the true mask, boundary F within 0.2 % of the diagonal and a fine one
// within 0.1 %. A true mask under 2 % of the frame is left out of the sums (the app refuses such
// products). "other object" counts saves whose cut-out overlaps its preview's by less than half.
//
//   cutout_eval paths <out folder> <set> [name filter]   (the filter: a regular expression;
//            with CUTOUT_EVAL_DIFF set, <scene>-diff.png shows where the save's cut-out and the
//            true mask differ)
//   cutout_eval scenes <out folder> <set> [name filter]   the photos and true masks, to look at
//   cutout_eval sheet <out folder>                        contact sheet of the real photos
//   cutout_eval looks <out folder> <set> [name filter]    the network's separate looks at a
//            2400 px working copy (640 and 768 stretched and letterboxed, 1024 stretched, 768 on
//            the subject's surroundings) with the true mask and the photo on the same grid, for
//            working out how to combine them without running the network again
//   cutout_eval edges <out folder> <set> [name filter]    ways of bringing the learned finder's soft
//            grid to the working size (guided by luma or colour, window and regularisation, plain
//            bilinear), scored with and without the default edge shrink and feather
//   cutout_eval fuse <out folder> <set> [name filter]     from the saved looks, the grid-level IoU
//            of the best-ranked part for single looks, the stretched look averaged with the
//            closer one, and the looks decided object by object as the finder does
//
// Sets: "studio" (EvaluationScenes, which the finder was first built on), "tuning" and "held"
// (ShadedScenes' two splits; "tuning-wide" and "tuning-more" are 96 and 256 more scenes from the
// tuning seeds), "photos"
// and "photos-tuning" (real photos with drawn outlines, RealPhotos, split the same way).
// Constants are worked out on "studio", the "tuning" sets and "photos-tuning" only; "held"
// and "photos" are what is reported. Rendered scenes are kept in <out folder>/cache, so a second
// run skips rendering.
#include "EvaluationScenes.h"
#include "RealPhotos.h"
#include "ShadedScenes.h"

#include "platform/DnnSubjectSegmenter.h"
#include "platform/SubjectMaskParts.h"
#include "platform/imagekit/GeometryFilters.h"
#include "platform/imagekit/Image.h"
#include "services/ProductCutoutCompositor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QRegularExpression>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/ximgproc/edge_filter.hpp>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kSaveBaseEdge = 3200; // the editor reduces the photo to this before its export session
constexpr double kShrink = 1.0, kFeather = 0.8; // BackdropCompositeConfig's defaults

struct SceneSet
{
    QString name;
    int count = 0;
    std::function<QString(int)> nameOf;
    std::function<EvaluationScenes::Scene(int)> render;
};

// A rendered scene, from the cache when it was rendered before.
EvaluationScenes::Scene cached(const QString &cacheDir, const QString &name, const std::function<EvaluationScenes::Scene()> &make)
{
    const QString photoFile = QDir(cacheDir).filePath(name + QStringLiteral(".jpg"));
    const QString truthFile = QDir(cacheDir).filePath(name + QStringLiteral("-truth.png"));
    if (QFileInfo::exists(photoFile) && QFileInfo::exists(truthFile)) {
        EvaluationScenes::Scene scene;
        scene.name = name;
        QFile f(photoFile);
        if (f.open(QIODevice::ReadOnly))
            scene.file = f.readAll();
        scene.photo = QImage::fromData(scene.file, "JPEG").convertToFormat(QImage::Format_RGB32);
        scene.truth = QImage(truthFile).convertToFormat(QImage::Format_Grayscale8);
        if (!scene.photo.isNull() && !scene.truth.isNull())
            return scene;
    }
    EvaluationScenes::Scene scene = make();
    if (!scene.file.isEmpty()) {
        QDir().mkpath(cacheDir);
        QFile f(photoFile);
        if (f.open(QIODevice::WriteOnly))
            f.write(scene.file);
        scene.truth.save(truthFile);
    }
    return scene;
}

std::optional<SceneSet> sceneSet(const QString &name, const QString &cacheDir)
{
    SceneSet set;
    set.name = name;
    if (name == QLatin1String("studio")) {
        set.count = EvaluationScenes::count();
        set.nameOf = [](int i) { return EvaluationScenes::name(i); };
        set.render = [](int i) { return EvaluationScenes::render(i); };
        return set;
    }
    if (name == QLatin1String("tuning") || name == QLatin1String("held")) {
        const ShadedScenes::Split split = name == QLatin1String("held") ? ShadedScenes::Split::held : ShadedScenes::Split::tuning;
        set.count = ShadedScenes::count(split);
        set.nameOf = [split](int i) { return ShadedScenes::name(split, i); };
        set.render = [split, cacheDir](int i) {
            return cached(cacheDir, ShadedScenes::name(split, i), [split, i] { return ShadedScenes::render(split, i); });
        };
        return set;
    }
    if (name == QLatin1String("tuning-wide") || name == QLatin1String("tuning-more")) {
        // More scenes from the tuning seeds, for finding what the first 48 do not show.
        const int first = name == QLatin1String("tuning-wide") ? 48 : 144;
        set.count = name == QLatin1String("tuning-wide") ? 96 : 256;
        set.nameOf = [first](int i) { return ShadedScenes::name(ShadedScenes::Split::tuning, first + i); };
        set.render = [cacheDir, first](int i) {
            return cached(cacheDir, ShadedScenes::name(ShadedScenes::Split::tuning, first + i),
                          [i, first] { return ShadedScenes::render(ShadedScenes::Split::tuning, first + i); });
        };
        return set;
    }
    if (name == QLatin1String("photos") || name == QLatin1String("photos-tuning")) {
        const bool tuning = name == QLatin1String("photos-tuning");
        std::vector<int> chosen;
        for (int i = 0; i < RealPhotos::count(); ++i)
            if (RealPhotos::tuning(i) == tuning)
                chosen.push_back(i);
        set.count = int(chosen.size());
        set.nameOf = [chosen](int i) { return RealPhotos::name(chosen[size_t(i)]); };
        set.render = [chosen](int i) { return RealPhotos::load(chosen[size_t(i)]); };
        return set;
    }
    return std::nullopt;
}

// The filter is a regular expression searched for in the scene's name.
bool chosen(const QString &name, const QString &only)
{
    return only.isEmpty() || QRegularExpression(only).match(name).hasMatch();
}

cv::Mat grayMat(const QImage &gray)
{
    return cv::Mat(gray.height(), gray.width(), CV_8U, const_cast<uchar *>(gray.constBits()), size_t(gray.bytesPerLine()));
}

cv::Mat boundaryOf(const cv::Mat &binary)
{
    cv::Mat eroded;
    cv::erode(binary, eroded, cv::getStructuringElement(cv::MORPH_CROSS, cv::Size(3, 3)), cv::Point(-1, -1), 1,
              cv::BORDER_REPLICATE);
    return binary & ~eroded;
}

// Share of a's boundary pixels within `tolerance` of b's boundary.
double boundaryMatch(const cv::Mat &a, const cv::Mat &b, double tolerance)
{
    const int n = cv::countNonZero(a);
    if (n == 0)
        return 0;
    cv::Mat dist;
    cv::distanceTransform(~b, dist, cv::DIST_L2, 3);
    return double(cv::countNonZero((dist <= tolerance) & a)) / n;
}

double boundaryF(const cv::Mat &a, const cv::Mat &b, double tolerance)
{
    const cv::Mat ea = boundaryOf(a), eb = boundaryOf(b);
    const double precision = boundaryMatch(ea, eb, tolerance), recall = boundaryMatch(eb, ea, tolerance);
    return precision + recall > 0 ? 2 * precision * recall / (precision + recall) : 0;
}

struct Score
{
    double iou = 0, bf = 0, fine = 0, ms = 0;
};

// The alpha of a cut-out (or a grey mask) scored against the true mask.
Score score(const QImage &alpha, const QImage &truthFull)
{
    Score s;
    if (alpha.isNull())
        return s;
    cv::Mat truth;
    cv::resize(grayMat(truthFull), truth, cv::Size(alpha.width(), alpha.height()), 0, 0, cv::INTER_AREA);
    const cv::Mat a = grayMat(alpha) > 127, b = truth > 127;
    s.iou = double(cv::countNonZero(a & b)) / std::max(cv::countNonZero(a | b), 1);
    const double diagonal = std::hypot(alpha.width(), alpha.height());
    s.bf = boundaryF(a, b, 0.002 * diagonal);
    s.fine = boundaryF(a, b, 0.001 * diagonal);
    return s;
}

QImage alphaOf(const imagekit::Image &cutout)
{
    const QImage bits = cutout.bitmap().convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    QImage alpha(bits.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < bits.height(); ++y) {
        const uchar *p = bits.constScanLine(y);
        uchar *a = alpha.scanLine(y);
        for (int x = 0; x < bits.width(); ++x)
            a[x] = p[4 * x + 3];
    }
    return alpha;
}

QImage cutoutAlpha(const ProductCutoutCompositor &compositor, const std::optional<CutoutMaskSession> &session)
{
    if (!session)
        return {};
    return alphaOf(compositor.extractForegroundCutout(session->workingImage, kShrink, kFeather, &*session));
}

// IoU of two masks at the smaller one's size.
double overlap(const QImage &a, const QImage &b)
{
    if (a.isNull() || b.isNull())
        return 0;
    const cv::Size size(std::min(a.width(), b.width()), std::min(a.height(), b.height()));
    cv::Mat ma, mb;
    cv::resize(grayMat(a), ma, size, 0, 0, cv::INTER_AREA);
    cv::resize(grayMat(b), mb, size, 0, 0, cv::INTER_AREA);
    const cv::Mat x = ma > 127, y = mb > 127;
    return double(cv::countNonZero(x & y)) / std::max(cv::countNonZero(x | y), 1);
}

// The bare network's answer at the full look on the export working size.
QImage networkAlpha(const DnnSubjectSegmenter &network, const imagekit::Image &photo)
{
    const imagekit::Image working = ProductCutoutCompositor::downscaleIfNeeded(photo, 2400);
    const QImage conf = network.look(working, false, false);
    if (conf.isNull())
        return {};
    cv::Mat up;
    cv::resize(grayMat(conf), up, cv::Size(working.width(), working.height()), 0, 0, cv::INTER_LINEAR);
    QImage out(working.width(), working.height(), QImage::Format_Grayscale8);
    cv::Mat wrapped = grayMat(out);
    cv::threshold(up, wrapped, 127, 255, cv::THRESH_BINARY);
    return out;
}

void saveSmall(const QImage &image, const QString &file)
{
    if (!image.isNull())
        image.scaled(480, 480, Qt::KeepAspectRatio, Qt::SmoothTransformation).save(file);
}

struct Totals
{
    double iou = 0, bf = 0, fine = 0, worst = 2, ms = 0;
    int below = 0, scenes = 0;
    QString worstName;
    void add(const Score &s, const QString &name)
    {
        ++scenes;
        iou += s.iou;
        bf += s.bf;
        fine += s.fine;
        ms += s.ms;
        below += s.iou < 0.8;
        if (s.iou < worst) {
            worst = s.iou;
            worstName = name;
        }
    }
};

int runPaths(const SceneSet &set, const QString &outDir, const QString &only)
{
    const QString dir = DnnSubjectSegmenter::defaultModelDir();
    const bool withModel = DnnSubjectSegmenter::modelFilesPresent(dir);
    if (!withModel)
        std::printf("no subject model in %s: the app's paths run on the OpenCV finder\n", qPrintable(dir));
    DnnSubjectSegmenter::Options bare;
    bare.combine = false;
    const DnnSubjectSegmenter network(dir, bare);
    const ProductCutoutCompositor &compositor = ProductCutoutCompositor::shared();
    const char *paths[] = {"preview", "save", "batch", "network"};
    std::vector<Totals> totals(4);
    int otherObject = 0, leftOut = 0;
    QDir().mkpath(outDir);
    QFile csv(QDir(outDir).filePath(set.name + QStringLiteral("-paths.csv")));
    csv.open(QIODevice::WriteOnly | QIODevice::Truncate);
    csv.write("scene,cover,preview_iou,preview_bf,preview_fine,save_iou,save_bf,save_fine,batch_iou,batch_bf,batch_fine,"
              "network_iou,network_bf,network_fine,save_vs_preview\n");
    std::printf("%-28s %5s | %-19s | %-19s | %-19s | %-19s | same\n", "scene", "cover", "preview IoU BF fine",
                "save", "batch", "network");
    for (int i = 0; i < set.count; ++i) {
        const QString name = set.nameOf(i);
        if (!chosen(name, only))
            continue;
        const EvaluationScenes::Scene scene = set.render(i);
        const imagekit::Image photo(scene.photo);
        const double cover = cv::mean(grayMat(scene.truth))[0] / 255.0;

        QElapsedTimer timer;
        Score s[4];
        QImage alpha[4];
        timer.start();
        const std::optional<CutoutMaskSession> preview = compositor.createMaskSession(photo, true);
        s[0].ms = timer.nsecsElapsed() / 1e6;
        alpha[0] = cutoutAlpha(compositor, preview);

        timer.restart();
        const imagekit::Image reduced = ProductCutoutCompositor::downscaleIfNeeded(photo, kSaveBaseEdge);
        const std::optional<CutoutMaskSession> save =
            preview ? compositor.createMaskSession(reduced, false, *preview) : compositor.createMaskSession(reduced, false);
        s[1].ms = timer.nsecsElapsed() / 1e6;
        alpha[1] = cutoutAlpha(compositor, save);

        timer.restart();
        const std::optional<CutoutMaskSession> batch = compositor.createMaskSession(photo, false);
        s[2].ms = timer.nsecsElapsed() / 1e6;
        alpha[2] = cutoutAlpha(compositor, batch);

        if (withModel) {
            timer.restart();
            alpha[3] = networkAlpha(network, photo);
            s[3].ms = timer.nsecsElapsed() / 1e6;
        }
        const double same = overlap(alpha[0], alpha[1]);
        const bool counted = cover >= 0.02;
        std::printf("%-28s %5.3f", qPrintable(name), cover);
        QByteArray row = name.toUtf8() + ',' + QByteArray::number(cover, 'f', 4);
        for (int k = 0; k < 4; ++k) {
            const Score sc = score(alpha[k], scene.truth);
            s[k].iou = sc.iou;
            s[k].bf = sc.bf;
            s[k].fine = sc.fine;
            if (counted && (k < 3 || withModel))
                totals[size_t(k)].add(s[k], name);
            std::printf(" | %.3f %.3f %.3f", s[k].iou, s[k].bf, s[k].fine);
            row += ',' + QByteArray::number(s[k].iou, 'f', 4) + ',' + QByteArray::number(s[k].bf, 'f', 4) + ','
                   + QByteArray::number(s[k].fine, 'f', 4);
            saveSmall(alpha[k], QDir(outDir).filePath(QStringLiteral("%1-%2.png").arg(name, QLatin1String(paths[k]))));
            if (k == 1 && qEnvironmentVariableIsSet("CUTOUT_EVAL_DIFF") && !alpha[k].isNull()) {
                // Where the save's cut-out and the truth differ, over the photo: red taken in, blue left out.
                cv::Mat truth;
                cv::resize(grayMat(scene.truth), truth, cv::Size(alpha[k].width(), alpha[k].height()), 0, 0, cv::INTER_AREA);
                const cv::Mat a = grayMat(alpha[k]) > 127, b = truth > 127;
                const cv::Rect box = cv::boundingRect(a | b);
                const cv::Rect wide = cv::Rect(box.x - 20, box.y - 20, box.width + 40, box.height + 40) & cv::Rect(0, 0, a.cols, a.rows);
                QImage shown = scene.photo.scaled(alpha[k].size()).copy(wide.x, wide.y, wide.width, wide.height).convertToFormat(QImage::Format_RGB32);
                for (int y = 0; y < wide.height; ++y) {
                    QRgb *row = reinterpret_cast<QRgb *>(shown.scanLine(y));
                    for (int x = 0; x < wide.width; ++x) {
                        const bool in = a.at<uchar>(wide.y + y, wide.x + x), truly = b.at<uchar>(wide.y + y, wide.x + x);
                        if (in && !truly)
                            row[x] = qRgb(255, 0, 0);
                        else if (!in && truly)
                            row[x] = qRgb(0, 80, 255);
                        else
                            row[x] = qRgb(qRed(row[x]) / 2 + 40, qGreen(row[x]) / 2 + 40, qBlue(row[x]) / 2 + 40);
                    }
                }
                shown.save(QDir(outDir).filePath(name + QStringLiteral("-diff.png")));
            }
        }
        std::printf(" | %.2f%s%s\n", same, same < 0.5 ? " OTHER" : "", counted ? "" : " (under 2 %, left out)");
        row += ',' + QByteArray::number(same, 'f', 4) + '\n';
        csv.write(row);
        otherObject += counted && same < 0.5;
        leftOut += !counted;
        saveSmall(scene.photo, QDir(outDir).filePath(name + QStringLiteral("-photo.jpg")));
        saveSmall(scene.truth, QDir(outDir).filePath(name + QStringLiteral("-truth.png")));
        std::fflush(stdout);
    }
    std::printf("\n%s: %d scenes counted, %d left out (under 2 %%)\n", qPrintable(set.name), totals[0].scenes, leftOut);
    for (int k = 0; k < 4; ++k) {
        const Totals &t = totals[size_t(k)];
        if (t.scenes == 0)
            continue;
        const int n = t.scenes;
        std::printf("  %-8s mean IoU %.4f  worst %.4f (%s)  below 0.80: %d  boundary F %.4f  fine %.4f  %.0f ms\n", paths[k],
                    t.iou / n, t.worst, qPrintable(t.worstName), t.below, t.bf / n, t.fine / n, t.ms / n);
    }
    std::printf("  saves showing another object than their preview: %d\n", otherObject);
    return 0;
}

int runScenes(const SceneSet &set, const QString &outDir, const QString &only)
{
    QDir().mkpath(outDir);
    for (int i = 0; i < set.count; ++i) {
        const QString name = set.nameOf(i);
        if (!chosen(name, only))
            continue;
        QElapsedTimer timer;
        timer.start();
        const EvaluationScenes::Scene scene = set.render(i);
        const double cover = cv::mean(grayMat(scene.truth))[0] / 255.0;
        std::printf("%-28s %dx%d cover %.3f  %.1f s\n", qPrintable(name), scene.photo.width(), scene.photo.height(), cover,
                    timer.nsecsElapsed() / 1e9);
        std::fflush(stdout);
        saveSmall(scene.photo, QDir(outDir).filePath(name + QStringLiteral("-photo.jpg")));
        saveSmall(scene.truth, QDir(outDir).filePath(name + QStringLiteral("-truth.png")));
    }
    return 0;
}

// A cut-out over a checkerboard, fitted into a cell.
QImage onChecker(const imagekit::Image &cut, QSize cell)
{
    QImage out(cell, QImage::Format_RGB32);
    QPainter p(&out);
    for (int y = 0; y < cell.height(); y += 12)
        for (int x = 0; x < cell.width(); x += 12)
            p.fillRect(x, y, 12, 12, ((x + y) / 12) % 2 ? QColor(200, 200, 200) : QColor(150, 150, 150));
    const QImage img = cut.bitmap().scaled(cell, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    p.drawImage((cell.width() - img.width()) / 2, (cell.height() - img.height()) / 2, img);
    return out;
}

// Every real photo beside its true outline and the cut-outs of the editor's preview and save.
int runSheet(const QString &outDir)
{
    QDir().mkpath(outDir);
    const ProductCutoutCompositor &compositor = ProductCutoutCompositor::shared();
    const QSize cell(200, 150);
    const int rows = RealPhotos::count();
    QImage sheet(cell.width() * 4, (cell.height() + 14) * rows, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    QFont font = p.font();
    font.setPixelSize(11);
    p.setFont(font);
    p.setPen(Qt::black);
    for (int row = 0; row < rows; ++row) {
        const EvaluationScenes::Scene scene = RealPhotos::load(row);
        const imagekit::Image photo(scene.photo);
        const int top = row * (cell.height() + 14);
        const auto place = [&](int column, const QImage &image) {
            const QImage shown = image.scaled(cell, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            p.drawImage(column * cell.width() + (cell.width() - shown.width()) / 2, top + 14, shown);
        };
        place(0, scene.photo);
        QImage truthCut = scene.photo.convertToFormat(QImage::Format_ARGB32);
        truthCut.setAlphaChannel(scene.truth);
        p.drawImage(cell.width(), top + 14, onChecker(imagekit::Image(truthCut), cell));
        const auto preview = compositor.createMaskSession(photo, true);
        const imagekit::Image reduced = ProductCutoutCompositor::downscaleIfNeeded(photo, kSaveBaseEdge);
        const auto save = preview ? compositor.createMaskSession(reduced, false, *preview) : compositor.createMaskSession(reduced, false);
        const auto cut = [&](const std::optional<CutoutMaskSession> &s) {
            return s ? compositor.extractForegroundCutout(s->workingImage, kShrink, kFeather, &*s) : imagekit::Image(scene.photo);
        };
        p.drawImage(2 * cell.width(), top + 14, onChecker(cut(preview), cell));
        p.drawImage(3 * cell.width(), top + 14, onChecker(cut(save), cell));
        p.drawText(4, top + 11, scene.name);
        if (row == 0) {
            p.drawText(cell.width() + 4, top + 11, QStringLiteral("drawn outline"));
            p.drawText(2 * cell.width() + 4, top + 11, QStringLiteral("preview"));
            p.drawText(3 * cell.width() + 4, top + 11, QStringLiteral("save"));
        }
    }
    p.end();
    const QString file = QDir(outDir).filePath(QStringLiteral("real-photos.jpg"));
    sheet.save(file, "JPEG", 80);
    std::printf("%s\n", qPrintable(file));
    return 0;
}

int runLooks(const SceneSet &set, const QString &outDir, const QString &only)
{
    const QString dir = DnnSubjectSegmenter::defaultModelDir();
    DnnSubjectSegmenter::Options at768, at1024;
    at768.fullSide = 768;
    at768.combine = at1024.combine = false;
    const DnnSubjectSegmenter mid(dir, at768), full(dir, at1024);
    for (int i = 0; i < set.count; ++i) {
        const QString name = set.nameOf(i);
        if (!chosen(name, only))
            continue;
        const QString folder = QDir(outDir).filePath(QStringLiteral("looks/") + name);
        if (QFileInfo::exists(folder + QStringLiteral("/photo.png")))
            continue;
        const EvaluationScenes::Scene scene = set.render(i);
        const imagekit::Image working = ProductCutoutCompositor::downscaleIfNeeded(imagekit::Image(scene.photo), 2400);
        QDir().mkpath(folder);
        QElapsedTimer timer;
        timer.start();
        // Grouped by network, each given back after its looks: one in memory at a time.
        const QImage s640 = mid.look(working, true, false);
        if (s640.isNull()) {
            std::printf("%s: the model does not run\n", qPrintable(name));
            return 1;
        }
        s640.save(folder + QStringLiteral("/s640.png"));
        mid.look(working, true, true).save(folder + QStringLiteral("/l640.png"));
        const QImage s768 = mid.look(working, false, false);
        const QSize grid = s768.size();
        s768.save(folder + QStringLiteral("/s768.png"));
        mid.look(working, false, true).save(folder + QStringLiteral("/l768.png"));
        // The surroundings of what either stretched look found, 20 % wider on every side.
        cv::Mat both;
        cv::resize(grayMat(s640), both, cv::Size(grid.width(), grid.height()), 0, 0, cv::INTER_LINEAR);
        cv::max(both, grayMat(s768), both);
        const cv::Rect found = cv::boundingRect(both > 127);
        if (found.area() > 0) {
            const double kx = double(working.width()) / grid.width(), ky = double(working.height()) / grid.height();
            QRect crop(int((found.x - 0.2 * found.width) * kx), int((found.y - 0.2 * found.height) * ky),
                       int(1.4 * found.width * kx), int(1.4 * found.height * ky));
            crop &= QRect(0, 0, working.width(), working.height());
            const imagekit::Image part(working.bitmap().copy(crop));
            mid.look(part, false, false).save(folder + QStringLiteral("/z768.png"));
            QFile rect(folder + QStringLiteral("/z768.txt"));
            if (rect.open(QIODevice::WriteOnly))
                rect.write(QStringLiteral("%1 %2 %3 %4 %5 %6\n")
                               .arg(crop.x())
                               .arg(crop.y())
                               .arg(crop.width())
                               .arg(crop.height())
                               .arg(working.width())
                               .arg(working.height())
                               .toUtf8());
        }
        mid.releaseLookMemory();
        full.look(working, false, false).save(folder + QStringLiteral("/s1024.png"));
        full.releaseLookMemory();
        scene.truth.scaled(grid, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(folder + QStringLiteral("/truth.png"));
        working.bitmap().scaled(grid, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(folder + QStringLiteral("/photo.png"));
        std::printf("%-28s %.1f s\n", qPrintable(name), timer.nsecsElapsed() / 1e9);
        std::fflush(stdout);
    }
    return 0;
}

// Grid-level IoU of the best-ranked instance of a fused confidence map.
double pickedIou(const cv::Mat &conf, const cv::Mat &truth)
{
    const auto map = SubjectMaskParts::instancesOf(conf >= 128);
    if (!map)
        return 0;
    const auto analysis = ProductCutoutCompositor::analyzeInstanceMask(*map);
    if (analysis.ranked.isEmpty())
        return 0;
    const cv::Mat labels(map->height, map->width, CV_8U, const_cast<char *>(map->labels.constData()));
    const cv::Mat a = labels == analysis.ranked.first(), b = truth > 127;
    return double(cv::countNonZero(a & b)) / std::max(cv::countNonZero(a | b), 1);
}

double ringShare(const cv::Mat &hard)
{
    int on = 0;
    const int w = hard.cols, h = hard.rows;
    for (int x = 0; x < w; ++x)
        on += (hard.at<uchar>(0, x) != 0) + (hard.at<uchar>(h - 1, x) != 0);
    for (int y = 1; y < h - 1; ++y)
        on += (hard.at<uchar>(y, 0) != 0) + (hard.at<uchar>(y, w - 1) != 0);
    return double(on) / (2 * (w + h) - 4);
}

// Grid-level IoU of the best-ranked instance, per scene, from the looks `looks` saved: the full
// look's stretched look alone, the 640 one, the letterboxed one, the stretched look averaged with
// the closer one, and the looks decided object by object as the finder does.
int runFuse(const SceneSet &set, const QString &outDir, const QString &only)
{
    const char *columns[] = {"s768", "s640", "l768", "averaged", "fused"};
    double sum[5] = {}, worst[5] = {2, 2, 2, 2, 2};
    int scenes = 0;
    std::printf("%-26s", "scene");
    for (const char *c : columns)
        std::printf(" %8s", c);
    std::printf("\n");
    for (int i = 0; i < set.count; ++i) {
        const QString name = set.nameOf(i);
        if (!chosen(name, only))
            continue;
        const QString folder = QDir(outDir).filePath(QStringLiteral("looks/") + name);
        const auto load = [&](const char *file) {
            const QImage img = QImage(folder + QLatin1Char('/') + QLatin1String(file)).convertToFormat(QImage::Format_Grayscale8);
            return grayMat(img).clone();
        };
        const cv::Mat s768 = load("s768.png"), truth = load("truth.png");
        if (s768.empty() || truth.empty())
            continue;
        const cv::Size grid = s768.size();
        const cv::Rect whole(0, 0, grid.width, grid.height);
        const auto onGrid = [&](const cv::Mat &m) {
            cv::Mat r;
            if (!m.empty())
                cv::resize(m, r, grid, 0, 0, cv::INTER_LINEAR);
            return r;
        };
        const cv::Mat s640 = onGrid(load("s640.png")), l768 = onGrid(load("l768.png"));
        cv::Mat zoom;
        cv::Rect cell;
        QFile f(folder + QStringLiteral("/z768.txt"));
        if (f.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> v = f.readAll().simplified().split(' ');
            const cv::Mat z = load("z768.png");
            if (v.size() == 6 && !z.empty()) {
                const double kx = double(grid.width) / v[4].toInt(), ky = double(grid.height) / v[5].toInt();
                cell = cv::Rect(int(std::lround(v[0].toInt() * kx)), int(std::lround(v[1].toInt() * ky)),
                                int(std::lround(v[2].toInt() * kx)), int(std::lround(v[3].toInt() * ky)))
                       & whole;
                if (cell.area() > 0) {
                    zoom = cv::Mat(grid, CV_8U, cv::Scalar(0));
                    cv::resize(z, zoom(cell), cell.size(), 0, 0, cv::INTER_AREA);
                }
            }
        }
        cv::Mat averaged = s768.clone();
        std::vector<SubjectMaskParts::GridLook> looks{{s768, whole}};
        if (!zoom.empty()) {
            cv::addWeighted(averaged(cell), 0.5, zoom(cell), 0.5, 0, averaged(cell));
            looks.push_back({zoom, cell});
        }
        looks.push_back({s640, whole});
        cv::Mat found(grid, CV_8U, cv::Scalar(0));
        for (const auto &look : looks)
            found |= look.confidence >= 128;
        const bool edge = ringShare(found) > 0;
        if (edge)
            looks.push_back({l768, whole});
        const double s[5] = {pickedIou(s768, truth), pickedIou(s640, truth), pickedIou(l768, truth),
                             pickedIou(averaged, truth), pickedIou(SubjectMaskParts::fusedLooks(looks), truth)};
        ++scenes;
        std::printf("%-26s", qPrintable(name));
        for (int k = 0; k < 5; ++k) {
            sum[k] += s[k];
            worst[k] = std::min(worst[k], s[k]);
            std::printf(" %8.3f", s[k]);
        }
        std::printf("%s\n", edge ? "  letterboxed look taken" : "");
        std::fflush(stdout);
    }
    std::printf("%-26s", "mean");
    for (double v : sum)
        std::printf(" %8.4f", v / std::max(scenes, 1));
    std::printf("\n%-26s", "worst");
    for (double v : worst)
        std::printf(" %8.3f", v);
    std::printf("\n");
    return 0;
}

// A way of bringing the learned finder's soft grid up to the working size.
struct EdgeVariant
{
    const char *name;
    double radiusCells; // the guided filter's window radius in grid cells; 0 = none
    double eps;         // its regularisation, as a spread of the guide's values
    bool colour;        // guided by the photo's colours instead of its luma
    float lo, hi;       // the tightening to an anti-aliased edge; lo >= hi = none
};

const EdgeVariant kEdgeVariants[] = {
    {"app (luma 1.2, 0.05)", 1.2, 0.05, false, 0.3f, 0.7f},
    {"bilinear", 0, 0, false, 1, 0},
    {"bilinear, tightened", 0, 0, false, 0.3f, 0.7f},
    {"luma 1.2, untightened", 1.2, 0.05, false, 1, 0},
    {"luma 0.6", 0.6, 0.05, false, 0.3f, 0.7f},
    {"luma 2.4", 2.4, 0.05, false, 0.3f, 0.7f},
    {"luma 1.2, 0.02", 1.2, 0.02, false, 0.3f, 0.7f},
    {"luma 1.2, 0.10", 1.2, 0.10, false, 0.3f, 0.7f},
    {"colour 1.2", 1.2, 0.05, true, 0.3f, 0.7f},
    {"colour 2.4", 2.4, 0.05, true, 0.3f, 0.7f},
    {"colour 1.2, 0.02", 1.2, 0.02, true, 0.3f, 0.7f},
    {"colour 2.4, 0.02", 2.4, 0.02, true, 0.3f, 0.7f},
    {"colour 1.2, untightened", 1.2, 0.05, true, 1, 0},
};
constexpr int kEdgeVariantCount = int(sizeof(kEdgeVariants) / sizeof(kEdgeVariants[0]));

cv::Mat upsampleVariant(const cv::Mat &small, const imagekit::Image &working, const EdgeVariant &v, const cv::Mat &rgbF,
                        const cv::Mat &lumaF)
{
    const int W = working.width(), H = working.height();
    cv::Mat up;
    cv::resize(small, up, cv::Size(W, H), 0, 0, cv::INTER_LINEAR);
    if (v.radiusCells > 0) {
        const double enlargement = double(W) / small.cols;
        const int radius = std::max(1, int(std::lround(v.radiusCells * enlargement)));
        cv::Mat out;
        cv::ximgproc::guidedFilter(v.colour ? rgbF : lumaF, up, out, radius, v.eps * v.eps, CV_32F);
        up = out;
    }
    if (v.lo < v.hi) {
        for (int y = 0; y < H; ++y) {
            float *row = up.ptr<float>(y);
            for (int x = 0; x < W; ++x) {
                const float t = std::clamp((row[x] - v.lo) / (v.hi - v.lo), 0.0f, 1.0f);
                row[x] = t * t * (3.0f - 2.0f * t);
            }
        }
    }
    cv::min(cv::max(up, 0.0), 1.0, up);
    return up;
}

// The soft grid the learned finder hands its upsampling, for the best-ranked instance.
cv::Mat chosenSoftGrid(const SubjectInstanceMap &map)
{
    const auto analysis = ProductCutoutCompositor::analyzeInstanceMask(map);
    const cv::Mat labels(map.height, map.width, CV_8U, const_cast<char *>(map.labels.constData()));
    const cv::Mat conf(map.height, map.width, CV_8U, const_cast<char *>(map.confidence.constData()));
    const int pick = analysis.ranked.isEmpty() ? 1 : analysis.ranked.first();
    const cv::Mat chosen = labels == pick, others = (labels != pick) & (labels != 0);
    const int reach = std::max(3, std::max(map.width, map.height) / 128) | 1;
    cv::Mat near;
    cv::dilate(chosen, near, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(reach, reach)));
    near &= ~others;
    cv::Mat small(map.height, map.width, CV_32F, cv::Scalar(0));
    conf.convertTo(small, CV_32F, 1.0 / 255.0);
    small.setTo(0, ~near);
    return small;
}

// The learned finder's look of each path (the preview's quick look at 1200 px, the export's full
// look at 2400 px), its best-ranked instance brought to the working size in each way above, then
// refined with the default edge shrink and feather as a cut-out is; also scored unrefined.
int runEdges(const SceneSet &set, const QString &only)
{
    const QString dir = DnnSubjectSegmenter::defaultModelDir();
    const DnnSubjectSegmenter finder(dir);
    struct Sum
    {
        double iou = 0, bf = 0, fine = 0, rawFine = 0;
    };
    std::vector<Sum> sums(size_t(2 * kEdgeVariantCount));
    int scenes = 0;
    for (int i = 0; i < set.count; ++i) {
        const QString name = set.nameOf(i);
        if (!chosen(name, only))
            continue;
        const EvaluationScenes::Scene scene = set.render(i);
        const double cover = cv::mean(grayMat(scene.truth))[0] / 255.0;
        if (cover < 0.02)
            continue;
        ++scenes;
        std::printf("%-26s", qPrintable(name));
        for (int path = 0; path < 2; ++path) {
            const bool preview = path == 0;
            const imagekit::Image working = ProductCutoutCompositor::downscaleIfNeeded(imagekit::Image(scene.photo), preview ? 1200 : 2400);
            const auto map = finder.findInstances(working, preview ? SubjectSegmenter::Look::quick : SubjectSegmenter::Look::full);
            if (!preview)
                finder.releaseLookMemory();
            if (!map || map->confidence.isEmpty())
                continue;
            const cv::Mat small = chosenSoftGrid(*map);
            const QImage rgb = working.bitmap().convertToFormat(QImage::Format_RGB888);
            cv::Mat rgbF;
            cv::Mat(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar *>(rgb.constBits()), size_t(rgb.bytesPerLine()))
                .convertTo(rgbF, CV_32FC3, 1.0 / 255.0);
            cv::Mat lumaF;
            cv::transform(rgbF, lumaF, cv::Matx13f(0.2126f, 0.7152f, 0.0722f));
            const double f = std::max(std::max(working.width(), working.height()) / 2400.0, 0.35);
            for (int k = 0; k < kEdgeVariantCount; ++k) {
                const cv::Mat up = upsampleVariant(small, working, kEdgeVariants[k], rgbF, lumaF);
                imagekit::FloatImage m = imagekit::FloatImage::fromMat(up.clone());
                const imagekit::FloatImage refined = ProductCutoutCompositor::refineMask(m, f * kShrink, f * kFeather, working.bitmap().size());
                const Score s = score(refined.toGray8(), scene.truth);
                const Score raw = score(m.toGray8(), scene.truth);
                Sum &t = sums[size_t(path * kEdgeVariantCount + k)];
                t.iou += s.iou;
                t.bf += s.bf;
                t.fine += s.fine;
                t.rawFine += raw.fine;
                if (k == 0)
                    std::printf("  %s fine %.3f (unrefined %.3f)", preview ? "preview" : "export", s.fine, raw.fine);
            }
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    for (int path = 0; path < 2; ++path)
        for (int k = 0; k < kEdgeVariantCount; ++k) {
            const Sum &t = sums[size_t(path * kEdgeVariantCount + k)];
            const int n = std::max(scenes, 1);
            std::printf("%-8s %-24s IoU %.4f  BF %.4f  fine %.4f  (unrefined fine %.4f)\n", path ? "export" : "preview",
                        kEdgeVariants[k].name, t.iou / n, t.bf / n, t.fine / n, t.rawFine / n);
        }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString command = args.value(1), outDir = args.value(2);
    if (command == QLatin1String("sheet") && !outDir.isEmpty())
        return runSheet(outDir);
    const auto set = sceneSet(args.value(3), QDir(outDir).filePath(QStringLiteral("cache")));
    const QString only = args.value(4);
    if (!outDir.isEmpty() && set && command == QLatin1String("paths"))
        return runPaths(*set, outDir, only);
    if (!outDir.isEmpty() && set && command == QLatin1String("scenes"))
        return runScenes(*set, outDir, only);
    if (!outDir.isEmpty() && set && command == QLatin1String("looks"))
        return runLooks(*set, outDir, only);
    if (!outDir.isEmpty() && set && command == QLatin1String("edges"))
        return runEdges(*set, only);
    if (!outDir.isEmpty() && set && command == QLatin1String("fuse"))
        return runFuse(*set, outDir, only);
    std::fprintf(stderr, "usage: cutout_eval paths|scenes|looks|edges|fuse <out folder> studio|tuning|tuning-wide|tuning-more|held|photos|photos-tuning [filter]\n"
                         "       cutout_eval sheet <out folder>\n");
    return 2;
}
