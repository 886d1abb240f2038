#include "FlowTest.h"
#include "ManagerWindow.h"
#include "SettingsForm.h"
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
