#include "ServerLabel.h"

#include <QTest>

namespace {

ShareSpec line(const QString &host, std::optional<int> port, ShareProtocol proto = ShareProtocol::smb)
{
    return ShareSpec::make(QUuid::createUuid(), QString(), proto, host, port, QStringLiteral("media"),
                           QStringLiteral("quser"), false, true);
}

} // namespace

// How a line's server is named: as saved, with the port only where the lines reach that
// host on more than one.
class tst_ServerLabel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void label_data()
    {
        QTest::addColumn<ShareSpec>("spec");
        QTest::addColumn<QList<ShareSpec>>("others");
        QTest::addColumn<QString>("label");

        const ShareSpec onPort = line(QStringLiteral("127.0.0.1"), 4999);
        QTest::addRow("alone") << onPort << QList<ShareSpec>{} << QStringLiteral("127.0.0.1");
        QTest::addRow("beside lines on its own port")
            << onPort << QList<ShareSpec>{line(QStringLiteral("127.0.0.1"), 4999)} << QStringLiteral("127.0.0.1");
        QTest::addRow("beside a line on another port")
            << onPort << QList<ShareSpec>{line(QStringLiteral("127.0.0.1"), 4460)} << QStringLiteral("127.0.0.1:4999");
        QTest::addRow("the default port, named")
            << line(QStringLiteral("nas.local"), std::nullopt) << QList<ShareSpec>{line(QStringLiteral("nas.local"), 4460)}
            << QStringLiteral("nas.local:445");
        QTest::addRow("the default port, written out")
            << line(QStringLiteral("nas.local"), std::nullopt) << QList<ShareSpec>{line(QStringLiteral("nas.local"), 445)}
            << QStringLiteral("nas.local");
        QTest::addRow("another protocol on the host")
            << line(QStringLiteral("nas.local"), std::nullopt)
            << QList<ShareSpec>{line(QStringLiteral("nas.local"), std::nullopt, ShareProtocol::webdav)}
            << QStringLiteral("nas.local:445");
        QTest::addRow("one host, written two ways")
            << line(QStringLiteral("NAS.local"), std::nullopt) << QList<ShareSpec>{line(QStringLiteral("nas"), 139)}
            << QStringLiteral("NAS.local:445");
        QTest::addRow("another host on another port")
            << onPort << QList<ShareSpec>{line(QStringLiteral("127.0.0.2"), 4460)} << QStringLiteral("127.0.0.1");
        QTest::addRow("IPv6")
            << line(QStringLiteral("fe80::1"), 4999) << QList<ShareSpec>{line(QStringLiteral("fe80::1"), 4460)}
            << QStringLiteral("[fe80::1]:4999");
    }

    void label()
    {
        QFETCH(ShareSpec, spec);
        QFETCH(QList<ShareSpec>, others);
        QFETCH(QString, label);
        QCOMPARE(ServerLabel::of(spec, others + QList<ShareSpec>{spec}), label);
        QCOMPARE(ServerLabel::of(spec, QList<ShareSpec>{spec} + others), label);
    }
};

QTEST_GUILESS_MAIN(tst_ServerLabel)
#include "tst_ServerLabel.moc"
