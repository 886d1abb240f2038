/*
 * Draws one log entry by hand: the time, the rail and marker glyph, the title with an optional
 * kicker, the age at the right edge, and the wrapped message below. Positions come from fixed
 * column widths, and the content column starts at timeWidth + markerWidth + contentGap. Height is
 * cached per width and measured again only when the message text changes. The message is painted
 * directly until messageLabel() builds a selectable ThemedLabel. From then on paintEvent leaves
 * the message to the label, and resizeEvent keeps the label placed.
 */
#include "LogRow.h"

#include "Fmt.h"
#include "Kicker.h"
#include "ThemedLabel.h"
#include "Theme.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

constexpr double contentGap = Theme::Space::s;
constexpr double rowGap = Theme::Space::l;
constexpr double messageGap = 2;

QFont titleFont()
{
    return Theme::Typo::bodyStrong();
}

QFont ageFont()
{
    return Theme::systemFont(10, QFont::Normal, true);
}

struct MarkerLook
{
    double size;
    ThemeColor color;
    double lift;
};

// Drop and recover get a 10-pt glyph in red or blue. Info falls through to a larger, muted glyph
// raised by 3.
MarkerLook look(SignalLog::Marker marker)
{
    switch (marker) {
    case SignalLog::Marker::drop:
        return {10, Theme::red, 0};
    case SignalLog::Marker::recover:
        return {10, Theme::blue, 0};
    case SignalLog::Marker::info:
        break;
    }
    return {16, Theme::ink3, 3};
}

} // namespace

