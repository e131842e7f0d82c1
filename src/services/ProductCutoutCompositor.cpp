/*
 * Builds cutout mask sessions: a working image, a grey mask of the subject at the same size, and
 * the label grid the mask was made from. An image is turned upright and reduced, then the
 * segmenter looks for instances; if it yields nothing usable, a previously shown mask or a flood
 * fill from the borders stands in. Tapping an instance changes the selection and remakes the mask
 * from the cached grid, running detection again only when the grid cannot serve. The compositor
 * keeps no session itself: each result is a new value, and callers pass the session back in.
 */
#include "services/ProductCutoutCompositor.h"

#include "platform/imagekit/ColorFilters.h"
#include "platform/imagekit/GeometryFilters.h"
#include "platform/imagekit/SpatialFilters.h"
#include "services/CutoutMaskBitmaps.h"
#include "services/ImageHelpers.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <queue>
#include <vector>

using imagekit::FloatImage;
using imagekit::Image;
using CutoutMaskBitmaps::floatMask;
using CutoutMaskBitmaps::grayOf;

namespace {

// Longest edges in pixels. toggleInstance also compares against the preview edge to tell which
// kind of session it was given.
constexpr int kPreviewEdge = 1200;
constexpr int kExportEdge = 2400;
constexpr int kFallbackEdge = 360;
// A session made to show what another showed keeps at least this share of it; below, a closer
// look lost part of what the user saw.
constexpr double kShownKept = 0.9;

// Share of `shown`'s subject that `mask` covers too, at `shown`'s size.
double shareKept(const QImage &mask, const QImage &shown)
{
    // The measure is one-sided: it counts what was lost of the shown subject, so a mask that
    // covers more than before still scores 1.0.
    const QImage a = grayOf(shown), b = grayOf(mask).scaled(a.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // An unreadable mask or an empty shown subject counts as fully kept, so the new session is not
    // replaced on that account.
    if (a.isNull() || b.isNull())
        return 1.0;
    long long both = 0, subject = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar *s = a.constScanLine(y), *m = b.constScanLine(y);
        for (int x = 0; x < a.width(); ++x) {
            subject += s[x] >= 128;
            both += s[x] >= 128 && m[x] >= 128;
        }
    }
    return subject > 0 ? double(both) / double(subject) : 1.0;
}

// A mask brought to the working image's extent: guided upsampling when it is much smaller, a
// plain rescale for small differences, clamped, as 8-bit grey.
QImage maskAtExtent(const QImage &mask, const Image &working)
{
    FloatImage m = floatMask(mask);
    if (m.isNull() || working.isNull())
        return {};
    const int W = working.width(), H = working.height();
    // For a working width of 1000, a mask narrower than 920 takes the guided path, where the
    // photo's own edges steer the upsampling; one 950 wide is only rescaled below. One short side
    // is enough.
    if (m.width() < 0.92 * W || m.height() < 0.92 * H)
        m = imagekit::edgePreservingUpsample(FloatImage::fromImage(working), m, 2.8, 0.08);
    // Callers rely on mask and working image having equal dimensions, so whatever size the step
    // above left is corrected here.
    if (m.width() != W || m.height() != H)
        m = imagekit::resize(m, QSize(W, H));
    m = imagekit::colorClamp(std::move(m));
    return m.toGray8();
}

// Straight-line distance between two RGB colours on the 0 to 255 scale; black to white is about
// 441.
double colourDistance(const double *a, const double *b)
{
    const double dr = a[0] - b[0], dg = a[1] - b[1], db = a[2] - b[2];
    return std::sqrt(dr * dr + dg * dg + db * db);
}

} // namespace

const ProductCutoutCompositor &ProductCutoutCompositor::shared()
{
    static const ProductCutoutCompositor instance;
    return instance;
}

ProductCutoutCompositor::ProductCutoutCompositor(const SubjectSegmenter *segmenter, bool edgeKernels)
    : m_segmenter(segmenter)
    , m_edgeKernels(edgeKernels)
{
}

