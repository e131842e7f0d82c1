#include "platform/SubjectMaskParts.h"

#include "platform/imagekit/SpatialFilters.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <vector>

namespace SubjectMaskParts {

namespace {
// Looks whose parts of an object overlap by this much (IoU) agree on it.
constexpr double kAgree = 0.8;
} // namespace

std::optional<SubjectInstanceMap> instancesOf(const cv::Mat &mask)
{
    cv::Mat labels, stats, centroids;
    const int n = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S);
    int largest = 0;
    for (int i = 1; i < n; ++i)
        largest = std::max(largest, stats.at<int>(i, cv::CC_STAT_AREA));
    const double keep = std::max(0.002 * double(mask.total()), 0.02 * largest);
    std::vector<int> kept;
    for (int i = 1; i < n; ++i)
        if (stats.at<int>(i, cv::CC_STAT_AREA) >= keep)
            kept.push_back(i);
    if (kept.empty())
        return std::nullopt;
    std::sort(kept.begin(), kept.end(),
              [&](int a, int b) { return stats.at<int>(a, cv::CC_STAT_AREA) > stats.at<int>(b, cv::CC_STAT_AREA); });
    if (kept.size() > 255)
        kept.resize(255);
    std::vector<uchar> relabel(size_t(n), 0);
    for (size_t i = 0; i < kept.size(); ++i)
        relabel[size_t(kept[i])] = uchar(i + 1);
    SubjectInstanceMap map;
    map.width = mask.cols;
    map.height = mask.rows;
    map.labels = QByteArray(qsizetype(map.width) * map.height, '\0');
    for (int y = 0; y < map.height; ++y) {
        const int *l = labels.ptr<int>(y);
        char *out = map.labels.data() + qsizetype(y) * map.width;
        for (int x = 0; x < map.width; ++x)
            out[x] = char(relabel[size_t(l[x])]);
    }
    for (size_t i = 0; i < kept.size(); ++i)
        map.instances.append(int(i + 1));
    return map;
}

namespace {
// A part joins a larger one as its attachment (a mug's handle) when it is this much smaller at
// most, lies this close (share of the grid's longer side), is this sure (0 to 255) on average,
// and bridged to the larger one encloses an opening of at least this share of its own area.
constexpr double kAttachedShare = 0.25;
constexpr double kAttachedGap = 0.025;
constexpr double kAttachedSure = 230;
constexpr double kAttachedOpening = 0.1;
// Parts that may take attachments: the largest few.
constexpr int kAttachedHosts = 8;

// Area of the holes of a mask after its gaps up to `gap` cells are bridged.
int enclosedArea(const cv::Mat &mask, double gap)
{
    const int d = 2 * int(std::ceil(gap)) + 3;
    cv::Mat closed, padded;
    cv::copyMakeBorder(mask, padded, d, d, d, d, cv::BORDER_CONSTANT, cv::Scalar(0));
    cv::morphologyEx(padded, closed, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(d, d)));
    cv::Mat outside = closed.clone();
    cv::floodFill(outside, cv::Point(0, 0), cv::Scalar(255));
    return int(outside.total()) - cv::countNonZero(outside);
}
} // namespace

void joinAttachedParts(SubjectInstanceMap &map, const cv::Mat &confidence)
{
    const int count = int(map.instances.size());
    if (count < 2 || confidence.size() != cv::Size(map.width, map.height))
        return;
    cv::Mat labels(map.height, map.width, CV_8U, map.labels.data());
    const double gapAtMost = kAttachedGap * std::max(map.width, map.height);
    std::vector<int> area(size_t(count) + 1, 0), joinedTo(size_t(count) + 1, 0);
    std::vector<double> sure(size_t(count) + 1, 0.0);
    std::vector<cv::Rect> boxes(size_t(count) + 1);
    for (const int label : map.instances) {
        const cv::Mat part = labels == label;
        area[size_t(label)] = cv::countNonZero(part);
        sure[size_t(label)] = cv::mean(confidence, part)[0];
        boxes[size_t(label)] = cv::boundingRect(part);
    }
    // Labels rank the parts by area, largest first.
    for (int host = 1; host <= std::min(count, kAttachedHosts); ++host) {
        if (joinedTo[size_t(host)])
            continue;
        cv::Mat away;
        cv::distanceTransform(labels != host, away, cv::DIST_L2, 3);
        for (int part = host + 1; part <= count; ++part) {
            if (joinedTo[size_t(part)] || area[size_t(part)] > kAttachedShare * area[size_t(host)]
                || sure[size_t(part)] < kAttachedSure)
                continue;
            double gap = 0;
            cv::minMaxLoc(away, &gap, nullptr, nullptr, nullptr, labels == part);
            if (gap > gapAtMost)
                continue;
            // A handle and its body close around the handle's opening; a thing beside the body
            // closes around nothing.
            const cv::Rect box = boxes[size_t(host)] | boxes[size_t(part)];
            const cv::Mat hostCells = labels(box) == host;
            const int opening = enclosedArea(hostCells | (labels(box) == part), gap) - enclosedArea(hostCells, gap);
            if (opening < kAttachedOpening * area[size_t(part)])
                continue;
            joinedTo[size_t(part)] = host;
        }
    }
    const bool joined = std::any_of(joinedTo.begin(), joinedTo.end(), [](int host) { return host != 0; });
    if (!joined)
        return;
    // Joined parts take their host's label; the labels left are numbered again from 1, in order.
    std::vector<uchar> relabel(256, 0);
    QList<int> instances;
    for (const int label : map.instances) {
        if (joinedTo[size_t(label)])
            continue;
        instances.append(int(instances.size()) + 1);
        relabel[size_t(label)] = uchar(instances.size());
    }
    for (const int label : map.instances)
        if (joinedTo[size_t(label)])
            relabel[size_t(label)] = relabel[size_t(joinedTo[size_t(label)])];
    for (int y = 0; y < labels.rows; ++y) {
        uchar *l = labels.ptr<uchar>(y);
        for (int x = 0; x < labels.cols; ++x)
            l[x] = relabel[l[x]];
    }
    map.instances = instances;
}

