#pragma once

#include <QString>
#include <QStringView>

namespace TextTrim {

// The text without any of `characters` at either end; what lies between is kept as is.
inline QString trimmed(const QString &text, QStringView characters)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && characters.contains(text.at(begin)))
        ++begin;
    while (end > begin && characters.contains(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// Spaces and tabs only: a line break at either end stays.
inline QString trimmedBlanks(const QString &text)
{
    return trimmed(text, u" \t");
}

inline QString trimmedSlashes(const QString &text)
{
    return trimmed(text, u"/");
}

} // namespace TextTrim
