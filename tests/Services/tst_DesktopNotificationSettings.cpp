// Which settings program "Open Notification Settings" starts, and that it is started
// directly with its fixed arguments.
#include "DesktopNotificationSettings.h"
#include "Patience.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class tst_DesktopNotificationSettings : public QObject
{
    Q_OBJECT

    static DesktopNotificationSettings::Finder installed(const QStringList &programs)
    {
        // Maps a program name to a path under /usr/bin, or to an empty string when it is not in
        // the list.
        return [programs](const QString &program) {
            return programs.contains(program) ? QStringLiteral("/usr/bin/") + program : QString();
        };
    }

private Q_SLOTS:
    void picksTheCurrentDesktopsOwnFirst_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        // With both programs present, only the desktop name decides which one is picked.
        const QStringList both{QStringLiteral("gnome-control-center"), QStringLiteral("systemsettings")};
        // A colon-separated desktop list: the later GNOME entry still selects its own program.
        QTest::addRow("GNOME") << "ubuntu:GNOME" << both << "/usr/bin/gnome-control-center" << QStringList{"notifications"};
        QTest::addRow("KDE") << "KDE" << both << "/usr/bin/systemsettings" << QStringList{"kcm_notifications"};
        // An unrecognised desktop falls back to the first installed program in preference order.
        QTest::addRow("unknown desktop takes the first installed")
            << "Hyprland" << both << "/usr/bin/gnome-control-center" << QStringList{"notifications"};
        // This program is started with no arguments at all.
        QTest::addRow("Xfce") << "XFCE" << QStringList{"xfce4-notifyd-config"} << "/usr/bin/xfce4-notifyd-config" << QStringList{};
        // When the desktop's own program is missing, the next installed one is used with its own
        // arguments.
        QTest::addRow("KDE without its own") << "KDE" << QStringList{"gnome-control-center"}
                                             << "/usr/bin/gnome-control-center" << QStringList{"notifications"};
    }
    void picksTheCurrentDesktopsOwnFirst()
    {
        QFETCH(QString, desktop);
        QFETCH(QStringList, installed);
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QStringList started;
        // The launcher records the path followed by the arguments and starts nothing; returning
        // true reports a successful start.
        DesktopNotificationSettings settings(desktop, tst_DesktopNotificationSettings::installed(installed),
                                             [&](const QString &path, const QStringList &args) {
                                                 started = QStringList{path} + args;
                                                 return true;
                                             });
        QVERIFY(settings.isAvailable());
        settings.open();
        QCOMPARE(started, QStringList{program} + arguments);
    }

    void noneInstalledIsUnavailable()
    {
        int starts = 0;
        DesktopNotificationSettings settings(QStringLiteral("GNOME"), installed({}), [&](const QString &, const QStringList &) {
            ++starts;
            return true;
        });
        QVERIFY(!settings.isAvailable());
        // open does nothing when no program was found, so the launcher is never called.
        settings.open();
        QCOMPARE(starts, 0);
    }

    void startsTheProgramWithoutAShell()
    {
        // A stand-in settings program on a private PATH records the arguments it got.
        QTemporaryDir bin;
        const QString record = bin.filePath(QStringLiteral("args"));
        const QString script = bin.filePath(QStringLiteral("gnome-control-center"));
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Only shell built-ins: the program runs with the private PATH.
        file.write("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > " + QFile::encodeName(record) + "\n");
        file.close();
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

        const QByteArray path = qgetenv("PATH");
        // With only the temporary directory on PATH, the default lookup can find just this script.
        // PATH is restored before any check, so a failure cannot leave it changed.
        qputenv("PATH", QFile::encodeName(bin.path()));
        DesktopNotificationSettings settings;
        const bool available = settings.isAvailable();
        settings.open();
        qputenv("PATH", path);
        QVERIFY(available);
        const auto recorded = [&record] {
            QFile written(record);
            return written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
        };
        // The program runs asynchronously, so the file is polled until its contents match.
        QTRY_COMPARE_WITH_TIMEOUT(recorded(), QByteArray("1\nnotifications\n"), Patience::ms);
    }
};

QTEST_GUILESS_MAIN(tst_DesktopNotificationSettings)
#include "tst_DesktopNotificationSettings.moc"