const SubjectSegmenter &ProductCutoutCompositor::segmenter() const
{
    // Looked up on each call, so a compositor without its own segmenter follows whichever one is
    // current at that moment.
    return m_segmenter ? *m_segmenter : SubjectSegmenter::current();
}

// An image that already fits comes back untouched, orientation included; only a reduced one is
// made upright and given scale 1. Callers that need upright pixels either way must normalise
// first.
Image ProductCutoutCompositor::downscaleIfNeeded(const Image &image, int maxEdge)
{
    const QSize px = image.pixelSize();
    const int longest = std::max(px.width(), px.height());
    if (image.isNull() || maxEdge >= longest)
        return image;
    const Image upright = image.orientation() == imagekit::Orientation::Up ? image
                                                                            : ImageHelpers::normalizeOrientation(image);
    const double k = double(maxEdge) / longest;
    // The floor of 32 applies to each side separately, so very thin images lose their proportions:
    // 4000 x 50 at edge 1200 would be 1200 x 15 and becomes 1200 x 32.
    const QSize size(std::max(int(std::floor(k * px.width())), 32), std::max(int(std::floor(k * px.height())), 32));
    return imagekit::resize(upright, size).withScale(1.0);
}

std::optional<CutoutMaskSession> ProductCutoutCompositor::createMaskSession(const Image &image, bool previewMode,
                                                                          const std::optional<QSet<int>> &selectedInstances) const
{
    return createMaskSession(image, previewMode, selectedInstances, nullptr);
}

// Makes a session at another size or look that continues what `shown` displayed, choosing the
// instances lying under its mask rather than the best-ranked one.
std::optional<CutoutMaskSession> ProductCutoutCompositor::createMaskSession(const Image &image, bool previewMode,
                                                                          const CutoutMaskSession &shown) const
{
    std::optional<CutoutMaskSession> made = createMaskSession(image, previewMode, std::nullopt, &shown.rawMaskCG);
    // The other look can lose part of what the user saw (a product's cut end read as the table,
    // a cap taken for the whole): the session then shows the shown finding at its own size.
    if (made && shareKept(made->rawMaskCG, shown.rawMaskCG) < kShownKept) {
        // The copy keeps the shown grid, labels and confidence but takes the new working image, so
        // the rebuild renders the old finding at the new size.
        CutoutMaskSession carried = shown;
        carried.workingImage = made->workingImage;
        carried.sourceSize = made->sourceSize;
        // A border-fill session has a 1 x 1 grid, which the rebuild refuses; the newly made
        // session is then returned despite the loss.
        if (auto rebuilt = rebuildMaskFromCachedGrid(carried, shown.selectedInstances))
            return rebuilt;
    }
    return made;
}

std::optional<CutoutMaskSession> ProductCutoutCompositor::createMaskSession(const Image &image, bool previewMode,
                                                                          const std::optional<QSet<int>> &selectedInstances,
                                                                          const QImage *shownMask) const
{
    if (image.isNull())
        return std::nullopt;
    // Orientation is settled before detection, so the grid, the mask and later tap positions share
    // one upright coordinate system.
    const Image working = downscaleIfNeeded(ImageHelpers::normalizeOrientation(image),
                                            previewMode ? kPreviewEdge : kExportEdge);
    if (working.isNull())
        return std::nullopt;
    using Look = SubjectSegmenter::Look;
    if (auto session = buildSegmenterMaskSession(working, selectedInstances, previewMode ? Look::quick : Look::full, shownMask))
        return session;
    // Where this look finds nothing usable, what the other session showed stands: the user saw
    // it, and the border-colour fill would cut out something else.
    QImage fallback;
    if (shownMask && !shownMask->isNull()) {
        fallback = maskAtExtent(*shownMask, working);
        // The same 2% minimum as for segmenter masks: a nearly empty shown mask is dropped and the
        // border fill gets its turn.
        if (!fallback.isNull() && estimateMaskCoverage(fallback) < 0.02)
            fallback = QImage();
    }
    if (fallback.isNull())
        fallback = buildFallbackGrayscaleMaskCG(working);
    if (fallback.isNull())
        return std::nullopt;
    CutoutMaskSession session;
    session.sourceSize = QSizeF(working.width(), working.height());
    session.workingImage = working;
    session.rawMaskCG = fallback;
    // A mask without real instances is recorded as one instance on a single-cell grid.
    // toggleInstance refuses sessions with fewer than two instances, so this mask cannot be
    // switched off.
    session.detectedInstances = {1};
    session.selectedInstances = {1};
    session.instanceGridWidth = 1;
    session.instanceGridHeight = 1;
    session.instanceGrid = QByteArray(1, char(1));
    session.opaqueBoundsNormalized = computeNormalizedMaskBounds(fallback);
    return session;
}

