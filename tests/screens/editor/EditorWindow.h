#pragma once

#include "support/ScreenHarness.h"
#include "platform/BackgroundTask.h"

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

// Until the editor's jobs have ended (the work they start included) and what they made is shown.
inline void waitForEditorIdle(ScreenHarness &screen)
{
    QVERIFY(editorIn(screen));
    BackgroundTask::waitForIdle();
    screen.settle();
}
