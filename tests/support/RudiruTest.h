#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QTest>

#include <memory>
#include <vector>

// Several Qt Test classes share one executable per area: each file registers its class with
// RUDIRU_TEST(Class), and the shared main runs them in registration (source) order. On its command
// line `Class`, `Class::function[:tag]` or a bare `function[:tag]` picks what runs, `-functions`
// lists every class's functions as `Class::function()`, and the other options go to each class.
namespace RudiruTest {

using Factory = std::unique_ptr<QObject> (*)();

// `first` classes run before the others (a lookup that must be the process's first).
void add(Factory make, const QMetaObject &type, bool first = false);

struct Registered
{
    Factory make;
    const QMetaObject *type;
};
// Every registered class, in run order.
const std::vector<Registered> &registered();

// One temporary folder for the whole run, removed at exit: what a process opens once (the photo
// index) lives here.
QString runRoot();

// While one exists, every animation (and every QML Timer, which runs on the same clock) reaches
// its end on the next tick, so a test waits for end states instead of for durations.
class InstantAnimations
{
public:
    InstantAnimations();
    ~InstantAnimations();
    InstantAnimations(const InstantAnimations &) = delete;
    InstantAnimations &operator=(const InstantAnimations &) = delete;

    // Delivers what is queued, then returns once no animation is running (a Qt Test failure
    // after a minute: an animation that never ends).
    void settle();

private:
    class Driver;
    std::unique_ptr<Driver> m_driver;
};

template <typename T>
struct Registration
{
    explicit Registration(bool first = false)
    {
        add([]() -> std::unique_ptr<QObject> { return std::make_unique<T>(); }, T::staticMetaObject, first);
    }
};

} // namespace RudiruTest

// A wait on an end state gives up only after a minute: with every core busy the state still comes,
// later. The limit is for a failure only; a passing wait ends as soon as its state holds.
namespace RudiruTest {
constexpr int kWaitLimitMs = 60000;
}
#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT((expr), RudiruTest::kWaitLimitMs)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression) QTRY_VERIFY2_WITH_TIMEOUT((expr), (messageExpression), RudiruTest::kWaitLimitMs)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT((expr), (expected), RudiruTest::kWaitLimitMs)

#define RUDIRU_TEST(Class) static const RudiruTest::Registration<Class> rudiruTest##Class
#define RUDIRU_TEST_FIRST(Class) static const RudiruTest::Registration<Class> rudiruTest##Class(true)
