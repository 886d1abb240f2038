#include "FlowTest.h"
#include "GraphicalSession.h"
#include "ShareStore.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (!GraphicalSession::available()) {
        std::fputs(GraphicalSession::missingMessage(), stderr);
        return 1;
    }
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
