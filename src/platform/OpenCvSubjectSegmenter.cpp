#include "platform/SubjectSegmenter.h"

#include "platform/SubjectMaskParts.h"

#include "platform/imagekit/FloatImage.h"
#include "platform/imagekit/SpatialFilters.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/saliency.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The photo as 8-bit RGB with its longest side at most maxEdge (area-averaged).
cv::Mat analysisCopy(const imagekit::Image &photo, int maxEdge)
{
    const QImage rgb = photo.bitmap().convertToFormat(QImage::Format_RGB888);
    const cv::Mat full(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar *>(rgb.constBits()),
                       size_t(rgb.bytesPerLine()));
    const double k = std::min(1.0, double(maxEdge) / std::max(rgb.width(), rgb.height()));
    cv::Mat out;
    if (k < 1.0)
        cv::resize(full, out,
                   cv::Size(std::max(int(std::lround(rgb.width() * k)), 1), std::max(int(std::lround(rgb.height() * k)), 1)),
                   0, 0, cv::INTER_AREA);
    else
        out = full.clone();
    return out;
}

// Running median of a profile of colours, so an object touching the border does not bend
// the background model.
std::vector<cv::Vec3f> medianSmoothed(const std::vector<cv::Vec3f> &profile, int window)
{
    const int n = int(profile.size());
    const int half = std::max(window / 2, 0);
    std::vector<cv::Vec3f> out(profile.size());
    std::vector<float> values;
    for (int i = 0; i < n; ++i) {
        const int a = std::max(i - half, 0), b = std::min(i + half, n - 1);
        for (int c = 0; c < 3; ++c) {
            values.clear();
            for (int j = a; j <= b; ++j)
                values.push_back(profile[j][c]);
            std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
            out[i][c] = values[values.size() / 2];
        }
    }
    return out;
}

// Background expected at every pixel: a Coons patch through the colour profiles of the four
// border strips. It follows a studio sweep's vertical gradient, a side light and a vignette.
cv::Mat backgroundModel(const cv::Mat &rgb)
{
    const int w = rgb.cols, h = rgb.rows;
    const int strip = std::max(std::min(w, h) / 36, 4);
    std::vector<cv::Vec3f> left(h), right(h), top(w), bottom(w);
    for (int y = 0; y < h; ++y) {
        cv::Vec3f l(0, 0, 0), r(0, 0, 0);
        const cv::Vec3b *row = rgb.ptr<cv::Vec3b>(y);
        for (int x = 0; x < strip; ++x) {
            l += cv::Vec3f(row[x]);
            r += cv::Vec3f(row[w - 1 - x]);
        }
        left[y] = l / float(strip);
        right[y] = r / float(strip);
    }
    for (int x = 0; x < w; ++x) {
        cv::Vec3f t(0, 0, 0), b(0, 0, 0);
        for (int y = 0; y < strip; ++y) {
            t += cv::Vec3f(rgb.at<cv::Vec3b>(y, x));
            b += cv::Vec3f(rgb.at<cv::Vec3b>(h - 1 - y, x));
        }
        top[x] = t / float(strip);
        bottom[x] = b / float(strip);
    }
    left = medianSmoothed(left, h / 12 | 1);
    right = medianSmoothed(right, h / 12 | 1);
    top = medianSmoothed(top, w / 8 | 1);
    bottom = medianSmoothed(bottom, w / 8 | 1);
    const cv::Vec3f p00 = (top[0] + left[0]) * 0.5f, p10 = (top[w - 1] + right[0]) * 0.5f;
    const cv::Vec3f p01 = (bottom[0] + left[h - 1]) * 0.5f, p11 = (bottom[w - 1] + right[h - 1]) * 0.5f;
    cv::Mat model(h, w, CV_32FC3);
    for (int y = 0; y < h; ++y) {
        const float v = h > 1 ? float(y) / float(h - 1) : 0.0f;
        cv::Vec3f *out = model.ptr<cv::Vec3f>(y);
        for (int x = 0; x < w; ++x) {
            const float u = w > 1 ? float(x) / float(w - 1) : 0.0f;
            out[x] = top[x] * (1 - v) + bottom[x] * v + left[y] * (1 - u) + right[y] * u
                     - (p00 * (1 - u) * (1 - v) + p10 * u * (1 - v) + p01 * (1 - u) * v + p11 * u * v);
        }
    }
    return model;
}