void ProductCutoutCompositor::releaseMaskMemory() const
{
    segmenter().releaseLookMemory();
}

// Returns no session when nothing is found or the mask is implausible, which is the signal for
// callers to use their own fallback.
std::optional<CutoutMaskSession> ProductCutoutCompositor::buildSegmenterMaskSession(
    const Image &working, const std::optional<QSet<int>> &selectedOverride, SubjectSegmenter::Look look,
    const QImage *shownMask) const
{
    const std::optional<SubjectInstanceMap> map = segmenter().findInstances(working, look);
    // Done before the early return, so a full look that finds nothing releases its memory as well.
    if (look == SubjectSegmenter::Look::full)
        segmenter().releaseLookMemory();
    if (!map || map->instances.isEmpty())
        return std::nullopt;
    const InstanceAnalysis analysis = analyzeInstanceMask(*map);
    QList<int> detected = map->instances;
    std::sort(detected.begin(), detected.end());

    // What another session showed, where it lies; else the given labels; else the best-ranked.
    QSet<int> selected = shownMask ? instancesOn(*map, *shownMask) : QSet<int>();
    if (selected.isEmpty()) {
        if (selectedOverride && !selectedOverride->isEmpty())
            selected = *selectedOverride;
        else if (!analysis.ranked.isEmpty())
            selected = {analysis.ranked.first()};
        else
            selected = QSet<int>(detected.begin(), detected.end());
    }
    // Labels from an earlier detection may not exist in this map. With {3} requested and {1, 2}
    // detected, the intersection is empty and both detected instances are used.
    const QSet<int> all(detected.begin(), detected.end());
    selected &= all;
    if (selected.isEmpty())
        selected = all;

    const QImage scaled = segmenter().maskForInstances(*map, selected, working);
    if (scaled.isNull())
        return std::nullopt;
    const QImage mask = maskAtExtent(scaled, working);
    if (mask.isNull())
        return std::nullopt;
    const double coverage = estimateMaskCoverage(mask);
    // Under 2% there is hardly a subject, and over 96% hardly a background, so either counts as a
    // failed detection.
    if (coverage < 0.02 || coverage > 0.96)
        return std::nullopt;

    CutoutMaskSession session;
    session.sourceSize = QSizeF(working.width(), working.height());
    session.workingImage = working;
    session.rawMaskCG = mask;
    session.detectedInstances = detected;
    session.selectedInstances = selected;
    session.instanceGridWidth = analysis.width;
    session.instanceGridHeight = analysis.height;
    session.instanceGrid = analysis.grid;
    // Confidence is stored only when it matches the grid cell for cell; rebuildMaskFromCachedGrid
    // repeats this size test to choose between a soft and a hard-edged mask.
    if (map->confidence.size() == analysis.grid.size())
        session.instanceConfidence = map->confidence;
    session.opaqueBoundsNormalized = computeNormalizedMaskBounds(mask);
    return session;
}

