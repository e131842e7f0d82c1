#include "platform/DnnSubjectSegmenter.h"

#include "platform/imagekit/FloatImage.h"
#include "platform/imagekit/SpatialFilters.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtGlobal>

#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace {

QString modelFile(const QString &dir, int side)
{
    return QDir(dir).filePath(QStringLiteral("isnet-%1.onnx").arg(side));
}

// Said once per process, whichever finder first hits it.
void noteOnce(std::atomic<bool> &said, const QString &text)
{
    if (!said.exchange(true))
        qInfo("%s", qPrintable(text));
}
std::atomic<bool> g_loadFailureNoted{false};

cv::Mat rgbOf(const imagekit::Image &photo)
{
    const QImage rgb = photo.bitmap().convertToFormat(QImage::Format_RGB888);
    return cv::Mat(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar *>(rgb.constBits()), size_t(rgb.bytesPerLine()))
        .clone();
}

// Size of the grid the confidence is given on: the model's side along the photo's longer edge.
cv::Size gridSize(int width, int height, int side)
{
    const double k = double(side) / std::max(width, height);
    return {std::max(int(std::lround(width * k)), 1), std::max(int(std::lround(height * k)), 1)};
}

// Share of the grid's outer cells the mask covers.
double borderShare(const cv::Mat &mask)
{
    const int w = mask.cols, h = mask.rows;
    int on = 0;
    for (int x = 0; x < w; ++x)
        on += (mask.at<uchar>(0, x) != 0) + (mask.at<uchar>(h - 1, x) != 0);
    for (int y = 1; y < h - 1; ++y)
        on += (mask.at<uchar>(y, 0) != 0) + (mask.at<uchar>(y, w - 1) != 0);
    return double(on) / std::max(2 * (w + h) - 4, 1);
}

// Labels the connected parts of a hard mask, largest first, dropping specks.
std::optional<SubjectInstanceMap> instancesOf(const cv::Mat &hard)
{
    cv::Mat labels, stats, centroids;
    const int n = cv::connectedComponentsWithStats(hard, labels, stats, centroids, 8, CV_32S);
    int largest = 0;
    for (int i = 1; i < n; ++i)
        largest = std::max(largest, stats.at<int>(i, cv::CC_STAT_AREA));
    const double keep = std::max(0.002 * hard.total(), 0.02 * largest);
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
    map.width = hard.cols;
    map.height = hard.rows;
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

cv::Mat labelMat(const SubjectInstanceMap &map)
{
    return cv::Mat(map.height, map.width, CV_8U, const_cast<char *>(map.labels.constData()));
}

} // namespace

struct DnnSubjectSegmenter::Network
{
    int side = 0;
    std::once_flag loaded;
    bool ok = false;
    std::mutex running;
    cv::dnn::Net net;
};

DnnSubjectSegmenter::DnnSubjectSegmenter(const QString &modelDir, Options options)
    : m_dir(modelDir)
    , m_options(options)
    , m_quick(std::make_unique<Network>())
    , m_full(std::make_unique<Network>())
{
    m_quick->side = options.quickSide;
    m_full->side = options.fullSide;
}

DnnSubjectSegmenter::DnnSubjectSegmenter(const QString &modelDir)
    : DnnSubjectSegmenter(modelDir, Options{})
{
}

DnnSubjectSegmenter::~DnnSubjectSegmenter() = default;

QString DnnSubjectSegmenter::defaultModelDir()
{
    const QString env = qEnvironmentVariable("RUDIRU_MODEL_DIR");
    if (!env.isEmpty())
        return env;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)).filePath(QStringLiteral("rudiru/models"));
}

bool DnnSubjectSegmenter::modelFilesPresent(const QString &modelDir, const Options &options)
{
    return QFileInfo(modelFile(modelDir, options.quickSide)).isFile()
           && QFileInfo(modelFile(modelDir, options.fullSide)).isFile();
}

bool DnnSubjectSegmenter::modelFilesPresent(const QString &modelDir)
{
    return modelFilesPresent(modelDir, Options{});
}

DnnSubjectSegmenter::Network *DnnSubjectSegmenter::network(bool quick) const
{
    Network *n = quick ? m_quick.get() : m_full.get();
    std::call_once(n->loaded, [&] {
        const QString file = modelFile(m_dir, n->side);
        try {
            n->net = cv::dnn::readNetFromONNX(file.toStdString());
            n->ok = !n->net.empty();
        } catch (const cv::Exception &) {
            n->ok = false;
        }
        if (!n->ok)
            noteOnce(g_loadFailureNoted,
                     QStringLiteral("Cut-out: the subject model %1 could not be loaded; using the OpenCV subject finder")
                         .arg(file));
    });
    return n->ok ? n : nullptr;
}