// How far each pixel is from the background it would have. Darkening that keeps the
// background's chromaticity (a cast shadow) counts for little until it gets deep.
// shadowChroma (when given) receives, for darker pixels, how far their chromaticity is from
// the background's (large for lighter pixels).
cv::Mat backgroundDistance(const cv::Mat &rgb, const cv::Mat &model, cv::Mat *shadowChroma = nullptr)
{
    cv::Mat dist(rgb.rows, rgb.cols, CV_32F);
    if (shadowChroma)
        shadowChroma->create(rgb.rows, rgb.cols, CV_32F);
    for (int y = 0; y < rgb.rows; ++y) {
        const cv::Vec3b *p = rgb.ptr<cv::Vec3b>(y);
        const cv::Vec3f *b = model.ptr<cv::Vec3f>(y);
        float *d = dist.ptr<float>(y);
        for (int x = 0; x < rgb.cols; ++x) {
            const cv::Vec3f c(p[x]);
            const float sp = c[0] + c[1] + c[2] + 1.0f;
            const float sb = b[x][0] + b[x][1] + b[x][2] + 1.0f;
            const float k = sp / sb;
            const cv::Vec3f chroma = c - b[x] * k;
            const float dc = std::sqrt(chroma.dot(chroma));
            const float mean = (sp - sb) / 3.0f;
            float weight = 1.0f;
            if (mean < 0)
                weight = k >= 0.5f ? 0.45f : (k <= 0.3f ? 1.0f : 0.45f + 0.55f * (0.5f - k) / 0.2f);
            const float dl = mean * weight;
            d[x] = std::sqrt(dc * dc + dl * dl);
            if (shadowChroma)
                shadowChroma->ptr<float>(y)[x] = (k >= 0.35f && k <= 0.985f) ? dc : 1e6f;
        }
    }
    return dist;
}

// Robust spread of the distance along the border strips, where there is only background.
float borderNoise(const cv::Mat &dist)
{
    const int w = dist.cols, h = dist.rows;
    const int strip = std::max(std::min(w, h) / 36, 4);
    std::vector<float> values;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x < strip || y < strip || x >= w - strip || y >= h - strip)
                values.push_back(dist.at<float>(y, x));
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return 1.4826f * values[values.size() / 2];
}

// Saliency weighted by a centre prior, 0 to 1.
cv::Mat centreWeightedSaliency(const cv::Mat &rgb)
{
    cv::Mat sal;
    cv::Ptr<cv::saliency::StaticSaliencySpectralResidual> spectral =
        cv::saliency::StaticSaliencySpectralResidual::create();
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    if (!spectral->computeSaliency(bgr, sal) || sal.empty())
        sal = cv::Mat(rgb.rows, rgb.cols, CV_32F, cv::Scalar(0.5));
    sal.convertTo(sal, CV_32F);
    cv::GaussianBlur(sal, sal, cv::Size(0, 0), std::max(rgb.cols, rgb.rows) / 80.0);
    double lo = 0, hi = 0;
    cv::minMaxLoc(sal, &lo, &hi);
    if (hi > lo)
        sal = (sal - lo) / (hi - lo);
    for (int y = 0; y < sal.rows; ++y) {
        float *s = sal.ptr<float>(y);
        const float dy = (float(y) / sal.rows - 0.52f) / 0.38f;
        for (int x = 0; x < sal.cols; ++x) {
            const float dx = (float(x) / sal.cols - 0.5f) / 0.34f;
            s[x] *= std::exp(-(dx * dx + dy * dy));
        }
    }
    return sal;
}

cv::Mat ellipseKernel(int size)
{
    return cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(size, size));
}

// Pixels of `within` (8-bit, 255) that belong to a component touching the image border.
cv::Mat connectedToBorder(const cv::Mat &within)
{
    cv::Mat labels;
    const int n = cv::connectedComponents(within, labels, 4, CV_32S);
    std::vector<char> touches(size_t(n), 0);
    const int w = within.cols, h = within.rows;
    for (int x = 0; x < w; ++x) {
        touches[size_t(labels.at<int>(0, x))] = 1;
        touches[size_t(labels.at<int>(h - 1, x))] = 1;
    }
    for (int y = 0; y < h; ++y) {
        touches[size_t(labels.at<int>(y, 0))] = 1;
        touches[size_t(labels.at<int>(y, w - 1))] = 1;
    }
    cv::Mat out(h, w, CV_8U);
    for (int y = 0; y < h; ++y) {
        const int *l = labels.ptr<int>(y);
        const uchar *in = within.ptr<uchar>(y);
        uchar *o = out.ptr<uchar>(y);
        for (int x = 0; x < w; ++x)
            o[x] = in[x] && touches[size_t(l[x])] ? 255 : 0;
    }
    return out;
}

