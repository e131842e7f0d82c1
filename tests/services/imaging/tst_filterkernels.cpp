#include "RudiruTest.h"
#include "platform/imagekit/SimdSupport.h"
#include "platform/imagekit/ImageKit.h"

#include <QRandomGenerator>
#include <QTest>

#include <opencv2/imgproc.hpp>
#include <opencv2/ximgproc/edge_filter.hpp>

#include <cmath>
#include <cstring>

using namespace imagekit;

namespace {

cv::Mat randomMat(int w, int h, int channels, quint32 seed)
{
    QRandomGenerator rng(seed);
    cv::Mat m(h, w, CV_32FC(channels));
    float *p = m.ptr<float>();
    for (std::size_t i = 0; i < m.total() * std::size_t(channels); ++i)
        p[i] = -0.2f + float(rng.generateDouble()) * 1.5f; // a few negative and over-bright values too
    return m;
}

// Where the two matrices first differ, as text; empty when every bit is the same.
QString firstDifference(const cv::Mat &got, const cv::Mat &expected)
{
    if (got.size() != expected.size() || got.type() != expected.type())
        return QStringLiteral("size or type differs");
    const int n = got.cols * got.channels();
    for (int y = 0; y < got.rows; ++y)
        for (int i = 0; i < n; ++i) {
            const float a = got.ptr<float>(y)[i], b = expected.ptr<float>(y)[i];
            if (std::memcmp(&a, &b, sizeof a) != 0)
                return QStringLiteral("row %1 value %2: %3, expected %4").arg(y).arg(i).arg(double(a), 0, 'g', 9)
                    .arg(double(b), 0, 'g', 9);
        }
    return {};
}

// The blur as written out: each row tap by tap from the left, then each column centre first and
// the pairs of rows outward, multiply and add apart (what OpenCV does where it cannot fuse them).
cv::Mat plainBlur(const cv::Mat &in, double sigma)
{
    const int half = int(std::ceil(3 * sigma)), w = in.cols, h = in.rows, cn = in.channels();
    const cv::Mat k = cv::getGaussianKernel(2 * half + 1, sigma, CV_32F);
    const float *t = k.ptr<float>();
    cv::Mat rows(in.size(), in.type()), out(in.size(), in.type());
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < w * cn; ++i) {
            float s = 0;
            for (int j = 0; j < 2 * half + 1; ++j)
                s += in.ptr<float>(y)[std::clamp(i / cn - half + j, 0, w - 1) * cn + i % cn] * t[j];
            rows.ptr<float>(y)[i] = s;
        }
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < w * cn; ++i) {
            const auto at = [&](int r) { return rows.ptr<float>(std::clamp(r, 0, h - 1))[i]; };
            float s = at(y) * t[half] + 0.0f;
            for (int j = 1; j <= half; ++j)
                s += (at(y + j) + at(y - j)) * t[half + j];
            out.ptr<float>(y)[i] = s;
        }
    return out;
}

// The noise reduction's formula: the luma-weighted 3x3 mean (neighbours row by row from the top,
// left to right), then smooth + k (smooth - 3x3 box), the box and the blend by OpenCV where the
// processor fuses multiply-adds, else written out.
cv::Mat noiseReductionReference(const cv::Mat &in, double level, double sharpness, bool fused)
{
    const int w = in.cols, h = in.rows;
    cv::Mat smooth = in.clone();
    if (level > 0) {
        const float inv = float(1.0 / level);
        const auto luma = [&](int y, int x) {
            const float *p = in.ptr<float>(std::clamp(y, 0, h - 1)) + 4 * std::clamp(x, 0, w - 1);
            return 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2];
        };
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float sum[4] = {0, 0, 0, 0}, total = 0;
                for (int j = -1; j <= 1; ++j)
                    for (int i = -1; i <= 1; ++i) {
                        const float wgt = std::max(1.0f - std::abs(luma(y + j, x + i) - luma(y, x)) * inv, 0.0f);
                        const float *p = in.ptr<float>(std::clamp(y + j, 0, h - 1)) + 4 * std::clamp(x + i, 0, w - 1);
                        for (int c = 0; c < 4; ++c)
                            sum[c] += p[c] * wgt;
                        total += wgt;
                    }
                for (int c = 0; c < 4; ++c)
                    smooth.ptr<float>(y)[4 * x + c] = sum[c] / total;
            }
    }
    if (!(sharpness > 0))
        return smooth;
    cv::Mat box, out(in.size(), in.type());
    cv::blur(smooth, box, cv::Size(3, 3), cv::Point(-1, -1), cv::BORDER_REPLICATE);
    if (fused) {
        cv::addWeighted(smooth, 1.0 + sharpness, box, -sharpness, 0.0, out);
        return out;
    }
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < 4 * w; ++i)
            out.ptr<float>(y)[i] =
                float(double(smooth.ptr<float>(y)[i]) * (1.0 + sharpness) + double(box.ptr<float>(y)[i]) * -sharpness);
    return out;
}

