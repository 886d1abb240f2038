/*
 * Holds every user-facing string of the share editor as inline constants, plus a few functions
 * that fill in names, hosts or schemes. Keeping them together lets the editor, its parts strip and
 * its protocol switch refer to a text by name. The text-building functions return new strings on
 * each call, while the constants are shared single instances.
 */
#pragma once

#include <QString>

// Every text the share editor shows, in one place.
namespace EditorTexts {

// ShareEditor::title picks this title when there is no original line, and the edit title when
// there is one.
inline const QString addTitle = QStringLiteral("Add a Line");
inline const QString editTitle = QStringLiteral("Edit Line");

inline const QString addressKicker = QStringLiteral("Address");
// The address field's placeholder, showing the expected shape of an SMB address.
inline const QString addressPrompt = QStringLiteral("smb://user@server/share");
inline const QString clearAddress = QStringLiteral("Clear the address");
// AddressParts::of shows this once the address parses and no problem is reported.
inline const QString readyToSave = QStringLiteral("Ready to save");
// The doubled backslashes in the literal produce the two leading backslashes of a UNC path.
inline const QString addressHint =
    QStringLiteral("Paste or type smb://, afp://, nfs://, https:// (WebDAV) or \\\\server\\share");

inline const QString protocolCaption = QStringLiteral("Protocol");
// "Use SMB (smb://)"
inline QString useProtocol(const QString &label, const QString &scheme)
{
    // The two-argument `arg` fills %1 and %2 in one pass, so a '%' inside the label cannot be
    // taken as a placeholder.
    return QStringLiteral("Use %1 (%2://)").arg(label, scheme);
}

inline const QString nameRow = QStringLiteral("Name");
inline const QString passwordRow = QStringLiteral("Password");
inline const QString holdRow = QStringLiteral("Hold");
inline const QString namePrompt = QStringLiteral("Shown on the board");
// The password placeholders are chosen in order: a password already in the keyring first, then
// ask-every-time, and otherwise "Optional".
inline const QString savedInKeyring = QStringLiteral("Saved in keyring");
inline const QString askedWhenConnecting = QStringLiteral("Asked when connecting");
inline const QString optional = QStringLiteral("Optional");
inline const QString askEveryTime = QStringLiteral("Ask for the password every time");
// Shown under the password field when the parsed address carried a password of its own.
inline const QString passwordInAddress =
    QStringLiteral("The password in the address isn’t kept there; type it above to save it in your keyring.");
inline const QString passwordsStayInKeyring =
    QStringLiteral("Passwords are stored in your keyring, never in Quillmere’s files.");
// The system logs in with the keyring's password whenever it holds one for the server and
// account, and asks only when the server refuses it: a password typed at connect time counts
// only then, or when it is that one.
inline QString keyringPasswordIsUsed(const QString &user, const QString &host)
{
    // The user fills %1 and the host fills %2 in a single `arg` call.
    return QStringLiteral("Your keyring already holds a password for %1 on %2, and connecting tries it first: "
                          "the password you type when asked must be that one, unless the server refuses it.")
        .arg(user, host);
}
inline const QString keepConnected = QStringLiteral("Keep connected");
inline const QString keepConnectedNote =
    QStringLiteral("Reconnects when the server comes back, after sleep, or when you change networks.");

inline const QString cancel = QStringLiteral("Cancel");
inline const QString save = QStringLiteral("Save");
inline const QString saveConnect = QStringLiteral("Save & Connect");
// The tooltip names Return because Save & Connect is the dialog's default button.
inline const QString saveConnectTip = QStringLiteral("Save this line and connect it now (Return)");

inline const QString onThisNetwork = QStringLiteral("On this network");
inline const QString listening = QStringLiteral("Listening for file servers…");
inline const QString noServers = QStringLiteral("No servers are advertising file sharing here.");
inline const QString stationsFootnote = QStringLiteral("Pick a station to fill in its address, then type the share name.");
inline const QString resolving = QStringLiteral("resolving…");
inline QString useServer(const QString &name)
{
    // Plain concatenation, so nothing in the name is treated as a placeholder.
    return QStringLiteral("Use ") + name;
}
// Why a picked server's address was not written.
inline QString serverDidNotAnswer(const QString &name)
{
    // The server's display name fills %1 inside curly quotes. Each of the three pick messages is
    // shown in place of the address status.
    return QStringLiteral("“%1” didn’t say where it is. Pick it again, or type its address.").arg(name);
}
inline QString serverCannotBeWritten(const QString &name)
{
    return QStringLiteral("“%1” gives an address that can’t be written out. Type its address instead.").arg(name);
}
inline QString serverLeft(const QString &name)
{
    return QStringLiteral("“%1” is no longer on this network.").arg(name);
}

} // namespace EditorTexts
