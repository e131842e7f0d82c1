// Cut-out quality on the evaluation scenes: mask IoU against the known product shape, the
// colour left of the old background in a thin band outside the product, and session time.
// Writes a few masks and composites as PNGs for looking at.
#include "EvaluationScenes.h"

#include "platform/imagekit/Image.h"
#include "services/ProductCutoutCompositor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>

#include <opencv2/imgproc.hpp>

#include <cstdio>

namespace {

cv::Mat grayMat(const QImage &gray)
{
    return cv::Mat(gray.height(), gray.width(), CV_8U, const_cast<uchar *>(gray.constBits()), size_t(gray.bytesPerLine()));
}

QImage toGray(const QImage &mask)
{
    if (mask.format() == QImage::Format_Grayscale8)
        return mask;
    return mask.convertToFormat(QImage::Format_Grayscale8);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("cutout-eval");
    QDir().mkpath(outDir);
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString(); // scenes whose name holds this
    const ProductCutoutCompositor &compositor = ProductCutoutCompositor::shared();

    int scenes = 0;
    double iouSum = 0, bandSum = 0, worstIou = 2, worstBand = -1;
    QString worstIouName, worstBandName;
    std::printf("%-24s %11s %7s %9s %10s\n", "scene", "size", "IoU", "halo", "session ms");
    for (int i = 0; i < EvaluationScenes::count(); ++i) {
        if (!only.isEmpty() && !EvaluationScenes::name(i).contains(only))
            continue;
        const EvaluationScenes::Scene scene = EvaluationScenes::render(i);
        const imagekit::Image photo(scene.photo);
        QElapsedTimer timer;
        timer.start();
        const auto session = compositor.createMaskSession(photo, false);
        const double ms = timer.nsecsElapsed() / 1e6;
        if (!session) {
            std::printf("%-24s no session\n", qPrintable(scene.name));
            worstIou = 0;
            worstIouName = scene.name;
            continue;
        }
        const QSize size = session->rawMaskCG.size();
        const QImage mask = toGray(session->rawMaskCG);
        cv::Mat truth;
        cv::resize(grayMat(scene.truth), truth, cv::Size(size.width(), size.height()), 0, 0, cv::INTER_AREA);
        const cv::Mat a = grayMat(mask) > 127, b = truth > 127;
        const double iou = double(cv::countNonZero(a & b)) / std::max(cv::countNonZero(a | b), 1);

        // Halo: the cut-out over mid grey, 2 to 5 pixels outside the true outline, should show
        // only the grey.
        const imagekit::Image cut = compositor.extractForegroundCutout(photo, 1.0, 0.8, &*session);
        cv::Mat inner, outer;
        cv::dilate(b, inner, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(5, 5)));
        cv::dilate(b, outer, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(11, 11)));
        const cv::Mat band = outer & ~inner;
        double err = 0;
        long long n = 0;
        const QImage cutBits = cut.bitmap();
        for (int y = 0; y < band.rows; ++y) {
            const uchar *bandRow = band.ptr<uchar>(y);
            const uchar *px = cutBits.constScanLine(y);
            for (int x = 0; x < band.cols; ++x) {
                if (!bandRow[x])
                    continue;
                const uchar *q = px + 4 * x;
                const double inv = 1.0 - q[3] / 255.0;
                for (int c = 0; c < 3; ++c)
                    err += std::abs(q[c] + 128.0 * inv - 128.0);
                n += 3;
            }
        }
        const double halo = n ? err / n : 0;
        std::printf("%-24s %5dx%-5d %7.4f %9.2f %10.0f\n", qPrintable(scene.name), scene.photo.width(),
                    scene.photo.height(), iou, halo, ms);
        ++scenes;
        iouSum += iou;
        bandSum += halo;
        if (iou < worstIou) {
            worstIou = iou;
            worstIouName = scene.name;
        }
        if (halo > worstBand) {
            worstBand = halo;
            worstBandName = scene.name;
        }
        mask.scaled(768, 768, Qt::KeepAspectRatio, Qt::SmoothTransformation)
            .save(outDir + QStringLiteral("/%1-mask.png").arg(scene.name));
        scene.photo.scaled(768, 768, Qt::KeepAspectRatio, Qt::SmoothTransformation)
            .save(outDir + QStringLiteral("/%1-photo.png").arg(scene.name));
        if (i % 4 == 0) {
            static const char *backdrops[] = {"studio_marble_podium", "studio_light_oak", "studio_sunlit_window",
                                              "studio_terrazzo", "studio_espresso_wood", "studio_soft_bokeh",
                                              "studio_travertine"};
            BackdropCompositeConfig config;
            config.presetId = QString::fromLatin1(backdrops[(i / 4) % 7]);
            const imagekit::Image out = compositor.composite(photo, {}, &*session, config, {}, QSize(2048, 2048));
            out.bitmap().scaled(1024, 1024, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                .save(outDir + QStringLiteral("/%1-composite.png").arg(scene.name));
        }
    }
    const int count = std::max(scenes, 1);
    std::printf("\nscenes %d  mean IoU %.4f  worst %.4f (%s)  mean halo %.2f  worst %.2f (%s)\n", count,
                iouSum / count, worstIou, qPrintable(worstIouName), bandSum / count, worstBand,
                qPrintable(worstBandName));
    return 0;
}