// Ranks labels by a score that rewards size and a central position and penalises touching the
// frame. A map whose label count does not match its dimensions gives an empty analysis, and the
// caller then selects all detected labels unless it has a choice already.
ProductCutoutCompositor::InstanceAnalysis ProductCutoutCompositor::analyzeInstanceMask(const SubjectInstanceMap &map)
{
    const int w = map.width, h = map.height;
    if (w <= 0 || h <= 0 || map.labels.size() != qsizetype(w) * h)
        return {};
    struct Stats
    {
        int count = 0;
        double sumX = 0;
        double sumY = 0;
        int centerOverlap = 0;
        int borderTouch = 0;
    };
    // The central window spans the middle half of the width and the middle 56% of the height.
    const int cx0 = int(0.25 * w), cx1 = int(0.75 * w);
    const int cy0 = int(0.22 * h), cy1 = int(0.78 * h);
    std::map<int, Stats> stats; // ordered, so equal scores rank by label
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Labels are stored as bytes; without the cast, those above 127 could turn negative
            // where char is signed.
            const int label = uchar(map.labels[y * w + x]);
            if (label == 0)
                continue;
            Stats &s = stats[label];
            ++s.count;
            s.sumX += x;
            s.sumY += y;
            if (x >= cx0 && x <= cx1 && y >= cy0 && y <= cy1)
                ++s.centerOverlap;
            if (x == 0 || x == w - 1 || y == 0 || y == h - 1)
                ++s.borderTouch;
        }
    }
    std::vector<std::pair<int, double>> scored;
    const double total = std::max(double(w) * h, 1.0);
    for (const auto &[label, s] : stats) {
        const double n = std::max(s.count, 1);
        // Size stops paying at 1/2.2, about 45% of the grid, so a huge region cannot win on area
        // alone. Example on 100 x 100: 2500 cells centred at (50, 52), all inside the window and
        // off the border, score 0.3025 + 0.3 + 0.15 = 0.7525.
        const double area = std::min(2.2 * s.count / total, 1.0) * 0.55;
        const double dx = s.sumX / n / w - 0.5, dy = s.sumY / n / h - 0.52;
        // Falls to zero once the centroid is about 0.56 of the frame away from a point just below
        // the middle.
        const double centrality = std::max(1.0 - 1.8 * std::sqrt(dx * dx + dy * dy), 0.0) * 0.3;
        const double centre = 0.15 * s.centerOverlap / n;
        // The full penalty of 0.25 is reached when border cells number a quarter of the perimeter,
        // 2(w + h).
        const double border = 0.25 * std::min(4.0 * s.borderTouch / std::max(2.0 * (w + h), 1.0), 1.0);
        scored.emplace_back(label, area + centrality + centre - border);
    }
    std::stable_sort(scored.begin(), scored.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    InstanceAnalysis out;
    out.width = w;
    out.height = h;
    out.grid = map.labels;
    for (const auto &entry : scored)
        out.ranked.append(entry.first);
    return out;
}

// Finds which labels of a new map correspond to a mask from another session, by position alone,
// since label numbers need not agree between detections. An empty result leaves the choice to the
// caller.
QSet<int> ProductCutoutCompositor::instancesOn(const SubjectInstanceMap &map, const QImage &mask)
{
    const int w = map.width, h = map.height;
    const QImage gray = grayOf(mask);
    if (w <= 0 || h <= 0 || map.labels.size() != qsizetype(w) * h || gray.isNull())
        return {};
    const QImage onGrid = gray.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    std::map<int, std::pair<int, int>> cells; // label: (cells, cells on the mask)
    for (int y = 0; y < h; ++y) {
        const uchar *m = onGrid.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            const int label = uchar(map.labels[qsizetype(y) * w + x]);
            if (label == 0)
                continue;
            auto &count = cells[label];
            ++count.first;
            count.second += m[x] >= 128;
        }
    }
    QSet<int> mostlyOn;
    int best = 0, bestOn = 0;
    for (const auto &[label, count] : cells) {
        // At least half of a label's cells must lie on the mask: 5 of 10 qualifies, 4 of 10 does
        // not.
        if (2 * count.second >= count.first && count.second > 0)
            mostlyOn.insert(label);
        if (count.second > bestOn) {
            best = label;
            bestOn = count.second;
        }
    }
    // If no label reaches half, the one sharing the most cells is taken, the lowest label on a
    // tie. If nothing overlaps, the set stays empty.
    if (mostlyOn.isEmpty() && bestOn > 0)
        mostlyOn.insert(best);
    return mostlyOn;
}

