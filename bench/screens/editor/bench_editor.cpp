// The photo editor with the real engine on a 12 MP photo: slider change to preview hand-back
// (cut-out off), a subject move and a tab switch with every cache valid, an edge change that cuts
// the subject out again, the first mask session, the export pre-render and a save after it. Each
// case also reports p50/p95, the longest UI-thread gap a 5 ms heartbeat saw while it ran and the
// longest single piece of UI-thread work.
#include "support/StoreFixture.h"
#include "support/Heartbeat.h"
#include "screens/editor/PhotoEditorController.h"
#include "platform/BackgroundTask.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

QImage photo12MP()
{
    QImage sample(":/assets/samples/SampleHandbag.jpg");
    if (sample.isNull()) {
        sample = QImage(640, 480, QImage::Format_RGBA8888);
        sample.fill(QColor(180, 170, 150));
    }
    return sample.scaled(4000, 3000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The longest single piece of work on the UI thread: an event it handled, or a call the case
// made on it. Unlike the heartbeat's gap it leaves out the time the thread waited for a core.
qint64 g_longestUiWork = 0;

class BenchApplication : public QGuiApplication
{
public:
    using QGuiApplication::QGuiApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        if (m_depth > 0 || QThread::currentThread() != thread())
            return QGuiApplication::notify(receiver, event);
        ++m_depth;
        QElapsedTimer timer;
        timer.start();
        const bool handled = QGuiApplication::notify(receiver, event);
        g_longestUiWork = std::max(g_longestUiWork, timer.elapsed());
        --m_depth;
        return handled;
    }

private:
    int m_depth = 0;
};

void timedOnUi(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    g_longestUiWork = std::max(g_longestUiWork, timer.elapsed());
}

// The heartbeat, with the UI-work record started afresh for each case.
struct UiHeartbeat : Heartbeat
{
    UiHeartbeat() { g_longestUiWork = 0; }
};

template <typename Signal>
double waitFor(PhotoEditorController &editor, Signal signal, const std::function<void()> &start)
{
    QEventLoop loop;
    auto c = QObject::connect(&editor, signal, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    timedOnUi(start);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(c);
    return timer.nsecsElapsed() / 1e6;
}

void waitUntil(const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct Editor
{
    QTemporaryDir dir;
    StoreFixture fixture{dir.path()};
    std::unique_ptr<PhotoEditorController> editor;
    explicit Editor(EditorBottomTab tab)
    {
        fixture.start();
        fixture.store->setCurrentEditingImage(photo12MP());
        editor = std::make_unique<PhotoEditorController>();
        editor->setStore(fixture.store.get());
        editor->setInitialTab(tab);
        waitFor(*editor, &PhotoEditorController::renderHandedBack, [this] { editor->appear(); });
        waitUntil([this] { return !editor->extractingMask() && editor->prewarmedExportKey() == editor->baseExportKey(); });
    }
    void setStrength(double value)
    {
        DloRecipe recipe = fixture.store->activeRecipe();
        recipe.strength = value;
        fixture.store->setActiveRecipe(recipe);
    }
};

void report(benchmark::State &state, std::vector<double> times, const Heartbeat &beat)
{
    std::sort(times.begin(), times.end());
    if (times.empty())
        return;
    state.counters["p50_ms"] = times[times.size() / 2];
    state.counters["p95_ms"] = times[std::min(times.size() - 1, size_t(times.size() * 0.95))];
    state.counters["ui_gap_ms"] = double(beat.worst);
    state.counters["ui_work_ms"] = double(g_longestUiWork);
}

// Times `edit(step)` (step 1, 2, ...) to its preview hand-back, once per iteration.
void timeHandBacks(benchmark::State &state, Editor &e, const std::function<void(int)> &edit)
{
    UiHeartbeat beat;
    std::vector<double> times;
    int step = 0;
    for (auto _ : state) {
        ++step;
        const double ms = waitFor(*e.editor, &PhotoEditorController::renderHandedBack, [&] { edit(step); });
        times.push_back(ms);
        state.SetIterationTime(ms / 1000);
    }
    report(state, times, beat);
}

void BM_SliderToHandBack(benchmark::State &state)
{
    Editor e(EditorBottomTab::autoCrisp);
    timeHandBacks(state, e, [&](int step) { e.setStrength(40 + step % 51); });
}
BENCHMARK(BM_SliderToHandBack)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_CutoutMoveCachesValid(benchmark::State &state)
{
    Editor e(EditorBottomTab::backdrop);
    e.editor->setCanvasSize({400, 400});
    timeHandBacks(state, e, [&](int step) {
        e.editor->dragCutout(step % 2 ? 40 : -40, 0);
        e.editor->endDragCutout();
    });
}
BENCHMARK(BM_CutoutMoveCachesValid)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_CutoutTabSwitchCachesValid(benchmark::State &state)
{
    Editor e(EditorBottomTab::backdrop);
    timeHandBacks(state, e, [&](int step) {
        e.editor->tapTab(step % 2 ? EditorBottomTab::logo : EditorBottomTab::backdrop);
    });
}
BENCHMARK(BM_CutoutTabSwitchCachesValid)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// An edge change with the cut-out on: the session stays, the cut-out is graded and cut anew.
void BM_CutoutReExtract(benchmark::State &state)
{
    Editor e(EditorBottomTab::backdrop);
    timeHandBacks(state, e, [&](int step) {
        BackdropCompositeConfig config = e.fixture.store->backdropConfig();
        config.edgeShrink = step % 2 ? 1.5 : 1.0;
        e.fixture.store->setBackdropConfig(config);
    });
}
BENCHMARK(BM_CutoutReExtract)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_FirstMaskSession(benchmark::State &state)
{
    Editor e(EditorBottomTab::autoCrisp);
    UiHeartbeat beat;
    std::vector<double> times;
    for (auto _ : state) {
        timedOnUi([&] { e.fixture.store->setCurrentEditingImageID(QUuid::createUuid().toString()); });
        QElapsedTimer timer;
        timer.start();
        timedOnUi([&] { e.editor->tapTab(EditorBottomTab::backdrop); });
        waitUntil([&] { return !e.editor->extractingMask() && e.editor->previewMaskSession(); });
        const double ms = timer.nsecsElapsed() / 1e6;
        times.push_back(ms);
        state.SetIterationTime(ms / 1000);
        timedOnUi([&] { e.editor->tapTab(EditorBottomTab::autoCrisp); });
    }
    report(state, times, beat);
}
BENCHMARK(BM_FirstMaskSession)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// From the preview hand-back to the stored pre-render, less the 320 ms settle pause.
void preRender(benchmark::State &state, EditorBottomTab tab)
{
    Editor e(tab);
    UiHeartbeat beat;
    std::vector<double> times;
    double strength = 40;
    for (auto _ : state) {
        strength += 1;
        waitFor(*e.editor, &PhotoEditorController::renderHandedBack, [&] { e.setStrength(strength); });
        QElapsedTimer timer;
        timer.start();
        waitUntil([&] { return e.editor->prewarmedExportKey() == e.editor->baseExportKey(); });
        const double ms = timer.nsecsElapsed() / 1e6 - PhotoEditorController::kPrewarmSettleMs;
        times.push_back(ms);
        state.SetIterationTime(ms / 1000);
    }
    report(state, times, beat);
}
void BM_PreRenderCutoutOff(benchmark::State &state) { preRender(state, EditorBottomTab::autoCrisp); }
void BM_PreRenderCutoutOn(benchmark::State &state) { preRender(state, EditorBottomTab::backdrop); }
BENCHMARK(BM_PreRenderCutoutOff)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PreRenderCutoutOn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SaveAfterPreRender(benchmark::State &state)
{
    Editor e(EditorBottomTab::autoCrisp);
    e.editor->setStampProductCodeOnSave(true);
    UiHeartbeat beat;
    std::vector<double> times;
    for (auto _ : state) {
        const double ms = waitFor(*e.editor, &PhotoEditorController::saveFinished, [&] { e.editor->saveEditedPhoto(); });
        times.push_back(ms);
        state.SetIterationTime(ms / 1000);
    }
    report(state, times, beat);
}
BENCHMARK(BM_SaveAfterPreRender)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    BenchApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Pre-renders of the last case may still run; they must not outlive the application.
    BackgroundTask::waitForIdle();
    return 0;
}
