/*
 * Picks the subject finder that the whole process uses and supplies a scripted one. A lookup takes
 * the installed finder from an atomic pointer and, when that is null, falls back to one built on
 * first use. The scripted finder turns rows of text into a label grid, hands out a fixed grid as
 * its answer and paints hard masks from a grid by nearest cell.
 */
#include "platform/SubjectSegmenter.h"

#include "platform/DnnSubjectSegmenter.h"
#include "platform/OpenCvDnnLibrary.h"

#include <algorithm>
#include <memory>

namespace {
std::atomic<const SubjectSegmenter *> g_current{nullptr};
} // namespace

namespace {
// The learned finder when its model files are in place and OpenCV's DNN module loads; said once in
// the log when not.
const SubjectSegmenter &processFinder()
{
    // Built once, by the first caller, and kept until the process ends: model files that arrive
    // later change nothing in this run.
    static const std::unique_ptr<const SubjectSegmenter> finder = []() -> std::unique_ptr<const SubjectSegmenter> {
        const QString dir = DnnSubjectSegmenter::defaultModelDir();
        const bool modelPresent = DnnSubjectSegmenter::modelFilesPresent(dir);
        if (modelPresent && OpenCvDnnLibrary::available())
            return std::make_unique<DnnSubjectSegmenter>(dir);
        if (modelPresent)
            qInfo("Cut-out: OpenCV's DNN module cannot be loaded; using the OpenCV subject finder");
        else
            qInfo("Cut-out: no subject model in %s (./dev fetches it); using the OpenCV subject finder", qPrintable(dir));
        return std::make_unique<OpenCvSubjectSegmenter>();
    }();
    return *finder;
}
} // namespace

const SubjectSegmenter &SubjectSegmenter::current()
{
    // Loaded once, so the null test and the dereference see the same pointer. Whoever installs a
    // finder keeps it alive as long as references from here are in use.
    const SubjectSegmenter *installed = g_current.load();
    return installed ? *installed : processFinder();
}

void SubjectSegmenter::setCurrent(const SubjectSegmenter *segmenter)
{
    g_current.store(segmenter);
}

SubjectInstanceMap FakeSubjectSegmenter::mapFromRows(const QStringList &rows, int cellSize)
{
    const int cell = std::max(cellSize, 1);
    int columns = 0;
    for (const QString &row : rows)
        columns = std::max(columns, int(row.size()));
    SubjectInstanceMap map;
    map.width = columns * cell;
    map.height = int(rows.size()) * cell;
    map.labels = QByteArray(qsizetype(map.width) * map.height, '\0');
    QSet<int> seen;
    for (int y = 0; y < map.height; ++y) {
        const QString &row = rows[y / cell];
        for (int x = 0; x < map.width; ++x) {
            // Rows may differ in length; cells past a short row's end stay background. Rows "11."
            // and "2" with cellSize 2 give a 6 x 4 grid whose lower half has label 2 at x = 0 and
            // 1 only.
            if (x / cell >= row.size())
                continue;
            const QChar c = row.at(x / cell);
            if (c < QLatin1Char('1') || c > QLatin1Char('9'))
                continue;
            const int label = c.unicode() - '0';
            map.labels[qsizetype(y) * map.width + x] = char(label);
            seen.insert(label);
        }
    }
    map.instances = QList<int>(seen.begin(), seen.end());
    std::sort(map.instances.begin(), map.instances.end());
    return map;
}

std::optional<SubjectInstanceMap> FakeSubjectSegmenter::findInstances(const imagekit::Image &, Look) const
{
    ++findCalls;
    return m_map;
}

QImage FakeSubjectSegmenter::maskForInstances(const SubjectInstanceMap &map, const QSet<int> &instances,
                                              const imagekit::Image &photo) const
{
    ++maskCalls;
    // The loops below index the labels unchecked, so a grid whose size and label count disagree
    // yields a null mask.
    if (map.width < 1 || map.height < 1 || map.labels.size() != qsizetype(map.width) * map.height || photo.isNull())
        return {};
    const int w = photo.width(), h = photo.height();
    QImage mask(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y) {
        uchar *line = mask.scanLine(y);
        const int gy = std::min(int(qint64(y) * map.height / h), map.height - 1);
        for (int x = 0; x < w; ++x) {
            const int gx = std::min(int(qint64(x) * map.width / w), map.width - 1);
            const int label = uchar(map.labels[qsizetype(gy) * map.width + gx]);
            line[x] = label != 0 && instances.contains(label) ? 255 : 0;
        }
    }
    return mask;
}