// Guesses the subject without a segmenter: colours resembling the left and right margins are
// flooded inward from the frame, and what the flood cannot reach is the subject. The work is done
// on a small copy and the mask is scaled back up.
QImage ProductCutoutCompositor::buildFallbackGrayscaleMaskCG(const Image &image)
{
    if (image.isNull())
        return {};
    const Image reduced = downscaleIfNeeded(ImageHelpers::normalizeOrientation(image), kFallbackEdge);
    const int W = reduced.width(), H = reduced.height();
    if (W < 9 || H < 9)
        return {};
    const imagekit::ConstRgba8View px = reduced.view();
    const auto colour = [&](int x, int y, double *out) {
        const std::uint8_t *p = px.pixel(x, y);
        out[0] = p[0];
        out[1] = p[1];
        out[2] = p[2];
    };

    // Border colour per row from strips at both ends.
    const int strip = std::max(std::min(W, H) / 36, 4);
    std::vector<double> rowMean(size_t(H) * 3, 0.0);
    double global[3] = {0, 0, 0};
    long long globalCount = 0;
    for (int y = 0; y < H; ++y) {
        double sum[3] = {0, 0, 0};
        int count = 0;
        for (int x = 0; x < strip && x < W; ++x) {
            for (const int xx : {x, W - 1 - x}) {
                double c[3];
                colour(xx, y, c);
                for (int k = 0; k < 3; ++k)
                    sum[k] += c[k];
                ++count;
            }
        }
        for (int k = 0; k < 3; ++k) {
            // A mean per row follows backdrops that change from top to bottom, which the single
            // global mean would miss.
            rowMean[size_t(y) * 3 + k] = sum[k] / std::max(count, 1);
            global[k] += sum[k];
        }
        globalCount += count;
    }
    for (double &g : global)
        g /= double(std::max<long long>(globalCount, 1));

    // Average distance of the outermost pixels from their row's mean, a measure of how uneven the
    // backdrop is.
    double spread = 0;
    for (int y = 0; y < H; ++y) {
        double c[3];
        colour(0, y, c);
        spread += colourDistance(c, &rowMean[size_t(y) * 3]);
        colour(W - 1, y, c);
        spread += colourDistance(c, &rowMean[size_t(y) * 3]);
    }
    spread /= 2.0 * H;
    // Base colour tolerance for the flood, wider for uneven backdrops: a spread of 10 gives 48,
    // while spreads up to 3 stay at 34 and those from 23 stop at 74.
    const double f = std::clamp(spread * 2 + 28, 34.0, 74.0);

    const auto borderDistance = [&](int x, int y) {
        double c[3];
        colour(x, y, c);
        return std::min(colourDistance(c, global), colourDistance(c, &rowMean[size_t(y) * 3]));
    };

    std::vector<char> visited(size_t(W) * H, 0), background(size_t(W) * H, 0);
    std::queue<std::pair<int, int>> queue;
    // Frame pixels start the flood under a looser limit than interior ones. A refused one is still
    // marked visited, so the flood never reconsiders it and it remains subject.
    const auto seed = [&](int x, int y) {
        const size_t i = size_t(y) * W + x;
        if (visited[i])
            return;
        visited[i] = 1;
        if (borderDistance(x, y) <= 1.45 * f) {
            background[i] = 1;
            queue.emplace(x, y);
        }
    };
    for (int x = 0; x < W; ++x)
        seed(x, 0);
    for (int x = 0; x < W; ++x)
        seed(x, H - 1);
    for (int y = 0; y < H; ++y)
        seed(0, y);
    for (int y = 0; y < H; ++y)
        seed(W - 1, y);

    while (!queue.empty()) {
        const auto [x, y] = queue.front();
        queue.pop();
        double from[3];
        colour(x, y, from);
        const int nx[4] = {x - 1, x + 1, x, x};
        const int ny[4] = {y, y, y - 1, y + 1};
        for (int k = 0; k < 4; ++k) {
            const int qx = nx[k], qy = ny[k];
            if (qx < 0 || qy < 0 || qx >= W || qy >= H)
                continue;
            const size_t i = size_t(qy) * W + qx;
            // Only accepted pixels are marked below. A pixel refused from one neighbour can still
            // be accepted from another whose colour is closer.
            if (visited[i])
                continue;
            double c[3];
            colour(qx, qy, c);
            const double *row = &rowMean[size_t(qy) * 3];
            const double R = std::min(colourDistance(c, global), colourDistance(c, row));
            // Two tests must pass: closeness to the border colour, and a small change from the
            // pixel the flood came from. The second stops it at sharp edges even where the
            // subject's colour is near the backdrop's.
            const double step = colourDistance(c, from);
            const double dx = std::abs(qx - W / 2.0);
            // Positions where a subject is likely get stricter limits, so the flood does not eat
            // into pale products. This narrow upper strip is the strictest: with f = 40 the colour
            // limit is 6.4 and the step limit 9.
            const bool upperCentre = dx < 0.075 * W && qy >= 0.13 * H && qy <= 0.42 * H;
            const double ex = (qx - W / 2.0) / std::max(0.23 * W, 1.0);
            const double ey = (qy - 0.54 * H) / std::max(0.27 * H, 1.0);
            // Ellipse centred at 54% of the height. It overlaps the upper strip, so the strip has
            // to be tested first to keep its tighter limits.
            const bool centralEllipse = ex * ex + ey * ey < 1.0;
            double rLimit = f, stepLimit = 36;
            if (upperCentre) {
                rLimit = 0.16 * f;
                stepLimit = 9;
            } else if (centralEllipse) {
                rLimit = 0.5 * f;
                stepLimit = 22;
            } else if (qy > 0.72 * H && dx > 0.18 * W
                       && (c[0] + c[1] + c[2]) / 3.0 < (row[0] + row[1] + row[2]) / 3.0 + 8) {
                // Low and to the sides, pixels darker than the row's border colour, or at most 8
                // levels brighter, get wider limits (66 and 52 with f = 40), so shading around the
                // base can go with the background.
                rLimit = 1.65 * f;
                stepLimit = 52;
            }
            if (R <= rLimit && step <= stepLimit) {
                visited[i] = 1;
                background[i] = 1;
                queue.emplace(qx, qy);
            }
        }
    }

    const long long subject = std::count(background.begin(), background.end(), char(0));
    const double fg = double(subject) / (double(W) * H);
    // A flood that left under 6% or over 90% as subject told nothing useful, so a soft ellipse in
    // the usual product position is drawn instead.
    const bool ellipse = fg < 0.06 || fg > 0.9;
    QImage small(W, H, QImage::Format_Grayscale8);
    for (int y = 0; y < H; ++y) {
        uchar *line = small.scanLine(y);
        for (int x = 0; x < W; ++x) {
            if (!ellipse) {
                line[x] = background[size_t(y) * W + x] ? 0 : 255;
                continue;
            }
            const double ex = (x - W / 2.0) / std::max(0.34 * W, 1.0);
            const double ey = (y - 0.54 * H) / std::max(0.38 * H, 1.0);
            const double d = std::sqrt(ex * ex + ey * ey);
            double v = 0;
            if (d <= 0.88)
                v = 255;
            else if (d < 1.05)
                v = (std::cos((d - 0.88) / 0.17 * M_PI) + 1) / 2 * 255;
            line[x] = uchar(int(v));
        }
    }
    // Opaque grey RGBA at the image's own size.
    FloatImage m = FloatImage::fromGray({small.constBits(), W, H, small.bytesPerLine()});
    m = imagekit::colorClamp(imagekit::resize(m, QSize(image.width(), image.height())));
    const QImage gray = m.toGray8();
    // Masks from maskAtExtent are 8-bit grey while this one is RGBA, so code reading rawMaskCG
    // goes through grayOf or floatMask rather than assuming a format.
    return gray.convertToFormat(QImage::Format_RGBA8888);
}

