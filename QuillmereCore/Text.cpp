#include "Text.h"

#include <QByteArray>
#include <QStringDecoder>

namespace Text {

namespace {

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

QString trimmed(const QString &text, QStringView characters)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && characters.contains(text.at(begin)))
        ++begin;
    while (end > begin && characters.contains(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QString trimmedBlanks(const QString &text)
{
    return trimmed(text, u" \t");
}

QString trimmedSlashes(const QString &text)
{
    return trimmed(text, u"/");
}

QString withoutInvisibles(const QString &text)
{
    QString result = text;
    result.removeIf([](QChar c) { return c == u'\u200B' || c == u'\u2060' || c == u'\uFEFF'; });
    return result;
}

QString percentDecoded(const QString &text)
{
    return strictlyPercentDecoded(text).value_or(text);
}

std::optional<QString> strictlyPercentDecoded(const QString &text)
{
    if (!text.contains(u'%'))
        return text;
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype escape = text.indexOf(u'%', i);
        const qsizetype plainEnd = escape < 0 ? text.size() : escape;
        bytes += QStringView(text).sliced(i, plainEnd - i).toUtf8();
        if (escape < 0)
            break;
        const int high = escape + 2 < text.size() ? hexValue(text.at(escape + 1)) : -1;
        const int low = high >= 0 ? hexValue(text.at(escape + 2)) : -1;
        if (low < 0)
            return std::nullopt;
        bytes += char(high * 16 + low);
        i = escape + 3;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

} // namespace Text
