#pragma once

#include <QString>

class QWidget;

// Texts from outside (names, hosts, messages) in places that would read markup or
// mnemonics: tooltips are rich text as soon as they look like a tag, and action texts take
// "&" for a shortcut key.
namespace PlainHelp {

// A tooltip that shows `text` exactly as written.
QString tooltip(const QString &text);
void set(QWidget *widget, const QString &text);
// A menu or action text that shows `text` exactly as written.
QString actionText(const QString &text);

} // namespace PlainHelp
