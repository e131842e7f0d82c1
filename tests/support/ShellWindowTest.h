#pragma once

#include "support/RudiruTest.h"
#include "support/ShellFixture.h"

#include <QObject>

#include <memory>

// A test class over the application window: every function starts a fresh application over fresh
// fakes with its window shown, and ends with both gone.
class ShellWindowTest : public QObject
{
    Q_OBJECT

protected:
    std::unique_ptr<ShellFixture> f;
    ScreenHarness *screen = nullptr; // the fixture's

private slots:
    void init()
    {
        f = std::make_unique<ShellFixture>(RudiruTest::runRoot());
        QVERIFY((screen = f->showWindow()));
        QVERIFY(f->router());
    }
    void cleanup()
    {
        screen = nullptr;
        f.reset();
    }
};
