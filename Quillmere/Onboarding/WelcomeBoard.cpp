/*
 * Builds the illustration above each page of the welcome guide out of the same widgets the app
 * uses. `hero` picks one of four builders by page index, and each builder returns a fresh widget
 * tree with no parent, which the caller must take over. Lines on the first two pages come from
 * `heroLine`, fed with demo latency from `OnboardingView::demoSamples`. The route and log pages
 * are laid out with `centred`, so their content sits in the middle of whatever room the page gives
 * them.
 */
#include "WelcomeBoard.h"

#include "Kicker.h"
#include "OnboardingTexts.h"
#include "OnboardingView.h"
#include "RouteDiagramPlaceholder.h"
#include "SignalLine.h"
#include "SymbolGlyph.h"
#include "Theme.h"
#include "ThemedLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// Gap between stacked demo rows; `sideInset` keeps the rows clear of the page edges.
constexpr int rowSpacing = 14;
constexpr int sideInset = 36;

// The protocol's word in a small outlined box.
class DemoTag : public QWidget
{
public:
    // The fixed size makes every tag the same box whatever its word, and the accessible name lets
    // assistive tools read the word that is only painted.
    explicit DemoTag(const QString &text, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_text(text)
    {
        setFixedSize(34, 16);
        setAccessibleName(text);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath border;
        // Insetting by half a pixel puts the 1 px stroke on pixel centres so it stays crisp, and
        // the radius shrinks by the same half pixel to keep the outer curve at the theme's tag
        // radius.
        border.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Theme::Radius::tag - 0.5,
                              Theme::Radius::tag - 0.5);
        painter.strokePath(border, QPen(Theme::ruleStrong.resolve(this), 1.0));
        painter.setFont(Theme::systemFont(9.5, QFont::DemiBold, true));
        painter.setPen(Theme::ink.resolve(this));
        painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, m_text);
    }

private:
    QString m_text;
};

// The stretches above and below centre the rows vertically. A row whose minimum and maximum widths
// match is centred horizontally; any other row spans the width between the side insets.
QWidget *rowsStack(const QList<QWidget *> &rows)
{
    auto *stack = new QWidget;
    auto *column = new QVBoxLayout(stack);
    column->setContentsMargins(sideInset, 0, sideInset, 0);
    column->setSpacing(rowSpacing);
    column->addStretch(1);
    for (QWidget *row : rows)
        column->addWidget(row, 0, row->minimumWidth() == row->maximumWidth() ? Qt::AlignHCenter
                                                                                               : Qt::Alignment());
    column->addStretch(1);
    return stack;
}

// Every demo line gets 40 samples.
QList<LatencySample> samples(double base, double jitter, std::optional<int> gapsFrom)
{
    return OnboardingView::demoSamples(base, jitter, gapsFrom, 40);
}

// One line per continuity style: solid, dashed, and a broken line whose samples fail from index 30
// on and which carries a stamp.
QWidget *boardPage()
{
    return rowsStack({
        WelcomeBoard::heroLine(QStringLiteral("SMB"), QStringLiteral("Projects"), samples(2.4, 1.1, std::nullopt),
                               LineContinuity::solid, std::nullopt),
        WelcomeBoard::heroLine(QStringLiteral("NFS"), QStringLiteral("Archive"), samples(6.0, 2.5, std::nullopt),
                               LineContinuity::dashed, std::nullopt),
        WelcomeBoard::heroLine(QStringLiteral("SMB"), QStringLiteral("Finance"), samples(38.0, 9.0, 30),
                               LineContinuity::broken, QStringLiteral("▼ 09:41")),
    });
}

// The same line before and after: broken, with failures from sample 26, then solid again, with an
// arrow between them.
QWidget *holdPage()
{
    auto *arrow = new SymbolGlyph(QStringLiteral("arrow.down"), 11, Theme::ink3);
    return rowsStack({
        WelcomeBoard::heroLine(QStringLiteral("SMB"), QStringLiteral("Finance"), samples(38.0, 9.0, 26),
                               LineContinuity::broken, QStringLiteral("▼ 09:41")),
        arrow,
        WelcomeBoard::heroLine(QStringLiteral("SMB"), QStringLiteral("Finance"), samples(36.0, 8.0, std::nullopt),
                               LineContinuity::solid, std::nullopt),
    });
}

// Equal stretches on both sides keep `content` at its preferred width in the middle of the band.
QWidget *centred(QLayout *content)
{
    auto *band = new QWidget;
    auto *outer = new QHBoxLayout(band);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addStretch(1);
    outer->addLayout(content);
    outer->addStretch(1);
    return band;
}

