#include "DemoMode.h"
#include "FlowTest.h"
#include "GraphicalSession.h"
#include "Orbell.h"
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
    QApplication::setApplicationVersion(QStringLiteral(QUILLMERE_VERSION));

    if (qEnvironmentVariableIsSet("QUILLMERE_FLOWTEST")) {
        FlowTest::run();
        return QApplication::exec();
    }

    // The brand blue and sky of the palette.
    Orbell::start({QColor(47, 128, 237), QColor(86, 204, 242)});

    QApplication::setQuitOnLastWindowClosed(false);
    // The recorded demo takes the process over and ends it when the recording is written.
    if (DemoMode::run())
        return QApplication::exec();

    ShareStore::shared().start();
    return QApplication::exec();
}
