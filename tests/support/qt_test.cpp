// Runs the registered Qt Test classes of one test program in turn.
#include "tests/support/qt_test.h"

#include <QTest>

#include <memory>

int qt_test::runRegistered(int argc, char** argv)
{
    bool failed = false;
    for (const Factory& make : registry()) {
        std::unique_ptr<QObject> test(make());
        failed = QTest::qExec(test.get(), argc, argv) != 0 || failed;
    }
    return failed ? 1 : 0;
}