QImage DnnSubjectSegmenter::confidence(const imagekit::Image &photo, bool quick) const
{
    if (photo.isNull() || photo.width() < 16 || photo.height() < 16)
        return {};
    Network *n = network(quick);
    if (!n)
        return {};
    try {
        const int side = n->side;
        const cv::Mat rgb = rgbOf(photo);
        const cv::Size grid = gridSize(rgb.cols, rgb.rows, side);
        cv::Mat square;
        cv::Rect content(0, 0, side, side);
        if (m_options.letterbox) {
            cv::Mat fitted;
            cv::resize(rgb, fitted, grid, 0, 0, cv::INTER_AREA);
            content = cv::Rect((side - grid.width) / 2, (side - grid.height) / 2, grid.width, grid.height);
            cv::copyMakeBorder(fitted, square, content.y, side - content.y - grid.height, content.x,
                               side - content.x - grid.width, cv::BORDER_REPLICATE);
        } else {
            cv::resize(rgb, square, cv::Size(side, side), 0, 0, cv::INTER_AREA);
        }
        // The model wants RGB scaled to 0...1, less 0.5.
        const cv::Mat blob = cv::dnn::blobFromImage(square, 1.0 / 255.0, cv::Size(), cv::Scalar::all(127.5), false, false);
        cv::Mat out;
        {
            const std::lock_guard<std::mutex> lock(n->running);
            n->net.setInput(blob);
            out = n->net.forward("output").clone();
        }
        if (out.dims != 4 || out.size[2] != side || out.size[3] != side)
            return {};
        cv::Mat prob(side, side, CV_32F, out.ptr<float>());
        cv::Mat onGrid;
        if (m_options.letterbox)
            onGrid = prob(content);
        else
            cv::resize(prob, onGrid, grid, 0, 0, cv::INTER_AREA);
        QImage result(grid.width, grid.height, QImage::Format_Grayscale8);
        cv::Mat wrapped(grid.height, grid.width, CV_8U, result.bits(), size_t(result.bytesPerLine()));
        onGrid.convertTo(wrapped, CV_8U, 255.0);
        return result;
    } catch (const cv::Exception &) {
        return {};
    }
}

std::optional<SubjectInstanceMap> DnnSubjectSegmenter::findInstances(const imagekit::Image &photo, bool quick) const
{
    const QImage conf = confidence(photo, quick);
    if (conf.isNull())
        return m_openCv.findInstances(photo, quick);
    const cv::Mat c(conf.height(), conf.width(), CV_8U, const_cast<uchar *>(conf.constBits()), size_t(conf.bytesPerLine()));
    const cv::Mat hard = c >= 128;
    std::optional<SubjectInstanceMap> map = instancesOf(hard);
    if (m_options.combine) {
        // A subject running into the frame, or filling it, is where the OpenCV finder's colour
        // edges hold up best; it takes over when it sees the same subject.
        const double coverage = double(cv::countNonZero(hard)) / double(hard.total());
        if (!map || borderShare(hard) > 0.06 || coverage > 0.5) {
            if (std::optional<SubjectInstanceMap> other = m_openCv.findInstances(photo, quick)) {
                if (!map)
                    return other;
                cv::Mat theirs;
                cv::resize(labelMat(*other) > 0, theirs, hard.size(), 0, 0, cv::INTER_NEAREST);
                const double iou = double(cv::countNonZero(theirs & hard)) / std::max(cv::countNonZero(theirs | hard), 1);
                if (iou >= 0.7)
                    return other;
            }
        }
    }
    if (!map)
        return std::nullopt;
    map->confidence = QByteArray(qsizetype(map->width) * map->height, '\0');
    for (int y = 0; y < map->height; ++y)
        std::copy_n(reinterpret_cast<const char *>(conf.constScanLine(y)), map->width,
                    map->confidence.data() + qsizetype(y) * map->width);
    return map;
}

QImage DnnSubjectSegmenter::maskForInstances(const SubjectInstanceMap &map, const QSet<int> &instances,
                                             const imagekit::Image &photo) const
{
    const qsizetype cells = qsizetype(map.width) * map.height;
    if (photo.isNull() || map.width < 1 || map.height < 1 || map.labels.size() != cells)
        return {};
    if (map.confidence.size() != cells)
        return m_openCv.maskForInstances(map, instances, photo);
    try {
        // The model's soft edge around the chosen parts, held off the parts left out.
        const cv::Mat labels = labelMat(map);
        cv::Mat chosen(labels.size(), CV_8U, cv::Scalar(0)), others(labels.size(), CV_8U, cv::Scalar(0));
        for (int y = 0; y < labels.rows; ++y) {
            const uchar *l = labels.ptr<uchar>(y);
            uchar *ch = chosen.ptr<uchar>(y), *ot = others.ptr<uchar>(y);
            for (int x = 0; x < labels.cols; ++x) {
                if (!l[x])
                    continue;
                (instances.contains(l[x]) ? ch : ot)[x] = 255;
            }
        }
        const int reach = std::max(3, std::max(map.width, map.height) / 128) | 1;
        const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(reach, reach));
        cv::Mat near;
        cv::dilate(chosen, near, kernel);
        near &= ~others;
        // Confident cells outside every kept part (specks dropped as instances) stay out.
        const cv::Mat conf(map.height, map.width, CV_8U, const_cast<char *>(map.confidence.constData()));
        imagekit::FloatImage small(map.width, map.height, 1);
        for (int y = 0; y < map.height; ++y) {
            const uchar *c = conf.ptr<uchar>(y), *n = near.ptr<uchar>(y);
            float *row = small.row(y);
            for (int x = 0; x < map.width; ++x)
                row[x] = n[x] ? c[x] / 255.0f : 0.0f;
        }
        // Brought to the photo's size along its own edges, then tightened to about the width of
        // an anti-aliased edge: the model's ramp is several photo pixels wide and would carry
        // the old background into the cut-out's rim.
        imagekit::FloatImage up =
            imagekit::edgePreservingUpsample(imagekit::FloatImage::fromImage(photo), small, 1.2, 0.05);
        for (int y = 0; y < up.height(); ++y) {
            float *row = up.row(y);
            for (int x = 0; x < up.width(); ++x) {
                const float t = std::clamp((row[x] - 0.3f) / 0.4f, 0.0f, 1.0f);
                row[x] = t * t * (3.0f - 2.0f * t);
            }
        }
        return up.toGray8();
    } catch (const cv::Exception &) {
        return {};
    }
}