QWidget *routePage()
{
    auto *row = new QHBoxLayout;
    row->setSpacing(14);

    auto *computer = new QVBoxLayout;
    computer->setSpacing(3);
    computer->addStretch(1);
    computer->addWidget(new SymbolGlyph(QStringLiteral("laptopcomputer"), 18, Theme::ink2), 0, Qt::AlignHCenter);
    computer->addWidget(new Kicker(OnboardingTexts::thisComputer, Theme::ink3), 0, Qt::AlignHCenter);
    computer->addStretch(1);
    row->addLayout(computer);

    // The diagram has a fixed size so the row's width does not depend on the page width.
    auto *diagram = new RouteDiagramPlaceholder({true, false, true});
    diagram->setFixedSize(300, 110);
    row->addWidget(diagram, 0, Qt::AlignVCenter);

    auto *places = new QVBoxLayout;
    places->setSpacing(22);
    places->addStretch(1);
    const QFont mono = Theme::systemFont(11, QFont::Normal, true);
    places->addWidget(new ThemedLabel(QStringLiteral("studio.local"), mono, Theme::ink));
    // The middle place is set in fainter ink than the other two.
    places->addWidget(new ThemedLabel(QStringLiteral("fs1.corp.lan"), mono, Theme::ink3));
    places->addWidget(new ThemedLabel(QStringLiteral("10.0.4.20"), mono, Theme::ink));
    places->addStretch(1);
    row->addLayout(places);
    return centred(row);
}

// The middle column of the log: its markers over a thin rule.
class MarkerRail : public QWidget
{
public:
    // The markers use the same spacing of 10 as the time and message columns in `logPage`, so each
    // marker sits in line with its row.
    explicit MarkerRail(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 2, 0, 2);
        column->setSpacing(10);
        const QFont marker = Theme::systemFont(10, QFont::Bold, true);
        auto *drop = new ThemedLabel(QStringLiteral("▼"), marker, Theme::red, this);
        auto *back = new ThemedLabel(QStringLiteral("▲"), marker, Theme::blue, this);
        drop->setAlignment(Qt::AlignCenter);
        back->setAlignment(Qt::AlignCenter);
        column->addWidget(drop);
        column->addWidget(back);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // A 1 px vertical rule centred on the column, drawn behind the markers.
        painter.fillRect(QRectF(width() / 2.0 - 0.5, 0, 1, height()), Theme::ruleStrong.resolve(this));
    }
};

QWidget *logPage()
{
    auto *row = new QHBoxLayout;
    row->setSpacing(18);

    auto *times = new QVBoxLayout;
    times->setSpacing(10);
    // Times are right-aligned so their ends meet the marker rail.
    for (const char *time : {"09:41:07", "09:44:52"}) {
        auto *label = new ThemedLabel(QString::fromLatin1(time), Theme::Typo::time(), Theme::ink2);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        times->addWidget(label);
    }
    auto *messages = new QVBoxLayout;
    messages->setSpacing(10);
    messages->addWidget(new ThemedLabel(QStringLiteral("Finance dropped"), Theme::Typo::bodyStrong(), Theme::ink));
    messages->addWidget(new ThemedLabel(QStringLiteral("Finance is back"), Theme::Typo::bodyStrong(), Theme::ink));

    row->addLayout(times);
    row->addWidget(new MarkerRail, 0, Qt::AlignVCenter);
    row->addLayout(messages);
    // Stretches above and below, plus `centred`, place the log in the middle both ways.
    auto *column = new QVBoxLayout;
    column->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);
    return centred(column);
}

} // namespace

QWidget *WelcomeBoard::hero(int page)
{
    switch (page) {
    case 0:
        return boardPage();
    case 1:
        return holdPage();
    case 2:
        return routePage();
    // Page 3 and any other index, negative ones included, get the log.
    default:
        return logPage();
    }
}

QWidget *WelcomeBoard::heroLine(const QString &tag, const QString &name, const QList<LatencySample> &samples,
                                LineContinuity continuity, const std::optional<QString> &stamp)
{
    // All children are parented to `line`, so the returned widget owns the whole row.
    auto *line = new QWidget;
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new DemoTag(tag, line), 0, Qt::AlignVCenter);
    auto *label = new ThemedLabel(name, Theme::Typo::bodyStrong(), Theme::ink, line);
    // A fixed name width lines up the signal lines of rows stacked together.
    label->setFixedWidth(70);
    row->addWidget(label, 0, Qt::AlignVCenter);
    auto *signal = new SignalLine(samples, continuity, 40, stamp, 1.6, 3.5, line);
    signal->setFixedHeight(24);
    signal->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Stretch 1 gives the signal line all the width left after the tag and the name.
    row->addWidget(signal, 1, Qt::AlignVCenter);
    return line;
}