// Closes holes that are small or whose mean distance from the background reaches bgLimit.
void fillHoles(cv::Mat &fg, const cv::Mat &dist, float bgLimit)
{
    cv::Mat holes = 255 - fg;
    cv::Mat labels, stats, centroids;
    const int n = cv::connectedComponentsWithStats(holes, labels, stats, centroids, 4, CV_32S);
    const int w = fg.cols, h = fg.rows;
    const double small = 0.0015 * w * h;
    std::vector<double> sum(size_t(n), 0.0);
    std::vector<char> border(size_t(n), 0);
    for (int y = 0; y < h; ++y) {
        const int *l = labels.ptr<int>(y);
        const float *d = dist.ptr<float>(y);
        for (int x = 0; x < w; ++x) {
            sum[size_t(l[x])] += d[x];
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1)
                border[size_t(l[x])] = 1;
        }
    }
    std::vector<char> fill(size_t(n), 0);
    for (int i = 1; i < n; ++i) {
        if (border[size_t(i)])
            continue;
        const double area = stats.at<int>(i, cv::CC_STAT_AREA);
        fill[size_t(i)] = area < small || sum[size_t(i)] / std::max(area, 1.0) >= bgLimit;
    }
    for (int y = 0; y < h; ++y) {
        const int *l = labels.ptr<int>(y);
        uchar *f = fg.ptr<uchar>(y);
        for (int x = 0; x < w; ++x)
            if (fill[size_t(l[x])] && holes.at<uchar>(y, x))
                f[x] = 255;
    }
}

void grabCutFromMask(const cv::Mat &rgb, cv::Mat &mask, int iterations)
{
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    cv::Mat bgdModel, fgdModel;
    // GrabCut seeds its colour models from the thread's random generator: a fixed seed
    // makes the same photo give the same mask every time.
    cv::RNG &rng = cv::theRNG();
    const std::uint64_t saved = rng.state;
    rng.state = 0x5EED;
    cv::grabCut(bgr, mask, cv::Rect(), bgdModel, fgdModel, iterations, cv::GC_INIT_WITH_MASK);
    rng.state = saved;
}

// Plain colour difference from the background model, without the shadow allowance: a
// shaded face of a light product differs from the wall only in brightness.
cv::Mat rawDistance(const cv::Mat &rgb, const cv::Mat &model)
{
    cv::Mat dist(rgb.rows, rgb.cols, CV_32F);
    for (int y = 0; y < rgb.rows; ++y) {
        const cv::Vec3b *p = rgb.ptr<cv::Vec3b>(y);
        const cv::Vec3f *b = model.ptr<cv::Vec3f>(y);
        float *d = dist.ptr<float>(y);
        for (int x = 0; x < rgb.cols; ++x) {
            const cv::Vec3f diff = cv::Vec3f(p[x]) - b[x];
            d[x] = std::sqrt(diff.dot(diff) / 3.0f);
        }
    }
    return dist;
}

// The border model corrected by what the background around the subject actually shows
// (a vignette or a lamp's falloff the borders cannot see), spread smoothly over the subject.
cv::Mat locallyCorrectedModel(const cv::Mat &rgb, const cv::Mat &model, const cv::Mat &hulls)
{
    // Kept well clear of the subject, so a missed face does not pass for background.
    const int margin = std::max(9, int(0.2 * std::sqrt(double(cv::countNonZero(hulls))))) | 1;
    cv::Mat away;
    cv::dilate(hulls, away, ellipseKernel(margin));
    cv::Mat weight;
    cv::Mat(~away).convertTo(weight, CV_32F, 1.0 / 255.0);
    cv::Mat residual;
    rgb.convertTo(residual, CV_32FC3);
    residual -= model;
    cv::Mat weight3;
    cv::merge(std::vector<cv::Mat>{weight, weight, weight}, weight3);
    residual = residual.mul(weight3);
    const double sigma = std::max(rgb.cols, rgb.rows) / 20.0;
    cv::GaussianBlur(residual, residual, cv::Size(0, 0), sigma);
    cv::GaussianBlur(weight3, weight3, cv::Size(0, 0), sigma);
    cv::max(weight3, 1e-3, weight3);
    cv::Mat corrected = model + residual / weight3;
    return corrected;
}

