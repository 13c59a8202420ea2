// Quelmar: a full-screen, distraction-free writing program.
#include "app/application.h"

// ChooseWindowSystem must run before the application object is built, because it sets the platform
// variable the toolkit reads then.
int main(int argc, char** argv)
{
    if (!ChooseWindowSystem())
        return 1;
    TApplication application(argc, argv);
    application.CreateWindows();
    application.ShowMainWindow();
    application.OpenCommandLineFile();
    return application.Run();
}
