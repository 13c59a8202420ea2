// The main of the Qt-layer test programs: one application (offscreen under
// ctest) for every registered test class.
#include "tests/support/qt_test.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return qt_test::runRegistered(argc, argv);
}
