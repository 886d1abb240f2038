#include "Profile.h"
#include "ProfilePlan.h"
#include "RouteMap.h"

#include <QJsonArray>
#include <QTest>

namespace {

QUuid uid(uint n)
{
    return QUuid(n, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

QList<QUuid> uids(std::initializer_list<uint> numbers)
{
    QList<QUuid> result;
    for (const uint n : numbers)
        result.append(uid(n));
    return result;
}

ShareSpec share(uint n, const QString &host)
{
    ShareSpec spec;
    spec.id = uid(n);
    spec.name = QStringLiteral("Share %1").arg(n);
    spec.host = host;
    spec.path = QStringLiteral("share%1").arg(n);
    return spec;
}

Profile route(const QList<QUuid> &shareIDs, bool unmountOthers = false, const QString &name = QStringLiteral("Office"))
{
    return Profile{uid(100), name, QStringLiteral("building.2"), shareIDs, unmountOthers};
}

QJsonObject validRoute()
{
    return QJsonObject{
        {QStringLiteral("id"), QStringLiteral("0A1B2C3D-4E5F-4061-8273-8495A6B7C8D9")},
        {QStringLiteral("name"), QStringLiteral("Office")},
        {QStringLiteral("symbol"), QStringLiteral("building.2")},
        {QStringLiteral("shareIDs"), QJsonArray{QStringLiteral("00000001-0000-0000-0000-000000000000"),
                                                QStringLiteral("00000002-0000-0000-0000-000000000000")}},
        {QStringLiteral("unmountOthers"), true},
    };
}

// Shares A, B, C (1, 2, 3) saved in that order, plus D (4) on another server.
const QList<ShareSpec> saved = {share(1, QStringLiteral("a.example")), share(2, QStringLiteral("b.example")),
                                share(3, QStringLiteral("c.example")), share(4, QStringLiteral("d.example"))};

} // namespace

class TestRoutes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void profileEncodesFiveKeys()
    {
        const Profile profile{QUuid(QStringLiteral("{0a1b2c3d-4e5f-4061-8273-8495a6b7c8d9}")),
                              QStringLiteral("Office"), QStringLiteral("building.2"), uids({1, 2}), true};
        QCOMPARE(profile.toJson(), validRoute());
        QCOMPARE(Profile::fromJson(profile.toJson()), std::optional<Profile>(profile));
    }

    void profileDecodingKeepsOrderDuplicatesAndIgnoresExtras()
    {
        QJsonObject object = validRoute();
        object.insert(QStringLiteral("shareIDs"),
                      QJsonArray{QStringLiteral("00000002-0000-0000-0000-000000000000"),
                                 QStringLiteral("00000001-0000-0000-0000-000000000000"),
                                 QStringLiteral("00000002-0000-0000-0000-000000000000")});
        object.insert(QStringLiteral("colour"), QStringLiteral("blue"));
        const std::optional<Profile> profile = Profile::fromJson(object);
        QVERIFY(profile);
        QCOMPARE(profile->shareIDs, uids({2, 1, 2}));

        object.insert(QStringLiteral("shareIDs"), QJsonArray{});
        QCOMPARE(Profile::fromJson(object)->shareIDs, QList<QUuid>{});
    }

    void profileRejectsBadObjects_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        for (const char *key : {"id", "name", "symbol", "shareIDs", "unmountOthers"})
            QTest::addRow("%s missing", key) << QString::fromLatin1(key) << QJsonValue(QJsonValue::Undefined);
        QTest::addRow("id not a UUID") << QStringLiteral("id") << QJsonValue(QStringLiteral("office"));
        QTest::addRow("name null") << QStringLiteral("name") << QJsonValue(QJsonValue::Null);
        QTest::addRow("symbol a number") << QStringLiteral("symbol") << QJsonValue(2);
        QTest::addRow("unmountOthers as text") << QStringLiteral("unmountOthers") << QJsonValue(QStringLiteral("true"));
        QTest::addRow("unmountOthers as number") << QStringLiteral("unmountOthers") << QJsonValue(1);
        QTest::addRow("shareIDs a string")
            << QStringLiteral("shareIDs") << QJsonValue(QStringLiteral("00000001-0000-0000-0000-000000000000"));
        QTest::addRow("shareIDs holding a number") << QStringLiteral("shareIDs") << QJsonValue(QJsonArray{1});
        QTest::addRow("shareIDs holding a bad id")
            << QStringLiteral("shareIDs")
            << QJsonValue(QJsonArray{QStringLiteral("00000001-0000-0000-0000-000000000000"), QStringLiteral("x")});
    }
    void profileRejectsBadObjects()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QJsonObject object = validRoute();
        if (value.isUndefined())
            object.remove(key);
        else
            object.insert(key, value);
        QVERIFY(!Profile::fromJson(object));
        QVERIFY(!Profile::fromJson(QJsonValue(QJsonArray{validRoute()})));
    }

    void plan_data()
    {
        QTest::addColumn<QList<QUuid>>("routeIDs");
        QTest::addColumn<bool>("unmountOthers");
        QTest::addColumn<QList<QUuid>>("mounted");
        QTest::addColumn<QList<QUuid>>("toMount");
        QTest::addColumn<QList<QUuid>>("toUnmount");

        QTest::addRow("route order to mount, saved order to eject")
            << uids({3, 1}) << true << uids({2, 3}) << uids({1}) << uids({2});
        QTest::addRow("saved order for several ejects")
            << uids({}) << true << uids({4, 2, 1}) << uids({}) << uids({1, 2, 4});
        QTest::addRow("others stay without unmountOthers")
            << uids({1}) << false << uids({2, 3, 4}) << uids({1}) << uids({});
        QTest::addRow("deleted line is in neither list")
            << uids({9, 2}) << true << uids({9, 1}) << uids({2}) << uids({1});
        QTest::addRow("unknown mounted id is never ejected")
            << uids({1}) << true << uids({8}) << uids({1}) << uids({});
        QTest::addRow("mounted member is in neither list")
            << uids({1, 2}) << true << uids({1}) << uids({2}) << uids({});
        QTest::addRow("listed twice stays twice")
            << uids({2, 1, 2}) << false << uids({1}) << uids({2, 2}) << uids({});
    }
    void plan()
    {
        QFETCH(QList<QUuid>, routeIDs);
        QFETCH(bool, unmountOthers);
        QFETCH(QList<QUuid>, mounted);
        QFETCH(QList<QUuid>, toMount);
        QFETCH(QList<QUuid>, toUnmount);
        const QSet<QUuid> mountedSet(mounted.cbegin(), mounted.cend());
        const ProfilePlan plan = ProfilePlan::make(route(routeIDs, unmountOthers), saved, mountedSet);
        QCOMPARE(plan.toMount, toMount);
        QCOMPARE(plan.toUnmount, toUnmount);
    }

    void stationsGroupBySavedOrderAndHostKey()
    {
        const QList<ShareSpec> shares = {
            share(1, QStringLiteral("beta.example")), share(2, QStringLiteral("NAS.local")),
            share(3, QStringLiteral("alpha.example")), share(4, QStringLiteral("nas")),
            share(5, QStringLiteral("beta.example")), share(6, QStringLiteral("other.example")),
        };
        // Route order differs from the saved order; 6 is not on the route, 9 names no share,
        // 4 is listed twice.
        const Profile office = route(uids({4, 3, 9, 2, 1, 4, 5}));
        const QList<RouteStation> expected = {
            RouteStation{QStringLiteral("beta.example"), uids({1, 5})},
            RouteStation{QStringLiteral("NAS.local"), uids({2, 4})},
            RouteStation{QStringLiteral("alpha.example"), uids({3})},
        };
        QCOMPARE(RouteMap::stations(office, shares), expected);
        QCOMPARE(expected[1].id(), QStringLiteral("NAS.local"));
    }

    void stationsOfNothing()
    {
        QVERIFY(RouteMap::stations(route({}), saved).isEmpty());
        QVERIFY(RouteMap::stations(route(uids({7, 8})), saved).isEmpty());
        QVERIFY(RouteMap::stations(route(uids({1})), {}).isEmpty());
    }

    void toggling()
    {
        const Profile twice = route(uids({1, 2, 3, 2}), true);
        const Profile without = RouteMap::toggling(uid(2), twice);
        QCOMPARE(without, route(uids({1, 3}), true));
        QCOMPARE(RouteMap::toggling(uid(2), without), route(uids({1, 3, 2}), true));
    }

    void removingFromEveryRoute()
    {
        const QList<Profile> routes = {route(uids({1, 2}), false, QStringLiteral("Office")),
                                       route(uids({2}), true, QStringLiteral("Home")),
                                       route(uids({3, 2, 2, 4}), false, QStringLiteral("VPN"))};
        const QList<Profile> expected = {route(uids({1}), false, QStringLiteral("Office")),
                                         route({}, true, QStringLiteral("Home")),
                                         route(uids({3, 4}), false, QStringLiteral("VPN"))};
        QCOMPARE(RouteMap::removing(uid(2), routes), expected);
        QCOMPARE(RouteMap::removing(uid(7), routes), routes);
    }

    void nextName_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("expected");
        QTest::addRow("no routes") << QStringList{} << QStringLiteral("Office");
        QTest::addRow("first two in other case")
            << QStringList{QStringLiteral("office"), QStringLiteral("HOME")} << QStringLiteral("VPN");
        QTest::addRow("gap is filled")
            << QStringList{QStringLiteral("Office"), QStringLiteral("VPN")} << QStringLiteral("Home");
        QTest::addRow("no trimming")
            << QStringList{QStringLiteral(" Office")} << QStringLiteral("Office");
        QTest::addRow("candidates taken, six routes")
            << QStringList{QStringLiteral("Office"), QStringLiteral("Home"), QStringLiteral("VPN"),
                           QStringLiteral("Studio"), QStringLiteral("Travel"), QStringLiteral("Lab")}
            << QStringLiteral("Route 7");
        QTest::addRow("numbered name taken in another case")
            << QStringList{QStringLiteral("Office"), QStringLiteral("Home"), QStringLiteral("VPN"),
                           QStringLiteral("Studio"), QStringLiteral("Travel"), QStringLiteral("ROUTE 7")}
            << QStringLiteral("Route 8");
        QTest::addRow("lower numbers are not reused")
            << QStringList{QStringLiteral("Office"), QStringLiteral("Home"), QStringLiteral("VPN"),
                           QStringLiteral("Studio"), QStringLiteral("Travel")}
            << QStringLiteral("Route 6");
        // Full lower-casing maps "İ" to "i" plus a combining dot, so "OFFİCE" does not take "Office".
        QTest::addRow("full Unicode lower-casing")
            << QStringList{QStringLiteral("OFFİCE")} << QStringLiteral("Office");
    }
    void nextName()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, expected);
        QList<Profile> routes;
        for (const QString &name : names)
            routes.append(route({}, false, name));
        QCOMPARE(RouteMap::nextName(routes), expected);
    }

    void activeAfterDeleting_data()
    {
        QTest::addColumn<std::optional<QUuid>>("active");
        QTest::addColumn<std::optional<QUuid>>("expected");
        QTest::addRow("deleted was active") << std::optional<QUuid>(uid(1)) << std::optional<QUuid>();
        QTest::addRow("another was active") << std::optional<QUuid>(uid(2)) << std::optional<QUuid>(uid(2));
        QTest::addRow("none was active") << std::optional<QUuid>() << std::optional<QUuid>();
    }
    void activeAfterDeleting()
    {
        QFETCH(std::optional<QUuid>, active);
        QFETCH(std::optional<QUuid>, expected);
        QCOMPARE(RouteMap::activeAfterDeleting(uid(1), active), expected);
    }
};

QTEST_GUILESS_MAIN(TestRoutes)
#include "tst_Routes.moc"
