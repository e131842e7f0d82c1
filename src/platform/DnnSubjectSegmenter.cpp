#include "platform/DnnSubjectSegmenter.h"

#include "platform/SubjectMaskParts.h"
#include "platform/imagekit/FloatImage.h"

#include <QDir>
#include <QFileInfo>
#include <QRect>
#include <QStandardPaths>
#include <QtGlobal>

#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// How much finer than the network's grid the outlines are drawn, where the photo has the pixels:
// the closer look sees the product larger, and on the network's own grid its outline would be
// lost again.
constexpr double kDetail = 2.0;

// Strands of the mask thinner than this share of the grid's longer side that run out of the frame
// are a cloth's stripes, not the product.
constexpr double kStrandShare = 0.012;

// Share of the model's input side left as margin on each side of a letterboxed photo.
constexpr double kLetterboxMargin = 0.1;
// The closer look: the margin around what the first look found (share of its size on each side),
// and the largest share of the photo worth a second look.
constexpr double kZoomMargin = 0.2;
constexpr double kZoomAtMost = 0.8;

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

// The grid a look's outlines are drawn on: kDetail times the network's grid, at most the photo's
// own size, never coarser than the network's grid.
cv::Size detailGrid(QSize photo, cv::Size grid)
{
    const int longest = std::max(photo.width(), photo.height());
    const int side = std::max(grid.width, grid.height);
    const int cells = std::max(side, std::min(longest, int(kDetail * side)));
    return gridSize(photo.width(), photo.height(), cells);
}

// The cells of a grid over the photo that a rectangle of photo pixels covers.
cv::Rect cellsOf(const QRect &rect, QSize photo, cv::Size grid)
{
    const double kx = double(grid.width) / photo.width(), ky = double(grid.height) / photo.height();
    return cv::Rect(int(std::lround(rect.x() * kx)), int(std::lround(rect.y() * ky)), int(std::lround(rect.width() * kx)),
                    int(std::lround(rect.height() * ky)));
}

// A look (or any grey grid) resampled onto another grid: averaged where it shrinks, interpolated
// where it grows.
void resampleInto(const cv::Mat &from, cv::Mat to)
{
    const bool grows = to.cols > from.cols || to.rows > from.rows;
    cv::resize(from, to, to.size(), 0, 0, grows ? cv::INTER_LINEAR : cv::INTER_AREA);
}

cv::Mat resampled(const cv::Mat &from, cv::Size size)
{
    if (from.size() == size)
        return from.clone();
    cv::Mat out(size, from.type());
    resampleInto(from, out);
    return out;
}

