// Cut-out quality on the evaluation scenes, finder by finder (the OpenCV finder, the learned
// model alone, the model letterboxed, and the combination the app uses): mask IoU against the
// known product shape, boundary F at 0.2 % of the diagonal, the halo (CIE76 colour difference of
// the cut-out over mid grey, 2 to 5 pixels outside the true outline), session times on a 12 MP
// photo, and a contact sheet of real photos from Debian packages for looking at.
//
//   cutout_eval <out folder>                      the table, the timings and the contact sheet
//   cutout_eval <out folder> <scene filter>       the table's rows of scenes whose name holds it
//   cutout_eval --memory <finder> <preview|export> one 12 MP session; prints its peak memory
#include "EvaluationScenes.h"

#include "platform/DnnSubjectSegmenter.h"
#include "platform/imagekit/GeometryFilters.h"
#include "platform/imagekit/Image.h"
#include "services/ProductCutoutCompositor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct Finder
{
    const char *name;
    std::unique_ptr<SubjectSegmenter> segmenter;
};

std::vector<Finder> finders(bool withModel)
{
    std::vector<Finder> out;
    out.push_back({"opencv", std::make_unique<OpenCvSubjectSegmenter>()});
    if (!withModel)
        return out;
    const QString dir = DnnSubjectSegmenter::defaultModelDir();
    DnnSubjectSegmenter::Options alone;
    alone.combine = false;
    out.push_back({"model", std::make_unique<DnnSubjectSegmenter>(dir, alone)});
    DnnSubjectSegmenter::Options boxed = alone;
    boxed.letterbox = true;
    out.push_back({"letterbox", std::make_unique<DnnSubjectSegmenter>(dir, boxed)});
    out.push_back({"combined", std::make_unique<DnnSubjectSegmenter>(dir)});
    return out;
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

struct Score
{
    double iou = 0, boundaryF = 0, halo = 0, ms = 0;
    bool ok = false;
};

Score score(const ProductCutoutCompositor &compositor, const imagekit::Image &photo, const QImage &truthFull, bool preview,
            const QString &maskFile = {})
{
    Score s;
    QElapsedTimer timer;
    timer.start();
    const auto session = compositor.createMaskSession(photo, preview);
    s.ms = timer.nsecsElapsed() / 1e6;
    if (!session)
        return s;
    s.ok = true;
    const QSize size = session->rawMaskCG.size();
    const QImage mask = session->rawMaskCG.convertToFormat(QImage::Format_Grayscale8);
    if (!maskFile.isEmpty())
        mask.scaled(512, 512, Qt::KeepAspectRatio, Qt::SmoothTransformation).save(maskFile);
    cv::Mat truth;
    cv::resize(grayMat(truthFull), truth, cv::Size(size.width(), size.height()), 0, 0, cv::INTER_AREA);
    const cv::Mat a = grayMat(mask) > 127, b = truth > 127;
    s.iou = double(cv::countNonZero(a & b)) / std::max(cv::countNonZero(a | b), 1);
    const double tolerance = 0.002 * std::hypot(size.width(), size.height());
    const cv::Mat ea = boundaryOf(a), eb = boundaryOf(b);
    const double precision = boundaryMatch(ea, eb, tolerance), recall = boundaryMatch(eb, ea, tolerance);
    s.boundaryF = precision + recall > 0 ? 2 * precision * recall / (precision + recall) : 0;

    const imagekit::Image cut = compositor.extractForegroundCutout(photo, 1.0, 0.8, &*session);
    cv::Mat inner, outer;
    cv::dilate(b, inner, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(5, 5)));
    cv::dilate(b, outer, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(11, 11)));
    const cv::Mat band = outer & ~inner;
    const QImage bits = cut.bitmap();
    cv::Mat over(band.size(), CV_32FC3);
    for (int y = 0; y < band.rows; ++y) {
        const uchar *q = bits.constScanLine(y);
        cv::Vec3f *o = over.ptr<cv::Vec3f>(y);
        for (int x = 0; x < band.cols; ++x) {
            const float inv = 1.0f - q[4 * x + 3] / 255.0f;
            for (int c = 0; c < 3; ++c)
                o[x][c] = (q[4 * x + c] + 128.0f * inv) / 255.0f; // premultiplied over grey
        }
    }
    cv::Mat lab;
    cv::cvtColor(over, lab, cv::COLOR_RGB2Lab);
    cv::Mat greyPixel(1, 1, CV_32FC3, cv::Scalar::all(128.0 / 255.0)), greyLab;
    cv::cvtColor(greyPixel, greyLab, cv::COLOR_RGB2Lab);
    const cv::Vec3f g = greyLab.at<cv::Vec3f>(0, 0);
    double sum = 0;
    long long n = 0;
    for (int y = 0; y < band.rows; ++y) {
        const uchar *m = band.ptr<uchar>(y);
        const cv::Vec3f *l = lab.ptr<cv::Vec3f>(y);
        for (int x = 0; x < band.cols; ++x)
            if (m[x]) {
                sum += cv::norm(l[x] - g);
                ++n;
            }
    }
    s.halo = n ? sum / n : 0;
    return s;
}

