/*
 * Holds the share editor's typed address and options and judges them. verdict() parses the address
 * and says what is missing. spec() turns a ready draft into a saved line under the id it is given.
 * Both parse the address text afresh on each call, so no parsed state can go stale.
 */
#include "ShareDraft.h"

#include "Text.h"

namespace {

ShareDraft::Verdict verdictOf(const ShareAddress::ParseResult &result)
{
    // parse() sets a problem whenever it gives no address, so that problem's sentence is shown.
    if (!result.address)
        return ShareDraft::Verdict::needs(result.problem->message());
    switch (result.address->proto) {
    case ShareProtocol::webdav:
    case ShareProtocol::webdavs:
        // WebDAV is ready without a path, while SMB, AFP and NFS each need one below.
        return ShareDraft::Verdict::ready();
    case ShareProtocol::smb:
    case ShareProtocol::afp:
        if (result.address->path.isEmpty())
            return ShareDraft::Verdict::needs(QStringLiteral("Add the share name after the server"));
        break;
    case ShareProtocol::nfs:
        if (result.address->path.isEmpty())
            return ShareDraft::Verdict::needs(QStringLiteral("Add the export path after the server"));
        break;
    }
    return ShareDraft::Verdict::ready();
}

} // namespace

ShareDraft ShareDraft::editing(const ShareSpec &spec)
{
    ShareDraft draft;
    draft.address = spec.displayURL();
    // A line still named after its address keeps following it; a chosen name stays.
    if (spec.name != ShareSpec::defaultName(spec.path, spec.host))
        draft.name = spec.name;
    draft.askEveryTime = spec.askEveryTime;
    draft.keepConnected = spec.keepConnected;
    return draft;
}

ShareAddress::ParseResult ShareDraft::parsed() const
{
    return ShareAddress::parse(address);
}

ShareDraft::Verdict ShareDraft::verdict() const
{
    return verdictOf(parsed());
}

std::optional<ShareSpec> ShareDraft::spec(const QUuid &id) const
{
    const ShareAddress::ParseResult result = parsed();
    if (!verdictOf(result).isReady())
        return std::nullopt;
    const ShareAddress &parts = *result.address;
    // A blank name reaches make() empty, and make() then falls back to the default name. This is
    // how a line left unnamed keeps following its address.
    return ShareSpec::make(id, Text::withoutInvisibles(name).trimmed(), parts.proto, parts.host, parts.port, parts.path,
                           parts.user, askEveryTime, keepConnected);
}
