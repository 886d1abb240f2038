#include "DemoMode.h"
#include "FlowTest.h"
#include "GraphicalSession.h"
#include "Orbell.h"
#include "ManagerWindow.h"
#include "SettingsForm.h"
#include "ShareStore.h"
#include "Snapshot.h"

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

    // The settings form reaches the manager window and the kit's update check through these.
    SettingsForm::hooks().showManagerWindow = [] { ManagerWindow::show(std::nullopt, false, std::nullopt); };
    SettingsForm::hooks().checkForUpdates = [] {
        if (ManagerWindow::hooks().checkForUpdates)
            ManagerWindow::hooks().checkForUpdates();
    };

    if (Snapshot::requested()) {
        Snapshot::run(ShareStore::shared());
        return QApplication::exec();
    }

    ShareStore::shared().start();
    return QApplication::exec();
}
