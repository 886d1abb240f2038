/*
 * Paints a title and a NumericText summary itself, and places the child widget holding the
 * trailing controls by hand. geometry() derives the title and summary rects and the summary
 * baseline from font metrics and the current width. sizeHint, placeTrailing and paintEvent all
 * read it, so they agree. The trailing widget is placed again on resize, show and layout request.
 * Title and summary are cut off 12 points before the trailing widget.
 */
#include "PageHeader.h"

#include "NumericText.h"
#include "Theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace {

// Vertical spacing in points: above the title, below the summary, and between the two lines.
constexpr double TopPadding = 22;
constexpr double BottomPadding = 16;
constexpr double LineGap = 4;

QFont summaryFont()
{
    return Theme::systemFont(11.5, QFont::Normal, true);
}

} // namespace

PageHeader::PageHeader(const QString &title, const QString &summary, QWidget *parent)
    : QWidget(parent)
    , m_title(title)
    , m_summary(new NumericText(summary, this))
    , m_trailing(new QWidget(this))
    , m_trailingLayout(new QHBoxLayout(m_trailing))
{
    // Fixed vertical policy: the height comes only from the fonts, as computed in sizeHint.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_trailingLayout->setContentsMargins(0, 0, 0, 0);
    m_trailingLayout->setSpacing(int(Theme::Space::s));
    // Summary changes, each frame of a roll included, need only a repaint, because the geometry
    // never depends on the summary's text.
    connect(m_summary, &NumericText::changed, this, [this] { update(); });
    setAccessibleName(title);
    setAccessibleDescription(summary);
}

void PageHeader::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    setAccessibleName(title);
    update();
}

QString PageHeader::summary() const
{
    return m_summary->text();
}

void PageHeader::setSummary(const QString &summary)
{
    m_summary->setText(summary);
    setAccessibleDescription(summary);
}

PageHeader::Geometry PageHeader::geometry() const
{
    const QFontMetricsF titleMetrics(Theme::Typo::display());
    const QFontMetricsF summaryMetrics(summaryFont());
    Geometry g;
    const double left = Theme::pageInset;
    // Clamped at zero, so a header narrower than both insets gives empty rects rather than
    // negative widths.
    const double width = qMax(0.0, double(QWidget::width()) - 2 * Theme::pageInset);
    g.title = QRectF(left, TopPadding, width, std::ceil(titleMetrics.height()));
    g.summary = QRectF(left, g.title.bottom() + LineGap, width, std::ceil(summaryMetrics.height()));
    g.summaryBaseline = g.summary.top() + summaryMetrics.ascent();
    return g;
}

QSize PageHeader::sizeHint() const
{
    const Geometry g = geometry();
    const QSize trailing = m_trailing->sizeHint();
    const QFontMetricsF titleMetrics(Theme::Typo::display());
    // Wanted width: both insets, the whole title, a 16-point gap and the trailing controls.
    const int width = int(std::ceil(2 * Theme::pageInset + titleMetrics.horizontalAdvance(m_title) + 16
                                    + trailing.width()));
    return QSize(width, int(std::ceil(g.summary.bottom() + BottomPadding)));
}

QSize PageHeader::minimumSizeHint() const
{
    // The title elides, so the minimum width covers only the insets and the controls; the height
    // stays as in sizeHint.
    return QSize(int(2 * Theme::pageInset + m_trailing->minimumSizeHint().width()), sizeHint().height());
}

void PageHeader::placeTrailing()
{
    const Geometry g = geometry();
    const QSize size = m_trailing->sizeHint();
    // Controls sit on the summary's baseline: their label's baseline, about 4 points below
    // their middle, meets it.
    const double centre = g.summaryBaseline - 4;
    const int x = QWidget::width() - int(Theme::pageInset) - size.width();
    // Example: a 24-point-high control with the summary baseline at 60 is centred at 56, so its
    // top lands at 44.
    m_trailing->setGeometry(x, int(std::lround(centre - size.height() / 2.0)), size.width(), size.height());
}

void PageHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeTrailing();
}

void PageHeader::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeTrailing();
}

bool PageHeader::event(QEvent *event)
{
    // A layout request can mean a trailing control's size changed, so the hint is refreshed and
    // the controls are placed again at their new size.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        placeTrailing();
    }
    return QWidget::event(event);
}

void PageHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const Appearance appearance = Theme::appearance(this);
    const Geometry g = geometry();
    // Text stops 12 points left of the visible trailing controls; with none shown, it runs to the
    // right inset.
    const double textRight = m_trailing->isVisible() && m_trailing->width() > 0 ? m_trailing->x() - 12.0
                                                                                : g.title.right();
    painter.setFont(Theme::Typo::display());
    painter.setPen(Theme::ink.resolve(appearance));
    QRectF title = g.title;
    // Clamped so that controls reaching past the left inset leave a zero-width rect rather than a
    // reversed one.
    title.setRight(qMax(title.left(), textRight));
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(painter.font()).elidedText(m_title, Qt::ElideRight, title.width()));
    painter.setFont(summaryFont());
    painter.setPen(Theme::ink2.resolve(appearance));
    QRectF summary = g.summary;
    summary.setRight(qMax(summary.left(), textRight));
    m_summary->paint(&painter, summary, Qt::AlignLeft | Qt::AlignVCenter);
}
