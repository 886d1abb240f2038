/*
 * Tests how the share store saves, reloads and keeps aside its lines, routes and activity log,
 * using a StoreFixture that supplies the data folder, settings file, clock, keychain and other
 * services. Each test builds a fixture, gets a store from it (started() for a running one, make()
 * for one not yet started), acts on that store, and then checks the bytes on disk through the
 * small helpers read, write, asideFiles and validShares. Order matters: a store started from a
 * fixture loads whatever that fixture's data folder holds at that moment. Tests therefore write
 * files before starting a store, and start a second store from the same fixture to check what the
 * first one wrote.
 */
#include "FakeServices.h"

#include "JsonFields.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

class tst_ShareStorePersistence : public QObject
{
    Q_OBJECT

private:
    // Returns empty bytes when the file cannot be opened, so a file that is missing reads the same
    // as an empty one.
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void write(const QString &path, const QByteArray &bytes)
    {
        // Makes the parent folders first, so a test can plant a file before any store has made the
        // data folder.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QStringList asideFiles(const StoreFixture &fixture, const QString &name)
    {
        // Matches the names a store gives files it keeps aside, such as
        // shares.json.unreadable-20260302T090500Z in the test below.
        return QDir(fixture.dataFolder()).entryList({name + QStringLiteral(".unreadable-*")}, QDir::Files);
    }
    static QByteArray validShares(const ShareSpec &spec)
    {
        // Both keys are present because a shares.json without "profiles" is rejected, as the "no
        // profiles key" row shows.
        const QJsonObject saved{{QStringLiteral("shares"), QJsonArray{spec.toJson()}},
                                {QStringLiteral("profiles"), QJsonArray{}}};
        return QJsonDocument(saved).toJson();
    }

private Q_SLOTS:
    // Test mode points QStandardPaths at test locations, so these runs stay out of the user's own
    // folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void savedStateSurvivesARestart()
    {
        StoreFixture fixture;
        const ShareSpec kept = makeShare(QStringLiteral("Projects"));
        const ShareSpec other = makeShare(QStringLiteral("Media"), QStringLiteral("media.local"));
        {
            auto store = fixture.started();
            store->upsert(kept, std::nullopt);
            store->upsert(other, std::nullopt);
            store->addProfile();
            store->toggle(kept, store->profiles().first().id);
            // Activating the route is the only step that is logged, which is why the reloaded log
            // holds exactly one event.
            store->activate(store->profiles().first());
        }
        auto reloaded = fixture.started();
        QCOMPARE(reloaded->shares(), (QList<ShareSpec>{kept, other}));
        QCOMPARE(reloaded->profiles().size(), 1);
        QCOMPARE(reloaded->profiles().first().shareIDs, QList<QUuid>{kept.id});
        QCOMPARE(reloaded->activeProfileID(), reloaded->profiles().first().id);
        QCOMPARE(reloaded->events().size(), 1);
        QCOMPARE(reloaded->events().first().message,
                 QStringLiteral("Switched to the %1 route").arg(reloaded->profiles().first().name));
        // Runtimes are not saved, yet the reloaded store has one entry for each of its two loaded
        // lines.
        QCOMPARE(reloaded->runtime().keys().size(), 2);
    }

    // Text that opens with a byte-order mark, from where nothing strips it: a route's name
    // as typed, and a line saved from the mount table with its log entry.
    void invisibleTextSurvivesARestart()
    {
        StoreFixture fixture;
        const QString bom(QChar(0xFEFF));
        const MountedVolume volume = MountedVolume::make(QStringLiteral("/media/public"), QStringLiteral("smbfs"),
                                                         QStringLiteral("//guest@") + bom + QStringLiteral("den.local/")
                                                             + bom + QStringLiteral("Public"));
        QList<ShareSpec> shares;
        QList<Profile> routes;
        QList<ActivityEvent> events;
        {
            auto store = fixture.started();
            fixture.mountTable->publish({volume});
            // Saving from the mount table takes the host from the volume's text, so the mark stays
            // at the start of the host, as the next check shows.
            store->save(volume);
            QCOMPARE(store->shares().size(), 1);
            QVERIFY(store->shares().first().host.startsWith(bom));
            store->addProfile();
            Profile route = store->profiles().first();
            route.name = bom + QStringLiteral("Home");
            store->setProfiles({route});
            store->log(ActivityEvent::Kind::info, bom + QStringLiteral("Public"), bom + QStringLiteral("den.local answered"));
            // The log is written only when saveEvents is called, so it must be saved here before
            // the store goes away.
            store->saveEvents();
            shares = store->shares();
            routes = store->profiles();
            events = store->events();
        }
        auto reloaded = fixture.started();
        QCOMPARE(reloaded->shares(), shares);
        QCOMPARE(reloaded->profiles(), routes);
        // The reloaded store may log what it finds in the mount table; what was saved reads
        // back as it was.
        for (const ActivityEvent &event : std::as_const(events))
            QVERIFY2(reloaded->events().contains(event), qPrintable(event.message));
    }

    void filesHaveTheirFormat()
    {
        StoreFixture fixture;
        auto store = fixture.started();
        store->upsert(makeShare(QStringLiteral("Projects")), std::nullopt);
        const QByteArray shares = read(fixture.dataFile(QStringLiteral("shares.json")));
        // shares.json is indented, and it has no activeProfileID key until a route is made active.
        QVERIFY(shares.contains("\n    "));
        QVERIFY(!shares.contains("activeProfileID"));
        // Keys are written in sorted order: activeProfileID, then profiles, then shares.
        QVERIFY(shares.indexOf("\"profiles\"") < shares.indexOf("\"shares\""));

        store->addProfile();
        store->setActiveProfileID(store->profiles().first().id);
        const QByteArray withRoute = read(fixture.dataFile(QStringLiteral("shares.json")));
        QVERIFY(withRoute.indexOf("\"activeProfileID\"") < withRoute.indexOf("\"profiles\""));
        QVERIFY(withRoute.contains(JsonFields::uuidText(store->profiles().first().id).toUtf8()));

        store->log(ActivityEvent::Kind::info, std::nullopt, QStringLiteral("Network changed"));
        store->saveEvents();
        const QByteArray events = read(fixture.dataFile(QStringLiteral("activity.json")));
        // activity.json is compact, with no line breaks, and each date is the fake clock's time
        // written in UTC with a trailing Z.
        QVERIFY(!events.contains('\n'));
        QVERIFY(events.contains("\"2026-03-02T09:05:00Z\""));
        // An event logged without a line name has four keys (id, date, kind, message), written in
        // that order.
        QCOMPARE(QJsonDocument::fromJson(events).array().first().toObject().keys().size(), 4);
        QVERIFY(events.startsWith("[{\"id\":\""));
        QVERIFY(events.indexOf("\"date\"") < events.indexOf("\"kind\""));
        QVERIFY(events.indexOf("\"kind\"") < events.indexOf("\"message\""));
    }

    void nothingIsWrittenBeforeStartOrInDemoMode()
    {
        StoreFixture fixture;
        // make() returns a store that has not been started; it keeps its changes in memory but
        // writes nothing.
        auto store = fixture.make();
        store->setShares({makeShare(QStringLiteral("Projects"))});
        store->log(ActivityEvent::Kind::info, std::nullopt, QStringLiteral("Network changed"));
        store->saveEvents();
        // Even without a start, setShares gives the one line its runtime.
        QCOMPARE(store->runtime().size(), 1);

        auto demo = fixture.make();
        // The demo data keeps the store from starting, so none of the writes below reach the
        // keychain, the data folder or the settings file.
        demo->loadDemo();
        demo->start();
        demo->upsert(makeShare(QStringLiteral("More")), QStringLiteral("secret"));
        demo->clearEvents();
        QVERIFY(!demo->isStarted());
        QVERIFY(fixture.keychain->saves.isEmpty());
        QVERIFY(!QDir(fixture.dataFolder()).exists());
        QVERIFY(!QFile::exists(fixture.settingsFile()));
    }

    // Asked for at start, the data folder is made even when nothing is written yet.
    void startMakesTheDataFolder()
    {
        StoreFixture fixture;
        QVERIFY(!QDir(fixture.dataFolder()).exists());
        auto store = fixture.started();
        QVERIFY(QDir(fixture.dataFolder()).exists());
        // Starting writes no file of its own; files appear only when something is saved.
        QVERIFY(QDir(fixture.dataFolder()).isEmpty());
    }

    void loadingDoesNotRewriteTheFiles()
    {
        StoreFixture fixture;
        const QByteArray original = validShares(makeShare(QStringLiteral("Projects")));
        write(fixture.dataFile(QStringLiteral("shares.json")), original);
        auto store = fixture.started();
        QCOMPARE(store->shares().size(), 1);
        // Loading leaves the file exactly as written, byte for byte, with no reformatting or key
        // reordering.
        QCOMPARE(read(fixture.dataFile(QStringLiteral("shares.json"))), original);
    }

    void unreadableFilesAreKeptAside_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        // For the activity.json rows this column is empty, because a broken log is not reported to
        // the user.
        QTest::addColumn<QString>("problem"); // shares.json: what the user is told

        QByteArray share = QJsonDocument(makeShare(QStringLiteral("Projects")).toJson()).toJson(QJsonDocument::Compact);
        const auto shares = [&](const QByteArray &element) {
            return QByteArray("{\"profiles\": [], \"shares\": [") + share + ',' + element + "]}";
        };
        QTest::addRow("shares: not JSON") << "shares.json" << QByteArray("{ this is not json")
                                          << "not JSON at character 3: unterminated object";
        QTest::addRow("shares: truncated")
            << "shares.json" << (QByteArray("{\"profiles\": [], \"shares\": [") + share).left(60)
            << "not JSON at character 61: unterminated string";
        QTest::addRow("shares: no profiles key")
            << "shares.json" << (QByteArray("{\"shares\": [") + share + "]}") << "“profiles” is missing";
        QTest::addRow("shares: port as text")
            << "shares.json" << shares(QByteArray(share).replace("\"proto\"", "\"port\":\"445\",\"proto\""))
            << "line 2: “port” isn’t a whole number";
        QTest::addRow("shares: missing host")
            << "shares.json" << shares(QByteArray(share).replace("\"host\"", "\"hostname\"")) << "line 2: “host” is missing";
        QTest::addRow("shares: unknown protocol")
            << "shares.json" << shares(QByteArray(share).replace("\"smb\"", "\"ftp\""))
            << "line 2: “proto” isn’t a known protocol";
        // Routes are counted from 1, like lines, so the only route is "route 1".
        QTest::addRow("shares: bad route")
            << "shares.json" << QByteArray("{\"profiles\": [{\"id\": 1}], \"shares\": []}") << "route 1: “id” isn’t an id";
        QTest::addRow("shares: active route not an id")
            << "shares.json" << QByteArray("{\"profiles\": [], \"shares\": [], \"activeProfileID\": 7}")
            << "“activeProfileID” isn’t an id";
        QTest::addRow("shares: an array") << "shares.json" << QByteArray("[]") << "it isn’t a record";
        QTest::addRow("activity: one bad date")
            << "activity.json"
            << QByteArray("[{\"id\":\"0F8D8F43-3C43-4B9A-9D1B-2F1F3B1D7E11\",\"date\":\"2026-03-02T09:00:00Z\",\"kind\":\"info\",\"message\":\"a\"},"
                          "{\"id\":\"1F8D8F43-3C43-4B9A-9D1B-2F1F3B1D7E11\",\"date\":\"yesterday\",\"kind\":\"info\",\"message\":\"b\"}]")
            << "";
        QTest::addRow("activity: unknown kind")
            << "activity.json"
            << QByteArray("[{\"id\":\"0F8D8F43-3C43-4B9A-9D1B-2F1F3B1D7E11\",\"date\":\"2026-03-02T09:00:00Z\",\"kind\":\"party\",\"message\":\"a\"}]")
            << "";
        QTest::addRow("activity: an object") << "activity.json" << QByteArray("{}") << "";
        QTest::addRow("activity: empty file") << "activity.json" << QByteArray() << "";
    }