// The photo at 12 MP, the size the camera delivers.
imagekit::Image photo12MP()
{
    return imagekit::resize(imagekit::Image(EvaluationScenes::render(0).photo), QSize(4032, 3024));
}

int memoryRun(const QString &finderName, bool preview)
{
    const imagekit::Image photo = photo12MP();
    for (Finder &f : finders(true)) {
        if (finderName != QLatin1String(f.name))
            continue;
        const ProductCutoutCompositor compositor(f.segmenter.get());
        struct rusage before {};
        getrusage(RUSAGE_SELF, &before);
        const auto session = compositor.createMaskSession(photo, preview);
        if (session)
            compositor.extractForegroundCutout(photo, 1.0, 0.8, &*session);
        struct rusage after {};
        getrusage(RUSAGE_SELF, &after);
        std::printf("%-10s %-8s peak %.0f MB (%.0f MB before the session)\n", f.name, preview ? "preview" : "export",
                    after.ru_maxrss / 1024.0, before.ru_maxrss / 1024.0);
        return 0;
    }
    std::printf("no finder %s\n", qPrintable(finderName));
    return 1;
}

// Real photos shipped in Debian packages (opencv-doc, python3-skimage): products, fruit, a cup,
// a plant in a pot, a box in clutter.
QStringList realPhotos()
{
    const QString cv = QStringLiteral("/usr/share/doc/opencv-doc/examples/data/");
    const QString sk = QStringLiteral("/usr/lib/python3/dist-packages/skimage/data/");
    QStringList out;
    for (const QString &p : {sk + "coffee.png", cv + "fruits.jpg", cv + "apple.jpg", cv + "orange.jpg",
                             cv + "aloeL.jpg", cv + "box_in_scene.png", cv + "box.png", sk + "chelsea.png",
                             cv + "butterfly.jpg", sk + "rocket.jpg", cv + "HappyFish.jpg", cv + "home.jpg"})
        if (QFileInfo::exists(p))
            out << p;
    return out;
}