void dropStrandsToTheFrame(cv::Mat &hard, double share)
{
    const int w = hard.cols, h = hard.rows;
    const int radius = std::max(2, int(std::lround(share * std::max(w, h))));
    cv::Mat opened;
    const cv::Mat disc = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * radius + 1, 2 * radius + 1));
    cv::morphologyEx(hard, opened, cv::MORPH_OPEN, disc);
    const cv::Mat strands = hard & ~opened;
    cv::Mat labels, stats, centres;
    const int n = cv::connectedComponentsWithStats(strands, labels, stats, centres, 8, CV_32S);
    std::vector<char> drop(size_t(n), 0);
    for (int i = 1; i < n; ++i) {
        const int x = stats.at<int>(i, cv::CC_STAT_LEFT), y = stats.at<int>(i, cv::CC_STAT_TOP);
        const int bw = stats.at<int>(i, cv::CC_STAT_WIDTH), bh = stats.at<int>(i, cv::CC_STAT_HEIGHT);
        const bool reachesFrame = x == 0 || y == 0 || x + bw == w || y + bh == h;
        const bool isLong = std::max(bw, bh) >= 8 * 2 * radius;
        drop[size_t(i)] = reachesFrame && isLong;
    }
    for (int y = 0; y < h; ++y) {
        const int *l = labels.ptr<int>(y);
        uchar *m = hard.ptr<uchar>(y);
        for (int x = 0; x < w; ++x)
            if (drop[size_t(l[x])])
                m[x] = 0;
    }
}

namespace {

// Per cell, the mean of the looks that saw it (8-bit).
cv::Mat meanOfLooks(const std::vector<GridLook> &looks)
{
    const cv::Size grid = looks[0].confidence.size();
    const cv::Rect all(0, 0, grid.width, grid.height);
    cv::Mat sum(grid, CV_32F, cv::Scalar(0)), count(grid, CV_32F, cv::Scalar(0));
    for (const GridLook &look : looks) {
        const cv::Rect seen = look.confidence.size() == grid ? look.seen & all : cv::Rect();
        if (seen.empty())
            continue;
        cv::Mat f;
        look.confidence(seen).convertTo(f, CV_32F);
        sum(seen) += f;
        count(seen) += 1.0;
    }
    cv::divide(sum, cv::max(count, 1.0), sum);
    cv::Mat mean;
    sum.convertTo(mean, CV_8U);
    return mean;
}

// The mean of the chosen looks over `box`, written where `region` (the box's size) is set.
void drawAverage(cv::Mat &fused, const std::vector<GridLook> &looks, const std::vector<size_t> &chosen, const cv::Rect &box,
                 const cv::Mat &region)
{
    cv::Mat total(box.size(), CV_32F, cv::Scalar(0));
    for (const size_t k : chosen) {
        cv::Mat c;
        looks[k].confidence(box).convertTo(c, CV_32F);
        total += c;
    }
    total.convertTo(total, CV_8U, 1.0 / double(std::max<size_t>(chosen.size(), 1)));
    total.copyTo(fused(box), region);
}

} // namespace

