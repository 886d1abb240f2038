#include "PlainText.h"


namespace PlainText {

QString tooltip(const QString &text)
{
    if (text.isEmpty())
        return text;
    // Tooltips guess whether they hold rich text; wrapping escaped text in a paragraph makes
    // the guess certain and the escapes show as the characters they stand for.
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

QString actionText(const QString &text)
{
    QString doubled = text;
    return doubled.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace PlainText
