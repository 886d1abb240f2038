// Snapshot mode as the launch runs it: the application started with QUILLMERE_SNAPSHOT_DIR
// writes its shots and quits, and leaves the user's folders alone.
#include "FakeServices.h"
#include "Patience.h"

#include <Snapshot.h>
#include <SnapshotStep.h>

#include <QDir>
#include <QElapsedTimer>
#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Runs the built application as a child process in snapshot mode and checks what it leaves on
// disk, plus two in-process checks on the snapshot machinery. `runSnapshots` points HOME and the
// XDG folders into a temporary home, starts the app with the target folder in its environment and
// reports its exit code. The shot tests then compare image names and sizes against the list from
// `Snapshot::fileNames`, and use `filesUnder` to prove the temporary home stayed empty.
// `theWholeList` pins the order of the 44 names. `aStepWithNothingToCaptureKeepsItsWaits` drives
// `Snapshot::play` directly with two hand-made steps and times them.
class tst_SnapshotMode : public QObject
{
    Q_OBJECT

private:
    // Runs the application in snapshot mode from `workingFolder` with `value` as the folder;
    // -1 when it did not finish. Under the sanitizers on two busy cores, one run took five
    // minutes.
    static int runSnapshots(const QTemporaryDir &home, const QString &workingFolder, const QString &value)
    {
        // Every user folder points into `home`, so a file the application writes to a user folder
        // lands where `filesUnder` can find it.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_STATE_HOME"), home.filePath(QStringLiteral("state")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QUILLMERE_SNAPSHOT_DIR"), value);
        // Cleared so a value set in the shell running the tests cannot reach the application.
        env.remove(QStringLiteral("QUILLMERE_SNAPSHOT_STAY"));
        // The desktop's own settings backend, as a user's session has it.
        env.remove(QStringLiteral("GSETTINGS_BACKEND"));
        QProcess app;
        app.setProcessEnvironment(env);
        app.setWorkingDirectory(workingFolder);
        app.start(QStringLiteral(QUILLMERE_APP), {});
        // 20 × 60 × 1000 ms is 1,200,000 ms, four times the slowest run seen; on a timeout the
        // result is -1.
        if (!app.waitForFinished(20 * 60 * 1000)) {
            qWarning("the application did not finish its shots in 20 minutes");
            return -1;
        }
        // A crash gives -2 rather than its exit code, so it can never compare equal to the 0 the
        // tests expect.
        return app.exitStatus() == QProcess::NormalExit ? app.exitCode() : -2;
    }

    static QStringList filesUnder(const QString &folder)
    {
        QStringList files;
        // Hidden and system entries count too, and subfolders are walked, so a dot file or socket
        // anywhere under the folder shows up.
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
        return files;
    }

private Q_SLOTS:
    // The shots, in the order they are written: 44 names.
    void theWholeList()
    {
        const QStringList names = Snapshot::fileNames();
        // Traced: indices 0–3 are light popover and settings shots, 4 starts the dark ones, 8–20
        // are the 13 light manager shots, 21 to 33 the dark manager ones, and 34 to 43 the ten min
        // and empty shots (34 + 10 = 44).
        QCOMPARE(names.size(), 44);
        QCOMPARE(names.mid(0, 4), (QStringList{"popover-light.png", "popover-toast-light.png", "settings-general-light.png",
                                              "settings-about-light.png"}));
        QCOMPARE(names.at(4), QStringLiteral("popover-dark.png"));
        QCOMPARE(names.mid(8, 13),
                 (QStringList{"manager-shares-light.png", "manager-profiles-light.png", "manager-activity-light.png",
                              "manager-settings-light.png", "editor-empty-light.png", "editor-light.png",
                              "editor-incomplete-light.png", "editor-edit-light.png", "welcome-1-light.png",
                              "welcome-2-light.png", "welcome-3-light.png", "welcome-4-light.png",
                              "manager-toast-light.png"}));
        QCOMPARE(names.at(21), QStringLiteral("manager-shares-dark.png"));
        QCOMPARE(names.at(33), QStringLiteral("manager-toast-dark.png"));
        QCOMPARE(names.mid(34), (QStringList{"min-shares-light.png", "min-profiles-light.png", "empty-shares-light.png",
                                            "empty-profiles-light.png", "empty-activity-light.png",
                                            "empty-popover-light.png", "empty-shares-dark.png", "empty-profiles-dark.png",
                                            "empty-activity-dark.png", "empty-popover-dark.png"}));
    }

