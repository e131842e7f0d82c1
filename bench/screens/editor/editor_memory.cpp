// Peak memory of an editor session with the cut-out on: a 12 MP photo opened on the backdrop tab,
// its preview, mask session and export pre-render, a save, then a second photo the same way.
// bench/run-cutout.sh runs it under /usr/bin/time -v and reads the maximum resident set size.
#include "support/AppFinder.h"
#include "support/StoreFixture.h"

#include "platform/BackgroundTask.h"
#include "platform/HeapTuning.h"

#include "screens/editor/PhotoEditorController.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdio>
#include <functional>

namespace {

QImage photo12MP(const char *name)
{
    return QImage(QStringLiteral(":/assets/samples/%1.jpg").arg(QLatin1String(name)))
        .scaled(4032, 3024, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool waitUntil(const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 300000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    HeapTuning::returnLargeBuffersWhenFreed(); // as the application does
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    StoreFixture fixture{dir.path()};
    useTheApplicationsFinder();
    fixture.start();
    PhotoEditorController editor;
    editor.setStore(fixture.store.get());
    editor.setInitialTab(EditorBottomTab::backdrop);
    QElapsedTimer timer;
    timer.start();
    int saved = 0;
    QObject::connect(&editor, &PhotoEditorController::saveFinished, [&saved] { ++saved; });
    const char *photos[] = {"SampleHandbag", "SamplePerfume"};
    for (int round = 0; round < 2; ++round) {
        fixture.store->setCurrentEditingImage(photo12MP(photos[round]));
        fixture.store->setCurrentEditingImageID(QUuid::createUuid().toString());
        if (round == 0)
            editor.appear();
        const bool ready = waitUntil([&] {
            return editor.previewMaskSession() && !editor.extractingMask() && editor.compositeEnabled()
                   && editor.prewarmedExportKey() == editor.baseExportKey();
        });
        if (!ready)
            return 1;
        editor.saveEditedPhoto();
        if (!waitUntil([&] { return saved == round + 1; }))
            return 1;
    }
    std::printf("editor session with the cut-out on: %d photos saved in %.1f s\n", saved, timer.nsecsElapsed() / 1e9);
    BackgroundTask::waitForIdle();
    return 0;
}
