#include "PrivateBus.h"
#include "Patience.h"
#include "SingleInstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QScopeGuard>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

// What an earlier Quillmere exports: `Show` alone.
class OlderInstance : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.quillmere.Quillmere.Instance")

public:
    int shown = 0;

public Q_SLOTS:
    Q_SCRIPTABLE void Show() { ++shown; }
};

// One Quillmere per session, on a session bus of the test's own.
class tst_SingleInstance : public QObject
{
    Q_OBJECT

    PrivateBus m_bus;
    int m_connections = 0;
    const QString m_name = QStringLiteral("org.quillmere.Quillmere");

    QDBusConnection connect()
    {
        return QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("c%1").arg(++m_connections));
    }

    // The second launch runs in another process; its own thread stands in for it here,
    // so that the first keeps answering on this one. It lives on that thread, as the
    // objects it makes for the bus are its children.
    std::optional<SingleInstance::Role> claimAsASecondLaunch()
    {
        QDBusConnection other = connect();
        std::optional<SingleInstance::Role> role;
        QThread *launch = QThread::create([&] {
            SingleInstance second(m_name, other);
            role = second.claim();
        });
        launch->start();
        if (!QTest::qWaitFor([launch] { return launch->isFinished(); }, 60000))
            qFatal("the second launch never finished its claim");
        delete launch;
        return role;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_bus.start(), qPrintable(m_bus.error())); }

    // The launcher's activation token travels with the request, so that the first instance
    // may bring its window forward on Wayland; anything that cannot be a token stays behind.
    void secondLaunchAsksTheFirstAndLeaves_data()
    {
        QTest::addColumn<QByteArray>("launchToken");
        QTest::addColumn<QString>("handedOver");
        QTest::addRow("no token") << QByteArray() << QString();
        QTest::addRow("launcher's token") << QByteArray("sway-7f3a_2:b.c") << QStringLiteral("sway-7f3a_2:b.c");
        QTest::addRow("empty token") << QByteArray("") << QString();
        QTest::addRow("control characters") << QByteArray("abc\n--option") << QString();
        QTest::addRow("overlong") << QByteArray(5000, 'a') << QString();
    }

    void secondLaunchAsksTheFirstAndLeaves()
    {
        QFETCH(QByteArray, launchToken);
        QFETCH(QString, handedOver);
        if (launchToken.isNull())
            qunsetenv("XDG_ACTIVATION_TOKEN");
        else
            qputenv("XDG_ACTIVATION_TOKEN", launchToken);
        const auto restore = qScopeGuard([] { qunsetenv("XDG_ACTIVATION_TOKEN"); });
        SingleInstance first(m_name, connect());
        QCOMPARE(first.claim(), SingleInstance::Role::primary);
        QSignalSpy shown(&first, &SingleInstance::showRequested);

        QCOMPARE(claimAsASecondLaunch(), SingleInstance::Role::secondary);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().first().toString(), handedOver);
    }

    // A caller other than a launch gets no further with a token that cannot be one.
    void theFirstDropsATokenThatCannotBeOne_data()
    {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("handedOver");
        QTest::addRow("plain") << QStringLiteral("1234abcd") << QStringLiteral("1234abcd");
        QTest::addRow("line break") << QStringLiteral("1234\nabcd") << QString();
        QTest::addRow("space") << QStringLiteral("1234 abcd") << QString();
        QTest::addRow("non-ASCII") << QStringLiteral("1234\u00e9") << QString();
        QTest::addRow("overlong") << QString(2000, QLatin1Char('a')) << QString();
    }

    void theFirstDropsATokenThatCannotBeOne()
    {
        QFETCH(QString, sent);
        QFETCH(QString, handedOver);
        SingleInstance first(m_name, connect());
        QCOMPARE(first.claim(), SingleInstance::Role::primary);
        QSignalSpy shown(&first, &SingleInstance::showRequested);
        QDBusMessage call = QDBusMessage::createMethodCall(m_name, SingleInstance::objectPath,
                                                           SingleInstance::interfaceName, QStringLiteral("Activate"));
        call << sent;
        QDBusPendingCallWatcher watcher(connect().asyncCall(call));
        QTRY_VERIFY_WITH_TIMEOUT(watcher.isFinished(), Patience::ms);
        QVERIFY2(!watcher.isError(), qPrintable(watcher.error().message()));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().first().toString(), handedOver);
    }

    // A running instance from before the hand-over answers only `Show`: a launch with a
    // token still reaches it.
    void anOlderFirstInstanceIsStillAsked()
    {
        QDBusConnection older = connect();
        OlderInstance endpoint;
        QVERIFY(older.registerObject(SingleInstance::objectPath, &endpoint, QDBusConnection::ExportScriptableSlots));
        QVERIFY(older.registerService(m_name));
        qputenv("XDG_ACTIVATION_TOKEN", "token-1");
        const auto restore = qScopeGuard([&] {
            qunsetenv("XDG_ACTIVATION_TOKEN");
            older.unregisterService(m_name);
            older.unregisterObject(SingleInstance::objectPath);
        });
        QCOMPARE(claimAsASecondLaunch(), SingleInstance::Role::secondary);
        QCOMPARE(endpoint.shown, 1);
    }

    void theNameIsFreeAgainOnceTheFirstQuits()
    {
        auto first = std::make_unique<SingleInstance>(m_name, connect());
        QCOMPARE(first->claim(), SingleInstance::Role::primary);
        first.reset();
        SingleInstance next(m_name, connect());
        QCOMPARE(next.claim(), SingleInstance::Role::primary);
    }

    // A name holder that never answers (hung, or not a Quillmere at all) is not waited on
    // for ever, and is not taken over either.
    void anOwnerThatDoesNotAnswer()
    {
        QDBusConnection squatter = connect();
        QVERIFY(squatter.registerService(m_name));
        SingleInstance launch(m_name, connect());
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(launch.claim(300), SingleInstance::Role::unanswered);
        // Waiting for the bus's own timeout takes 25 s: less, however busy the machine, is
        // the launch's own deadline.
        QVERIFY2(clock.elapsed() < 25000, qPrintable(QStringLiteral("answered after %1 ms").arg(clock.elapsed())));
        squatter.unregisterService(m_name);
    }

    void withoutABusEveryLaunchRuns()
    {
        SingleInstance lonely(m_name, QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                                  QStringLiteral("none")));
        QCOMPARE(lonely.claim(), SingleInstance::Role::alone);
    }
};

QTEST_MAIN(tst_SingleInstance)
#include "tst_SingleInstance.moc"
