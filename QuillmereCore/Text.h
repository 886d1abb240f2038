#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Small text rules shared by the parsers and the matching keys.
namespace Text {

// The text without any of `characters` at either end; what lies between is kept as is.
QString trimmed(const QString &text, QStringView characters);
// Spaces and tabs only: a line break at either end stays.
QString trimmedBlanks(const QString &text);
QString trimmedSlashes(const QString &text);

// The text without zero-width spaces, word joiners and byte-order marks. They come along
// with text copied from documents, cannot be seen, and a leading byte-order mark does not
// survive a JSON round trip. The joiners that shape scripts (U+200C, U+200D) stay.
QString withoutInvisibles(const QString &text);

// Percent-decoded text, or the text unchanged when an escape is malformed or the decoded
// bytes are not UTF-8.
QString percentDecoded(const QString &text);
// Percent-decoded text, or none when an escape is malformed or the decoded bytes are not UTF-8.
std::optional<QString> strictlyPercentDecoded(const QString &text);

} // namespace Text
