#include "KernelUnmount.h"
#include "Patience.h"

#include <QTest>

// The umount runner, on stand-in programs: its answers, and that a call that ran out of
// time holds nothing afterwards.
class TestKernelUnmount : public QObject
{
    Q_OBJECT

private:
    std::optional<std::optional<QString>> runNow(const QString &script, std::chrono::milliseconds deadline)
    {
        auto answer = std::make_shared<std::optional<std::optional<QString>>>();
        KernelUnmount::run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, deadline, this,
                           [answer](const std::optional<QString> &error) { *answer = error; });
        (void)QTest::qWaitFor([&] { return answer->has_value(); }, Patience::ms);
        return *answer;
    }

private Q_SLOTS:
    void answers_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<std::optional<QString>>("error");
        QTest::addRow("unmounted") << "exit 0" << std::optional<QString>();
        QTest::addRow("refused, in its words") << "echo 'umount: /mnt/x: target is busy.' >&2; exit 32"
                                               << std::optional<QString>("umount: /mnt/x: target is busy.");
        QTest::addRow("refused, silently") << "exit 32" << std::optional<QString>("umount exited with status 32.");
    }

    void answers()
    {
        QFETCH(QString, script);
        QFETCH(std::optional<QString>, error);
        QCOMPARE(runNow(script, std::chrono::milliseconds(Patience::ms)), std::optional<std::optional<QString>>(error));
        QCOMPARE(KernelUnmount::running(), 0);
    }

    // A umount that does not end in time is answered as too long, and the call lets go of
    // its process, pipe and timers at once, whether or not the process has ended yet.
    void aHungUnmountHoldsNothing()
    {
        QElapsedTimer clock;
        clock.start();
        // The process would run far longer than the test waits for an answer: an answer at
        // all is one that did not wait for it.
        const auto answer = runNow(QStringLiteral("exec sleep %1").arg(10 * Patience::ms / 1000),
                                   std::chrono::milliseconds(200));
        QVERIFY2(answer, "no answer while the process ran");
        QCOMPARE(*answer, std::optional<QString>(QStringLiteral("The server took too long to answer.")));
        QCOMPARE(KernelUnmount::running(), 0);
        qInfo("answered after %lld ms", qlonglong(clock.elapsed()));
    }

    void aMissingProgramIsAnError()
    {
        auto answer = std::make_shared<std::optional<std::optional<QString>>>();
        KernelUnmount::run(QStringLiteral("/nonexistent/umount"), {}, std::chrono::seconds(5), this,
                           [answer](const std::optional<QString> &error) { *answer = error; });
        QTRY_VERIFY_WITH_TIMEOUT(answer->has_value(), Patience::ms);
        QVERIFY(answer->value().has_value());
        QCOMPARE(KernelUnmount::running(), 0);
    }
};

QTEST_GUILESS_MAIN(TestKernelUnmount)
#include "tst_KernelUnmount.moc"