// Runs a block with the four-lane forms, and back.
struct NarrowLanes {
    explicit NarrowLanes(bool on) { SimdSupport::setNarrowForTesting(on); }
    ~NarrowLanes() { SimdSupport::setNarrowForTesting(false); }
};

} // namespace

// The kit's wide loops against what they stand in for, bit for bit: OpenCV's blurs and blend on
// this processor, the noise reduction's own formula, and the four-lane forms; and the guided
// filter against OpenCV's contrib one.
class FilterKernelsTest : public QObject {
    Q_OBJECT
private slots:
    void blurMatchesOpenCv_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("channels");
        QTest::addColumn<double>("sigma");
        QTest::addColumn<bool>("narrow");
        QTest::newRow("12 MP luma band") << 4032 << 40 << 1 << 3.2 << false;
        QTest::newRow("colour, odd width") << 37 << 25 << 4 << 1.89 << false;
        QTest::newRow("shorter than the kernel") << 161 << 6 << 4 << 3.2 << false;
        QTest::newRow("a shadow reference, reach beyond 32") << 114 << 64 << 4 << 14.0 << false;
        QTest::newRow("two by two") << 2 << 2 << 1 << 0.9 << false;
        QTest::newRow("narrow, a tail of five") << 21 << 30 << 1 << 1.35 << true;
        QTest::newRow("narrow colour") << 19 << 17 << 4 << 3.2 << true;
    }
    void blurMatchesOpenCv()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, channels);
        QFETCH(double, sigma);
        QFETCH(bool, narrow);
        const NarrowLanes lanes(narrow);
        const cv::Mat in = randomMat(width, height, channels, quint32(width * 31 + height));
        cv::Mat expected;
        if (SimdSupport::fma()) {
            const int half = int(std::ceil(3 * sigma));
            cv::GaussianBlur(in, expected, cv::Size(2 * half + 1, 2 * half + 1), sigma, sigma, cv::BORDER_REPLICATE);
        } else {
            expected = plainBlur(in, sigma);
        }
        FilterScratch scratch;
        const FloatImage out = gaussianBlur(FloatImage::fromMat(in), sigma, scratch, 0);
        const QString difference = firstDifference(out.mat(), expected);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void noiseReductionMatchesItsFormula_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<double>("level");
        QTest::addColumn<double>("sharpness");
        QTest::addColumn<bool>("inPlace");
        QTest::addColumn<bool>("narrow");
        QTest::newRow("both, in place") << 37 << 23 << 0.014 << 0.43 << true << false;
        QTest::newRow("both, apart") << 64 << 9 << 0.005 << 0.48 << false << false;
        QTest::newRow("smoothing only") << 13 << 11 << 0.02 << 0.0 << true << false;
        QTest::newRow("sharpening only") << 11 << 13 << 0.0 << 0.4 << true << false;
        QTest::newRow("one pixel wide") << 1 << 7 << 0.01 << 0.4 << true << false;
        QTest::newRow("one row") << 9 << 1 << 0.01 << 0.4 << false << false;
        QTest::newRow("narrow, both") << 29 << 10 << 0.014 << 0.43 << true << true;
    }
    void noiseReductionMatchesItsFormula()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(double, level);
        QFETCH(double, sharpness);
        QFETCH(bool, inPlace);
        QFETCH(bool, narrow);
        const NarrowLanes lanes(narrow);
        const cv::Mat in = randomMat(width, height, 4, quint32(width + 7 * height));
        const cv::Mat expected = noiseReductionReference(in, level, sharpness, SimdSupport::fma());
        FilterScratch scratch;
        FloatImage source = FloatImage::fromMat(scratch.take(0, height, width, CV_32FC4));
        in.copyTo(source.mat());
        const FloatImage out = noiseReduction(source, level, sharpness, scratch, inPlace ? 0 : 1);
        QCOMPARE(out.mat().data == source.mat().data, inPlace);
        const QString difference = firstDifference(out.mat(), expected);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        // The form without a caller's scratch is the same filter.
        QVERIFY(firstDifference(noiseReduction(FloatImage::fromMat(in.clone()), level, sharpness).mat(), expected)
                    .isEmpty());
    }

    // Both cube lookups run two pixels per eight-lane vector where the processor allows; each lane
    // does its four-lane twin's arithmetic, transparent and half-covered pixels included.
    void cubeLanesMatch()
    {
        constexpr int dim = 9;
        auto data = std::make_shared<std::vector<float>>();
        for (int b = 0; b < dim; ++b)
            for (int g = 0; g < dim; ++g)
                for (int r = 0; r < dim; ++r) {
                    const float rf = r / 8.0f, gf = g / 8.0f, bf = b / 8.0f;
                    data->insert(data->end(), {std::sqrt(0.8f * rf + 0.2f * gf), gf * gf * 0.9f + 0.05f,
                                               0.5f * bf + 0.4f * rf * gf, 1.0f});
                }
        const ColorCube cube{dim, data};
        QRandomGenerator rng(11);
        FloatImage floats(37, 5, 4);
        QImage bytes(37, 5, QImage::Format_RGBA8888_Premultiplied);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 37; ++x) {
                const int kind = int(rng.bounded(8)); // mostly opaque, some clear, some half covered
                const float a = kind == 0 ? 0.0f : kind == 1 ? float(rng.generateDouble()) : 1.0f;
                float *p = floats.pixel(x, y);
                for (int c = 0; c < 3; ++c)
                    p[c] = (-0.1f + float(rng.generateDouble()) * 1.2f) * a;
                p[3] = a;
                const int a8 = int(a * 255);
                bytes.setPixel(x, y, qRgba(int(rng.bounded(a8 + 1)), int(rng.bounded(a8 + 1)), int(rng.bounded(a8 + 1)), a8));
            }
        const FloatImage wide = applyColorCube(floats, cube);
        const Image wideBytes = applyColorCube(Image(bytes), cube);
        const NarrowLanes lanes(true);
        QVERIFY(firstDifference(applyColorCube(floats, cube).mat(), wide.mat()).isEmpty());
        QCOMPARE(applyColorCube(Image(bytes), cube).bitmap(), wideBytes.bitmap());
    }

    // The kit's guided filter is written on box means; OpenCV's contrib filter, which the
    // application no longer loads, agrees to float rounding.
    void guidedFilterMatchesOpenCvContrib_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("radius");
        QTest::addColumn<double>("eps");
        QTest::newRow("mask, small window") << 80 << 40 << 1 << 3 << 0.0025;
        QTest::newRow("mask, window beyond the height") << 120 << 30 << 1 << 22 << 0.0064;
        QTest::newRow("colour") << 61 << 47 << 4 << 5 << 0.01;
    }
    void guidedFilterMatchesOpenCvContrib()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, channels);
        QFETCH(int, radius);
        QFETCH(double, eps);
        // A guide with an edge at 40 % of the width and an image whose edge is a few pixels off.
        cv::Mat guide = randomMat(width, height, 1, 3) * 0.05;
        cv::Mat image = randomMat(width, height, channels, 4) * 0.05;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                guide.at<float>(y, x) += x < width * 2 / 5 ? 0.2f : 0.8f;
                for (int c = 0; c < channels; ++c)
                    image.ptr<float>(y)[x * channels + c] += x < width * 2 / 5 + 4 ? 0.0f : 0.9f - 0.2f * c;
            }
        cv::Mat expected;
        cv::ximgproc::guidedFilter(guide, image, expected, radius, eps, CV_32F);
        const FloatImage out = guidedFilter(FloatImage::fromMat(guide), FloatImage::fromMat(image), radius, eps);
        QCOMPARE(out.mat().type(), expected.type());
        QVERIFY2(cv::norm(out.mat(), expected, cv::NORM_INF) < 1e-4,
                 qPrintable(QString::number(cv::norm(out.mat(), expected, cv::NORM_INF))));
    }
};

RUDIRU_TEST(FilterKernelsTest);

#include "tst_filterkernels.moc"
