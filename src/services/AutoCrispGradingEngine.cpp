#include "services/AutoCrispGradingEngine.h"

#include "data/FilterPresetCatalog.h"
#include "services/BandScheduler.h"
#include "services/GradingRenderer.h"
#include "services/ImageHelpers.h"

#include <QThread>

#include <algorithm>
#include <exception>
#include <new>

namespace {

int defaultThreads()
{
    return std::clamp(QThread::idealThreadCount(), 1, 8);
}

double skinProtectionOf(DloFilterCategory category)
{
    switch (category) {
    case DloFilterCategory::cafeSkin:
        return 1.0;
    case DloFilterCategory::filmDigicam:
        return 0.45;
    default:
        return 0.0;
    }
}

} // namespace

AutoCrispGradingEngine &AutoCrispGradingEngine::shared()
{
    static auto *engine = new AutoCrispGradingEngine();
    return *engine;
}

AutoCrispGradingEngine::AutoCrispGradingEngine(int threads)
    : m_scheduler(std::make_unique<BandScheduler>(threads > 0 ? threads : defaultThreads()))
{
}

AutoCrispGradingEngine::~AutoCrispGradingEngine() = default;

int AutoCrispGradingEngine::threadCount() const { return m_scheduler->threadCount(); }

void AutoCrispGradingEngine::setThreadCount(int threads) { m_scheduler->setThreadCount(threads); }

GradingInputs AutoCrispGradingEngine::inputsFor(const DloRecipe &recipe, const DloFilterPreset &preset)
{
    GradingInputs in;
    in.strength = recipe.strength;
    in.autoCrispEnabled = recipe.autoCrispEnabled;
    in.trueColorLock = recipe.trueColorLock;
    in.backdropBright = recipe.backdropBright;
    in.crispClarity = recipe.crispClarity;
    in.smoothPolish = recipe.smoothPolish;
    in.deYellow = recipe.deYellow;
    in.shadowErase = recipe.shadowErase;
    in.exposure = recipe.exposure;
    in.warmth = recipe.warmth;
    in.lockablePreset = preset.category == DloFilterCategory::shopCrisp;
    in.presetSkinProtection = skinProtectionOf(preset.category);
    in.warmthBias = preset.warmthBias;
    in.tintBias = preset.tintBias;
    in.microClarity = preset.microClarity;
    in.trueColorWeight = preset.trueColorWeight;
    in.grain = preset.toneProfile.grain;
    in.halation = preset.toneProfile.halation;
    return in;
}

imagekit::Image AutoCrispGradingEngine::gradeImage(const imagekit::Image &source, const DloRecipe &recipe,
                                                   DloRenderQuality quality, const imagekit::Image &subjectMask,
                                                   std::optional<double> splitBeforeAfterRatio, float frameSeed,
                                                   double p95Luminance)
{
    if (source.isNull())
        return source;
    const DloFilterPreset &preset = FilterPresetCatalog::preset(recipe.presetId);
    const GradingPlan plan = GradingPlan::make(inputsFor(recipe, preset), quality, source.width(), source.height(),
                                               splitBeforeAfterRatio, frameSeed, p95Luminance);
    if (plan.passThrough)
        return source;
    try {
        if (m_failNextRender.exchange(false))
            throw std::bad_alloc();
        GradingRenderer::Inputs inputs;
        inputs.source = &source;
        inputs.plan = &plan;
        inputs.subjectMask = subjectMask.isNull() ? nullptr : &subjectMask;
        // A cube is only looked up (or built) when the strength shows it.
        if (plan.look)
            inputs.cube = m_cubes.cachedColorCubeData(preset, plan.effectiveTrueColorLock, recipe.hsl);
        return GradingRenderer::render(inputs, *m_scheduler);
    } catch (const std::exception &) {
        // Out of memory or a failed OpenCV call: show the picture ungraded rather than nothing.
        return source;
    }
}

imagekit::Image AutoCrispGradingEngine::renderGradedStill(const imagekit::Image &photo, const DloRecipe &recipe,
                                                          const imagekit::Image &subjectMask)
{
    const imagekit::Image upright = ImageHelpers::normalizeOrientation(photo);
    if (upright.isNull())
        return upright;
    const double p95 = recipe.autoCrispEnabled ? ImageHelpers::estimateP95Luminance(upright, subjectMask) : 0.72;
    const imagekit::Image graded =
        gradeImage(upright, recipe, DloRenderQuality::full, subjectMask, std::nullopt, 0.0f, p95);
    return graded.withScale(upright.scale()).withOrientation(imagekit::Orientation::Up);
}
