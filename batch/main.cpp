// Quillbatch: converts a list of FictionBook 2 books into Wolf files in one run.

#include "apps/common/AppModules.h"
#include "batch/MainWindow.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillane Batch"));
    // The converter exists before the window and goes after it.
    const TAppModules modules;
    int result = 0;
    {
        TfrmMain window;
        window.show();
        result = QApplication::exec();
    }
    return result;
}
