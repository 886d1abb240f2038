/*
 * Tells whether the computer has a usable network path by asking the kernel over rtnetlink, never
 * the network. current() opens a blocking NETLINK_ROUTE socket, dumps all links and then all
 * routes, and hands each reply datagram to a NetlinkPathReader. The reader keeps links by index
 * and gathers default routes with their output interfaces. path() then lists the usable interfaces
 * and marks the path satisfied when a default route leaves through one of them. Headers are read
 * through bounds-checked copies, so a short or malformed record ends that walk.
 */
#include "NetworkPath.h"

#include "SystemEvents.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

// Copies a T out of bytes at offset, or gives nullopt when it would not fit: a 16-byte nlmsghdr at
// offset 10 of a 20-byte datagram fails. memcpy also keeps unaligned headers readable.
template<typename T>
std::optional<T> readAt(QByteArrayView bytes, qsizetype offset)
{
    if (offset < 0 || offset + qsizetype(sizeof(T)) > bytes.size())
        return std::nullopt;
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

// Calls visit(type, payload) for every attribute in a run of rtattr records.
template<typename Visit>
void forEachAttribute(QByteArrayView attributes, Visit visit)
{
    qsizetype offset = 0;
    while (const auto header = readAt<rtattr>(attributes, offset)) {
        // A length shorter than the rtattr header, or one running past the buffer, drops the rest
        // of the run rather than skipping one record.
        if (header->rta_len < sizeof(rtattr) || offset + header->rta_len > attributes.size())
            return;
        // NLA_TYPE_MASK strips the nested and byte-order flag bits from the type. The payload
        // starts after the aligned header, RTA_LENGTH(0), and lasts rta_len minus it.
        visit(header->rta_type & NLA_TYPE_MASK,
              attributes.sliced(offset + RTA_LENGTH(0), header->rta_len - RTA_LENGTH(0)));
        // Records are padded to four bytes, so rta_len 7 advances the offset by 8.
        offset += RTA_ALIGN(header->rta_len);
    }
}

std::optional<int> readIndex(QByteArrayView payload)
{
    if (const auto value = readAt<quint32>(payload, 0))
        return int(*value);
    return std::nullopt;
}

// Owns one blocking rtnetlink socket. m_fd stays -1 when socket() fails, and each dump then
// reports failure.
class NetlinkSocket
{
public:
    NetlinkSocket()
        : m_fd(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE))
    {
        if (m_fd < 0)
            return;
        // The kernel answers a dump at once; the limit only guards against the unexpected.
        const timeval timeout{1, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    }
    ~NetlinkSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    NetlinkSocket(const NetlinkSocket &) = delete;
    NetlinkSocket &operator=(const NetlinkSocket &) = delete;

    // Sends one dump request and feeds every reply datagram to the reader.
    bool dump(quint16 type, NetlinkPathReader &reader)
    {
        if (m_fd < 0)
            return false;
        struct
        {
            nlmsghdr header;
            rtgenmsg body;
        } request{};
        request.header.nlmsg_len = sizeof request;
        request.header.nlmsg_type = type;
        request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
        // Each dump gets a new sequence number, so only its own end marker can stop it.
        request.header.nlmsg_seq = ++m_sequence;
        request.body.rtgen_family = AF_UNSPEC;
        if (::send(m_fd, &request, sizeof request, 0) < 0)
            return false;

        QByteArray buffer(64 * 1024, Qt::Uninitialized);
        for (;;) {
            // recv blocks until the one-second timeout; a timeout, an error or a closed socket
            // ends the dump as failed.
            const ssize_t received = ::recv(m_fd, buffer.data(), buffer.size(), 0);
            if (received <= 0)
                return false;
            const QByteArrayView datagram(buffer.constData(), received);
            // The whole datagram reaches the reader whatever its sequence numbers; the loop below
            // only looks for the end of this dump.
            reader.read(datagram);
            qsizetype offset = 0;
            while (const auto header = readAt<nlmsghdr>(datagram, offset)) {
                if (header->nlmsg_len < sizeof(nlmsghdr))
                    return false;
                // Only messages with this dump's sequence can end it: NLMSG_DONE as success,
                // NLMSG_ERROR as failure.
                if (header->nlmsg_seq == m_sequence) {
                    if (header->nlmsg_type == NLMSG_DONE)
                        return true;
                    if (header->nlmsg_type == NLMSG_ERROR)
                        return false;
                }
                offset += NLMSG_ALIGN(header->nlmsg_len);
            }
        }
    }

private:
    int m_fd = -1;
    quint32 m_sequence = 0;
};

} // namespace

QString NetworkPath::signature() const
{
    return SystemEvents::pathSignature(satisfied, interfaces);
}

