// The status word shown beside a line.
#include "ShareStatus.h"

#include <QTest>

// Lets ShareStatus be a QTest data column.
Q_DECLARE_METATYPE(ShareStatus)

class tst_ShareStatusCaption : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void caption_data()
    {
        QTest::addColumn<ShareStatus>("status");
        QTest::addColumn<QString>("expected");
        // The same instant caption() is given as its now, so each retry date is a fixed number of
        // seconds away.
        const QDateTime now(QDate(2026, 3, 2), QTime(9, 5, 0), Qt::UTC);
        QTest::addRow("retry in seconds") << ShareStatus::waiting(now.addSecs(42)) << QStringLiteral("RETRY IN 42S");
        // 200 s away shows in whole minutes, as 3M.
        QTest::addRow("retry in minutes") << ShareStatus::waiting(now.addSecs(200)) << QStringLiteral("RETRY IN 3M");
        QTest::addRow("retry, no date") << ShareStatus::waiting(std::nullopt) << QStringLiteral("RETRY SOON");
        // A retry date already 5 s past shows as 0S, not as a negative count.
        QTest::addRow("retry date passed") << ShareStatus::waiting(now.addSecs(-5)) << QStringLiteral("RETRY IN 0S");
        // A failed status shows only FAILED; its message is not part of the caption.
        QTest::addRow("failed, message not shown") << ShareStatus::failed(QStringLiteral("Wrong password"))
                                                   << QStringLiteral("FAILED");
        QTest::addRow("connected") << ShareStatus::of(ShareStatus::Kind::connected) << QStringLiteral("LIVE");
        QTest::addRow("connecting") << ShareStatus::of(ShareStatus::Kind::connecting) << QStringLiteral("CONNECTING");
        QTest::addRow("server down") << ShareStatus::of(ShareStatus::Kind::serverDown) << QStringLiteral("SERVER DOWN");
        QTest::addRow("stale") << ShareStatus::of(ShareStatus::Kind::stale) << QStringLiteral("NOT RESPONDING");
        QTest::addRow("idle") << ShareStatus::of(ShareStatus::Kind::idle) << QStringLiteral("NOT MOUNTED");
    }

    void caption()
    {
        QFETCH(ShareStatus, status);
        QFETCH(QString, expected);
        QCOMPARE(status.caption(QDateTime(QDate(2026, 3, 2), QTime(9, 5, 0), Qt::UTC)), expected);
    }
};

QTEST_GUILESS_MAIN(tst_ShareStatusCaption)
#include "tst_ShareStatusCaption.moc"
