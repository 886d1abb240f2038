#pragma once

#include <QString>

// Outside text (share, route, volume and server names, hosts, paths, error messages) is
// always shown as typed. Labels and message boxes take it with Qt::PlainText; these turn it
// into the two other forms Qt would otherwise read as markup or as a mnemonic.
namespace PlainText {

// A tooltip that shows `text` exactly, markup characters included, on one line when it fits
// `lineCharacters` average characters and wrapped at that width when it does not.
QString tooltip(const QString &text);
inline constexpr int lineCharacters = 60;
// An action, menu, button or tab text that shows `text` exactly and gives no keyboard
// mnemonic: every '&' doubled. A button that draws its own text draws it with
// Qt::TextShowMnemonic, as the style does.
QString actionText(const QString &text);

} // namespace PlainText
