// The settings form as a user meets it: the defaults on an empty file, values stored by
// other means shown as they are, each change writing exactly its own key, two open forms
// in step, the retention pruning the log at once, the login item and the notification
// settings launcher.
#include "PagesFixture.h"
#include "Patience.h"

#include <AutostartLoginItem.h>
#include <FormStepper.h>
#include <FormSwitch.h>
#include <SettingsForm.h>
#include <ThemedLabel.h>

#include <QComboBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QToolButton>

namespace {

// Records every set() call and returns `error`: a message means failure, an empty optional means
// success. isEnabled always reports off, so the form starts with the switch unchecked.
class FailingLoginItem : public LoginItem
{
public:
    std::optional<QString> error = QStringLiteral("The autostart folder can’t be written.");
    QList<bool> calls;
    std::optional<QString> set(bool on) override
    {
        calls.append(on);
        return error;
    }
    bool isEnabled() const override { return false; }
};

// Availability can be switched per test, and each open() call is counted.
class FakeNotificationSettings : public NotificationSettings
{
public:
    bool available = true;
    int opened = 0;
    bool isAvailable() const override { return available; }
    void open() override { ++opened; }
};

// Reads the INI file afresh on each call, so it sees only what has been written to disk so far.
QStringList storedKeys(const StoreFixture &fixture)
{
    QSettings file(fixture.settingsFile(), QSettings::IniFormat);
    return file.allKeys();
}

// Creates the settings folder first, then writes the given lines under "[General]". In QSettings
// INI files that section holds keys that belong to no group.
void writeSettings(const StoreFixture &fixture, const QByteArray &lines)
{
    QDir().mkpath(QFileInfo(fixture.settingsFile()).path());
    QFile file(fixture.settingsFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[General]\n" + lines);
}

// Returns an empty array when the file can't be opened, so before/after byte comparisons still
// work on a missing file.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The seven keys that the form's controls write, one per row of eachChangeWritesOnlyItsOwnKey.
const QStringList engineKeys{StoreSettings::probeIntervalKey,      StoreSettings::failuresToMarkDownKey,
                             StoreSettings::retryCapKey,           StoreSettings::reconnectAfterWakeKey,
                             StoreSettings::notifyDropsKey,        StoreSettings::notifyRecoveriesKey,
                             StoreSettings::logRetentionDaysKey};

} // namespace

class tst_SettingsForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        Theme::setAppearanceOverride(Appearance::light);
    }

    // Two forms are built on the same store. Neither opening one nor showing it may write any of
    // the keys.
    void emptySettingsShowTheDefaultsAndWriteNothing()
    {
        StoreFixture fixture;
        auto store = fixture.started();
        SettingsForm form(store.get());
        SettingsForm second(store.get());
        form.resize(520, 900);
        form.show();
        QCOMPARE(form.probeIntervalPicker()->currentText(), QStringLiteral("15 seconds"));
        QCOMPARE(form.probeIntervalPicker()->count(), 5);
        QCOMPARE(form.failuresLabel()->text(), QStringLiteral("Call a server down after 2 missed checks"));
        QCOMPARE(form.retryCapPicker()->currentText(), QStringLiteral("5 minutes"));
        QVERIFY(form.reconnectSwitch()->isChecked());
        QVERIFY(form.notifyDropsSwitch()->isChecked());
        QVERIFY(form.notifyRecoveriesSwitch()->isChecked());
        QCOMPARE(form.retentionPicker()->currentText(), QStringLiteral("30 days"));
        QCOMPARE(form.retentionPicker()->count(), 4);
        QVERIFY(!form.loginSwitch()->isChecked());
        // Accepts either the label's own hidden flag or its not being visible, so both ways of
        // hiding it pass.
        QVERIFY(form.loginErrorLabel()->isHidden() || !form.loginErrorLabel()->isVisible());
        for (const QString &key : engineKeys)
            QVERIFY2(!storedKeys(fixture).contains(key), qPrintable(key));
        renderBoth(&form, QStringLiteral("settings-form"));
    }

    // The file holds values that match no entry in the pickers and a failure count above the
    // stepper's range.
    void valuesNoChoiceMatchesAreShownAsTheyAre()
    {
        StoreFixture fixture;
        writeSettings(fixture, "probeInterval=2\nfailuresToMarkDown=9\nlogRetentionDays=14\nretryCap=120\n");
        // The file's exact bytes are kept so that any rewrite, even one with equal values, is
        // detected.
        const QByteArray before = fileBytes(fixture.settingsFile());
        auto store = fixture.started();
        const QList<ActivityEvent> events = store->events();
        SettingsForm form(store.get());
        QCOMPARE(form.probeIntervalPicker()->currentText(), QStringLiteral("2 seconds"));
        QCOMPARE(form.failuresLabel()->text(), QStringLiteral("Call a server down after 9 missed checks"));
        QCOMPARE(form.retentionPicker()->currentText(), QStringLiteral("14 days"));
        QCOMPARE(form.retryCapPicker()->currentText(), QStringLiteral("120 seconds"));
        // The store goes on using what it reads; nothing was coerced or written back.
        QCOMPARE(store->probeInterval(), 5.0);
        QCOMPARE(store->failuresToMarkDown(), 9);
        QCOMPARE(fileBytes(fixture.settingsFile()), before);

        // Choosing the value that is shown already writes nothing either.
        Q_EMIT form.retentionPicker()->activated(form.retentionPicker()->currentIndex());
        QCOMPARE(fileBytes(fixture.settingsFile()), before);
        QCOMPARE(store->events(), events);

        // Stepping brings the count back inside 1…5 and writes it.
        QVERIFY(!form.failuresStepper()->incrementButton()->isEnabled());
        QTest::mouseClick(form.failuresStepper()->decrementButton(), Qt::LeftButton);
        QCOMPARE(store->settings().failuresToMarkDown(), 5);
    }

    // From the defaults (15 seconds, 5 minutes, 30 days, 2 checks, switches on), each row's single
    // action gives the listed value: the next picker entry, one step up, or a switch turned off.
    void eachChangeWritesOnlyItsOwnKey_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addRow("probe interval") << "probe" << StoreSettings::probeIntervalKey << "30";
        QTest::addRow("retry cap") << "cap" << StoreSettings::retryCapKey << "900";
        QTest::addRow("retention") << "retention" << StoreSettings::logRetentionDaysKey << "90";
        QTest::addRow("failures") << "stepper" << StoreSettings::failuresToMarkDownKey << "3";
        QTest::addRow("reconnect") << "wake" << StoreSettings::reconnectAfterWakeKey << "false";
        QTest::addRow("drops") << "drops" << StoreSettings::notifyDropsKey << "false";
        QTest::addRow("recoveries") << "recoveries" << StoreSettings::notifyRecoveriesKey << "false";
    }
    void eachChangeWritesOnlyItsOwnKey()
    {
        QFETCH(QString, control);
        QFETCH(QString, key);
        QFETCH(QString, value);
        StoreFixture fixture;
        auto store = fixture.started();
        SettingsForm form(store.get());
        form.show();
        if (control == u"probe" || control == u"cap" || control == u"retention") {
            QComboBox *picker = control == u"probe" ? form.probeIntervalPicker()
                : control == u"cap"                 ? form.retryCapPicker()
                                                    : form.retentionPicker();
            picker->setFocus();
            // Down on a focused combo box moves to the next entry, as a user's keyboard choice
            // would.
            QTest::keyClick(picker, Qt::Key_Down);
        } else if (control == u"stepper") {
            QTest::mouseClick(form.failuresStepper()->incrementButton(), Qt::LeftButton);
        } else {
            FormSwitch *toggle = control == u"wake" ? form.reconnectSwitch()
                : control == u"drops"               ? form.notifyDropsSwitch()
                                                    : form.notifyRecoveriesSwitch();
            QTest::mouseClick(toggle, Qt::LeftButton);
        }
        QSettings file(fixture.settingsFile(), QSettings::IniFormat);
        QStringList written = file.allKeys();
        // That key is dropped from the comparison, so only the control's own key must remain.
        written.removeAll(StoreSettings::connectedSharesKey);
        QCOMPARE(written, QStringList{key});
        QCOMPARE(file.value(key).toString(), value);
    }

    // Starting from 2, one decrement reaches 1: the label turns singular and the decrement button
    // turns off. Six increments would pass 5, but the count stops there.
    void stepperStopsAtItsBounds()
    {
        StoreFixture fixture;
        auto store = fixture.make();
        SettingsForm form(store.get());
        FormStepper *stepper = form.failuresStepper();
        QTest::mouseClick(stepper->decrementButton(), Qt::LeftButton);
        QCOMPARE(form.failuresLabel()->text(), QStringLiteral("Call a server down after 1 missed check"));
        QVERIFY(!stepper->decrementButton()->isEnabled());
        for (int i = 0; i < 6; ++i)
            QTest::mouseClick(stepper->incrementButton(), Qt::LeftButton);
        QCOMPARE(store->settings().failuresToMarkDown(), 5);
        QCOMPARE(form.failuresLabel()->text(), QStringLiteral("Call a server down after 5 missed checks"));
    }

    // A change made in either form shows in the other, because both read the same store.
    void twoFormsStayInStep()
    {
        StoreFixture fixture;
        auto store = fixture.make();
        SettingsForm page(store.get());
        SettingsForm window(store.get());
        page.show();
        page.probeIntervalPicker()->setFocus();
        // Up from 15 seconds selects 10 seconds.
        QTest::keyClick(page.probeIntervalPicker(), Qt::Key_Up);
        QCOMPARE(window.probeIntervalPicker()->currentText(), QStringLiteral("10 seconds"));
        QTest::mouseClick(page.notifyDropsSwitch(), Qt::LeftButton);
        QVERIFY(!window.notifyDropsSwitch()->isChecked());
        QTest::mouseClick(window.failuresStepper()->incrementButton(), Qt::LeftButton);
        QCOMPARE(page.failuresLabel()->text(), QStringLiteral("Call a server down after 3 missed checks"));
        // A write from elsewhere (the store's own keys) leaves the form's values alone.
        store->settings().setDidShowWelcome(true);
        QCOMPARE(page.probeIntervalPicker()->currentText(), QStringLiteral("10 seconds"));
    }

    void sevenDaysPrunesTheLogAtOnce()
    {
        StoreFixture fixture;
        const QDateTime now = fixture.clock->current;
        QJsonArray saved;
        // Events aged 0, 3, 8 and 40 days. Starting with the default 30-day retention drops only
        // the 40-day one, leaving 3.
        for (const int days : {0, 3, 8, 40}) {
            saved.append(ActivityEvent{QUuid::createUuid(), now.addDays(-days), ActivityEvent::Kind::info, std::nullopt,
                                       QStringLiteral("%1 days old").arg(days)}
                             .toJson());
        }
        // The data folder does not exist yet in a fresh fixture, so it is created before the file
        // is written.
        QDir().mkpath(fixture.dataFolder());
        QFile file(fixture.dataFile(QStringLiteral("activity.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(saved).toJson());
        file.close();

        auto store = fixture.started();
        QCOMPARE(store->events().size(), 3);
        SettingsForm form(store.get());
        form.show();
        form.retentionPicker()->setFocus();
        QTest::keyClick(form.retentionPicker(), Qt::Key_Up); // 30 → 7 days
        QCOMPARE(form.retentionPicker()->currentText(), QStringLiteral("7 days"));
        // Switching to 7 days drops the 8-day event at once, in memory and in the file.
        QCOMPARE(messages(*store), (QStringList{QStringLiteral("0 days old"), QStringLiteral("3 days old")}));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(file.readAll()).array().size(), 2);
        file.close();

        // A longer retention brings nothing back.
        QTest::keyClick(form.retentionPicker(), Qt::Key_End);
        QCOMPARE(form.retentionPicker()->currentText(), QStringLiteral("Always (last 500)"));
        QCOMPARE(store->events().size(), 2);
    }

    void loginFailureShowsInRedAndTheSwitchStays()
    {
        StoreFixture fixture;
        StoreEnvironment environment = fixture.environment();
        // Shared with the environment so the test can read the recorded calls and change the error
        // afterwards.
        auto login = std::make_shared<FailingLoginItem>();
        environment.services.loginItem = login;
        ShareStore store(environment);
        SettingsForm form(&store);
        form.resize(520, 900);
        form.show();
        // Opening the form reads the login item and changes nothing.
        QVERIFY(login->calls.isEmpty());
        QTest::mouseClick(form.loginSwitch(), Qt::LeftButton);
        // The click asks the login item to turn on exactly once.
        QCOMPARE(login->calls, QList<bool>{true});
        // On failure the switch stays on, and the returned message is shown instead.
        QVERIFY(form.loginSwitch()->isChecked());
        QVERIFY(form.loginErrorLabel()->isVisible());
        QCOMPARE(form.loginErrorLabel()->text(), *login->error);
        QCOMPARE(form.loginErrorLabel()->color(), Theme::red);
        // Plain text format shows any markup in the message literally.
        QCOMPARE(form.loginErrorLabel()->textFormat(), Qt::PlainText);
        renderBoth(&form, QStringLiteral("settings-form-login-error"));


        // With no error set, the next click succeeds, and the error label is hidden again.
        login->error.reset();
        QTest::mouseClick(form.loginSwitch(), Qt::LeftButton);
        QCOMPARE(login->calls, (QList<bool>{true, false}));
        QVERIFY(!form.loginSwitch()->isChecked());
        QVERIFY(!form.loginErrorLabel()->isVisible());
    }

    void loginSwitchCreatesAndRemovesTheAutostartEntry()
    {
        StoreFixture fixture;
        // The entry file goes into a temporary folder that is removed when the test ends.
        QTemporaryDir autostart;
        StoreEnvironment environment = fixture.environment();
        auto login = std::make_shared<AutostartLoginItem>(QStringLiteral("quillmere"),
                                                          QStringList{QStringLiteral("/opt/Quillmere/quillmere")},
                                                          autostart.path());
        environment.services.loginItem = login;
        ShareStore store(environment);
        SettingsForm form(&store);
        form.show();
        QVERIFY(!form.loginSwitch()->isChecked());
        QTest::mouseClick(form.loginSwitch(), Qt::LeftButton);
        QVERIFY(QFile::exists(login->entryPath()));
        // A form opened afterwards reads the entry.
        SettingsForm reopened(&store);
        QVERIFY(reopened.loginSwitch()->isChecked());
        QTest::mouseClick(form.loginSwitch(), Qt::LeftButton);
        QVERIFY(!QFile::exists(login->entryPath()));
    }

    void notificationSettingsButtonFollowsTheDesktop()
    {
        StoreFixture fixture;
        StoreEnvironment environment = fixture.environment();
        auto settings = std::make_shared<FakeNotificationSettings>();
        environment.services.notificationSettings = settings;
        ShareStore store(environment);
        SettingsForm form(&store);
        form.show();
        QVERIFY(form.notificationSettingsButton()->isVisible());
        QTest::mouseClick(form.notificationSettingsButton(), Qt::LeftButton);
        QCOMPARE(settings->opened, 1);

        settings->available = false;
        SettingsForm without(&store);
        without.show();
        // Availability is read for the form built after it was turned off.
        QVERIFY(!without.notificationSettingsButton()->isVisible());
        // A store from the fixture's plain environment also leaves the button hidden.
        ShareStore bare(fixture.environment());
        SettingsForm none(&bare);
        none.show();
        QVERIFY(!none.notificationSettingsButton()->isVisible());
    }

    // The caption blames the desktop's settings only when something is there to show
    // notifications; each time the form is shown it asks again.
    void notificationsCaptionSaysWhetherAServerAnswers()
    {
        StoreFixture fixture;
        fixture.notifier->serverAnswers = false;
        ShareStore store(fixture.environment());
        SettingsForm form(&store);
        form.show();
        QCOMPARE(form.notificationsCaption()->text(),
                 QStringLiteral("Nothing on this desktop answers for notifications right now, so none can be shown."));

        // The caption is read again on each show, so toggling the notifier while the form is
        // hidden changes the text shown next.
        form.hide();
        fixture.notifier->serverAnswers = true;
        form.show();
        QCOMPARE(form.notificationsCaption()->text(),
                 QStringLiteral("If notifications don’t appear, allow them for Quillmere in your desktop’s "
                                "notification settings."));
    }

    void showAgainBringsTheGuideUpOnTheManagerWindow()
    {
        StoreFixture fixture;
        auto store = fixture.make();
        SettingsForm form(store.get());
        int shown = 0;
        // The hook counts calls. It is reset right after the click, before any check can return
        // early, so the lambda never outlives `shown`.
        SettingsForm::hooks().showManagerWindow = [&] { ++shown; };
        QTest::mouseClick(form.showAgainButton(), Qt::LeftButton);
        SettingsForm::hooks() = {};
        QCOMPARE(shown, 1);
        // The welcome guide is not shown at once; the timed wait then proves it turns on a little
        // later.
        QVERIFY(!store->showWelcome());
        QTRY_VERIFY_WITH_TIMEOUT(store->showWelcome(), Patience::ms);
    }

    void versionFallsBackToOnePointZero()
    {
        // An empty application version falls back to "1.0". Otherwise the version is shown
        // unchanged.
        QCoreApplication::setApplicationVersion(QString());
        QCOMPARE(SettingsForm::versionText(), QStringLiteral("1.0"));
        QCoreApplication::setApplicationVersion(QStringLiteral("2.3.1"));
        QCOMPARE(SettingsForm::versionText(), QStringLiteral("2.3.1"));
    }
};

QTEST_MAIN(tst_SettingsForm)
#include "tst_SettingsForm.moc"
