/*
 * Tests StoreSettings against real INI files in temporary folders: hand-edited values are read
 * with fallbacks and clamps, written values read back from a copy, changes made by another writer
 * become visible once the file-system notice arrives, each setter announces its key after the
 * write, and connected share ids round-trip. Reading through a copy of the file keeps the values
 * from being answered out of this process's settings cache. Reader carries which getter a data row
 * checks, so one test method covers every key.
 */
#include "StoreSettings.h"
#include "Patience.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using Reader = std::function<QVariant(const StoreSettings &)>;
// Registers Reader so QTest data columns can hold it.
Q_DECLARE_METATYPE(Reader)

class tst_StoreSettings : public QObject
{
    Q_OBJECT

    // The same text under a new name, so that it is read from the file and not from the
    // settings cache of this process.
    static QString copied(const QTemporaryDir &dir, const QString &file)
    {
        // Each test copies once into its own folder, so the fixed name never already exists when
        // QFile::copy runs.
        const QString copy = dir.filePath(QStringLiteral("copy.conf"));
        QFile::copy(file, copy);
        return copy;
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void readsHandEditedValues_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<Reader>("reader");
        QTest::addColumn<QVariant>("expected");

        // Each reader calls one getter and wraps its result in a QVariant, so rows of different
        // types compare the same way.
        const Reader probe = [](const StoreSettings &s) { return QVariant(s.probeInterval()); };
        const Reader cap = [](const StoreSettings &s) { return QVariant(s.retryCap()); };
        const Reader failures = [](const StoreSettings &s) { return QVariant(s.failuresToMarkDown()); };
        const Reader days = [](const StoreSettings &s) { return QVariant(s.logRetentionDays()); };
        const Reader drops = [](const StoreSettings &s) { return QVariant(s.notifyDrops()); };
        const Reader wake = [](const StoreSettings &s) { return QVariant(s.reconnectAfterWake()); };

        // The probe interval falls back to 15 when it is absent, not a number, inf or nan; 2 is
        // raised to 5 and 22.5 is kept as it is.
        QTest::addRow("probe interval absent") << QByteArray() << probe << QVariant(15.0);
        QTest::addRow("probe interval 2 → 5") << QByteArray("probeInterval=2") << probe << QVariant(5.0);
        QTest::addRow("probe interval 22.5") << QByteArray("probeInterval=22.5") << probe << QVariant(22.5);
        QTest::addRow("probe interval text") << QByteArray("probeInterval=fast") << probe << QVariant(15.0);
        QTest::addRow("probe interval inf") << QByteArray("probeInterval=inf") << probe << QVariant(15.0);
        QTest::addRow("probe interval nan") << QByteArray("probeInterval=nan") << probe << QVariant(15.0);
        QTest::addRow("retry cap 30") << QByteArray("retryCap=30") << cap << QVariant(30.0);
        // A retry cap of zero or below becomes 5, the base; an overflowing number and a boolean
        // both give 300.
        QTest::addRow("retry cap 0 → base") << QByteArray("retryCap=0") << cap << QVariant(5.0);
        QTest::addRow("retry cap negative → base") << QByteArray("retryCap=-60") << cap << QVariant(5.0);
        QTest::addRow("retry cap overflow") << QByteArray("retryCap=1e999") << cap << QVariant(300.0);
        QTest::addRow("retry cap boolean") << QByteArray("retryCap=true") << cap << QVariant(300.0);
        // Failures to mark down is at least 1, and 2.5 is cut to 2.
        QTest::addRow("failures 0 → 1") << QByteArray("failuresToMarkDown=0") << failures << QVariant(1);
        QTest::addRow("failures 3") << QByteArray("failuresToMarkDown=3") << failures << QVariant(3);
        QTest::addRow("failures fractional") << QByteArray("failuresToMarkDown=2.5") << failures << QVariant(2);
        QTest::addRow("retention 90") << QByteArray("logRetentionDays=90") << days << QVariant(90);
        QTest::addRow("retention text") << QByteArray("logRetentionDays=month") << days << QVariant(30);
        QTest::addRow("drops false") << QByteArray("notifyDrops=false") << drops << QVariant(false);
        // Only the text false turns notifications of drops off: no and 0 both read as on.
        QTest::addRow("drops text") << QByteArray("notifyDrops=no") << drops << QVariant(true);
        QTest::addRow("drops number") << QByteArray("notifyDrops=0") << drops << QVariant(true);
        QTest::addRow("wake absent") << QByteArray() << wake << QVariant(true);
    }

    void readsHandEditedValues()
    {
        QFETCH(QByteArray, line);
        QFETCH(Reader, reader);
        QFETCH(QVariant, expected);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Quillmere.conf"));
        QFile ini(file);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // The row's line goes under [General]; an empty row leaves the key absent, so the default
        // is read.
        ini.write("[General]\n" + line + "\n");
        ini.close();
        QCOMPARE(reader(StoreSettings(file)), expected);
    }