// How much of the grid the model is unsure about (confidence between 0.15 and 0.85), against
// the area it takes for subject.
constexpr double kUnsureRetry = 0.5;
double unsureShare(const QImage &conf)
{
    long long unsure = 0, sure = 0;
    for (int y = 0; y < conf.height(); ++y) {
        const uchar *c = conf.constScanLine(y);
        for (int x = 0; x < conf.width(); ++x) {
            unsure += c[x] >= 38 && c[x] <= 217;
            sure += c[x] >= 128;
        }
    }
    return double(unsure) / double(std::max(sure, 1LL));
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

// The cells of the grid's outer ring (clockwise from the top-left corner).
std::vector<cv::Point> outerRing(int w, int h)
{
    std::vector<cv::Point> ring;
    for (int x = 0; x < w; ++x)
        ring.emplace_back(x, 0);
    for (int y = 1; y < h; ++y)
        ring.emplace_back(w - 1, y);
    for (int x = w - 2; x >= 0 && h > 1; --x)
        ring.emplace_back(x, h - 1);
    for (int y = h - 2; y > 0 && w > 1; --y)
        ring.emplace_back(0, y);
    return ring;
}

// Ring cells where a part the frame cuts runs out of it: along each edge, from the first to the
// last cell of the part on that edge. What lies there belongs to the product beyond the frame.
std::vector<char> cutByTheFrame(const cv::Mat &hard, const std::vector<cv::Point> &ring)
{
    const int w = hard.cols, h = hard.rows;
    std::vector<char> closed(ring.size(), 0);
    if (w < 3 || h < 3)
        return closed;
    cv::Mat parts;
    cv::connectedComponents(hard, parts, 8, CV_32S);
    const int edges[4][2] = {{0, w}, {w, w + h - 1}, {w + h - 1, 2 * w + h - 2}, {2 * w + h - 2, int(ring.size())}};
    for (const auto &edge : edges) {
        std::map<int, std::pair<int, int>> span; // part: first and last ring index on this edge
        for (int i = edge[0]; i < edge[1]; ++i) {
            const int part = parts.at<int>(ring[size_t(i)]);
            if (part == 0)
                continue;
            span.try_emplace(part, i, i).first->second.second = i;
        }
        for (const auto &[part, s] : span)
            std::fill(closed.begin() + s.first, closed.begin() + s.second + 1, char(1));
    }
    return closed;
}

// Squared colour distance of two 8-bit Lab colours, in L's units (L is scaled by 255/100, a and b
// are offset by 128).
double labGapSquared(const cv::Vec3d &a, const cv::Vec3d &b)
{
    const double dL = (a[0] - b[0]) * 100.0 / 255.0, da = a[1] - b[1], db = a[2] - b[2];
    return dL * dL + da * da + db * db;
}

// Whether a hole shows what lies just outside the product: each of its cells against the outside
// cells within a few cells of the one nearest it, the median of the closest within a few Lab
// units. Where the hole straddles a wall's foot or shows a print, its mean and the surroundings'
// differ although every part of it matches what lies beside it.
bool continuesOutside(const cv::Mat &lab, const cv::Mat &holeCells, const cv::Mat &outsideCells)
{
    // Cells at the product's rim mix its colour with the background's: both sides are taken a
    // few cells in from it.
    const cv::Mat rim = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(7, 7));
    cv::Mat hole, outside;
    cv::erode(holeCells, hole, rim);
    cv::erode(outsideCells, outside, rim);
    if (cv::countNonZero(hole) == 0 || cv::countNonZero(outside) == 0)
        return false;
    cv::Mat distance, nearest;
    cv::distanceTransform(~outside, distance, nearest, cv::DIST_L2, 3, cv::DIST_LABEL_PIXEL);
    std::vector<cv::Point> cellOf(lab.total() + 1);
    for (int y = 0; y < lab.rows; ++y)
        for (int x = 0; x < lab.cols; ++x)
            if (outside.at<uchar>(y, x))
                cellOf[size_t(nearest.at<int>(y, x))] = cv::Point(x, y);
    // A print matches in what lies near, not cell for cell.
    constexpr int reach = 4;
    std::vector<float> gaps;
    for (int y = 0; y < lab.rows; ++y)
        for (int x = 0; x < lab.cols; ++x) {
            if (!hole.at<uchar>(y, x))
                continue;
            const cv::Vec3d a = lab.at<cv::Vec3b>(y, x);
            const cv::Point at = cellOf[size_t(nearest.at<int>(y, x))];
            double closest = 1e18;
            for (int v = std::max(at.y - reach, 0); v <= std::min(at.y + reach, lab.rows - 1); ++v)
                for (int u = std::max(at.x - reach, 0); u <= std::min(at.x + reach, lab.cols - 1); ++u)
                    if (outside.at<uchar>(v, u))
                        closest = std::min(closest, labGapSquared(a, lab.at<cv::Vec3b>(v, u)));
            gaps.push_back(float(std::sqrt(closest)));
        }
    std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
    return gaps[gaps.size() / 2] <= 6.0f;
}

