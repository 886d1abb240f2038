/*
 * Feeds NetlinkPathReader rtnetlink datagrams built by hand and checks the signature it derives.
 * The signature is "satisfied|" or "unsatisfied|" followed by comma-joined interface names. The
 * helpers lay messages out as the kernel does: each netlink header is followed by a fixed body and
 * then rtattr records, all padded to 4 bytes, so several messages can share one datagram. The path
 * cases cover which links are listed and which default routes count. The other tests check that a
 * link index keeps one entry across renames, and that malformed lengths are skipped without losing
 * what was read before.
 */
#include "NetworkPath.h"

#include <QTest>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>

#include <cstring>

namespace {

// Copies the struct's bytes in host order, which is the order netlink itself uses.
template<typename T>
QByteArray bytesOf(const T &value)
{
    return QByteArray(reinterpret_cast<const char *>(&value), sizeof value);
}

// Appends zero bytes up to the next multiple of alignment. For example, 21 bytes become 24, and 16
// bytes stay 16.
QByteArray padded(QByteArray bytes, int alignment = 4)
{
    while (bytes.size() % alignment)
        bytes.append('\0');
    return bytes;
}

// rta_len counts the 4-byte header plus the value but not the padding. For example, "eth0\0" is 5
// bytes, so rta_len is 9 and the record takes 12 bytes.
QByteArray attribute(quint16 type, const QByteArray &value)
{
    rtattr header{};
    header.rta_len = RTA_LENGTH(value.size());
    header.rta_type = type;
    return padded(bytesOf(header) + value);
}

// nlmsg_len is the 16-byte header plus the payload, without trailing padding. The padding is added
// after it so that the next message in a concatenated datagram starts aligned.
QByteArray message(quint16 type, const QByteArray &payload)
{
    nlmsghdr header{};
    header.nlmsg_len = NLMSG_LENGTH(payload.size());
    header.nlmsg_type = type;
    return padded(bytesOf(header) + payload);
}

// Both flags are needed for a usable link. The "interface without carrier" row gives wlan0 IFF_UP
// alone, and wlan0 is then left out of the signature.
constexpr unsigned up = IFF_UP | IFF_RUNNING;

QByteArray link(int index, const QByteArray &name, unsigned flags)
{
    ifinfomsg info{};
    info.ifi_index = index;
    info.ifi_flags = flags;
    // The name attribute carries its terminating NUL, as the kernel sends it.
    return message(RTM_NEWLINK, padded(bytesOf(info)) + attribute(IFLA_IFNAME, name + '\0'));
}

struct Route
{
    int family = AF_INET;
    int destinationLength = 0;
    int type = RTN_UNICAST;
    int table = RT_TABLE_MAIN;
    QList<int> outputs;
    bool multipath = false;
};

QByteArray route(const Route &r)
{
    rtmsg header{};
    header.rtm_family = r.family;
    header.rtm_dst_len = r.destinationLength;
    header.rtm_type = r.type;
    // rtm_table is a single byte, so any table from 256 up goes into an RTA_TABLE attribute and
    // the header says RT_TABLE_UNSPEC. For example, table 51820 is written as UNSPEC in the header
    // and 51820 in RTA_TABLE.
    header.rtm_table = r.table < 256 ? r.table : int(RT_TABLE_UNSPEC);
    QByteArray attributes;
    if (r.table >= 256)
        attributes += attribute(RTA_TABLE, bytesOf(quint32(r.table)));
    // Every hop is a bare rtnexthop whose length is its own size, with no nested attributes, and
    // all hops go inside one RTA_MULTIPATH. Without multipath, each output gets its own RTA_OIF.
    if (r.multipath) {
        QByteArray hops;
        for (const int index : r.outputs) {
            rtnexthop hop{};
            hop.rtnh_len = sizeof hop;
            hop.rtnh_ifindex = index;
            hops += bytesOf(hop);
        }
        attributes += attribute(RTA_MULTIPATH, hops);
    } else {
        for (const int index : r.outputs)
            attributes += attribute(RTA_OIF, bytesOf(quint32(index)));
    }
    return message(RTM_NEWROUTE, padded(bytesOf(header)) + attributes);
}

// The indices 1, 2 and 3 are the values the route outputs refer to.
const QByteArray loopback = link(1, "lo", up | IFF_LOOPBACK);
const QByteArray eth0 = link(2, "eth0", up);
const QByteArray wlan0 = link(3, "wlan0", up);

} // namespace

class TestNetworkPath : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void path_data();
    void path();
    void renamedLinkIsListedOnce();
    void malformedInputIsSkipped_data();
    void malformedInputIsSkipped();
};

