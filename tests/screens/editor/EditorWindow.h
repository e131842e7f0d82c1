#pragma once

#include "state/AppStateStore.h"

#include <QQmlEngine>
#include <QQuickView>
#include <QtTest>

#include <memory>

// The editor in a window of `size`, hosted the way the cover hosts it; `error` says why it did not load.
inline std::unique_ptr<QQuickView> showEditor(AppStateStore *store, QSize size, EditorBottomTab tab, bool rightToLeft,
                                              QString *error)
{
    auto view = std::make_unique<QQuickView>();
    view->engine()->addImportPath(QStringLiteral("qrc:/"));
    view->setInitialProperties({{QStringLiteral("store"), QVariant::fromValue(store)},
                                {QStringLiteral("initialTab"), int(tab)},
                                {QStringLiteral("rightToLeft"), rightToLeft}});
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(size);
    view->setSource(QUrl::fromLocalFile(QStringLiteral(RUDIRU_TEST_SOURCE_DIR "/EditorHarness.qml")));
    if (view->status() != QQuickView::Ready) {
        *error = view->errors().isEmpty() ? QStringLiteral("not ready") : view->errors().first().toString();
        return view;
    }
    view->show();
    if (!QTest::qWaitForWindowExposed(view.get()))
        *error = QStringLiteral("window not exposed");
    return view;
}
