// Lets every Qt Test class of a test program register itself, so that the
// program runs them all under one application and one main.
#pragma once

#include <QObject>

#include <functional>
#include <vector>

namespace qt_test {

using Factory = std::function<QObject*()>;

inline std::vector<Factory>& registry()
{
    static std::vector<Factory> factories;
    return factories;
}

struct Registration {
    explicit Registration(Factory f) { registry().push_back(std::move(f)); }
};

// Runs every registered class; 0 when all passed, 1 otherwise. QTest::qExec
// returns a count of failures, which as an exit status wraps at 256.
int runRegistered(int argc, char** argv);

} // namespace qt_test

#define QT_TEST_JOIN2(a, b) a##b
#define QT_TEST_JOIN(a, b) QT_TEST_JOIN2(a, b)
#define QT_TEST_CLASS(...)                                              \
    static const qt_test::Registration QT_TEST_JOIN(qtTestRegistration, \
                                                    __LINE__)([] { return static_cast<QObject*>(new __VA_ARGS__); })
