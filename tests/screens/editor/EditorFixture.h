#pragma once

#include "support/StoreFixture.h"
#include "EditorFakes.h"

#include "screens/editor/PhotoEditorController.h"

#include <memory>

// A started store with the fake engine and runner; the editor opens over a flat photo. Jobs still
// queued when a test ends run once the editor is gone, so none writes through it.
struct EditorFixture : StoreFixture
{
    explicit EditorFixture(const QString &dataRoot) : StoreFixture(dataRoot) { start(); }
    ~EditorFixture()
    {
        editor.reset();
        runner->runAll();
    }

    PhotoEditorController &open(EditorBottomTab tab, QSize photo = QSize(60, 40))
    {
        store->setCurrentEditingImage(solidImage(photo.width(), photo.height()).bitmap());
        store->setCurrentEditingImageID(QStringLiteral("photo-A"));
        editor = std::make_unique<PhotoEditorController>(engine, runner);
        editor->setStore(store.get());
        editor->setInitialTab(tab);
        editor->appear();
        return *editor;
    }

    std::shared_ptr<FakeEditorEngine> engine = std::make_shared<FakeEditorEngine>();
    std::shared_ptr<FakeTaskRunner> runner = std::make_shared<FakeTaskRunner>();
    std::unique_ptr<PhotoEditorController> editor;
};
