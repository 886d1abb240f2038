/*
 * Turns a share draft into what the editor's address group shows: the parsed address, whether it
 * is ready to save, a status sentence with its tone, a preview line style and five labelled cells.
 * `of` reads the draft's parse and verdict once and derives the status and preview from them, then
 * builds the cells through the helpers in the anonymous namespace. `picking` and `names` compare a
 * discovered server with the address parsed now: the first composes the text a pick writes, and
 * the second tells whether the bar already names that server.
 */
#include "AddressParts.h"

#include "EditorTexts.h"

#include <MountMatcher.h>

namespace {

// The fifth cell's label follows the protocol's raw value. NFS gives "Export", either WebDAV
// scheme gives "Path", and every other case gives "Share", including no parse at all.
QString pathLabel(const std::optional<ShareAddress> &parsed)
{
    if (parsed) {
        const QString raw = parsed->proto.rawValue();
        if (raw == QLatin1String("nfs"))
            return QStringLiteral("Export");
        if (raw == QLatin1String("webdav") || raw == QLatin1String("webdavs"))
            return QStringLiteral("Path");
    }
    return QStringLiteral("Share");
}

// The cells always come in the order Proto, Server, Port, path, User. Server and the path are
// wide, and only User is last, so it draws no divider. Without a parse every value is empty and
// shows as a faint "—".
QList<AddressParts::Cell> cellsFor(const std::optional<ShareAddress> &parsed)
{
    using Cell = AddressParts::Cell;
    if (!parsed) {
        return {Cell{QStringLiteral("Proto"), {}, false, false, false},
                Cell{QStringLiteral("Server"), {}, true, false, false},
                Cell{QStringLiteral("Port"), {}, false, true, false},
                Cell{pathLabel(parsed), {}, true, false, false},
                Cell{QStringLiteral("User"), {}, false, true, true}};
    }
    const ShareAddress &address = *parsed;
    // A port the user did not type shows the protocol's default, and the Port cell is then dimmed
    // because `address.port` is empty.
    const QString port = QString::number(address.port.value_or(address.proto.defaultPort()));
    const QString path = address.path.isEmpty() ? QStringLiteral("—") : address.path;
    QString user = address.user;
    // An empty user reads "guest" where the protocol takes users and "—" where it does not. The
    // User cell is dimmed in both cases because the typed user is empty.
    if (user.isEmpty())
        user = address.proto.supportsUser() ? QStringLiteral("guest") : QStringLiteral("—");
    return {Cell{QStringLiteral("Proto"), AddressParts::shortCode(address.proto), false, false, false},
            Cell{QStringLiteral("Server"), ShareAddress::bracketed(address.host), true, false, false},
            Cell{QStringLiteral("Port"), port, false, !address.port.has_value(), false},
            Cell{pathLabel(parsed), path, true, false, false},
            Cell{QStringLiteral("User"), user, false, address.user.isEmpty(), true}};
}

} // namespace

AddressParts AddressParts::of(const ShareDraft &draft)
{
    AddressParts parts;
    parts.parsed = draft.parsed().address;
    const ShareDraft::Verdict verdict = draft.verdict();
    parts.ready = verdict.isReady();
    // The verdict's sentence is kept only once the address text is non-empty, so an empty bar
    // shows the hint and not an error.
    if (!parts.ready && !draft.address.isEmpty())
        parts.problem = verdict.message();

    // Order of choice: a problem comes first, in the secondary tone; otherwise a parsed address
    // reads "Ready to save" and an unparsed one reads the hint, both in the default faint tone.
    if (parts.problem) {
        parts.status = *parts.problem;
        parts.statusTone = Tone::secondary;
    } else if (parts.parsed) {
        parts.status = EditorTexts::readyToSave;
    } else {
        parts.status = EditorTexts::addressHint;
    }

    // The preview is solid when the draft is ready and dashed when it parses but is not ready.
    // Otherwise it keeps the default dotted style.
    if (parts.ready)
        parts.preview = LineContinuity::solid;
    else if (parts.parsed)
        parts.preview = LineContinuity::dashed;
    parts.cells = cellsFor(parts.parsed);
    return parts;
}

QString AddressParts::shortCode(ShareProtocol proto)
{
    switch (proto) {
    case ShareProtocol::smb:
        return QStringLiteral("SMB");
    case ShareProtocol::afp:
        return QStringLiteral("AFP");
    case ShareProtocol::nfs:
        return QStringLiteral("NFS");
    case ShareProtocol::webdav:
        return QStringLiteral("DAV");
    case ShareProtocol::webdavs:
        return QStringLiteral("DAVS");
    }
    // A value outside the listed cases yields an empty string.
    return {};
}

std::optional<QString> AddressParts::picking(const DiscoveredServer &server, const std::optional<ShareAddress> &current)
{
    if (!server.host)
        return std::nullopt;
    std::optional<int> port;
    // The port is written only when it differs from the protocol's default, so a server
    // advertising the default port composes an address without one.
    if (server.port && *server.port != server.proto.defaultPort())
        port = server.port;
    const QString user = current ? current->user : QString();
    QString path = current ? current->path : QString();
    // The current path survives when it equals the advertised path or lies under it: with "/a"
    // advertised, "/a/b" is kept, but "/ab" is replaced because the check needs a '/' after the
    // prefix.
    if (server.path && path != *server.path && !path.startsWith(*server.path + u'/'))
        path = *server.path;

    return ShareAddress::compose(server.proto, user, *server.host, port, path);
}

bool AddressParts::names(const DiscoveredServer &server, const std::optional<ShareAddress> &current)
{
    if (!current || current->proto != server.proto)
        return false;
    // Several services often share one host (each of its protocols, or a second server on
    // another port): only the one at the typed port is named. Unresolved, a server is known
    // by its name alone.
    const int defaultPort = server.proto.defaultPort();
    if (server.host && current->port.value_or(defaultPort) != server.port.value_or(defaultPort))
        return false;
    // The hosts are compared after MountMatcher::normalizeHost on both sides, and an unresolved
    // server falls back to its name.
    return MountMatcher::normalizeHost(current->host) == MountMatcher::normalizeHost(server.host.value_or(server.name));
}
