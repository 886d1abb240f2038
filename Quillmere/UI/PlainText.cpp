#include "PlainText.h"

#include <QFontMetrics>
#include <QToolTip>

namespace PlainText {

QString tooltip(const QString &text)
{
    if (text.isEmpty())
        return text;
    // Tooltips guess whether they hold rich text; wrapping escaped text in a paragraph makes
    // the guess certain and the escapes show as the characters they stand for.
    //
    // Qt wraps a rich-text tooltip into a narrow box about four lines tall, however short
    // its text. A text that fits a comfortable line keeps to one line; a longer one (an
    // error message) wraps at that width.
    const QFontMetrics metrics(QToolTip::font());
    const int line = metrics.averageCharWidth() * lineCharacters;
    const QString escaped = text.toHtmlEscaped();
    if (metrics.size(0, text).width() <= line)
        return QStringLiteral("<p style=\"white-space:pre\">") + escaped + QStringLiteral("</p>");
    return QStringLiteral("<table width=\"%1\"><tr><td style=\"white-space:pre-wrap\">").arg(line) + escaped
        + QStringLiteral("</td></tr></table>");
}

QString actionText(const QString &text)
{
    QString doubled = text;
    return doubled.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace PlainText