NetworkPath NetworkPath::current()
{
    NetlinkSocket socket;
    NetlinkPathReader reader;
    // If either dump fails, the default path comes back: not satisfied, with no interfaces.
    if (!socket.dump(RTM_GETLINK, reader) || !socket.dump(RTM_GETROUTE, reader))
        return {};
    return reader.path();
}

void NetlinkPathReader::read(QByteArrayView datagram)
{
    qsizetype offset = 0;
    while (const auto header = readAt<nlmsghdr>(datagram, offset)) {
        // A message shorter than its header, or longer than what is left, ends the walk.
        if (header->nlmsg_len < sizeof(nlmsghdr) || offset + header->nlmsg_len > datagram.size())
            return;
        const QByteArrayView payload =
            datagram.sliced(offset + NLMSG_HDRLEN, header->nlmsg_len - NLMSG_HDRLEN);
        // Only new-link and new-route messages are used; NLMSG_DONE, errors and all else fall
        // through.
        if (header->nlmsg_type == RTM_NEWLINK)
            readLink(payload);
        else if (header->nlmsg_type == RTM_NEWROUTE)
            readRoute(payload);
        offset += NLMSG_ALIGN(header->nlmsg_len);
    }
}

void NetlinkPathReader::readLink(QByteArrayView payload)
{
    const auto info = readAt<ifinfomsg>(payload, 0);
    if (!info)
        return;
    Link link{info->ifi_index, {}, info->ifi_flags};
    // The clamp keeps sliced in range when the payload is shorter than the aligned ifinfomsg.
    forEachAttribute(payload.sliced(std::min<qsizetype>(NLMSG_ALIGN(sizeof(ifinfomsg)), payload.size())),
                     [&link](int type, QByteArrayView value) {
                         if (type == IFLA_IFNAME)
                             link.name = QString::fromUtf8(value.data(), qstrnlen(value.data(), value.size()));
                     });
    if (link.name.isEmpty())
        return;
    const auto known = std::find_if(m_links.begin(), m_links.end(),
                                    [&link](const Link &other) { return other.index == link.index; });
    // A later message for the same index replaces the earlier one, so its flags and name win.
    if (known != m_links.end())
        *known = link;
    else
        m_links.append(link);
}

void NetlinkPathReader::readRoute(QByteArrayView payload)
{
    const auto message = readAt<rtmsg>(payload, 0);
    // A zero-length destination prefix marks a default route, and only unicast ones count.
    if (!message || message->rtm_dst_len != 0 || message->rtm_type != RTN_UNICAST)
        return;
    // rtm_table holds eight bits; RTA_TABLE, when present, carries the full table id and overrides
    // it.
    unsigned table = message->rtm_table;
    Route route;
    forEachAttribute(payload.sliced(std::min<qsizetype>(NLMSG_ALIGN(sizeof(rtmsg)), payload.size())),
                     [&](int type, QByteArrayView value) {
                         if (type == RTA_TABLE) {
                             if (const auto id = readAt<quint32>(value, 0))
                                 table = *id;
                         } else if (type == RTA_OIF) {
                             if (const auto index = readIndex(value))
                                 route.outputs << *index;
                         } else if (type == RTA_MULTIPATH) {
                             // A multipath route lists its hops as rtnexthop records, each with
                             // its own ifindex; a hop shorter than its header stops the walk.
                             qsizetype offset = 0;
                             while (const auto hop = readAt<rtnexthop>(value, offset)) {
                                 if (hop->rtnh_len < sizeof(rtnexthop))
                                     break;
                                 route.outputs << hop->rtnh_ifindex;
                                 offset += RTNH_ALIGN(hop->rtnh_len);
                             }
                         }
                     });
    if (table == RT_TABLE_LOCAL)
        return;
    m_defaultRoutes << route;
}

bool NetlinkPathReader::usable(const Link &link) const
{
    // Usable means up, with carrier (IFF_RUNNING), and not loopback.
    return (link.flags & IFF_UP) && (link.flags & IFF_RUNNING) && !(link.flags & IFF_LOOPBACK);
}

NetworkPath NetlinkPathReader::path() const
{
    NetworkPath path;
    QList<int> usableIndexes;
    for (const Link &link : m_links) {
        if (usable(link)) {
            path.interfaces << link.name;
            usableIndexes << link.index;
        }
    }
    // With eth0 at index 2 up and running, a default route with RTA_OIF 2 gives true; a default
    // route only through a down interface gives false.
    path.satisfied = std::any_of(m_defaultRoutes.cbegin(), m_defaultRoutes.cend(), [&](const Route &route) {
        return std::any_of(route.outputs.cbegin(), route.outputs.cend(),
                           [&](int index) { return usableIndexes.contains(index); });
    });
    return path;
}
