#pragma once

#include "models/DloFilterPreset.h"
#include "models/DloRecipe.h"
#include "platform/imagekit/Image.h"
#include "services/ColorCubeCache.h"
#include "services/DloRenderQuality.h"
#include "services/GradingPlan.h"

#include <atomic>
#include <memory>
#include <optional>

class BandScheduler;

// The one grading engine: turns a recipe into a graded picture at preview,
// video or full quality, on the processor (one renderer stands in for the
// phone's GPU, live and software contexts alike).
//
// Threads: any thread may call every operation, several at once; never call it
// on the UI thread. Each call splits its image into row bands and runs them on
// the engine's worker pool with the calling thread taking bands too, so a call
// always makes progress even when other calls keep the pool busy. The only
// shared state that changes is the colour-cube cache (its own lock).
class AutoCrispGradingEngine {
public:
    static constexpr int maxLUTEntries = ColorCubeCache::kMaxEntries;
    static constexpr int lutDimension = 33;

    // Created on first use, never released.
    static AutoCrispGradingEngine &shared();

    explicit AutoCrispGradingEngine(int threads = 0); // 0: one per core, at most 8
    ~AutoCrispGradingEngine();
    AutoCrispGradingEngine(const AutoCrispGradingEngine &) = delete;
    AutoCrispGradingEngine &operator=(const AutoCrispGradingEngine &) = delete;

    // The graded image, same size, scale and orientation as the source (the
    // stored bitmap is graded as it is; hand in upright images). subjectMask is
    // white on the product, any size, and only steers shadow recovery; a null
    // image means none. splitBeforeAfterRatio keeps that fraction of the width,
    // from the left, untouched. frameSeed moves the grain between frames;
    // p95Luminance tempers the automatic exposure of bright scenes. Never
    // fails: when rendering cannot be done the source comes back ungraded.
    imagekit::Image gradeImage(const imagekit::Image &source, const DloRecipe &recipe, DloRenderQuality quality,
                               const imagekit::Image &subjectMask = {},
                               std::optional<double> splitBeforeAfterRatio = std::nullopt, float frameSeed = 0,
                               double p95Luminance = 0.72);

    // Every full-quality still goes through here: turned upright, brightness
    // estimated (with Auto Crisp), graded at full quality, returned upright at
    // the normalised scale. A render that fails gives the upright photo ungraded.
    imagekit::Image renderGradedStill(const imagekit::Image &photo, const DloRecipe &recipe,
                                      const imagekit::Image &subjectMask = {});

    ColorCubeCache &colorCubeCache() { return m_cubes; }

    // Threads one grade may use, the caller included.
    int threadCount() const;
    void setThreadCount(int threads);

    // What the pipeline reads of a recipe and its preset.
    static GradingInputs inputsFor(const DloRecipe &recipe, const DloFilterPreset &preset);

    // Makes the next render fail as if its memory could not be had (tests only).
    void failNextRenderForTesting() { m_failNextRender = true; }

private:
    std::unique_ptr<BandScheduler> m_scheduler;
    ColorCubeCache m_cubes;
    std::atomic<bool> m_failNextRender{false};
};