    void writesTheManagerShotsAndNothingElse()
    {
        QTemporaryDir home;
        for (const char *folder : {"home", "config", "data", "cache", "state", "runtime"})
            QVERIFY(QDir().mkpath(home.filePath(QString::fromLatin1(folder))));
        QTemporaryDir work;
        // Neither `shots` nor `deeper` exists yet, so the run must create both levels before
        // writing.
        const QString out = work.filePath(QStringLiteral("shots/deeper"));
        QCOMPARE(runSnapshots(home, work.path(), out), 0);

        // Only these shots are opened and sized: 1080 × 680 for full manager windows, 880 × 520
        // for the `min-` ones; popover, editor and welcome shots are checked only by name below.
        const QList<std::pair<QString, QSize>> expected = {
            {"manager-shares-light.png", {1080, 680}}, {"manager-profiles-light.png", {1080, 680}},
            {"manager-activity-light.png", {1080, 680}}, {"manager-settings-light.png", {1080, 680}},
            {"manager-toast-light.png", {1080, 680}}, {"manager-shares-dark.png", {1080, 680}},
            {"manager-toast-dark.png", {1080, 680}}, {"min-shares-light.png", {880, 520}},
            {"min-profiles-light.png", {880, 520}}, {"empty-shares-light.png", {1080, 680}},
            {"empty-profiles-light.png", {1080, 680}}, {"empty-activity-light.png", {1080, 680}},
            {"empty-shares-dark.png", {1080, 680}}, {"empty-activity-dark.png", {1080, 680}}};
        for (const auto &[name, size] : expected) {
            const QImage image(QDir(out).filePath(name));
            QVERIFY2(!image.isNull(), qPrintable(name));
            QCOMPARE(image.size(), size);
        }
        // Light and dark differ where the paper is.
        const QImage light(QDir(out).filePath(QStringLiteral("manager-shares-light.png")));
        const QImage dark(QDir(out).filePath(QStringLiteral("manager-shares-dark.png")));
        // The point 600,660 lies 20 pixels above the bottom of a 1080 × 680 shot; it must be
        // bright in light mode and dark in dark mode.
        QVERIFY(qGray(light.pixel(600, 660)) > 200);
        QVERIFY(qGray(dark.pixel(600, 660)) < 60);
        // Every file written is one of the list.
        for (const QString &file : QDir(out).entryList(QDir::Files))
            QVERIFY2(Snapshot::fileNames().contains(file), qPrintable(file));
        // The six folders were created empty, so any file found means the application wrote
        // outside `out`.
        QCOMPARE(filesUnder(home.path()), QStringList());
    }

    // A step with nothing to capture still waits before and after, so the steps after it
    // keep their timing. Only lower bounds are measured: a slow machine waits longer.
    void aStepWithNothingToCaptureKeepsItsWaits()
    {
        StoreFixture fixture;
        auto store = fixture.make();
        QTemporaryDir out;
        QElapsedTimer clock;
        // -1 marks a callback that never ran.
        qint64 afterAt = -1;
        qint64 nextAt = -1;
        bool finished = false;
        // The step waits 300 ms, captures nothing, runs its after callback, then waits 200 ms; so
        // `afterAt` must be at least 300 and the next step's capture at least 300 + 200 = 500.
        SnapshotStep nothing{QStringLiteral("nothing"), 300, [](SnapshotContext &) -> QWidget * { return nullptr; },
                             [&](SnapshotContext &) { afterAt = clock.elapsed(); }, 200};
        SnapshotStep next{QString(), 0, [&](SnapshotContext &) -> QWidget * {
                              nextAt = clock.elapsed();
                              return nullptr;
                          }};
        clock.start();
        Snapshot::play(*store, out.path(), {nothing, next}, [&] { finished = true; });
        QTRY_VERIFY_WITH_TIMEOUT(finished, Patience::ms);
        QVERIFY2(afterAt >= 300, qPrintable(QString::number(afterAt)));
        QVERIFY2(nextAt >= 500, qPrintable(QString::number(nextAt)));
        // Neither step returns a widget, so no file may appear.
        QVERIFY(QDir(out.path()).isEmpty());
    }

    void anEmptyFolderMeansTheCurrentOne()
    {
        QTemporaryDir home;
        for (const char *folder : {"home", "runtime"})
            QVERIFY(QDir().mkpath(home.filePath(QString::fromLatin1(folder))));
        QTemporaryDir work;
        // An empty value makes the shots land in the process's working folder, here `work`.
        QCOMPARE(runSnapshots(home, work.path(), QString()), 0);
        QVERIFY(QFile::exists(work.filePath(QStringLiteral("manager-shares-light.png"))));
        QVERIFY(QFile::exists(work.filePath(QStringLiteral("empty-shares-dark.png"))));
    }
};

QTEST_GUILESS_MAIN(tst_SnapshotMode)
#include "tst_SnapshotMode.moc"
