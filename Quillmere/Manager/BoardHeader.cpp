/*
 * Paints the board's column header, taking its x positions from BoardColumns so it lines up with
 * the rows. The line column shows a full or compact label set: the full set is used only if its
 * labels plus the minimum hairlines fit the column width. labels supplies the texts and idealWidth
 * measures them in capitals in the kicker font. isCompact compares that width with the column.
 * paintEvent then draws the labels with hairlines that share out the leftover width.
 */
#include "BoardHeader.h"

#include "BoardColumns.h"
#include "ManagerTexts.h"

#include <Fmt.h>
#include <Kicker.h>
#include <Theme.h>

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

constexpr double VerticalPadding = 9;
constexpr double Gap = 6;

} // namespace

BoardHeader::BoardHeader(double span, QWidget *parent)
    : QWidget(parent)
    , m_span(span)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void BoardHeader::setSpan(double seconds)
{
    // Exact comparison; an unchanged span does not repaint.
    if (seconds == m_span)
        return;
    m_span = seconds;
    update();
}

QStringList BoardHeader::labels(bool compact) const
{
    if (compact)
        return {ManagerTexts::headerComputerShort(), Fmt::span(m_span)};
    return {ManagerTexts::headerComputer(), QStringLiteral("last ") + Fmt::span(m_span), ManagerTexts::headerServer()};
}

double BoardHeader::idealWidth(bool compact) const
{
    const QFontMetricsF metrics(Kicker::font());
    double width = 0;
    const QStringList texts = labels(compact);
    for (const QString &text : texts)
        width += metrics.horizontalAdvance(text.toUpper());
    const double rule = compact ? 8 : 12;
    // Labels plus the minimum rule widths and four 6-point gaps. For example, 200 points of full
    // labels needs 200 + 24 + 24 = 248.
    return width + 2 * rule + 4 * Gap;
}

bool BoardHeader::isCompact() const
{
    return idealWidth(false) > BoardColumns::forWidth(width()).lineWidth;
}

QStringList BoardHeader::signalLabels() const
{
    QStringList shown;
    for (const QString &text : labels(isCompact()))
        shown.append(text.toUpper());
    return shown;
}

QSize BoardHeader::sizeHint() const
{
    // The kicker font's height plus 9 points above and below, rounded up to whole pixels.
    const double height = std::ceil(QFontMetricsF(Kicker::font()).height() + 2 * VerticalPadding);
    return QSize(int(BoardColumns::minimumWidth()), int(height));
}

QSize BoardHeader::minimumSizeHint() const
{
    return sizeHint();
}

void BoardHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const Appearance appearance = Theme::appearance(this);
    const QFont font = Kicker::font();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    const QColor ink = Theme::ink3.resolve(appearance);
    const QColor rule = Theme::rule.resolve(appearance);
    const BoardColumns columns = BoardColumns::forWidth(width());
    const double mid = height() / 2.0;
    const QRectF row(0, 0, width(), height());

    const auto text = [&](double x, double width, const QString &label) {
        painter.setPen(ink);
        painter.drawText(QRectF(x, row.top(), width, row.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         label.toUpper());
    };
    text(columns.identityX, BoardColumns::identityWidth, ManagerTexts::headerLine());
    text(columns.figuresX, BoardColumns::figuresWidth, ManagerTexts::headerFigures());

    // The signal column: labels at their full size, hairlines sharing the rest.
    const bool compact = isCompact();
    const QStringList texts = labels(compact);
    double labelsWidth = 0;
    for (const QString &label : texts)
        labelsWidth += std::ceil(metrics.horizontalAdvance(label.toUpper()));
    const int rules = 2;
    const int gaps = compact ? 3 : 4;
    // The two hairlines split the width the labels and gaps leave, but never go below 8 (compact)
    // or 12. For example, a 400-point column with 250 points of full labels gives (400 − 250 − 24)
    // / 2 = 63 each.
    const double ruleWidth = qMax(compact ? 8.0 : 12.0, (columns.lineWidth - labelsWidth - gaps * Gap) / rules);
    double x = columns.lineX;
    const auto hairline = [&] {
        painter.fillRect(QRectF(x, std::floor(mid), ruleWidth, 1), rule);
        x += ruleWidth + Gap;
    };
    // A hairline follows each of the first two labels. The full set reads label, rule, label,
    // rule, label. The two compact labels each get a rule after them.
    for (int i = 0; i < texts.size(); ++i) {
        const double w = std::ceil(metrics.horizontalAdvance(texts.at(i).toUpper()));
        // One extra point, so rounding up the width does not clip the last glyph.
        text(x, w + 1, texts.at(i));
        x += w + Gap;
        if (i < 2)
            hairline();
    }
}