// Closes the holes the model leaves where a product shows a face much like the backdrop (a
// cream label, a speaker's cones): a hole is kept only when it sits close to the outline (a
// handle's opening) and shows the colour of the background just outside. A hole may run out of
// the frame where the product does (a label on a product the frame cuts).
void fillInnerHoles(cv::Mat &hard, const cv::Mat &lab)
{
    const int w = hard.cols, h = hard.rows;
    cv::Mat holeLabels, holeStats, holeCentres;
    const int n = cv::connectedComponentsWithStats(~hard, holeLabels, holeStats, holeCentres, 4, CV_32S);
    std::vector<char> inner(size_t(n), 1);
    const std::vector<cv::Point> ring = outerRing(w, h);
    const std::vector<char> closed = cutByTheFrame(hard, ring);
    for (size_t i = 0; i < ring.size(); ++i)
        if (!closed[i])
            inner[size_t(holeLabels.at<int>(ring[i]))] = 0;
    cv::Mat filled = hard.clone();
    for (int i = 1; i < n; ++i)
        if (inner[size_t(i)])
            filled.setTo(255, holeLabels == i);
    if (cv::countNonZero(filled) == cv::countNonZero(hard))
        return;
    cv::Mat depth;
    cv::distanceTransform(filled, depth, cv::DIST_L2, 3);
    cv::Mat parts, partStats, partCentres;
    cv::connectedComponentsWithStats(filled, parts, partStats, partCentres, 8, CV_32S);
    const double tiny = 0.0015 * double(w) * h;
    for (int i = 1; i < n; ++i) {
        if (!inner[size_t(i)])
            continue;
        const cv::Rect box(holeStats.at<int>(i, cv::CC_STAT_LEFT), holeStats.at<int>(i, cv::CC_STAT_TOP),
                           holeStats.at<int>(i, cv::CC_STAT_WIDTH), holeStats.at<int>(i, cv::CC_STAT_HEIGHT));
        const cv::Mat hole = holeLabels(box) == i;
        bool fill = holeStats.at<int>(i, cv::CC_STAT_AREA) < tiny;
        double minDepth = 0;
        cv::minMaxLoc(depth(box), &minDepth, nullptr, nullptr, nullptr, hole);
        cv::Point at;
        cv::minMaxLoc(hole, nullptr, nullptr, nullptr, &at);
        const int part = parts.at<int>(box.y + at.y, box.x + at.x);
        const double size = std::max(partStats.at<int>(part, cv::CC_STAT_WIDTH), partStats.at<int>(part, cv::CC_STAT_HEIGHT));
        fill = fill || minDepth >= 0.1 * size;
        if (!fill) {
            // The background just outside, near the hole.
            const int reach = int(2 * minDepth) + 9;
            const cv::Rect around = cv::Rect(box.x - reach, box.y - reach, box.width + 2 * reach, box.height + 2 * reach)
                                    & cv::Rect(0, 0, w, h);
            cv::Mat near(around.size(), CV_8U, cv::Scalar(0));
            hole.copyTo(near(box - around.tl()));
            cv::dilate(near, near, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * reach + 1, 2 * reach + 1)));
            near &= ~filled(around);
            if (cv::countNonZero(near) > 0) {
                cv::Mat holeInAround(around.size(), CV_8U, cv::Scalar(0));
                hole.copyTo(holeInAround(box - around.tl()));
                cv::Scalar inside, insideSpread, outside, outsideSpread;
                cv::meanStdDev(lab(around), inside, insideSpread, holeInAround);
                cv::meanStdDev(lab(around), outside, outsideSpread, near);
                // A plain face on busy cloth differs in its spread rather than its mean (8-bit Lab:
                // L is scaled by 255/100).
                const double meanGap = std::sqrt(labGapSquared(cv::Vec3d(inside[0], inside[1], inside[2]),
                                                               cv::Vec3d(outside[0], outside[1], outside[2])));
                const bool plainerInside = outsideSpread[0] > 2.0 * insideSpread[0]
                                           && (outsideSpread[0] - insideSpread[0]) * 100.0 / 255.0 > 3.0;
                fill = (meanGap > 6.0 && !continuesOutside(lab(around), holeInAround, near)) || plainerInside;
            }
        }
        if (fill)
            hard(box).setTo(255, hole);
    }
}

