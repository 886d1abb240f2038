/*
 * Checks that values kept as hash keys hash equal copies alike and that changing any single field
 * yields a distinct set member. checkSet runs this for share specs, profiles, activity events and
 * mounted volumes. A separate check covers a day's identity.
 */
#include "ActivityEvent.h"
#include "MountedVolume.h"
#include "Profile.h"
#include "ShareSpec.h"
#include "SignalLog.h"

#include <QSet>
#include <QTest>

// The values views and callers keep in hashed sets and maps.
class TestValueHashing : public QObject
{
    Q_OBJECT

private:
    // Equal values hash alike; every variant differs from the base and from each other
    // in a set.
    template<typename T>
    static void checkSet(const T &base, const QList<T> &variants)
    {
        // Inserting an equal copy must leave one member, which needs both matching hashes and
        // equality.
        T copy = base;
        QCOMPARE(qHash(copy), qHash(base));
        QSet<T> set{base};
        set.insert(copy);
        QCOMPARE(set.size(), 1);
        for (const T &variant : variants)
            set.insert(variant);
        // The size reaches variants + 1 only if every variant differs from the base and from every
        // other variant.
        QCOMPARE(set.size(), variants.size() + 1);
        for (const T &variant : variants)
            QVERIFY(set.contains(variant));
    }

private Q_SLOTS:
    void shareSpecs()
    {
        const ShareSpec base = ShareSpec::make(QUuid::createUuid(), QStringLiteral("Media"), ShareProtocol::smb,
                                               QStringLiteral("nas"), std::nullopt, QStringLiteral("media"),
                                               QStringLiteral("ann"), false, true);
        QList<ShareSpec> variants;
        ShareSpec v = base;
        v.port = 445;
        variants << v;
        v = base;
        v.proto = ShareProtocol::afp;
        variants << v;
        v = base;
        v.keepConnected = false;
        variants << v;
        v = base;
        // Only the id differs, so the id alone must tell specs apart.
        v.id = QUuid::createUuid();
        variants << v;
        checkSet(base, variants);
    }

    void profiles()
    {
        const Profile base{QUuid::createUuid(), QStringLiteral("Office"), QStringLiteral("building.2"), {}, false};
        Profile withShare = base;
        withShare.shareIDs = {QUuid::createUuid()};
        Profile unmounting = base;
        unmounting.unmountOthers = true;
        checkSet(base, {withShare, unmounting});
    }

    void activityEvents()
    {
        const ActivityEvent base{QUuid::createUuid(), QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC),
                                 ActivityEvent::Kind::mounted, std::nullopt, QStringLiteral("Mounted")};
        ActivityEvent named = base;
        // base has no share name. Setting an empty string must still count as a different value.
        named.shareName = QString();
        ActivityEvent later = base;
        later.date = base.date.addSecs(1);
        ActivityEvent dropped = base;
        dropped.kind = ActivityEvent::Kind::dropped;
        checkSet(base, {named, later, dropped});
    }

    void mountedVolumes()
    {
        const MountedVolume base = MountedVolume::make(QStringLiteral("/gvfs/a"), QStringLiteral("smbfs"),
                                                       QStringLiteral("smb://127.0.0.1/media/"));
        MountedVolume onPort = base;
        onPort.port = 445;
        MountedVolume secure = base;
        secure.secure = false;
        // Same mount point and source but a different filesystem type.
        MountedVolume cifs = MountedVolume::make(base.mountPoint, QStringLiteral("cifs"), base.from);
        checkSet(base, {onPort, secure, cifs});
    }

    void dayIsIdentifiedByItsStart()
    {
        const SignalLog::Day day{QDateTime(QDate(2026, 3, 2), QTime(0, 0), Qt::UTC), {}};
        // A day is identified by its start instant.
        QCOMPARE(day.id(), day.start);
    }
};

QTEST_GUILESS_MAIN(TestValueHashing)
#include "tst_ValueHashing.moc"
