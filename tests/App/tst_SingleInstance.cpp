#include "PrivateBus.h"
#include "SingleInstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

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

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_bus.start(), qPrintable(m_bus.error())); }

    void secondLaunchAsksTheFirstAndLeaves()
    {
        SingleInstance first(m_name, connect());
        QCOMPARE(first.claim(), SingleInstance::Role::primary);
        QSignalSpy shown(&first, &SingleInstance::showRequested);

        // The second launch runs in another process; its own thread stands in for it here,
        // so that the first keeps answering on this one. It lives on that thread, as the
        // objects it makes for the bus are its children.
        QDBusConnection other = connect();
        std::optional<SingleInstance::Role> role;
        QElapsedTimer clock;
        clock.start();
        QThread *launch = QThread::create([&] {
            SingleInstance second(m_name, other);
            role = second.claim();
        });
        launch->start();
        QTRY_VERIFY(launch->isFinished());
        delete launch;
        QCOMPARE(role, SingleInstance::Role::secondary);
        QVERIFY(clock.elapsed() < 2000);
        QCOMPARE(shown.size(), 1);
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
        QVERIFY(clock.elapsed() < 2000);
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
