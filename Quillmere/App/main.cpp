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
    ShareStore::shared().start();
    return QApplication::exec();
}