// Where to look again, closer: what the first look found, with a margin of a fifth of its size on
// every side, in photo pixels. Empty when it found nothing or the photo itself is hardly larger.
QRect nearerLook(const cv::Mat &hard, QSize photo)
{
    const std::optional<SubjectInstanceMap> parts = SubjectMaskParts::instancesOf(hard);
    if (!parts)
        return {};
    const cv::Mat labels(parts->height, parts->width, CV_8U, const_cast<char *>(parts->labels.constData()));
    const cv::Rect found = cv::boundingRect(labels > 0);
    const double kx = double(photo.width()) / hard.cols, ky = double(photo.height()) / hard.rows;
    const QRect crop = QRect(int((found.x - kZoomMargin * found.width) * kx), int((found.y - kZoomMargin * found.height) * ky),
                             int((1 + 2 * kZoomMargin) * found.width * kx), int((1 + 2 * kZoomMargin) * found.height * ky))
                       & QRect(QPoint(0, 0), photo);
    if (crop.width() < 16 || crop.height() < 16 || double(crop.width()) * crop.height() > kZoomAtMost * photo.width() * photo.height())
        return {};
    return crop;
}

cv::Mat matOf(const QImage &gray)
{
    return cv::Mat(gray.height(), gray.width(), CV_8U, const_cast<uchar *>(gray.constBits()), size_t(gray.bytesPerLine()));
}

cv::Mat labelMat(const SubjectInstanceMap &map)
{
    return cv::Mat(map.height, map.width, CV_8U, const_cast<char *>(map.labels.constData()));
}

} // namespace

struct DnnSubjectSegmenter::Network
{
    std::mutex running;     // held while loading, running or dropping the net
    int side = 0;           // input side of the net in memory; 0 when none is
    cv::dnn::Net net;
    std::set<int> unusable; // sides whose file did not load, which stays so
};

