#pragma once

#include "support/ScreenHarness.h"

#include "screens/editor/EditorImagingEngine.h"
#include "screens/editor/PhotoEditorController.h"
#include "screens/textart/TextArtBadgeImageProvider.h"
#include "state/AppStateStore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QQmlEngine>

// The editor in a window of `size`, hosted the way the cover hosts it (EditorHarness.qml).
inline bool showEditor(ScreenHarness &screen, AppStateStore *store, QSize size, EditorBottomTab tab,
                       bool rightToLeft = false)
{
    return screen.show(QStringLiteral(RUDIRU_TEST_SOURCE_DIR "/EditorHarness.qml"),
                       {{QStringLiteral("store"), QVariant::fromValue(store)},
                        {QStringLiteral("initialTab"), int(tab)},
                        {QStringLiteral("rightToLeft"), rightToLeft}},
                       size, [](QQmlEngine *engine) { TextArtBadgeImageProvider::installOn(engine); });
}

inline PhotoEditorController *editorIn(const ScreenHarness &screen)
{
    return screen.root()->findChild<PhotoEditorController *>(QStringLiteral("photoEditorController"));
}

// Until the editor's jobs have ended and what they made is shown. A job's result can start the
// next job (a quick mask, then the full one), so rounds go on until one hands nothing back.
inline void waitForEditorIdle(ScreenHarness &screen)
{
    PhotoEditorController *editor = editorIn(screen);
    QVERIFY(editor);
    int handedBack = 0;
    QObject counter;
    QObject::connect(editor, &PhotoEditorController::imagesChanged, &counter, [&] { ++handedBack; });
    QObject::connect(editor, &PhotoEditorController::viewChanged, &counter, [&] { ++handedBack; });
    const QDeadlineTimer limit(60000);
    for (;;) {
        QVERIFY2(!limit.hasExpired(), "the editor's work did not end");
        ThreadPoolTaskRunner::waitForAll();
        const int before = handedBack;
        QCoreApplication::sendPostedEvents();
        screen.settle();
        if (handedBack == before && !editor->extractingMask())
            return;
    }
}