// Share of a 48 x 48 probe (2304 cells) brighter than 25, so faint haze is not counted. Against
// the 2% limit, 46 cells fail and 47 pass.
double ProductCutoutCompositor::estimateMaskCoverage(const QImage &mask)
{
    const FloatImage m = floatMask(mask);
    // An unreadable mask reports a middling share, which lies inside the range callers accept.
    if (m.isNull())
        return 0.5;
    const QImage probe = imagekit::resize(m, QSize(48, 48)).toGray8();
    int count = 0;
    for (int y = 0; y < 48; ++y) {
        const uchar *line = probe.constScanLine(y);
        for (int x = 0; x < 48; ++x)
            count += line[x] > 25;
    }
    return count / 2304.0;
}

// Bounding box of the visible mask as fractions of its size, measured on a 128 x 128 probe so the
// cost of the scan does not grow with the mask.
QRectF ProductCutoutCompositor::computeNormalizedMaskBounds(const QImage &mask)
{
    const FloatImage m = floatMask(mask);
    if (m.isNull())
        return QRectF(0, 0, 1, 1);
    const QImage probe = imagekit::resize(m, QSize(128, 128)).toGray8();
    int minX = 128, minY = 128, maxX = -1, maxY = -1;
    for (int y = 0; y < 128; ++y) {
        const uchar *line = probe.constScanLine(y);
        for (int x = 0; x < 128; ++x) {
            if (line[x] < 19)
                continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    // The box must span at least 4 cells each way. An empty mask leaves max below min and also
    // ends here, giving the whole frame.
    if (!(maxX - minX > 2 && maxY - minY > 2))
        return QRectF(0, 0, 1, 1);
    // Adds a margin of 1/64 on each side. Columns 32 to 95 give x = 0.234375 and w = 0.53125, so
    // the right edge is 0.765625 instead of 0.75. At the left or top frame edge the start is held
    // at 0.
    const double x = std::max(minX / 128.0 - 1.0 / 64, 0.0);
    const double y = std::max(minY / 128.0 - 1.0 / 64, 0.0);
    const double w = std::max(std::min((maxX - minX + 1) / 128.0 + 1.0 / 32, 1.0 - x), 0.05);
    const double h = std::max(std::min((maxY - minY + 1) / 128.0 + 1.0 / 32, 1.0 - y), 0.05);
    return QRectF(x, y, w, h);
}

// Remakes the mask for another selection without running detection again. Grids under 5 cells a
// side or of inconsistent size are refused, leaving the caller to detect afresh or keep what it
// has.
std::optional<CutoutMaskSession> ProductCutoutCompositor::rebuildMaskFromCachedGrid(const CutoutMaskSession &session,
                                                                                  const QSet<int> &selectedInstances) const
{
    const int w = session.instanceGridWidth, h = session.instanceGridHeight;
    if (w < 5 || h < 5 || session.instanceGrid.size() != qsizetype(w) * h || session.workingImage.isNull())
        return std::nullopt;
    QImage mask;
    if (session.instanceConfidence.size() == session.instanceGrid.size()) {
        // The finder's soft mask of the new selection, made from its grid as the first one was:
        // the labels alone would cut a hard edge.
        SubjectInstanceMap map;
        map.width = w;
        map.height = h;
        map.labels = session.instanceGrid;
        map.instances = session.detectedInstances;
        map.confidence = session.instanceConfidence;
        const QImage scaled = segmenter().maskForInstances(map, selectedInstances, session.workingImage);
        if (!scaled.isNull())
            mask = maskAtExtent(scaled, session.workingImage);
    }
    // Reached without usable confidence or when the segmenter gave no mask: the selected cells
    // become a black and white grid, which maskAtExtent then enlarges.
    if (mask.isNull()) {
        QImage grid(w, h, QImage::Format_Grayscale8);
        for (int y = 0; y < h; ++y) {
            uchar *line = grid.scanLine(y);
            for (int x = 0; x < w; ++x) {
                const int label = uchar(session.instanceGrid[y * w + x]);
                line[x] = label != 0 && selectedInstances.contains(label) ? 255 : 0;
            }
        }
        mask = maskAtExtent(grid, session.workingImage);
    }
    if (mask.isNull())
        return std::nullopt;
    // Only the mask, selection and bounds change. The grid and the detected list carry over, so
    // the next toggle can start from the result.
    CutoutMaskSession next = session;
    next.rawMaskCG = mask;
    next.selectedInstances = selectedInstances;
    next.opaqueBoundsNormalized = computeNormalizedMaskBounds(mask);
    return next;
}

// Adds or removes the instance under a point given in fractions of the working image. No result
// means the selection did not change: a tap on background, a single detected instance, or failure
// to make a mask.
std::optional<CutoutMaskSession> ProductCutoutCompositor::toggleInstance(QPointF normalizedPoint,
                                                                       const CutoutMaskSession &session,
                                                                       const Image &) const
{
    const int w = session.instanceGridWidth, h = session.instanceGridHeight;
    if (session.detectedInstances.size() <= 1 || w <= 1 || h <= 1
        || session.instanceGrid.size() != qsizetype(w) * h)
        return std::nullopt;
    // A point exactly on the far edge would index past the grid: with w = 64, x = 1.0 gives 64 and
    // is held at 63.
    const int column = std::clamp(int(w * normalizedPoint.x()), 0, w - 1);
    const int row = std::clamp(int(h * normalizedPoint.y()), 0, h - 1);
    const int label = uchar(session.instanceGrid[row * w + column]);
    if (label == 0)
        return std::nullopt;
    QSet<int> selection = session.selectedInstances;
    if (selection.contains(label)) {
        // The last selected instance cannot be removed, so a session never ends up with an empty
        // selection by tapping.
        if (selection.size() == 1)
            return std::nullopt;
        selection.remove(label);
    } else {
        selection.insert(label);
    }
    if (auto rebuilt = rebuildMaskFromCachedGrid(session, selection))
        return rebuilt;
    const Image &working = session.workingImage;
    // The session does not record its mode, so it is inferred from size: createMaskSession keeps
    // previews within this edge. A small photo exported at its own size is therefore also given
    // the quick look.
    const bool preview = std::max(working.width(), working.height()) <= kPreviewEdge;
    return buildSegmenterMaskSession(working, selection, preview ? SubjectSegmenter::Look::quick : SubjectSegmenter::Look::full);
}

// Makes a one-off mask of the subject with the glance look, without a session for the caller to
// keep. Its size is that of the reduced image, so a caller may have to scale it to the bitmap.
Image ProductCutoutCompositor::extractFastProtectionMaskCI(const Image &bitmap, int maxEdge) const
{
    if (bitmap.isNull())
        return {};
    const Image reduced = downscaleIfNeeded(bitmap.withScale(1.0).withOrientation(imagekit::Orientation::Up), maxEdge);
    if (reduced.isNull())
        return {};
    QImage mask;
    // The default selection applies here, the best-ranked instance; the border fill takes over
    // when no usable subject is found.
    if (auto session = buildSegmenterMaskSession(reduced, std::nullopt, SubjectSegmenter::Look::glance))
        mask = session->rawMaskCG;
    else
        mask = buildFallbackGrayscaleMaskCG(reduced);
    if (mask.isNull())
        return {};
    // The two sources differ in format, so both are brought to grey and then to RGBA.
    return Image(grayOf(mask).convertToFormat(QImage::Format_RGBA8888));
}
