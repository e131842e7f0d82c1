#include "platform/SubjectSegmenter.h"

#include <algorithm>

namespace {
std::atomic<const SubjectSegmenter *> g_current{nullptr};
} // namespace

const SubjectSegmenter &SubjectSegmenter::current()
{
    static const OpenCvSubjectSegmenter openCv;
    const SubjectSegmenter *installed = g_current.load();
    return installed ? *installed : openCv;
}

void SubjectSegmenter::setCurrent(const SubjectSegmenter *segmenter)
{
    g_current.store(segmenter);
}

SubjectInstanceMap FakeSubjectSegmenter::mapFromRows(const QStringList &rows)
{
    SubjectInstanceMap map;
    map.height = int(rows.size());
    for (const QString &row : rows)
        map.width = std::max(map.width, int(row.size()));
    map.labels = QByteArray(map.width * map.height, '\0');
    QSet<int> seen;
    for (int y = 0; y < map.height; ++y) {
        for (int x = 0; x < rows[y].size(); ++x) {
            const QChar c = rows[y].at(x);
            if (c < QLatin1Char('1') || c > QLatin1Char('9'))
                continue;
            const int label = c.unicode() - '0';
            map.labels[y * map.width + x] = char(label);
            seen.insert(label);
        }
    }
    map.instances = QList<int>(seen.begin(), seen.end());
    std::sort(map.instances.begin(), map.instances.end());
    return map;
}

std::optional<SubjectInstanceMap> FakeSubjectSegmenter::findInstances(const imagekit::Image &) const
{
    ++findCalls;
    return m_map;
}

QImage FakeSubjectSegmenter::maskForInstances(const SubjectInstanceMap &map, const QSet<int> &instances,
                                              const imagekit::Image &) const
{
    ++maskCalls;
    if (map.width < 1 || map.height < 1 || map.labels.size() != qsizetype(map.width) * map.height)
        return {};
    QImage mask(map.width, map.height, QImage::Format_Grayscale8);
    for (int y = 0; y < map.height; ++y) {
        uchar *line = mask.scanLine(y);
        for (int x = 0; x < map.width; ++x) {
            const int label = uchar(map.labels[y * map.width + x]);
            line[x] = label != 0 && instances.contains(label) ? 255 : 0;
        }
    }
    return mask;
}
