#include "FakeMenuBar.h"

#include "DemoAnchors.h"
#include "Fmt.h"
#include "ShareStore.h"
#include "Symbols.h"
#include "Theme.h"

#include <QDateTime>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QSet>

namespace {

constexpr int margin = 16;
constexpr int itemSpacing = 18;
constexpr int statusSpacing = 16;
constexpr int statusWidth = 20;
constexpr int clockWidth = 120;
const QSize iconSize(34, 22);

const QStringList menuTitles{QStringLiteral("File"), QStringLiteral("Edit"), QStringLiteral("View"),
                             QStringLiteral("Go"), QStringLiteral("Window"), QStringLiteral("Help")};
const QStringList statusSymbols{QStringLiteral("wifi"), QStringLiteral("battery.75percent"),
                                QStringLiteral("magnifyingglass")};

QColor ink()
{
    return QColor::fromRgbF(0, 0, 0, 0.85);
}

QSet<FakeMenuBar *> &liveBars()
{
    // A function-local static, so the set exists on first use; it holds every constructed bar
    // until that bar's destroyed signal.
    static QSet<FakeMenuBar *> bars;
    return bars;
}

void paintSymbol(QPainter &painter, const QRect &frame, const QString &symbol, double points)
{
    // The frame only supplies the centre: the glyph is a square of the symbol's pixel size and may
    // reach past a smaller frame.
    const int side = Symbols::pixelSize(points);
    QRect glyph(0, 0, side, side);
    glyph.moveCenter(frame.center());
    Symbols::paint(&painter, glyph, symbol, ink());
}

// Our own icon: the drive symbol over a pressed background while the card is open.
class MenuBarIcon : public QWidget
{
public:
    MenuBarIcon(FakeMenuBar *bar)
        : QWidget(bar)
        , m_bar(bar)
    {
        setFixedSize(iconSize);
        demoAnchor(this, QStringLiteral("menuBarIcon"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Reads the shared static flag, so the icons of all bars agree.
        if (FakeMenuBar::highlighted()) {
            QPainterPath pressed;
            pressed.addRoundedRect(QRectF(rect()), 5, 5);
            painter.fillPath(pressed, QColor::fromRgbF(0, 0, 0, 0.14));
        }
        paintSymbol(painter, rect(), m_bar->iconSymbol(), 14);
    }

private:
    FakeMenuBar *m_bar;
};

// The date and time as the desktop's bar shows them, in the clock's width: without the
// weekday, then without the date, where the desktop's font is too wide for all of it.
QString clockText(const QFontMetrics &metrics)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale;
    const QString time = Fmt::clock(now);
    // Tries the weekday form, then the form with the day and month, and falls back to the time
    // alone; the first one whose width is at most 120 px is used.
    for (const QString &datePattern : {QStringLiteral("ddd d MMM"), QStringLiteral("d MMM")}) {
        const QString text = locale.toString(now.date(), datePattern) + QStringLiteral("  ") + time;
        if (metrics.horizontalAdvance(text) <= clockWidth)
            return text;
    }
    return time;
}

} // namespace

FakeMenuBar::FakeMenuBar(ShareStore &store, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_icon(new MenuBarIcon(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFont(Theme::systemFont(13, QFont::Medium));
    liveBars().insert(this);
    // destroyed fires after the FakeMenuBar part is gone; the lambda only removes the pointer
    // value and never dereferences it.
    connect(this, &QObject::destroyed, [this] { liveBars().remove(this); });
    // A store change can switch the icon between its two drive symbols, so the icon is repainted
    // along with the bar.
    connect(&store, &ShareStore::changed, this, [this] {
        update();
        m_icon->update();
    });
}

void FakeMenuBar::setHighlighted(bool highlighted)
{
    // The flag is static, so bars created later also start in this state.
    s_highlighted = highlighted;
    for (FakeMenuBar *bar : std::as_const(liveBars()))
        bar->m_icon->update();
}

QString FakeMenuBar::iconSymbol() const
{
    return m_store.attentionCount() > 0 ? QStringLiteral("externaldrive.badge.exclamationmark")
                                        : QStringLiteral("externaldrive.connected.to.line.below.fill");
}

void FakeMenuBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // QWidget::height() must be qualified because the static member height hides it. The icon's
    // centre sits iconInset from the right edge: at width 1440 its left edge is 1440 − 277 − 17 =
    // 1146, and at height 30 its top is (30 − 22) / 2 = 4.
    m_icon->move(width() - iconInset - iconSize.width() / 2, (QWidget::height() - iconSize.height()) / 2);
}

void FakeMenuBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor::fromRgbF(1, 1, 1, 0.55));
    painter.setPen(ink());
    const int barHeight = QWidget::height();

    int x = margin;
    const int gridSide = Symbols::pixelSize(13);
    paintSymbol(painter, QRect(x, 0, gridSide, barHeight), QStringLiteral("circle.grid.2x2.fill"), 13);
    x += gridSide + itemSpacing;

    const auto drawTitle = [&](const QString &title, const QFont &font) {
        painter.setFont(font);
        const int width = QFontMetrics(font).horizontalAdvance(title);
        painter.drawText(QRect(x, 0, width, barHeight), Qt::AlignVCenter | Qt::AlignLeft, title);
        x += width + itemSpacing;
    };
    drawTitle(QStringLiteral("Files"), Theme::systemFont(13, QFont::Bold));
    for (const QString &title : menuTitles)
        drawTitle(title, font());

    painter.setFont(font());
    // At width 1440 the clock box spans 1304 to 1424, with its text right-aligned.
    const QRect clock(width() - margin - clockWidth, 0, clockWidth, barHeight);
    painter.drawText(clock, Qt::AlignVCenter | Qt::AlignRight, clockText(painter.fontMetrics()));

    int right = clock.left();
    // Walks the list backwards so that its last symbol sits nearest the clock; each step moves 36
    // px left, giving 1268, 1232 and 1196 at width 1440.
    for (auto symbol = statusSymbols.crbegin(); symbol != statusSymbols.crend(); ++symbol) {
        right -= statusSpacing + statusWidth;
        paintSymbol(painter, QRect(right, 0, statusWidth, barHeight), *symbol, 13);
    }
}
