#include "PlainText.h"

#include <QTextDocument>

namespace PlainText {

QString tooltip(const QString &text)
{
    if (text.isEmpty())
        return text;
    // Tooltips guess whether they hold rich text; wrapping escaped text in a paragraph makes
    // the guess certain and the escapes show as the characters they stand for.
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

QString actionText(const QString &text)
{
    QString doubled = text;
    return doubled.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace PlainText
