#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

// Several Qt Test classes share one executable; each file registers its class here.
using TestFactory = std::function<std::unique_ptr<QObject>()>;
std::vector<TestFactory> &testFactories();

template<typename T>
struct RegisterTest
{
    RegisterTest() { testFactories().push_back([] { return std::make_unique<T>(); }); }
};

#define REGISTER_TEST(Class) static RegisterTest<Class> registered##Class