// Foreground after GrabCut: closed before opened so that thin rims (clear glass, handles)
// keep their holes enclosed; a hole is kept only where it shows the background itself.
cv::Mat cleanedForeground(const cv::Mat &mask, const cv::Mat &dist, float noise)
{
    cv::Mat fg = (mask == cv::GC_FGD) | (mask == cv::GC_PR_FGD);
    cv::morphologyEx(fg, fg, cv::MORPH_CLOSE, ellipseKernel(5));
    fillHoles(fg, dist, std::max(3.0f, 2.5f * noise / 1.4826f));
    cv::morphologyEx(fg, fg, cv::MORPH_OPEN, ellipseKernel(3));
    return fg;
}

// Convex hulls of the larger foreground parts: products are mostly convex, and a face in
// shadow can sit within a few levels of the wall behind it.
cv::Mat convexHulls(const cv::Mat &fg)
{
    cv::Mat hulls(fg.size(), CV_8U, cv::Scalar(0));
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(fg.clone(), contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    double largest = 0;
    for (const auto &c : contours)
        largest = std::max(largest, cv::contourArea(c));
    for (const auto &c : contours) {
        if (cv::contourArea(c) < 0.1 * largest)
            continue;
        std::vector<cv::Point> hull;
        cv::convexHull(c, hull);
        cv::fillConvexPoly(hulls, hull, cv::Scalar(255));
    }
    return hulls;
}

} // namespace