    // One bad record makes the whole file unreadable; the file is kept aside, byte for byte,
    // instead of being overwritten. Lines that could not be read are not lost in silence: a
    // note in the log, on the Lines page and on standard error names the file, what was
    // wrong and where the file is kept, which is true the moment it is said. The log, which
    // says nothing, is kept aside by its first write.
    void unreadableFilesAreKeptAside()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, problem);
        StoreFixture fixture;
        write(fixture.dataFile(file), content);
        // The suffix is the fake clock's time in compact UTC form, so the name of the kept file is
        // known in advance.
        const QString aside = file + QStringLiteral(".unreadable-20260302T090500Z");
        const QString note = QStringLiteral("Couldn’t read shares.json (%1), so Quillmere started without it. "
                                            "The file is kept as %2 in %3.")
                                 .arg(problem, aside, QDir::toNativeSeparators(fixture.dataFolder()));
        const bool told = !problem.isEmpty();
        if (told)
            QTest::ignoreMessage(QtWarningMsg, qPrintable(note));
        auto store = fixture.started();
        QVERIFY(store->shares().isEmpty());
        if (told) {
            // The log holds only this note, and it is not tied to any line.
            QCOMPARE(messages(*store), QStringList{note});
            QCOMPARE(store->events().first().kind, ActivityEvent::Kind::info);
            QCOMPARE(store->events().first().shareName, std::nullopt);
            QCOMPARE(store->startNote(), note);
            QCOMPARE(asideFiles(fixture, file), QStringList{aside});
            QCOMPARE(read(fixture.dataFolder() + u'/' + aside), content);
            // The bad file was moved rather than copied: its old path is empty, and the kept copy
            // matches the original bytes.
            QVERIFY(!QFile::exists(fixture.dataFile(file)));
        } else {
            // When the broken file is the log, nothing is reported, and the bad file stays where
            // it is until the store first writes the log.
            QVERIFY(store->events().isEmpty());
            QVERIFY(!store->startNote());
            QCOMPARE(read(fixture.dataFile(file)), content);
            QVERIFY(asideFiles(fixture, file).isEmpty());
        }

        // The note is cleared by the writes below, so the signal fires once when there was a note
        // and never when there was not.
        QSignalSpy noteChanged(store.get(), &ShareStore::startNoteChanged);
        store->upsert(makeShare(QStringLiteral("Projects")), std::nullopt);
        store->log(ActivityEvent::Kind::info, std::nullopt, QStringLiteral("Network changed"));
        store->saveEvents();
        QVERIFY(!store->startNote());
        QCOMPARE(noteChanged.size(), told ? 1 : 0);

        QCOMPARE(asideFiles(fixture, file), QStringList{aside});
        QCOMPARE(read(fixture.dataFolder() + u'/' + aside), content);
        auto reloaded = fixture.started();
        QCOMPARE(reloaded->shares().size(), 1);
        // After a bad shares.json the log holds the note and "Network changed"; after a bad log it
        // holds only the new entry.
        QCOMPARE(reloaded->events().size(), told ? 2 : 1);

        // Kept once: later writes replace the new file as usual.
        store->upsert(makeShare(QStringLiteral("Second")), std::nullopt);
        store->saveEvents();
        QCOMPARE(asideFiles(fixture, file).size(), 1);
    }

    // Two lines under one id: both are kept, the later one under a fresh id, and the
    // file is saved so.
    void aTakenIdIsRenewed()
    {
        StoreFixture fixture;
        const ShareSpec first = makeShare(QStringLiteral("First"));
        ShareSpec second = makeShare(QStringLiteral("Second"), QStringLiteral("other.local"));
        // Both lines now carry the same id, as if the file had been edited by hand.
        second.id = first.id;
        const QJsonObject saved{{QStringLiteral("shares"), QJsonArray{first.toJson(), second.toJson()}},
                                {QStringLiteral("profiles"), QJsonArray{}}};
        write(fixture.dataFile(QStringLiteral("shares.json")), QJsonDocument(saved).toJson());
        auto store = fixture.started();
        QCOMPARE(store->shares().size(), 2);
        // The first line keeps its id and the later one gets a new id, so the runtimes still
        // number two, one for each line.
        QCOMPARE(store->shares().at(0), first);
        QCOMPARE(store->shares().at(1).name, QStringLiteral("Second"));
        QVERIFY(store->shares().at(1).id != first.id);
        QCOMPARE(store->runtime().size(), 2);

        // A reload gives the same list only if the new id was written to disk, since a fresh id
        // chosen at load time would differ each time.
        auto reloaded = fixture.started();
        QCOMPARE(reloaded->shares(), store->shares());
    }

    void aBrokenLogDoesNotCostTheLines()
    {
        StoreFixture fixture;
        const ShareSpec spec = makeShare(QStringLiteral("Projects"));
        write(fixture.dataFile(QStringLiteral("shares.json")), validShares(spec));
        // A log that is not valid JSON leaves the lines loaded and the log empty.
        write(fixture.dataFile(QStringLiteral("activity.json")), "[{");
        auto store = fixture.started();
        QCOMPARE(store->shares(), QList<ShareSpec>{spec});
        QVERIFY(store->events().isEmpty());
    }

    void oldEventsArePrunedInMemoryOnly()
    {
        StoreFixture fixture;
        // Retention is set in the settings file before start, so loading keeps 7 days: the
        // 1-day-old event stays and the 8-day-old one goes.
        QSettings(fixture.settingsFile(), QSettings::IniFormat).setValue(StoreSettings::logRetentionDaysKey, 7);
        const auto event = [&](int daysAgo, const QString &message) {
            return ActivityEvent{QUuid::createUuid(), fixture.clock->current.addDays(-daysAgo),
                                 ActivityEvent::Kind::info, std::nullopt, message}
                .toJson();
        };
        const QByteArray content = QJsonDocument(QJsonArray{event(1, QStringLiteral("recent")),
                                                            event(8, QStringLiteral("old"))})
                                       .toJson(QJsonDocument::Compact);
        write(fixture.dataFile(QStringLiteral("activity.json")), content);
        auto store = fixture.started();
        QCOMPARE(messages(*store), QStringList{QStringLiteral("recent")});
        // The pruned event is dropped only from memory; the file on disk still holds both events.
        QCOMPARE(read(fixture.dataFile(QStringLiteral("activity.json"))), content);
    }

    void runtimesFollowTheLines()
    {
        StoreFixture fixture;
        auto store = fixture.make();
        ShareSpec spec = makeShare(QStringLiteral("Projects"));
        store->setShares({spec});
        const LinkMachine fresh = store->runtime().value(spec.id).machine;
        QVERIFY(fresh.keepConnected);
        // A new line's runtime wants to stay connected and starts with the Backoff value shown
        // here.
        QCOMPARE(fresh.backoff, (Backoff{5.0, 300.0}));

        store->mount(spec);
        spec.name = QStringLiteral("Renamed");
        // Renaming keeps the same id, so the runtime is kept and stays in the mounting phase
        // instead of being reset.
        store->setShares({spec});
        QCOMPARE(store->runtime().value(spec.id).machine.phase, LinkMachine::Phase::mounting);

        store->setShares({});
        QVERIFY(store->runtime().isEmpty());
        // A line that was removed and then added again gets a new runtime, back in the idle phase.
        store->setShares({spec});
        QCOMPARE(store->runtime().value(spec.id).machine.phase, LinkMachine::Phase::idle);
    }
};

// The tests need an event loop but no GUI, so a core application is enough.
QTEST_GUILESS_MAIN(tst_ShareStorePersistence)
#include "tst_ShareStorePersistence.moc"
