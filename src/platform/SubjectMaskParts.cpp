#include "platform/SubjectMaskParts.h"

#include "platform/imagekit/SpatialFilters.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <vector>

namespace SubjectMaskParts {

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
