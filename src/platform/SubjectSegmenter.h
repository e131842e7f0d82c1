#pragma once

#include "platform/imagekit/Image.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSet>

#include <QStringList>

#include <atomic>
#include <optional>

// The separate foreground objects found in one photo, as a low-resolution label grid.
struct SubjectInstanceMap
{
    int width = 0;
    int height = 0;
    QByteArray labels;    // width x height labels, row by row from the top; 0 = background
    QList<int> instances; // every label that occurs, ascending
    // How sure the finder is that each cell is subject (0 to 255), on the same grid; empty when
    // the finder gives only hard labels.
    QByteArray confidence;
};

// Finds the subject of a product photo: class-agnostic foreground instances and soft masks of
// chosen instances. The cut-out relies only on this interface, so another finder (a learned
// model) can take the place of the OpenCV one.
class SubjectSegmenter
{
public:
    virtual ~SubjectSegmenter() = default;

    // How hard a finder looks: `glance` is the cheapest (the grading's protection mask), `quick`
    // a cheaper look (the editor's preview), `full` the best it can (exports).
    enum class Look { glance, quick, full };

    // The instances of an upright photo; nothing when no foreground object is found.
    virtual std::optional<SubjectInstanceMap> findInstances(const imagekit::Image &photo, Look look = Look::full) const = 0;

    // Soft mask of the given instances (Format_Grayscale8, 0 background to 255 subject) that
    // follows the photo's edges, at the photo's pixel size or smaller (callers upsample what is
    // smaller). Null when it cannot be made.
    virtual QImage maskForInstances(const SubjectInstanceMap &map, const QSet<int> &instances,
                                    const imagekit::Image &photo) const = 0;

    // Gives back the working memory of looks (a learned model's network); it is taken again on
    // the next look. Any thread.
    virtual void releaseLookMemory() const {}

    // The process-wide finder: the learned one when its model is in place (see
    // DnnSubjectSegmenter), else the OpenCV one, unless a test installed another.
    static const SubjectSegmenter &current();
    // Installs a finder (not owned); nullptr restores the process's own.
    static void setCurrent(const SubjectSegmenter *segmenter);
};

// Border-colour background model, saliency and a centre prior seed GrabCut on a copy of about
// 512 pixels; morphology and hole filling clean the result. Parts of the convex hull it missed
// that still differ from the nearby background (and flat faces that carry on from them, bounded
// by edges) seed a second pass. Connected components give the instances, and a guided filter
// steered by the photo brings the mask back to full size.
class OpenCvSubjectSegmenter final : public SubjectSegmenter
{
public:
    std::optional<SubjectInstanceMap> findInstances(const imagekit::Image &photo, Look look = Look::full) const override;
    QImage maskForInstances(const SubjectInstanceMap &map, const QSet<int> &instances,
                            const imagekit::Image &photo) const override;

    // Longest side of the analysis copy.
    static constexpr int kAnalysisEdge = 512;
};

// Hands out a fixed instance map (or nothing), and hard masks painted from that map at the
// photo's size.
class FakeSubjectSegmenter final : public SubjectSegmenter
{
public:
    FakeSubjectSegmenter() = default;
    explicit FakeSubjectSegmenter(std::optional<SubjectInstanceMap> map) : m_map(std::move(map)) {}

    // A map from rows of text: '.' is background, '1' to '9' are labels; each character
    // becomes cellSize x cellSize grid cells.
    static SubjectInstanceMap mapFromRows(const QStringList &rows, int cellSize = 1);

    std::optional<SubjectInstanceMap> findInstances(const imagekit::Image &photo, Look look = Look::full) const override;
    QImage maskForInstances(const SubjectInstanceMap &map, const QSet<int> &instances,
                            const imagekit::Image &photo) const override;

    // How many times each operation ran.
    mutable std::atomic<int> findCalls{0};
    mutable std::atomic<int> maskCalls{0};

private:
    std::optional<SubjectInstanceMap> m_map;
};