LogRow::LogRow(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

ThemedLabel *LogRow::messageLabel()
{
    // Built only once. The update() below repaints the row, so paintEvent stops drawing the
    // message that the label now covers.
    if (!m_message) {
        m_message = new ThemedLabel(m_event.message, Theme::Typo::small(), Theme::ink2, this);
        m_message->setWordWrap(true);
        // Selected with the pointer and copied; the keys extend a selection once it has been
        // clicked. Tab passes the log by: a stop per entry would make a long log a wall to
        // walk through, and assistive technology reads the entries through their names.
        m_message->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        m_message->setFocusPolicy(Qt::ClickFocus);
        m_message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_message->setContentsMargins(0, 0, 0, 0);
        m_message->setGeometry(messageRect());
        m_message->show();
        update();
    }
    return m_message;
}

void LogRow::enterEvent(QEnterEvent *event)
{
    messageLabel();
    QWidget::enterEvent(event);
}

QString LogRow::word(ActivityEvent::Kind kind)
{
    using Kind = ActivityEvent::Kind;
    switch (kind) {
    case Kind::mounted:
        return QStringLiteral("Connected");
    case Kind::unmounted:
        return QStringLiteral("Ejected");
    case Kind::dropped:
        return QStringLiteral("Dropped");
    case Kind::recovered:
        return QStringLiteral("Recovered");
    case Kind::failed:
        return QStringLiteral("Failed");
    case Kind::serverDown:
        return QStringLiteral("Server down");
    case Kind::serverUp:
        return QStringLiteral("Server back");
    case Kind::profile:
        return QStringLiteral("Route");
    case Kind::info:
        break;
    }
    return QStringLiteral("Note");
}

void LogRow::setEntry(const ActivityEvent &event, bool first, bool last, const QDateTime &now)
{
    // With the same entry in the same position only the age can differ. A row that has never been
    // filled has an empty m_time, so its first call always takes the full path.
    if (event == m_event && first == m_first && last == m_last && !m_time.isEmpty()) {
        refreshAge(now);
        return;
    }
    // Compared before m_event is overwritten. Only a new message changes the measured height, so
    // otherwise the cached height is kept.
    const bool sameText = event.message == m_event.message;
    m_event = event;
    m_first = first;
    m_last = last;
    m_time = Fmt::clockSeconds(event.date);
    m_age = Fmt::relative(event.date, now);
    if (!sameText) {
        if (m_message)
            m_message->setText(event.message);
        m_cachedWidth = -1;
        updateGeometry();
    }
    // Called with no event only to move an existing label onto the new message rect.
    resizeEvent(nullptr);
    updateAccessibleName();
    // Assistive technology reads and selects the message through its label.
    if (QAccessible::isActive())
        messageLabel();
    update();
}

void LogRow::refreshAge(const QDateTime &now)
{
    const QString age = Fmt::relative(m_event.date, now);
    if (age == m_age)
        return;
    m_age = age;
    updateAccessibleName();
    update();
}

QString LogRow::title() const
{
    // A named line shows its name as the title and the kind word as the kicker; without a name the
    // kind word is the title and there is no kicker.
    return m_event.shareName ? *m_event.shareName : word(m_event.kind);
}

std::optional<QString> LogRow::kicker() const
{
    if (!m_event.shareName)
        return std::nullopt;
    return word(m_event.kind);
}

double LogRow::contentX() const
{
    // 70 + 30 + Space::s is the left edge of the title, the kicker and the message.
    return timeWidth + markerWidth + contentGap;
}

double LogRow::titleLineHeight() const
{
    return QFontMetricsF(titleFont()).height();
}

std::optional<QLineF> LogRow::rail() const
{
    const double x = timeWidth + markerWidth / 2;
    // The first row's rail starts at the marker and the last row's stops there, so the rail joins
    // only the entries of one day. A lone row gets top == bottom == 8 and so no rail.
    const double top = m_first ? markerY : 0;
    const double bottom = m_last ? markerY : height();
    if (bottom <= top)
        return std::nullopt;
    return QLineF(x, top, x, bottom);
}

QRectF LogRow::markerRect() const
{
    const double x = timeWidth + markerWidth / 2;
    // A 16 by 16 box centred on the rail at markerY. paintEvent fills it with paper, so the rail
    // breaks behind the glyph.
    return QRectF(x - 8, markerY - 8, 16, 16);
}

double LogRow::messageHeight(int width) const
{
    // At least 1, so a very narrow row still measures against a positive width.
    const int messageWidth = std::max(1, width - int(std::ceil(contentX())));
    if (m_event.message.isEmpty())
        return 0;
    // The same measure whether the row draws the message or its label does.
    const QFontMetricsF metrics(Theme::Typo::small());
    // A box tall enough lets word wrap alone decide the height, which is rounded up to whole
    // pixels.
    return std::ceil(metrics.boundingRect(QRectF(0, 0, messageWidth, 1e6), Qt::TextWordWrap, m_event.message).height());
}

int LogRow::heightForWidth(int width) const
{
    // Rows are asked for their height often and many at a time; the text is laid out once
    // per width.
    if (width != m_cachedWidth) {
        m_cachedWidth = width;
        // An empty message adds 0, so such a row is the title line, the 2-pixel gap and Space::l.
        m_cachedHeight = int(std::ceil(titleLineHeight() + messageGap + messageHeight(width) + rowGap));
    }
    return m_cachedHeight;
}

QRect LogRow::messageRect() const
{
    const int x = int(std::ceil(contentX()));
    const int messageWidth = std::max(1, width() - x);
    return QRect(x, int(std::ceil(titleLineHeight() + messageGap)), messageWidth, int(messageHeight(width())));
}

QSize LogRow::sizeHint() const
{
    // Measured at the current width, but at least 480, so a row that has not been laid out yet
    // still gets a usable height.
    const int width = std::max(this->width(), 480);
    return QSize(width, heightForWidth(width));
}

void LogRow::resizeEvent(QResizeEvent *)
{
    if (m_message)
        m_message->setGeometry(messageRect());
}

void LogRow::updateAccessibleName()
{
    QStringList parts{m_time, title()};
    if (const auto word = kicker())
        parts.append(*word);
    // Joined with commas: the time, the title, the kicker when there is one, the age, then the
    // message.
    parts << m_age << m_event.message;
    setAccessibleName(parts.join(QStringLiteral(", ")));
}

void LogRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const Appearance appearance = Theme::appearance(this);

    const QFont title = titleFont();
    const QFontMetricsF titleMetrics(title);
    const double baseline = titleMetrics.ascent();

    const QFont time = Theme::Typo::time();
    painter.setFont(time);
    painter.setPen(Theme::ink2.resolve(appearance));
    painter.drawText(QPointF(0, 1 + QFontMetricsF(time).ascent()), m_time);

    if (const auto line = rail()) {
        // Filled as a rect 1 pixel wide centred on the rail's x, not stroked as a line.
        painter.fillRect(QRectF(line->x1() - 0.5, line->y1(), 1, line->length()), Theme::ruleStrong.resolve(appearance));
    }
    const QRectF marker = markerRect();
    painter.fillRect(marker, Theme::paper.resolve(appearance));
    const SignalLog::Marker kind = SignalLog::marker(m_event.kind);
    const MarkerLook markerLook = look(kind);
    painter.setFont(Theme::systemFont(markerLook.size, QFont::Bold, true));
    painter.setPen(markerLook.color.resolve(appearance));
    painter.drawText(marker.translated(0, -markerLook.lift), Qt::AlignCenter, SignalLog::glyph(kind));

    const double x = contentX();
    const double right = width();
    const QFont age = ageFont();
    const QFontMetricsF ageMetrics(age);
    const double ageWidth = ageMetrics.horizontalAdvance(m_age);
    painter.setFont(age);
    painter.setPen(Theme::ink3.resolve(appearance));
    // The age is right-aligned to the row's edge on the title's baseline.
    painter.drawText(QPointF(right - ageWidth, baseline), m_age);

    const std::optional<QString> word = kicker();
    const QFont kickerFont = Kicker::font();
    const QFontMetricsF kickerMetrics(kickerFont);
    const double kickerWidth = word ? kickerMetrics.horizontalAdvance(word->toUpper()) : 0;
    // The title gets the space between the content edge and the age, less one gap, and less the
    // kicker and its gap when there is a kicker. The space is clamped at zero, so a narrow row can
    // elide the title away completely.
    const double room = right - ageWidth - Theme::Space::s - x - (word ? kickerWidth + Theme::Space::s : 0);
    const QString shownTitle = titleMetrics.elidedText(this->title(), Qt::ElideRight, std::max(0.0, room));
    painter.setFont(title);
    painter.setPen(Theme::ink.resolve(appearance));
    painter.drawText(QPointF(x, baseline), shownTitle);
    if (!m_message) {
        painter.setFont(Theme::Typo::small());
        painter.setPen(Theme::ink2.resolve(appearance));
        painter.drawText(messageRect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_event.message);
    }
    if (word) {
        // The kicker follows the elided title, with a gap only when some of the title is shown.
        const double kickerX = x + titleMetrics.horizontalAdvance(shownTitle) + (shownTitle.isEmpty() ? 0 : Theme::Space::s);
        painter.setFont(kickerFont);
        painter.setPen(Theme::ink3.resolve(appearance));
        painter.drawText(QPointF(kickerX, baseline), word->toUpper());
    }
}
