#pragma once

#include "DiscoveredServer.h"

#include <LineContinuity.h>
#include <ShareAddress.h>
#include <ShareDraft.h>

#include <QList>
#include <QString>

#include <optional>

// What the editor's address group shows for a draft: the parsed address cut into its five
// cells, the status line and the preview line. Worked out afresh from the draft's text.
struct AddressParts
{
    struct Cell
    {
        QString label;
        std::optional<QString> value; // none: shown as "—", dimmed
        bool wide = false;
        bool dim = false;
        bool last = false;

        QString shown() const { return value.value_or(QStringLiteral("—")); }
        // Drawn in the faint ink.
        bool faint() const { return !value || dim; }
        bool operator==(const Cell &) const = default;
    };

    // Which ink the status line takes: the secondary ink for a problem, the faint one otherwise.
    enum class Tone { secondary, faint };

    std::optional<ShareAddress> parsed;
    bool ready = false;
    // The verdict's sentence, only once something has been typed.
    std::optional<QString> problem;
    QString status;
    Tone statusTone = Tone::faint;
    LineContinuity preview = LineContinuity::dotted;
    QList<Cell> cells;

    static AddressParts of(const ShareDraft &draft);

    // "SMB", "AFP", "NFS", "DAV", "DAVS".
    static QString shortCode(ShareProtocol proto);
    // Whether the password row belongs to this address: it does unless the protocol has no users.
    bool showsPassword() const { return !parsed || parsed->proto.supportsUser(); }

    // The address a pick of `server` writes into the bar, keeping the user and the path of
    // the address there now; a WebDAV server's advertised folder takes the place of a path
    // that does not lie in it. None while the server has not been resolved: where it lives
    // is not known yet, or when no address names its host. The user name and the path are
    // escaped where they need it, so the address reads back as the picked host.
    static std::optional<QString> picking(const DiscoveredServer &server, const std::optional<ShareAddress> &current);
    // Whether `server` is the one the bar names: its host, protocol and port.
    static bool names(const DiscoveredServer &server, const std::optional<ShareAddress> &current);
};