// A cut-out over a checkerboard, fitted into a cell.
QImage onChecker(const imagekit::Image &cut, QSize cell)
{
    QImage out(cell, QImage::Format_RGB32);
    QPainter p(&out);
    for (int y = 0; y < cell.height(); y += 16)
        for (int x = 0; x < cell.width(); x += 16)
            p.fillRect(x, y, 16, 16, ((x + y) / 16) % 2 ? QColor(200, 200, 200) : QColor(150, 150, 150));
    const QImage img = cut.bitmap().scaled(cell, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    p.drawImage((cell.width() - img.width()) / 2, (cell.height() - img.height()) / 2, img);
    return out;
}

void contactSheet(std::vector<Finder> &all, const QString &outDir)
{
    const QStringList photos = realPhotos();
    if (photos.isEmpty())
        return;
    const QSize cell(320, 240);
    QImage sheet(cell.width() * int(all.size() + 1), cell.height() * int(photos.size()), QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    p.setPen(Qt::black);
    std::printf("\nreal photos (export session ms per finder; the cut-outs are on %s/real-photos.png)\n",
                qPrintable(outDir));
    for (int row = 0; row < photos.size(); ++row) {
        const imagekit::Image photo{QImage(photos[row])};
        const QImage shown = photo.bitmap().scaled(cell, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        p.drawImage(0, row * cell.height(), shown);
        p.drawText(4, row * cell.height() + 14, QFileInfo(photos[row]).fileName());
        std::printf("%-20s", qPrintable(QFileInfo(photos[row]).fileName()));
        for (size_t i = 0; i < all.size(); ++i) {
            const ProductCutoutCompositor compositor(all[i].segmenter.get());
            QElapsedTimer timer;
            timer.start();
            const auto session = compositor.createMaskSession(photo, false);
            const double ms = timer.nsecsElapsed() / 1e6;
            const imagekit::Image cut = compositor.extractForegroundCutout(photo, 1.0, 0.8, session ? &*session : nullptr);
            p.drawImage(int(i + 1) * cell.width(), row * cell.height(), onChecker(cut, cell));
            if (row == 0)
                p.drawText(int(i + 1) * cell.width() + 4, 14, QString::fromLatin1(all[i].name));
            std::printf(" %10.0f", ms);
        }
        std::printf("\n");
    }
    p.end();
    sheet.save(outDir + QStringLiteral("/real-photos.png"));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc > 3 && QByteArray(argv[1]) == "--memory")
        return memoryRun(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]) == "preview");
    const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("cutout-eval");
    QDir().mkpath(outDir);
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const bool withModel = DnnSubjectSegmenter::modelFilesPresent(DnnSubjectSegmenter::defaultModelDir());
    if (!withModel)
        std::printf("no subject model in %s: only the OpenCV finder is measured\n",
                    qPrintable(DnnSubjectSegmenter::defaultModelDir()));
    std::vector<Finder> all = finders(withModel);

    struct Totals
    {
        double iou = 0, bf = 0, halo = 0, worst = 2;
        int below = 0, scenes = 0;
        QString worstName;
    };
    std::vector<Totals> totals(all.size()), previewTotals(all.size());
    std::printf("export sessions: IoU / boundary F / halo dE per finder\n%-24s", "scene");
    for (const Finder &f : all)
        std::printf(" | %-20s", f.name);
    std::printf("\n");
    for (int i = 0; i < EvaluationScenes::count(); ++i) {
        if (!only.isEmpty() && !EvaluationScenes::name(i).contains(only))
            continue;
        const EvaluationScenes::Scene scene = EvaluationScenes::render(i);
        const imagekit::Image photo(scene.photo);
        std::printf("%-24s", qPrintable(scene.name));
        for (size_t k = 0; k < all.size(); ++k) {
            const ProductCutoutCompositor compositor(all[k].segmenter.get());
            for (const bool preview : {false, true}) {
                const Score s = score(compositor, photo, scene.truth, preview,
                                      preview ? QString()
                                              : outDir + QStringLiteral("/%1-%2.png").arg(scene.name, QLatin1String(all[k].name)));
                Totals &t = (preview ? previewTotals : totals)[k];
                ++t.scenes;
                t.iou += s.iou;
                t.bf += s.boundaryF;
                t.halo += s.halo;
                t.below += s.iou < 0.8;
                if (s.iou < t.worst) {
                    t.worst = s.iou;
                    t.worstName = scene.name;
                }
                if (!preview)
                    std::printf(" | %.3f %.3f %5.2f", s.iou, s.boundaryF, s.halo);
            }
        }
        std::printf("\n");
        std::fflush(stdout);
        scene.photo.scaled(512, 512, Qt::KeepAspectRatio, Qt::SmoothTransformation)
            .save(outDir + QStringLiteral("/%1-photo.png").arg(scene.name));
    }
    for (const bool preview : {false, true}) {
        std::printf("\n%s sessions:\n", preview ? "preview" : "export");
        for (size_t k = 0; k < all.size(); ++k) {
            const Totals &t = (preview ? previewTotals : totals)[k];
            const int n = std::max(t.scenes, 1);
            std::printf("  %-10s mean IoU %.4f  worst %.4f (%s)  below 0.80: %d  boundary F %.4f  halo %.2f dE\n",
                        all[k].name, t.iou / n, t.worst, qPrintable(t.worstName), t.below, t.bf / n, t.halo / n);
        }
    }

    if (!only.isEmpty())
        return 0; // a look at some scenes only
    // Session times on a 12 MP photo, after one warm-up run (which loads the model).
    const imagekit::Image big = photo12MP();
    std::printf("\n12 MP sessions (ms, best of 3 after a warm-up):\n");
    for (Finder &f : all) {
        const ProductCutoutCompositor compositor(f.segmenter.get());
        std::printf("  %-10s", f.name);
        for (const bool preview : {true, false}) {
            compositor.createMaskSession(big, preview);
            double best = 1e12;
            for (int r = 0; r < 3; ++r) {
                QElapsedTimer timer;
                timer.start();
                compositor.createMaskSession(big, preview);
                best = std::min(best, timer.nsecsElapsed() / 1e6);
            }
            std::printf(" %s %6.0f", preview ? "preview" : "export", best);
        }
        std::printf("\n");
    }
    contactSheet(all, outDir);
    return 0;
}
