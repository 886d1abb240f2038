#include "FlowTest.h"
#include "ShareStore.h"
#include "Snapshot.h"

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

    if (Snapshot::requested()) {
        Snapshot::run(ShareStore::shared());
        return QApplication::exec();
    }

    ShareStore::shared().start();
    return QApplication::exec();
}