cv::Mat fusedLooks(const std::vector<GridLook> &looks, const std::vector<GridLook> &drawn)
{
    if (looks.empty() || looks[0].confidence.empty())
        return {};
    const bool finer = drawn.size() == looks.size() && !drawn[0].confidence.empty();
    const cv::Size grid = looks[0].confidence.size();
    const cv::Rect all(0, 0, grid.width, grid.height);
    const size_t n = looks.size();
    std::vector<cv::Mat> hard(n);
    std::vector<cv::Rect> seen(n);
    cv::Mat any(grid, CV_8U, cv::Scalar(0));
    for (size_t k = 0; k < n; ++k) {
        seen[k] = looks[k].confidence.size() == grid ? looks[k].seen & all : cv::Rect();
        hard[k] = cv::Mat(grid, CV_8U, cv::Scalar(0));
        if (seen[k].empty())
            continue;
        hard[k](seen[k]).setTo(255, looks[k].confidence(seen[k]) >= 128);
        any |= hard[k];
    }
    cv::Mat fused = meanOfLooks(finer ? drawn : looks);
    const cv::Size fineGrid = fused.size();
    const double sx = double(fineGrid.width) / grid.width, sy = double(fineGrid.height) / grid.height;
    cv::Mat labels, stats, centres;
    const int objects = cv::connectedComponentsWithStats(any, labels, stats, centres, 8, CV_32S);
    const int reach = std::max(2, std::max(grid.width, grid.height) / 128);
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * reach + 1, 2 * reach + 1));
    const double speck = 0.001 * grid.area();
    for (int i = 1; i < objects; ++i) {
        if (stats.at<int>(i, cv::CC_STAT_AREA) < speck)
            continue;
        const cv::Rect box(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP),
                           stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT));
        std::vector<size_t> voters;
        for (size_t k = 0; k < n; ++k)
            if ((box & seen[k]) == box)
                voters.push_back(k);
        if (voters.size() < 2)
            continue;
        // The object with the ramp around it, short of the other objects.
        const cv::Rect around = cv::Rect(box.x - reach, box.y - reach, box.width + 2 * reach, box.height + 2 * reach) & all;
        const cv::Mat l = labels(around);
        const cv::Mat object = l == i;
        cv::Mat region;
        cv::dilate(object, region, kernel);
        region &= (l == 0) | object;
        const size_t m = voters.size();
        std::vector<cv::Mat> parts(m);
        std::vector<int> area(m);
        std::vector<double> decided(m);
        for (size_t a = 0; a < m; ++a) {
            parts[a] = hard[voters[a]](around) & object;
            area[a] = cv::countNonZero(parts[a]);
            // How far from one half the look's confidence is around the object.
            cv::Mat c;
            looks[voters[a]].confidence(around).convertTo(c, CV_32F, 1.0 / 127.5, -1.0);
            decided[a] = cv::mean(cv::abs(c), region)[0];
        }
        // IoU of every two looks' parts of the object.
        std::vector<double> iou(m * m, 1.0);
        for (size_t a = 0; a < m; ++a)
            for (size_t b = a + 1; b < m; ++b) {
                const int both = cv::countNonZero(parts[a] & parts[b]);
                const int either = area[a] + area[b] - both;
                iou[a * m + b] = iou[b * m + a] = either > 0 ? double(both) / either : 1.0;
            }
        const auto overlap = [&](size_t a, size_t b) { return iou[a * m + b]; };
        // The look that agrees best with the others leads, the most decided one where they tie
        // (as two looks always do): one sure look alone could outvote two that agree (a shoe's
        // sole taken for the floor, a tube for its cap).
        size_t best = 0;
        double bestAgreement = -1, bestDecided = -1;
        for (size_t a = 0; a < m; ++a) {
            double agreement = 0;
            for (size_t b = 0; b < m; ++b)
                agreement += b == a ? 0.0 : overlap(a, b);
            if (agreement > bestAgreement + 1e-9 || (agreement > bestAgreement - 1e-9 && decided[a] > bestDecided)) {
                bestAgreement = agreement;
                bestDecided = decided[a];
                best = a;
            }
        }
        std::vector<size_t> agreeing;
        for (size_t a = 0; a < m; ++a)
            if (a == best || overlap(a, best) >= kAgree)
                agreeing.push_back(voters[a]);
        if (!finer) {
            drawAverage(fused, looks, agreeing, around, region);
            continue;
        }
        const int x0 = int(std::floor(around.x * sx)), y0 = int(std::floor(around.y * sy));
        const cv::Rect fineAround = cv::Rect(x0, y0, int(std::ceil(around.br().x * sx)) - x0, int(std::ceil(around.br().y * sy)) - y0)
                                    & cv::Rect(0, 0, fineGrid.width, fineGrid.height);
        if (fineAround.empty())
            continue;
        cv::Mat fineRegion;
        cv::resize(region, fineRegion, fineAround.size(), 0, 0, cv::INTER_NEAREST);
        drawAverage(fused, drawn, agreeing, fineAround, fineRegion);
    }
    return fused;
}

QImage upsampledAlongEdges(const imagekit::FloatImage &small, const imagekit::Image &photo)
{
    imagekit::FloatImage up = imagekit::edgePreservingUpsample(imagekit::FloatImage::fromImage(photo), small, 1.2, 0.05);
    // The guided filter leaves a soft ramp where the photo's edge is faint; tighten it.
    for (int y = 0; y < up.height(); ++y) {
        float *row = up.row(y);
        for (int x = 0; x < up.width(); ++x) {
            const float t = std::clamp((row[x] - 0.3f) / 0.4f, 0.0f, 1.0f);
            row[x] = t * t * (3.0f - 2.0f * t);
        }
    }
    return up.toGray8();
}

} // namespace SubjectMaskParts