std::optional<SubjectInstanceMap> OpenCvSubjectSegmenter::findInstances(const imagekit::Image &photo, Look) const
{
    if (photo.isNull() || photo.width() < 16 || photo.height() < 16)
        return std::nullopt;
    try {
        const cv::Mat rgb = analysisCopy(photo, kAnalysisEdge);
        const int w = rgb.cols, h = rgb.rows;
        const double total = double(w) * h;

        const cv::Mat model = backgroundModel(rgb);
        cv::Mat shadowChroma;
        const cv::Mat dist = backgroundDistance(rgb, model, &shadowChroma);
        const float noise = borderNoise(dist);
        const float lowLimit = std::max(7.0f, 3.0f * noise + 4.0f);
        const float highLimit = std::max(30.0f, 4.0f * lowLimit);
        // Darker but of the background's own hue, on the floor around the foot of the clearly
        // different pixels: a cast shadow, left for GrabCut to weigh as probable background.
        // Higher up it is more likely a shaded face of the product.
        cv::Mat shadowLike = shadowChroma <= std::max(8.0f, 2.0f * noise + 5.0f);
        {
            cv::Mat core = (dist >= lowLimit) & ~shadowLike;
            cv::morphologyEx(core, core, cv::MORPH_OPEN, ellipseKernel(3));
            const cv::Rect coreBox = cv::boundingRect(core);
            if (coreBox.area() > 0) {
                const int floorTop = std::clamp(coreBox.y + int(0.75 * coreBox.height), 0, h);
                shadowLike.rowRange(0, floorTop).setTo(0);
                // Nor is anything with more of the product below it in its column.
                std::vector<int> lowest(size_t(w), -1);
                for (int y = 0; y < h; ++y) {
                    const uchar *c = core.ptr<uchar>(y);
                    for (int x = 0; x < w; ++x)
                        if (c[x])
                            lowest[size_t(x)] = y;
                }
                for (int y = floorTop; y < h; ++y) {
                    uchar *sl = shadowLike.ptr<uchar>(y);
                    for (int x = 0; x < w; ++x)
                        if (sl[x] && lowest[size_t(x)] > y + 2)
                            sl[x] = 0;
                }
            }
        }

        cv::Mat candidate = (dist >= lowLimit) & ~shadowLike;
        cv::morphologyEx(candidate, candidate, cv::MORPH_OPEN, ellipseKernel(3));
        if (cv::countNonZero(candidate) < 0.002 * total)
            return std::nullopt;

        // Seeds: background that reaches the border and lies clear of any candidate is
        // certain; strong differences well inside candidates are certain foreground.
        const cv::Mat sureBackground = connectedToBorder(dist < lowLimit);
        cv::Mat nearCandidate;
        cv::dilate(candidate, nearCandidate, ellipseKernel(13));
        cv::Mat strong = dist >= highLimit;
        cv::erode(strong & candidate, strong, ellipseKernel(5));
        if (cv::countNonZero(strong) == 0) {
            // A faint subject (white on white): the most salient, centred candidates.
            const cv::Mat sal = centreWeightedSaliency(rgb);
            cv::Mat salient = sal >= 0.5f;
            cv::erode(salient & candidate, strong, ellipseKernel(5));
        }

        cv::Mat mask(h, w, CV_8U, cv::Scalar(cv::GC_PR_BGD));
        mask.setTo(cv::GC_PR_FGD, candidate);
        mask.setTo(cv::GC_FGD, strong);
        mask.setTo(cv::GC_BGD, sureBackground & ~nearCandidate);
        mask.row(0).setTo(cv::GC_BGD);
        mask.row(h - 1).setTo(cv::GC_BGD);
        mask.col(0).setTo(cv::GC_BGD);
        mask.col(w - 1).setTo(cv::GC_BGD);

        // GrabCut only where something is undecided, with a margin of certain background.
        const cv::Rect box = cv::boundingRect(mask != cv::GC_BGD);
        const int pad = 10;
        const cv::Rect roi = cv::Rect(box.x - pad, box.y - pad, box.width + 2 * pad, box.height + 2 * pad)
                             & cv::Rect(0, 0, w, h);
        cv::Mat roiMask = mask(roi);
        const bool hasForeground = cv::countNonZero((roiMask == cv::GC_FGD) | (roiMask == cv::GC_PR_FGD)) > 0;
        const bool hasBackground = cv::countNonZero((roiMask == cv::GC_BGD) | (roiMask == cv::GC_PR_BGD)) > 0;
        if (hasForeground && hasBackground) {
            grabCutFromMask(rgb(roi), roiMask, 3);
        }

        cv::Mat fg = cleanedForeground(mask, dist, noise);
        if (hasForeground && hasBackground) {
            // Hull pixels the first pass missed but that differ from the wall join the
            // foreground's colour model; a second pass then follows their own edges.
            const cv::Mat hulls = convexHulls(fg);
            const cv::Mat raw = rawDistance(rgb, locallyCorrectedModel(rgb, model, hulls));
            const float limit = std::max(3.0f, 1.5f * noise + 1.0f);
            cv::Mat deficit = hulls & ~fg & (raw >= limit);
            cv::morphologyEx(deficit, deficit, cv::MORPH_OPEN, ellipseKernel(5));
            const int missing = cv::countNonZero(deficit);
            const int fgArea = cv::countNonZero(fg);
            if (missing >= 0.02 * fgArea) {
                mask.setTo(cv::GC_PR_FGD, deficit);
                // A sizeable missed part that opens onto the hull's outside (not a hole the
                // cleanup kept) and is not a cast shadow on the floor is taken as certain, so
                // the second pass learns its colour even when it is close to the wall's.
                cv::Mat outside;
                cv::dilate(~hulls, outside, ellipseKernel(3));
                cv::Mat parts, partStats, centres;
                const int n = cv::connectedComponentsWithStats(deficit, parts, partStats, centres, 4, CV_32S);
                std::vector<int> touching(size_t(n), 0), shaded(size_t(n), 0);
                std::vector<double> differs(size_t(n), 0.0);
                for (int y = 0; y < h; ++y) {
                    const int *l = parts.ptr<int>(y);
                    const uchar *o = outside.ptr<uchar>(y);
                    const uchar *sl = shadowLike.ptr<uchar>(y);
                    const float *r = raw.ptr<float>(y);
                    for (int x = 0; x < w; ++x) {
                        if (!l[x])
                            continue;
                        touching[size_t(l[x])] += o[x] != 0;
                        shaded[size_t(l[x])] += sl[x] != 0;
                        differs[size_t(l[x])] += r[x];
                    }
                }
                cv::Mat smooth;
                cv::GaussianBlur(rgb, smooth, cv::Size(0, 0), 1.0);
                cv::Mat gray, edges;
                cv::cvtColor(smooth, gray, cv::COLOR_RGB2GRAY);
                cv::Canny(gray, edges, 4, 8);
                cv::dilate(edges, edges, ellipseKernel(3));
                const cv::Rect fgBox = cv::boundingRect(fg);
                const cv::Rect near(fgBox.x - fgBox.width / 4, fgBox.y - fgBox.height / 4,
                                    fgBox.width + fgBox.width / 2, fgBox.height + fgBox.height / 2);
                for (int i = 1; i < n; ++i) {
                    const int area = partStats.at<int>(i, cv::CC_STAT_AREA);
                    if (area < 0.01 * fgArea || touching[size_t(i)] == 0 || shaded[size_t(i)] >= 0.25 * area
                        || differs[size_t(i)] < 1.6 * limit * area)
                        continue;
                    const cv::Mat part = parts == i;
                    mask.setTo(cv::GC_FGD, part);
                    // A flat face carries on past the hull in its own colour: follow it while it
                    // stays close by and well short of the border, or not at all.
                    cv::Mat inner;
                    cv::erode(part, inner, ellipseKernel(3));
                    std::vector<cv::Point> points;
                    cv::findNonZero(inner.empty() || cv::countNonZero(inner) == 0 ? part : inner, points);
                    if (points.empty())
                        continue;
                    const cv::Point seed = points[points.size() / 2];
                    // A tighter colour range when the first one runs out onto the wall.
                    for (const float tol : {std::max(2.0f, 1.5f * noise), std::max(1.2f, 0.9f * noise)}) {
                        cv::Mat grown(h + 2, w + 2, CV_8U, cv::Scalar(0));
                        fg.copyTo(grown(cv::Rect(1, 1, w, h)));
                        grown(cv::Rect(1, 1, w, h)).setTo(1, edges);
                        cv::floodFill(smooth, grown, seed, cv::Scalar(), nullptr, cv::Scalar::all(tol), cv::Scalar::all(tol),
                                      4 | cv::FLOODFILL_MASK_ONLY | cv::FLOODFILL_FIXED_RANGE | (2 << 8));
                        cv::Mat face = grown(cv::Rect(1, 1, w, h)) == 2;
                        // Thin trickles along a wall of nearly the same tone are cut off.
                        cv::morphologyEx(face, face, cv::MORPH_OPEN, ellipseKernel(9));
                        cv::Mat pieces;
                        cv::connectedComponents(face | part, pieces, 4, CV_32S);
                        face = (pieces == pieces.at<int>(seed)) & ~part;
                        const cv::Rect spread = cv::boundingRect(face);
                        if (cv::countNonZero(face) <= fgArea / 2 && (spread & near) == spread && spread.x > 0
                            && spread.y > 0 && spread.br().x < w && spread.br().y < h) {
                            // Noise edges inside the face leave gaps that the face closes over.
                            cv::Mat whole = face | part | fg;
                            cv::morphologyEx(whole, whole, cv::MORPH_CLOSE, ellipseKernel(9));
                            fillHoles(whole, dist, 0.0f);
                            cv::Mat reachOfFace;
                            cv::dilate(face | part, reachOfFace, ellipseKernel(15));
                            mask.setTo(cv::GC_FGD, whole & reachOfFace & ~fg);
                            break;
                        }
                    }
                }
                grabCutFromMask(rgb(roi), roiMask, 2);
                fg = cleanedForeground(mask, dist, noise);
            }
        }

        return SubjectMaskParts::instancesOf(fg);
    } catch (const cv::Exception &) {
        return std::nullopt;
    }
}

QImage OpenCvSubjectSegmenter::maskForInstances(const SubjectInstanceMap &map, const QSet<int> &instances,
                                                const imagekit::Image &photo) const
{
    if (photo.isNull() || map.width < 1 || map.height < 1
        || map.labels.size() != qsizetype(map.width) * map.height)
        return {};
    try {
        imagekit::FloatImage small(map.width, map.height, 1);
        for (int y = 0; y < map.height; ++y) {
            float *row = small.row(y);
            const char *l = map.labels.constData() + qsizetype(y) * map.width;
            for (int x = 0; x < map.width; ++x)
                row[x] = l[x] != 0 && instances.contains(uchar(l[x])) ? 1.0f : 0.0f;
        }
        return SubjectMaskParts::upsampledAlongEdges(small, photo);
    } catch (const cv::Exception &) {
        return {};
    }
}