DnnSubjectSegmenter::DnnSubjectSegmenter(const QString &modelDir, Options options)
    : m_dir(modelDir)
    , m_options(options)
    , m_network(std::make_unique<Network>())
{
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

bool DnnSubjectSegmenter::hold(int side) const
{
    Network &n = *m_network;
    if (n.side == side)
        return true;
    if (n.unusable.count(side))
        return false;
    // One network in memory at a time: the two sides' together would not leave room for the photo.
    n.net = cv::dnn::Net();
    n.side = 0;
    const QString file = modelFile(m_dir, side);
    try {
        n.net = cv::dnn::readNetFromONNX(file.toStdString());
    } catch (const cv::Exception &) {
        n.net = cv::dnn::Net();
    }
    if (n.net.empty()) {
        n.unusable.insert(side);
        noteOnce(g_loadFailureNoted,
                 QStringLiteral("Cut-out: the subject model %1 could not be loaded; using the OpenCV subject finder")
                     .arg(file));
        return false;
    }
    n.side = side;
#ifdef __GLIBC__
    // Reading the file leaves the parsed copies of its weights as holes in the heap.
    malloc_trim(0);
#endif
    return true;
}

void DnnSubjectSegmenter::releaseLookMemory() const
{
    {
        const std::lock_guard<std::mutex> lock(m_network->running);
        if (m_network->side == 0)
            return;
        m_network->net = cv::dnn::Net();
        m_network->side = 0;
    }
#ifdef __GLIBC__
    // The freed layer buffers sit in the allocator's arenas; the grading that follows allocates
    // on other threads and would not reuse them.
    malloc_trim(0);
#endif
}

QImage DnnSubjectSegmenter::look(const imagekit::Image &photo, bool quick, bool letterbox) const
{
    if (photo.isNull() || photo.width() < 16 || photo.height() < 16)
        return {};
    try {
        const int side = quick ? m_options.quickSide : m_options.fullSide;
        const cv::Mat rgb = rgbOf(photo);
        const cv::Size grid = gridSize(rgb.cols, rgb.rows, side);
        cv::Mat square;
        cv::Rect content(0, 0, side, side);
        if (letterbox) {
            // Fitted inside a margin of the photo's mean colour: a product cut by the frame
            // then ends at an edge the model can see.
            const int inner = side - 2 * int(kLetterboxMargin * side);
            const cv::Size fit = gridSize(rgb.cols, rgb.rows, inner);
            cv::Mat fitted;
            cv::resize(rgb, fitted, fit, 0, 0, cv::INTER_AREA);
            content = cv::Rect((side - fit.width) / 2, (side - fit.height) / 2, fit.width, fit.height);
            square = cv::Mat(side, side, CV_8UC3, cv::mean(rgb));
            fitted.copyTo(square(content));
        } else {
            cv::resize(rgb, square, cv::Size(side, side), 0, 0, cv::INTER_AREA);
        }
        // The model wants RGB scaled to 0...1, less 0.5.
        const cv::Mat blob = cv::dnn::blobFromImage(square, 1.0 / 255.0, cv::Size(), cv::Scalar::all(127.5), false, false);
        cv::Mat out;
        {
            const std::lock_guard<std::mutex> lock(m_network->running);
            if (!hold(side))
                return {};
            m_network->net.setInput(blob);
            out = m_network->net.forward("output").clone();
        }
        if (out.dims != 4 || out.size[2] != side || out.size[3] != side)
            return {};
        cv::Mat prob(side, side, CV_32F, out.ptr<float>());
        cv::Mat onGrid;
        if (letterbox)
            cv::resize(prob(content), onGrid, grid, 0, 0, cv::INTER_LINEAR);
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

std::optional<SubjectInstanceMap> DnnSubjectSegmenter::findInstances(const imagekit::Image &photo, Look depth) const
{
    const bool quick = depth != Look::full;
    const bool combine = m_options.combine && !m_options.letterbox;
    // The quick network's stretched look, asked first for a full look: an editor's save finds the
    // preview's network still in memory.
    QImage other;
    if (combine && !quick)
        other = look(photo, true, false);
    QImage conf = look(photo, quick, m_options.letterbox);
    if (conf.isNull())
        return m_openCv.findInstances(photo, depth);
    // The letterboxed look, asked for at most once: when the first look is unsure, and when what
    // the looks found touches the frame.
    std::optional<QImage> boxed;
    const auto boxedLook = [&]() -> const QImage & {
        if (!boxed)
            boxed = look(photo, quick, true);
        return *boxed;
    };
    bool boxedTaken = false;
    if (combine) {
        // A product filling the bottom of the frame can read as a table top: the model is
        // unsure over a wide area. Fitted inside a margin it sees where the product ends; the
        // more decided of the two looks is kept.
        const double unsure = unsureShare(conf);
        if (unsure > kUnsureRetry) {
            // Framed by the margin, the whole photo can pass for the subject: such a look is
            // not taken.
            const QImage &framed = boxedLook();
            if (!framed.isNull() && unsureShare(framed) < 0.5 * unsure && borderShare(matOf(framed) >= 128) < 0.5) {
                conf = framed;
                boxedTaken = true;
            }
        }
    }
    cv::Mat c = matOf(conf);
    if (combine && depth != Look::glance) {
        // Each look misses something another sees (a part against a like background, a pattern
        // taken for an object, a product's cut end taken for a table's edge), and no one look is
        // right most often. Closer up the product is larger to the network; the other network
        // sees the photo at another scale; fitted inside a margin, a product the frame cuts ends
        // at an edge the network can see. Each has a say object by object. The objects are
        // decided on the network's grid; their outlines are drawn on a finer one, where the
        // closer look keeps its detail.
        const cv::Rect whole(0, 0, c.cols, c.rows);
        const cv::Size fineGrid = detailGrid(photo.bitmap().size(), c.size());
        const cv::Rect fineWhole(0, 0, fineGrid.width, fineGrid.height);
        std::vector<SubjectMaskParts::GridLook> looks{{c, whole}}, fine{{resampled(c, fineGrid), fineWhole}};
        const QRect crop = nearerLook(c >= 128, photo.bitmap().size());
        if (!crop.isEmpty()) {
            const QImage near = look(imagekit::Image(photo.bitmap().copy(crop)), quick, false);
            if (!near.isNull()) {
                const cv::Rect cell = cellsOf(crop, photo.bitmap().size(), c.size()) & whole;
                const cv::Rect fineCell = cellsOf(crop, photo.bitmap().size(), fineGrid) & fineWhole;
                if (cell.area() > 0 && fineCell.area() > 0) {
                    cv::Mat onGrid(c.size(), CV_8U, cv::Scalar(0)), onFine(fineGrid, CV_8U, cv::Scalar(0));
                    cv::resize(matOf(near), onGrid(cell), cell.size(), 0, 0, cv::INTER_AREA);
                    resampleInto(matOf(near), onFine(fineCell));
                    looks.push_back({onGrid, cell});
                    fine.push_back({onFine, fineCell});
                }
            }
        }
        const auto onNetworkGrid = [&](const QImage &wholeLook) {
            cv::Mat onGrid;
            cv::resize(matOf(wholeLook), onGrid, c.size(), 0, 0, cv::INTER_LINEAR);
            return onGrid;
        };
        // Another look of the whole photo, on both grids (onGrid: on the network's).
        const auto addWhole = [&](const QImage &wholeLook, const cv::Mat &onGrid) {
            looks.push_back({onGrid, whole});
            fine.push_back({resampled(matOf(wholeLook), fineGrid), fineWhole});
        };
        if (!other.isNull())
            addWhole(other, onNetworkGrid(other));
        cv::Mat found = c >= 128;
        for (size_t k = 1; k < looks.size(); ++k)
            found |= looks[k].confidence >= 128;
        if (!boxedTaken && borderShare(found) > 0) {
            const QImage &framed = boxedLook();
            if (!framed.isNull()) {
                const cv::Mat onGrid = onNetworkGrid(framed);
                // Framed by the margin, the whole photo can pass for the subject.
                if (borderShare(onGrid >= 128) < 0.5)
                    addWhole(framed, onGrid);
            }
        }
        c = SubjectMaskParts::fusedLooks(looks, fine);
    }
    cv::Mat hard = c >= 128;
    cv::Mat small, lab;
    cv::resize(rgbOf(photo), small, hard.size(), 0, 0, cv::INTER_AREA);
    cv::cvtColor(small, lab, cv::COLOR_RGB2Lab);
    const cv::Mat found = hard.clone();
    SubjectMaskParts::dropStrandsToTheFrame(hard, kStrandShare);
    const cv::Mat before = hard.clone();
    fillInnerHoles(hard, lab);
    std::optional<SubjectInstanceMap> map = SubjectMaskParts::instancesOf(hard);
    if (!map)
        return m_options.combine ? m_openCv.findInstances(photo, depth) : std::nullopt;
    map->confidence = QByteArray(qsizetype(map->width) * map->height, '\0');
    cv::Mat sure(map->height, map->width, CV_8U, map->confidence.data());
    c.copyTo(sure);
    sure.setTo(0, found & ~before);  // the strands dropped
    sure.setTo(255, hard & ~before); // the holes closed above
    SubjectMaskParts::joinAttachedParts(*map, sure);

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
        // The model's ramp is several photo pixels wide and would carry the old background into
        // the cut-out's rim.
        return SubjectMaskParts::upsampledAlongEdges(small, photo);
    } catch (const cv::Exception &) {
        return {};
    }
}
