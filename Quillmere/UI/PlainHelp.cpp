#include "PlainHelp.h"

#include <QWidget>

namespace PlainHelp {

QString tooltip(const QString &text)
{
    if (text.isEmpty())
        return text;
    // Escaped and marked as rich text, so that neither a tag nor an entity in the text is
    // read as markup.
    return QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>");
}

void set(QWidget *widget, const QString &text)
{
    widget->setToolTip(tooltip(text));
}

QString actionText(const QString &text)
{
    QString doubled = text;
    return doubled.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace PlainHelp