void TestNetworkPath::path_data()
{
    QTest::addColumn<QList<QByteArray>>("datagrams");
    QTest::addColumn<QString>("signature");

    QTest::addRow("default route out of an interface that is up")
        << QList{loopback + eth0, route({.outputs = {2}})} << "satisfied|eth0";
    QTest::addRow("nothing but loopback") << QList{loopback} << "unsatisfied|";
    QTest::addRow("kernel order, several messages in one datagram")
        << QList{loopback + eth0 + wlan0, route({.outputs = {3}})} << "satisfied|eth0,wlan0";
    // wlan0 has no carrier, so a default route out of it does not satisfy the path.
    QTest::addRow("interface without carrier")
        << QList{eth0 + link(3, "wlan0", IFF_UP), route({.outputs = {3}})} << "unsatisfied|eth0";
    QTest::addRow("interface down") << QList{link(2, "eth0", 0), route({.outputs = {2}})} << "unsatisfied|";
    // A /24 route is not a default route, even when it leaves through a link that is up.
    QTest::addRow("only a subnet route")
        << QList{eth0, route({.destinationLength = 24, .outputs = {2}})} << "unsatisfied|eth0";
    QTest::addRow("unreachable default") << QList{eth0, route({.type = RTN_UNREACHABLE, .outputs = {2}})}
                                         << "unsatisfied|eth0";
    // A default route in the local table does not count, but one in a policy table such as 51820
    // does.
    QTest::addRow("default in the local table") << QList{eth0, route({.table = RT_TABLE_LOCAL, .outputs = {2}})}
                                                << "unsatisfied|eth0";
    QTest::addRow("IPv6 default") << QList{eth0, route({.family = AF_INET6, .outputs = {2}})} << "satisfied|eth0";
    QTest::addRow("default in a policy table") << QList{eth0, route({.table = 51820, .outputs = {2}})}
                                               << "satisfied|eth0";
    // One usable hop is enough. Hop 3 (wlan0, no carrier) fails, hop 2 (eth0) succeeds, and only
    // eth0 is listed.
    QTest::addRow("multipath with one usable hop")
        << QList{eth0, link(3, "wlan0", IFF_UP), route({.outputs = {3, 2}, .multipath = true})} << "satisfied|eth0";
    // The result must not depend on whether a route arrives before the link it names.
    QTest::addRow("route before its link") << QList{route({.outputs = {2}}), eth0} << "satisfied|eth0";
}

void TestNetworkPath::path()
{
    QFETCH(QList<QByteArray>, datagrams);
    NetlinkPathReader reader;
    // Each datagram goes into its own read() call, and state carries over between calls.
    for (const QByteArray &datagram : datagrams)
        reader.read(datagram);
    QTEST(reader.path().signature(), "signature");
}

void TestNetworkPath::renamedLinkIsListedOnce()
{
    NetlinkPathReader reader;
    reader.read(eth0 + link(3, "wlan0", up));
    // Index 2 comes back under a new name, and it must replace "eth0" rather than sit beside it.
    reader.read(link(2, "lan", up));
    QCOMPARE(reader.path().interfaces, (QStringList{"lan", "wlan0"}));
}

void TestNetworkPath::malformedInputIsSkipped_data()
{
    QTest::addColumn<QByteArray>("garbage");

    // Each corrupt copy of eth0 keeps its real bytes and changes one length field. 4096 runs past
    // the datagram, and 3 is below the 16-byte header.
    QByteArray overlong = eth0;
    reinterpret_cast<nlmsghdr *>(overlong.data())->nlmsg_len = 4096;
    QByteArray shortHeader = eth0;
    reinterpret_cast<nlmsghdr *>(shortHeader.data())->nlmsg_len = 3;
    QByteArray zeroAttribute = eth0;
    // The first attribute starts after the netlink header and the aligned ifinfomsg. Setting its
    // length to 0 would make a walk that steps by rta_len stand still; 999 runs past the message.
    reinterpret_cast<rtattr *>(zeroAttribute.data() + NLMSG_HDRLEN + NLMSG_ALIGN(sizeof(ifinfomsg)))->rta_len = 0;
    QByteArray overlongAttribute = eth0;
    reinterpret_cast<rtattr *>(overlongAttribute.data() + NLMSG_HDRLEN + NLMSG_ALIGN(sizeof(ifinfomsg)))->rta_len = 999;

    QTest::addRow("message longer than the datagram") << overlong;
    QTest::addRow("message length below its header") << shortHeader;
    QTest::addRow("link body shorter than its header") << message(RTM_NEWLINK, QByteArray(4, '\0'));
    QTest::addRow("attribute of length zero") << zeroAttribute;
    QTest::addRow("attribute beyond its message") << overlongAttribute;
    QTest::addRow("route body shorter than its header") << message(RTM_NEWROUTE, QByteArray(2, '\0'));
}

void TestNetworkPath::malformedInputIsSkipped()
{
    QFETCH(QByteArray, garbage);
    NetlinkPathReader reader;
    // wlan0 is read first, so the check shows that the garbage neither adds an interface nor
    // erases what was already known.
    reader.read(link(3, "wlan0", up));
    reader.read(garbage);
    QCOMPARE(reader.path().signature(), QString("unsatisfied|wlan0"));
}

QTEST_GUILESS_MAIN(TestNetworkPath)
#include "tst_NetworkPath.moc"
