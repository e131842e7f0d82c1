#include "RudiruTest.h"
#include "services/GradingKernels.h"

#include <QRandomGenerator>
#include <QtTest>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>

namespace K = GradingKernels;
using V4 = K::lanes::V4;

namespace {

// One row of pixels; a value per channel and a few inputs per pixel.
struct Row
{
    int width = 0;
    std::array<std::array<float, 12>, 12> px{}; // r, g, b, then the kernel's extra inputs
};

Row randomRow(QRandomGenerator &random, int width, float lo, float hi)
{
    Row row;
    row.width = width;
    for (auto &p : row.px)
        for (float &v : p)
            v = lo + float(random.generateDouble()) * (hi - lo);
    return row;
}

using Scalar = std::function<void(std::array<float, 12> &)>;
using Lanes = std::function<void(V4 &, V4 &, V4 &, const std::array<V4, 9> &)>;

// The lanes kernel over the row in groups of four (a short last group padded with the next
// pixels' values, as if the row went on) against the scalar kernel pixel by pixel.
void compareRow(const Row &row, const Scalar &scalar, const Lanes &lanes, const QByteArray &what,
                float bound = 1e-6f)
{
    for (int x0 = 0; x0 < row.width; x0 += 4) {
        V4 r, g, b;
        std::array<V4, 9> extra{};
        for (int lane = 0; lane < 4; ++lane) {
            const auto &p = row.px[std::size_t(x0 + lane)];
            r[lane] = p[0];
            g[lane] = p[1];
            b[lane] = p[2];
            for (std::size_t e = 0; e < extra.size(); ++e)
                extra[e][lane] = p[3 + e];
        }
        lanes(r, g, b, extra);
        for (int lane = 0; lane < 4 && x0 + lane < row.width; ++lane) {
            std::array<float, 12> p = row.px[std::size_t(x0 + lane)];
            scalar(p);
            const float got[3] = {r[lane], g[lane], b[lane]};
            for (int c = 0; c < 3; ++c) {
                const float tolerance = bound * std::max(1.0f, std::abs(p[std::size_t(c)]));
                if (!(std::abs(got[c] - p[std::size_t(c)]) <= tolerance))
                    QFAIL(qPrintable(QStringLiteral("%1 width %2 pixel %3 channel %4: lanes %5, scalar %6")
                                         .arg(QString::fromLatin1(what)).arg(row.width).arg(x0 + lane).arg(c)
                                         .arg(double(got[c]), 0, 'g', 9).arg(double(p[std::size_t(c)]), 0, 'g', 9)));
            }
        }
    }
}

// Seven planes of eight pixels: r, g, b, then the kernel's extra inputs.
using Group = std::array<std::array<float, 8>, 7>;
enum Kernel { kShoulder, kShadow, kShadowWithMask, kClarity, kGrain, kKernelCount };

template <class V>
void runKernel(int kernel, V &r, V &g, V &b, V e0, V e1, V e2, V e3)
{
    switch (kernel) {
    case kShoulder: K::lanes::headroomShoulder(r, g, b, 0.84f); break;
    case kShadow: K::lanes::illuminationShadowErase<false>(r, g, b, e0, e1, e2, e3, 0.7f); break;
    case kShadowWithMask: K::lanes::illuminationShadowErase<true>(r, g, b, e0, e1, e2, e3, 0.7f); break;
    case kClarity: K::lanes::selectiveMidtoneClarity(r, g, b, e0, 0.6f, 0.8f); break;
    case kGrain: K::lanes::midtoneFilmGrain(r, g, b, e0, 0.03f); break;
    }
}

template <class V>
void runGroup(int kernel, Group &group, int first)
{
    V v[7];
    for (int i = 0; i < 7; ++i)
        std::memcpy(&v[i], &group[std::size_t(i)][std::size_t(first)], sizeof(V));
    runKernel(kernel, v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
    for (int i = 0; i < 3; ++i)
        std::memcpy(&group[std::size_t(i)][std::size_t(first)], &v[i], sizeof(V));
}

void runNarrow(int kernel, Group &group)
{
    runGroup<V4>(kernel, group, 0);
    runGroup<V4>(kernel, group, 4);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KERNELS_WIDE 1
// Built as the renderer builds its wide passes: everything inlined, AVX2 on.
__attribute__((target("avx2"), flatten)) void runWide(int kernel, Group &group)
{
    runGroup<K::lanes::V8>(kernel, group, 0);
}
#endif

}

// The renderer runs its rows through the four- or eight-lane kernels and only the row ends through the
// scalar ones; both must agree on any input.
class GradingKernelsTest : public QObject
{
    Q_OBJECT

    static constexpr int kRowsPerWidth = 400;

    template <typename Check>
    void forRandomRows(float lo, float hi, Check check)
    {
        QRandomGenerator random(20261226);
        for (int width = 1; width <= 9; ++width)
            for (int i = 0; i < kRowsPerWidth; ++i) {
                check(randomRow(random, width, lo, hi));
                if (QTest::currentTestFailed())
                    return;
            }
    }

private slots:
    // The roll-off divides by the luma after the polynomial exponential, which doubles that
    // function's relative error of 1e-6 at worst; still a thousandth of one byte level.
    void headroomShoulder()
    {
        for (float knee : {0.72f, 0.84f, 0.95f})
            forRandomRows(-0.2f, 1.8f, [&](const Row &row) {
                compareRow(
                    row, [&](auto &p) { K::headroomShoulder(p[0], p[1], p[2], knee); },
                    [&](V4 &r, V4 &g, V4 &b, const auto &) { K::lanes::headroomShoulder(r, g, b, knee); },
                    "shoulder", 2e-6f);
            });
    }

    void illuminationShadowErase()
    {
        for (bool hasMask : {false, true})
            forRandomRows(-0.1f, 1.1f, [&](const Row &row) {
                compareRow(
                    row,
                    [&](auto &p) {
                        K::illuminationShadowErase(p[0], p[1], p[2], p[3], p[4], p[5], hasMask ? p[6] : 1.0f, 0.7f,
                                                   hasMask);
                    },
                    [&](V4 &r, V4 &g, V4 &b, const auto &e) {
                        if (hasMask)
                            K::lanes::illuminationShadowErase<true>(r, g, b, e[0], e[1], e[2], e[3], 0.7f);
                        else
                            K::lanes::illuminationShadowErase<false>(r, g, b, e[0], e[1], e[2], V4{}, 0.7f);
                    },
                    hasMask ? "shadow erase with mask" : "shadow erase");
            });
    }

    void selectiveMidtoneClarity()
    {
        for (float protection : {0.0f, 0.8f})
            forRandomRows(-0.1f, 1.1f, [&](const Row &row) {
                compareRow(
                    row, [&](auto &p) { K::selectiveMidtoneClarity(p[0], p[1], p[2], p[3], p[4], p[5], 0.6f, protection); },
                    [&](V4 &r, V4 &g, V4 &b, const auto &e) {
                        const V4 blurLuma = K::lanes::luma4(K::lanes::vmax(e[0], V4{}), K::lanes::vmax(e[1], V4{}),
                                                            K::lanes::vmax(e[2], V4{}));
                        K::lanes::selectiveMidtoneClarity(r, g, b, blurLuma, 0.6f, protection);
                    },
                    "clarity");
            });
    }

    void midtoneFilmGrain()
    {
        forRandomRows(-0.1f, 1.1f, [&](const Row &row) {
            compareRow(
                row, [&](auto &p) { K::midtoneFilmGrain(p[0], p[1], p[2], p[3], 0.03f); },
                [&](V4 &r, V4 &g, V4 &b, const auto &e) { K::lanes::midtoneFilmGrain(r, g, b, e[0], 0.03f); },
                "grain");
        });
    }

    // Where the processor has AVX2 the renderer runs eight lanes at once; full-quality output
    // must not change by a bit, so each kernel must give exactly the four-lane results.
    void eightLanesMatchFour()
    {
#ifdef KERNELS_WIDE
        if (!__builtin_cpu_supports("avx2"))
            QSKIP("no AVX2 on this processor");
        QRandomGenerator random(4242);
        for (int kernel = 0; kernel < kKernelCount; ++kernel)
            for (int i = 0; i < 4000; ++i) {
                Group group;
                for (auto &plane : group)
                    for (float &v : plane)
                        v = -0.2f + float(random.generateDouble()) * 1.6f;
                Group wide = group;
                runNarrow(kernel, group);
                runWide(kernel, wide);
                for (std::size_t c = 0; c < 3; ++c)
                    if (std::memcmp(group[c].data(), wide[c].data(), sizeof group[c]) != 0)
                        QFAIL(qPrintable(QStringLiteral("kernel %1 group %2 channel %3 differs").arg(kernel).arg(i).arg(c)));
            }
#else
        QSKIP("eight lanes run only on x86-64");
#endif
    }
};

RUDIRU_TEST(GradingKernelsTest);

#include "tst_gradingkernels.moc"
