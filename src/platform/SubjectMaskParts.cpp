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

cv::Mat fusedLooks(const std::vector<GridLook> &looks)
{
    if (looks.empty() || looks[0].confidence.empty())
        return {};
    const cv::Size grid = looks[0].confidence.size();
    const cv::Rect all(0, 0, grid.width, grid.height);
    const size_t n = looks.size();
    std::vector<cv::Mat> hard(n);
    std::vector<cv::Rect> seen(n);
    cv::Mat sum(grid, CV_32F, cv::Scalar(0)), count(grid, CV_32F, cv::Scalar(0)), any(grid, CV_8U, cv::Scalar(0));
    for (size_t k = 0; k < n; ++k) {
        seen[k] = looks[k].confidence.size() == grid ? looks[k].seen & all : cv::Rect();
        hard[k] = cv::Mat(grid, CV_8U, cv::Scalar(0));
        if (seen[k].empty())
            continue;
        const cv::Mat c = looks[k].confidence(seen[k]);
        hard[k](seen[k]).setTo(255, c >= 128);
        any |= hard[k];
        cv::Mat f;
        c.convertTo(f, CV_32F);
        sum(seen[k]) += f;
        count(seen[k]) += 1.0;
    }
    cv::Mat fused;
    cv::divide(sum, cv::max(count, 1.0), sum);
    sum.convertTo(fused, CV_8U);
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
        size_t best = 0;
        double mostDecided = -1;
        for (size_t a = 0; a < m; ++a) {
            parts[a] = hard[voters[a]](around) & object;
            area[a] = cv::countNonZero(parts[a]);
            // How far from one half the look's confidence is around the object.
            cv::Mat c;
            looks[voters[a]].confidence(around).convertTo(c, CV_32F, 1.0 / 127.5, -1.0);
            const double decided = cv::mean(cv::abs(c), region)[0];
            if (decided > mostDecided) {
                mostDecided = decided;
                best = a;
            }
        }
        cv::Mat total(around.size(), CV_32F, cv::Scalar(0));
        int agreeing = 0;
        for (size_t a = 0; a < m; ++a) {
            const int both = cv::countNonZero(parts[a] & parts[best]);
            const int either = area[a] + area[best] - both;
            if (a != best && (either == 0 || double(both) / either < kAgree))
                continue;
            cv::Mat c;
            looks[voters[a]].confidence(around).convertTo(c, CV_32F);
            total += c;
            ++agreeing;
        }
        total.convertTo(total, CV_8U, 1.0 / agreeing);
        total.copyTo(fused(around), region);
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
