// Quillane, the desktop converter: starts the program's modules, then its windows,
// runs the message loop and takes everything down in the reverse order. Qt's
// application object comes first: the converter's fonts and pictures need it.

#include "apps/common/AppModules.h"
#include "desktop/AppWindows.h"
#include "desktop/MainForm.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillane"));
    // Closing the main window ends the program, whatever else is open.
    QApplication::setQuitOnLastWindowClosed(false);
    const TAppModules modules;
    int result = 0;
    {
        TAppWindows windows(QApplication::applicationFilePath());
        QObject::connect(&windows.Main(), &TfrmMain::Closed, &app, &QApplication::quit,
                         Qt::QueuedConnection);
        windows.Main().show();
        result = QApplication::exec();
    }
    return result;
}
