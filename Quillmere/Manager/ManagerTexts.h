/*
 * Holds the manager window's fixed strings as inline functions returning QString, grouped as board
 * column headers, the page header and its buttons, the elsewhere section, row actions and menu,
 * the removal prompt, size states and the empty state.
 */
#pragma once

#include <QKeySequence>
#include <QString>

// The manager window's own texts, in one place. Names, hosts and errors that come from
// outside are joined in as plain text by the callers.
namespace ManagerTexts {

inline QString headerLine() { return QStringLiteral("Line"); }
inline QString headerComputer() { return QStringLiteral("This computer"); }
inline QString headerComputerShort() { return QStringLiteral("Computer"); }
inline QString headerServer() { return QStringLiteral("Server"); }
// Two figures share one column, joined by a middle dot.
inline QString headerFigures() { return QStringLiteral("Latency · Free"); }

inline QString linesTitle() { return QStringLiteral("Lines"); }
inline QString noLines() { return QStringLiteral("No lines yet"); }
inline QString connectAll() { return QStringLiteral("Connect All"); }
// Keys read as the menus show them, in the desktop's own form ("Ctrl+Shift+K").
inline QString keys(QKeyCombination combination)
{
    // NativeText renders the combination the way the platform writes shortcuts, so the tooltip
    // matches the menus.
    return QKeySequence(combination).toString(QKeySequence::NativeText);
}
inline QString connectAllHelp()
{
    // The combination repeats the File menu's Connect All shortcut in ManagerWindow; changing one
    // without the other makes the tooltip wrong.
    return QStringLiteral("Connect every saved share that isn’t mounted (%1)").arg(keys(Qt::CTRL | Qt::SHIFT | Qt::Key_K));
}
inline QString addLine() { return QStringLiteral("Add Line"); }
// Ctrl+N repeats the File menu's "New Line…" shortcut, which LinesPage does not bind itself.
inline QString addLineHelp() { return QStringLiteral("Add a file server share (%1)").arg(keys(Qt::CTRL | Qt::Key_N)); }

inline QString elsewhereKicker() { return QStringLiteral("Mounted elsewhere"); }
inline QString elsewhereNote()
{
    return QStringLiteral("Connected by the file manager or another app. Quillmere only watches these until you save one.");
}
inline QString open() { return QStringLiteral("Open"); }
inline QString saveToQuillmere() { return QStringLiteral("Save to Quillmere"); }

// The name is joined in as plain text, with no escaping or quoting.
inline QString openHelp(const QString &name) { return QStringLiteral("Open ") + name + QStringLiteral(" in the file manager"); }
inline QString ejectHelp(const QString &name) { return QStringLiteral("Eject ") + name; }
inline QString staleEjectHelp() { return QStringLiteral("Not responding; Quillmere will force the eject"); }
inline QString connectHelp(const QString &name) { return QStringLiteral("Connect ") + name; }
inline QString moreActions() { return QStringLiteral("More actions"); }

inline QString edit() { return QStringLiteral("Edit…"); }
inline QString keepConnected() { return QStringLiteral("Keep Connected"); }
inline QString copyAddress() { return QStringLiteral("Copy Address"); }
inline QString forceEject() { return QStringLiteral("Force Eject"); }
inline QString removeFromQuillmere() { return QStringLiteral("Remove from Quillmere…"); }

// The name sits between typographic quotes inside the question.
inline QString removeTitle(const QString &name) { return QStringLiteral("Remove “") + name + QStringLiteral("” from Quillmere?"); }
// Used when the line is still mounted; removeUnmounted() covers the case where it is not.
inline QString removeMounted()
{
    return QStringLiteral("It stays mounted for now, but Quillmere stops watching and reconnecting it. Its saved password is kept in your keyring.");
}
inline QString removeUnmounted() { return QStringLiteral("Quillmere stops watching and reconnecting it. Nothing on the server is touched."); }
inline QString remove() { return QStringLiteral("Remove"); }
inline QString cancel() { return QStringLiteral("Cancel"); }

inline QString sizeUnknown() { return QStringLiteral("size unknown"); }
inline QString notMounted() { return QStringLiteral("not mounted"); }

// The same wording as noLines(), but a separate function, so changing one leaves the other as it
// is.
inline QString emptyTitle() { return QStringLiteral("No lines yet"); }
inline QString emptyExplanation()
{
    return QStringLiteral("Add the file servers you use. Each one becomes a line from this computer to the server:\n"
                          "Quillmere keeps it connected and reconnects it after sleep or a network change.");
}
inline QString emptyAction() { return QStringLiteral("Add a Line…"); }
inline QString emptyHint()
{
    // An example address shown to the user as a hint; nothing parses it.
    return QStringLiteral("Paste an address like smb://studio-nas.local/Projects, or pick a server found on your network.");
}

} // namespace ManagerTexts
