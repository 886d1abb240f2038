#include "MountMatcher.h"
#include "ShareAddress.h"
#include "SignalLog.h"

#include <QTest>

class BenchCore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parseAddresses();
    void assignVolumes();
    void insertIntoFullLog();
};

void BenchCore::parseAddresses()
{
    const QStringList addresses = {
        QStringLiteral("smb://nas.local/Media"),
        QStringLiteral("smb://ann@files.example.com:445/Projects/Q3"),
        QStringLiteral("smb://WORKGROUP;ann:secret@nas/Media%20Share"),
        QStringLiteral("\\\\server\\share\\folder"),
        QStringLiteral("//server/share"),
        QStringLiteral("server/share"),
        QStringLiteral("afp://mac.local/Backups"),
        QStringLiteral("nfs://nas/exports/home"),
        QStringLiteral("https://dav.example.com/remote.php/dav/files/ann"),
        QStringLiteral("http://[fe80::1%25eth0]:8080/dav"),
    };
    int parsed = 0;
    QBENCHMARK {
        for (const QString &address : addresses)
            parsed += ShareAddress::parse(address).ok() ? 1 : 0;
    }
    QVERIFY(parsed > 0);
}

void BenchCore::assignVolumes()
{
    // Half the shares find their volume; the other volumes belong to no saved share.
    constexpr int count = 500;
    const QList<ShareProtocol> protocols = {ShareProtocol::smb, ShareProtocol::afp, ShareProtocol::nfs,
                                            ShareProtocol::webdav};
    QList<ShareSpec> shares;
    QList<MountedVolume> volumes;
    for (int i = 0; i < count; ++i) {
        const ShareProtocol proto = protocols.at(i % protocols.size());
        const QString host = QStringLiteral("Server-%1.local").arg(i % 40);
        const QString path = QStringLiteral("/Share %1/").arg(i);
        shares.append(ShareSpec{QUuid::createUuid(), path, proto, host, std::nullopt, path, QString()});

        const int j = (i * 7) % count;
        const ShareProtocol volumeProto = protocols.at(j % protocols.size());
        const QString volumeHost = QStringLiteral("server-%1").arg(j % 40);
        const QString share = i % 2 == 0 ? QStringLiteral("share%20%1").arg(j) : QStringLiteral("other-%1").arg(j);
        const QString from = volumeProto == ShareProtocol::nfs ? QStringLiteral("%1:/%2").arg(volumeHost, share)
                                                               : QStringLiteral("//ann@%1/%2").arg(volumeHost, share);
        volumes.append(MountedVolume::make(QStringLiteral("/mnt/v%1").arg(i), volumeProto.fsTypeName(), from));
    }

    qsizetype assigned = 0;
    QBENCHMARK {
        assigned = MountMatcher::assign(shares, volumes).size();
    }
    QVERIFY(assigned > 0);
}

void BenchCore::insertIntoFullLog()
{
    const QDateTime now(QDate(2024, 6, 11), QTime(12, 0), Qt::UTC);
    const LogRetention retention = LogRetention::days(30);
    QList<ActivityEvent> log;
    for (int i = 0; i < retention.maxEntries; ++i) {
        log.append(ActivityEvent{QUuid::createUuid(), now.addSecs(-60LL * 60 * i), ActivityEvent::Kind::mounted,
                                 QStringLiteral("Media"), QStringLiteral("Mounted at /mnt/media")});
    }
    const ActivityEvent event{QUuid::createUuid(), now, ActivityEvent::Kind::dropped, QStringLiteral("Media"),
                              QStringLiteral("Lost connection to nas")};

    qsizetype size = 0;
    QBENCHMARK {
        size = SignalLog::insert(event, log, retention, now).size();
    }
    QCOMPARE(size, qsizetype(retention.maxEntries));
}

QTEST_GUILESS_MAIN(BenchCore)
#include "bench_core.moc"
