#include "DemoMode.h"
#include "FlowTest.h"
#include "ShareStore.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmere"));

    if (qEnvironmentVariableIsSet("QUILLMERE_FLOWTEST")) {
        FlowTest::run();
        return QApplication::exec();
    }

    QApplication::setQuitOnLastWindowClosed(false);
    // The recorded demo takes the process over and ends it when the recording is written.
    if (DemoMode::run())
        return QApplication::exec();

    ShareStore::shared().start();
    return QApplication::exec();
}