    void writtenValuesReadBack()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Quillmere.conf"));
        {
            StoreSettings settings(file);
            settings.setProbeInterval(30);
            settings.setRetryCap(600);
            settings.setFailuresToMarkDown(4);
            settings.setLogRetentionDays(0);
            settings.setNotifyRecoveries(false);
            settings.setDidShowWelcome(true);
        }
        const StoreSettings settings(copied(dir, file));
        QCOMPARE(settings.probeInterval(), 30.0);
        QCOMPARE(settings.retryCap(), 600.0);
        QCOMPARE(settings.failuresToMarkDown(), 4);
        // Retention of zero days reads back as LogRetention::days(0).
        QCOMPARE(settings.retention(), LogRetention::days(0));
        QVERIFY(!settings.notifyRecoveries());
        QVERIFY(settings.didShowWelcome());
    }

    // Another process (a second copy's Settings window, a hand edit) changes the file: once
    // the system reports the change, reads see it, without a restart. Until then they answer
    // from what was read, so the engine's beat reads settings without touching the disk.
    void readsChangesMadeElsewhere_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addRow("edited in place") << QStringLiteral("edit");
        QTest::addRow("written anew and renamed over it") << QStringLiteral("replace");
        QTest::addRow("removed and written again") << QStringLiteral("recreate");
        QTest::addRow("first written in a folder made since") << QStringLiteral("fresh folder");
    }

    void readsChangesMadeElsewhere()
    {
        QFETCH(QString, how);
        QTemporaryDir dir;
        // In the fresh-folder row neither the file nor its folders exist when the settings are
        // made.
        const QString file = how == u"fresh folder" ? dir.filePath(QStringLiteral("config/Quillmere/Quillmere.conf"))
                                                     : dir.filePath(QStringLiteral("Quillmere.conf"));
        StoreSettings settings(file);
        // The other rows write two values first, so the file exists before the outside change.
        if (how != u"fresh folder") {
            settings.setProbeInterval(30);
            settings.setNotifyDrops(true);
        }
        // The notices of its own writes come in, and the next read takes the file again.
        QCoreApplication::processEvents();
        // In the fresh-folder row nothing was written, so the defaults are read: 15 and
        // notifications on.
        QCOMPARE(settings.probeInterval(), how == u"fresh folder" ? 15.0 : 30.0);
        QVERIFY(settings.notifyDrops());

        const QByteArray text = "[General]\nprobeInterval=120\nnotifyDrops=false\nretryCap=45\n";
        if (how == u"replace") {
            // QSaveFile writes a temporary file and renames it over the target on commit, so the
            // watched file is replaced rather than edited.
            QSaveFile ini(file);
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write(text);
            QVERIFY(ini.commit());
        } else {
            if (how == u"recreate")
                QVERIFY(QFile::remove(file));
            // The folders exist already except in the fresh-folder row, where they must be made
            // before the file can be opened.
            QDir().mkpath(QFileInfo(file).path());
            QFile ini(file);
            QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ini.write(text);
        }
        // Before any event is processed, the read still answers from what was read before: 30, or
        // 15 in the fresh-folder row.
        QCOMPARE(settings.probeInterval(), how == u"fresh folder" ? 15.0 : 30.0);
        // QTRY keeps processing events until the notice arrives and the new value is read, waiting
        // up to Patience::ms.
        QTRY_COMPARE_WITH_TIMEOUT(settings.probeInterval(), 120.0, Patience::ms);
        QVERIFY(!settings.notifyDrops());
        QCOMPARE(settings.retryCap(), 45.0);

        // And the next change after that, through whatever is watched now.
        QFile again(file);
        // A write after a rename, removal or new folder must still be noticed.
        QVERIFY(again.open(QIODevice::WriteOnly | QIODevice::Truncate));
        again.write("[General]\nprobeInterval=60\n");
        again.close();
        QTRY_COMPARE_WITH_TIMEOUT(settings.probeInterval(), 60.0, Patience::ms);
    }

    void everyWriteIsAnnouncedWithItsKey()
    {
        QTemporaryDir dir;
        StoreSettings settings(dir.filePath(QStringLiteral("Quillmere.conf")));
        QStringList announced;
        // The slot checks that each key's value is already stored when changed is emitted.
        connect(&settings, &StoreSettings::changed, this, [&](const QString &key) {
            // Announced after the write, so a listener reads the new value.
            QVERIFY(settings.stored(key).isValid());
            announced.append(key);
        });
        settings.setProbeInterval(30);
        settings.setRetryCap(900);
        settings.setFailuresToMarkDown(3);
        settings.setLogRetentionDays(7);
        settings.setReconnectAfterWake(false);
        settings.setNotifyDrops(false);
        settings.setNotifyRecoveries(false);
        settings.setConnectedShares({QStringLiteral("A")});
        settings.setDidShowWelcome(true);
        // One announcement for each setter call, in call order.
        QCOMPARE(announced,
                 (QStringList{StoreSettings::probeIntervalKey, StoreSettings::retryCapKey,
                              StoreSettings::failuresToMarkDownKey, StoreSettings::logRetentionDaysKey,
                              StoreSettings::reconnectAfterWakeKey, StoreSettings::notifyDropsKey,
                              StoreSettings::notifyRecoveriesKey, StoreSettings::connectedSharesKey,
                              StoreSettings::didShowWelcomeKey}));
        // The probe interval set as 30 is stored as the text 30.
        QCOMPARE(settings.stored(StoreSettings::probeIntervalKey).toString(), QStringLiteral("30"));
    }

    void connectedSharesSurviveTheFile_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addRow("none") << QStringList{};
        QTest::addRow("one") << QStringList{QStringLiteral("0F8D8F43-3C43-4B9A-9D1B-2F1F3B1D7E11")};
        QTest::addRow("two") << QStringList{QStringLiteral("0F8D8F43-3C43-4B9A-9D1B-2F1F3B1D7E11"),
                                            QStringLiteral("1F8D8F43-3C43-4B9A-9D1B-2F1F3B1D7E11")};
    }

    void connectedSharesSurviveTheFile()
    {
        QFETCH(QStringList, ids);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Quillmere.conf"));
        StoreSettings(file).setConnectedShares(ids);
        // The ids come back from the copy in the same order and spelling, and an empty list comes
        // back empty.
        QCOMPARE(StoreSettings(copied(dir, file)).connectedShares(), ids);
    }
};

QTEST_GUILESS_MAIN(tst_StoreSettings)
#include "tst_StoreSettings.moc"
