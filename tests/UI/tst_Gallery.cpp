// Renders every shared control and the signal line in each continuity, in light and in
// dark, into ui-gallery/ in the build folder for a reviewer, and checks what the pixels
// can show.
#include <CapacityRule.h>
#include <Kicker.h>
#include <LineActionButton.h>
#include <LineMark.h>
#include <PrimaryButtonStyle.h>
#include <ProtoTag.h>
#include <QuietButtonStyle.h>
#include <SignalLine.h>
#include <Symbols.h>
#include <TabStrip.h>
#include <Theme.h>

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Probe history the way the demo builds it: a wavy latency 15 s apart, failing from `gapsFrom`.
QList<LatencySample> history(double base, double jitter, std::optional<int> gapsFrom, int count = 40)
{
    // A fixed start time keeps every sample's timestamp the same from run to run. Sample i lies
    // 15·i seconds after it.
    const QDateTime start(QDate(2024, 6, 15), QTime(12, 0), Qt::UTC);
    QList<LatencySample> samples;
    for (int i = 0; i < count; ++i) {
        // Latency is base + jitter·sin(0.7i) + 0.5·jitter·cos(1.9i), never less than 0.4. For base
        // 8 and jitter 2.5, sample 0 is 8 + 0 + 1.25 = 9.25 ms.
        std::optional<double> ms = qMax(0.4, base + jitter * std::sin(0.7 * i) + 0.5 * jitter * std::cos(1.9 * i));
        // From index gapsFrom to the end, every sample loses its value, which makes a tail of
        // failed probes. With std::nullopt every sample keeps one.
        if (gapsFrom && i >= *gapsFrom) {
            ms.reset();
        }
        samples.append(LatencySample{start.addSecs(15 * i), ms});
    }
    return samples;
}

// A plain fill of one theme colour, or, when bordered, a rounded panel filled the same way and
// outlined in the rule colour.
class Surface : public QWidget
{
public:
    explicit Surface(ThemeColor fill, bool bordered = false, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_fill(fill)
        , m_bordered(bordered)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!m_bordered) {
            painter.fillRect(rect(), m_fill.resolve(this));
            return;
        }
        QPainterPath shape;
        // Inset by half a pixel so the 1-pixel outline sits inside the widget on pixel centres
        // instead of being half clipped at the edges.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Theme::Radius::panel, Theme::Radius::panel);
        painter.fillPath(shape, m_fill.resolve(this));
        painter.setPen(QPen(Theme::rule.resolve(this), 1.0));
        painter.drawPath(shape);
    }

private:
    ThemeColor m_fill;
    bool m_bordered;
};

// Every symbol of the table, in secondary ink, so the icon choices can be reviewed.
class SymbolStrip : public QWidget
{
public:
    // Each symbol takes 28 pixels: its 20-pixel square plus an 8-pixel gap, matching the x
    // positions used in paintEvent.
    SymbolStrip() { setFixedSize(int(Symbols::names().size()) * 28, 20); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QStringList names = Symbols::names();
        for (qsizetype i = 0; i < names.size(); ++i) {
            Symbols::paint(&painter, QRectF(i * 28.0, 0, 20, 20), names.at(i), Theme::ink2.resolve(this));
        }
    }
};

// Appends a new horizontal row to `into`, which then owns it. The spacing is cut down to whole
// pixels.
QHBoxLayout *row(QVBoxLayout *into, double spacing = Theme::Space::m)
{
    auto *layout = new QHBoxLayout;
    layout->setSpacing(int(spacing));
    into->addLayout(layout);
    return layout;
}

// An empty symbol leaves the button without an icon. `primary` picks the style and `compact` is
// passed on to it. Passing enabled false shows the disabled look.
QPushButton *button(const QString &text, const QString &symbol, bool primary, bool compact, bool enabled = true)
{
    auto *made = new QPushButton(text);
    if (!symbol.isEmpty()) {
        made->setIcon(Symbols::icon(symbol));
    }
    if (primary) {
        PrimaryButtonStyle::apply(made, compact);
    } else {
        QuietButtonStyle::apply(made, compact);
    }
    made->setEnabled(enabled);
    return made;
}

struct LineCase
{
    QString caption;
    SignalLine::Params params;
};

QList<LineCase> boardLines()
{
    // Every board line shares the same trailing parameters, so the cases differ only in samples,
    // continuity and stamp.
    const auto boardLine = [](QList<LatencySample> samples, LineContinuity continuity, std::optional<QString> stamp = {}) {
        return SignalLine::Params{samples, continuity, 40, stamp, 1.7, 4};
    };
    return {
        {QStringLiteral("LIVE"), boardLine(history(8, 2.5, std::nullopt), LineContinuity::solid)},
        {QStringLiteral("LIVE, two missed probes"),
         boardLine([] { auto s = history(22, 6, std::nullopt); s[14].ms.reset(); s[15].ms.reset(); return s; }(),
                   LineContinuity::solid)},
        {QStringLiteral("RETRY IN 42S"), boardLine(history(31, 9, 34), LineContinuity::dashed)},
        {QStringLiteral("CONNECTING"), boardLine({}, LineContinuity::dashed)},
        {QStringLiteral("SERVER DOWN, stamped"), boardLine(history(14, 3, 28), LineContinuity::broken, QStringLiteral("▼ 09:05"))},
        {QStringLiteral("NOT RESPONDING, no stamp"), boardLine(history(14, 3, std::nullopt), LineContinuity::broken)},
        {QStringLiteral("NOT MOUNTED"), boardLine({}, LineContinuity::dotted)},
        {QStringLiteral("NOT MOUNTED, old history"), boardLine(history(40, 12, 30), LineContinuity::dotted)},
    };
}

// Returns a widget that owns the whole sheet through its layouts. The caller takes ownership of it
// and deletes it.
QWidget *buildSheet()
{
    auto *sheet = new Surface(Theme::paper);
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(int(Theme::pageInset), int(Theme::Space::xl), int(Theme::pageInset), int(Theme::Space::xl));
    column->setSpacing(int(Theme::Space::l));

    auto *kickers = row(column);
    kickers->addWidget(new Kicker(QStringLiteral("Lines"), Theme::ink3));
    kickers->addWidget(new Kicker(QStringLiteral("This computer"), Theme::ink2));
    kickers->addWidget(new Kicker(QStringLiteral("Live"), Theme::blue));
    kickers->addWidget(new Kicker(QStringLiteral("Dropped"), Theme::red));
    kickers->addStretch();

    auto *tags = row(column, Theme::Space::s);
    // One active tag for each protocol. After them come an inactive smb tag, a tag with only
    // custom text and a tag with neither protocol nor text.
    for (const ShareProtocol proto : ShareProtocol::allCases()) {
        tags->addWidget(new ProtoTag(proto, std::nullopt, true));
    }
    tags->addWidget(new ProtoTag(ShareProtocol::smb, std::nullopt, false));
    tags->addWidget(new ProtoTag(std::nullopt, QStringLiteral("cifs"), false));
    tags->addWidget(new ProtoTag(std::nullopt, std::nullopt, true));
    tags->addStretch();

    auto *buttons = row(column);
    buttons->addWidget(button(QStringLiteral("Add Line"), QStringLiteral("plus"), true, false));
    buttons->addWidget(button(QStringLiteral("Save"), QString(), true, true));
    // QPushButton takes a single & as a mnemonic marker, so "&&" is needed to show one ampersand.
    buttons->addWidget(button(QStringLiteral("Save && Connect"), QString(), true, false, false));
    buttons->addWidget(button(QStringLiteral("Connect All"), QStringLiteral("arrow.triangle.2.circlepath"), false, false));
    buttons->addWidget(button(QStringLiteral("Edit"), QString(), false, true));
    buttons->addWidget(button(QStringLiteral("Connect All"), QString(), false, false, false));
    buttons->addStretch();

    auto *actions = row(column, Theme::Space::s);
    actions->addWidget(new LineActionButton(QStringLiteral("power"), QStringLiteral("Connect Projects"), true));
    actions->addWidget(new LineActionButton(QStringLiteral("eject"), QStringLiteral("Eject Projects"), false));
    auto *hovered = new LineActionButton(QStringLiteral("doc.on.doc.fill"), QStringLiteral("Copy address"), false);
    // Sending Enter straight to the button makes it paint its hovered state with no real pointer
    // over it.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(hovered, &enter);
    actions->addWidget(hovered);
    actions->addSpacing(int(Theme::Space::xl));
    auto *strip = new TabStrip;
    // The counts include 0 and std::nullopt, so both a zero badge and a missing count appear.
    strip->setTabs({{QStringLiteral("all"), QStringLiteral("All"), 15},
                    {QStringLiteral("drops"), QStringLiteral("Drops"), 4},
                    {QStringLiteral("recoveries"), QStringLiteral("Recoveries"), 0},
                    {QStringLiteral("changes"), QStringLiteral("Changes"), std::nullopt}});
    strip->setSelection(QStringLiteral("drops"));
    actions->addWidget(strip);
    actions->addSpacing(int(Theme::Space::xl));
    actions->addWidget(new LineMark(16));
    actions->addWidget(new LineMark(40));
    actions->addStretch();

    auto *symbols = row(column);
    symbols->addWidget(new SymbolStrip);
    symbols->addStretch();

    auto *panel = new Surface(Theme::panel, true);
    auto *lines = new QVBoxLayout(panel);
    lines->setContentsMargins(int(Theme::Space::l), int(Theme::Space::m), int(Theme::Space::l), int(Theme::Space::m));
    lines->setSpacing(int(Theme::Space::s));
    for (const LineCase &line : boardLines()) {
        auto *entry = new QHBoxLayout;
        auto *caption = new Kicker(line.caption, Theme::ink3);
        caption->setFixedWidth(190);
        entry->addWidget(caption);
        auto *drawn = new SignalLine;
        drawn->setParams(line.params);
        drawn->setFixedSize(420, 30);
        entry->addWidget(drawn);
        auto *figures = new QVBoxLayout;
        figures->addStretch();
        // The capacity rule is 0.42 full on solid lines and 0.9 on every other continuity.
        figures->addWidget(new CapacityRule(line.params.continuity == LineContinuity::solid ? 0.42 : 0.9, 106.0));
        figures->addStretch();
        entry->addLayout(figures);
        entry->addStretch();
        lines->addLayout(entry);
    }
    column->addWidget(panel);

    auto *small = row(column);
    for (const LineContinuity continuity :
         {LineContinuity::solid, LineContinuity::dashed, LineContinuity::broken, LineContinuity::dotted}) {
        // Popover-sized lines with 32 samples: the solid one has no gaps, the others fail from
        // sample 26 on, and only the broken one carries a stamp.
        auto *popoverLine = new SignalLine(history(12, 3, continuity == LineContinuity::solid ? std::nullopt : std::optional<int>(26), 32),
                                           continuity, 32,
                                           continuity == LineContinuity::broken ? std::optional<QString>(QStringLiteral("▼ 21:40"))
                                                                               : std::nullopt,
                                           1.4, 3);
        popoverLine->setFixedSize(150, 16);
        small->addWidget(popoverLine);
    }
    small->addStretch();

    auto *heroes = row(column);
    auto *empty = new SignalLine({}, LineContinuity::dotted, 40, std::nullopt, 1.6, 3.5);
    empty->setFixedSize(220, 18);
    heroes->addWidget(empty);
    auto *about = new SignalLine(history(8, 2.5, std::nullopt), LineContinuity::solid, 40, std::nullopt, 2, 5);
    about->setFixedSize(300, 40);
    heroes->addWidget(about);
    heroes->addStretch();
    return sheet;
}

QImage renderAt(QWidget *widget, qreal scale, Appearance appearance)
{
    // The override is set only while rendering and is cleared afterwards. Theme colours resolve
    // for the chosen appearance, and the global override does not carry over into later tests.
    Theme::setAppearanceOverride(appearance);
    // The image has `scale` times as many pixels, and the device pixel ratio lets the widget paint
    // in its own logical coordinates. With scale 2, pixel (2, 2) is logical point (1, 1).
    QImage image(widget->size() * scale, QImage::Format_ARGB32);
    image.setDevicePixelRatio(scale);
    // Filling with paper first makes any area the widget leaves unpainted show the page colour.
    image.fill(Theme::paper.resolve(appearance));
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    Theme::setAppearanceOverride(std::nullopt);
    return image;
}

QImage renderLine(const SignalLine::Params &params, QSize size, Appearance appearance, double phase = 0)
{
    // Painted at 1x through the static SignalLine::paint with no widget, so a pixel coordinate
    // equals a layout point, which the pixel checks below rely on.
    QImage image(size, QImage::Format_ARGB32);
    const QColor paper = Theme::paper.resolve(appearance);
    image.fill(paper);
    QPainter painter(&image);
    SignalLine::paint(&painter, params, QSizeF(size), phase, appearance);
    return image;
}

int distance(const QColor &a, const QColor &b)
{
    // The summed absolute difference of the three colour channels, from 0 to 765, with alpha
    // ignored. (10, 20, 30) against (0, 0, 0) gives 60.
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// Runs of inked pixels along row `y` from x0 to x1: how often the stroke starts anew.
int inkRuns(const QImage &image, int y, int x0, int x1, const QColor &paper)
{
    int runs = 0;
    bool inked = false;
    for (int x = x0; x < x1; ++x) {
        // A pixel counts as ink when its distance from paper is over 24. A run is counted at each
        // step from paper to ink, so paper, ink, ink, paper, ink gives 2.
        const bool now = distance(image.pixelColor(x, y), paper) > 24;
        runs += (now && !inked) ? 1 : 0;
        inked = now;
    }
    return runs;
}

int inkedPixels(const QImage &image, const QRect &area, const QColor &paper)
{
    int count = 0;
    // QRect's right() and bottom() are the last pixels inside the rectangle, so both loops include
    // them.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            count += distance(image.pixelColor(x, y), paper) > 24 ? 1 : 0;
        }
    }
    return count;
}

const QSize lineSize(420, 30);
constexpr int baselineRow = 21; // the baseline at y 21.5 lies in pixel row 21

} // namespace

class tst_Gallery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writeTheGallery_data()
    {
        QTest::addColumn<Appearance>("appearance");
        QTest::addRow("light") << Appearance::light;
        QTest::addRow("dark") << Appearance::dark;
    }

    void writeTheGallery()
    {
        QFETCH(Appearance, appearance);
        QScopedPointer<QWidget> sheet(buildSheet());
        // Polishing applies the styles and activating the layout makes sizeHint reflect the
        // children before the sheet is sized to it.
        sheet->ensurePolished();
        sheet->layout()->activate();
        sheet->resize(sheet->sizeHint());
        const QImage image = renderAt(sheet.data(), 2, appearance);
        // The folder comes from a macro set by the build. mkpath succeeds when the folder already
        // exists.
        const QString folder = QStringLiteral(QUILLMERE_GALLERY_DIR);
        QVERIFY(QDir().mkpath(folder));
        const QString name = appearance == Appearance::light ? QStringLiteral("sheet-light.png") : QStringLiteral("sheet-dark.png");
        QVERIFY(image.save(folder + QLatin1Char('/') + name));

        // The page background is the appearance's paper.
        QCOMPARE(image.pixelColor(2, 2), Theme::paper.resolve(appearance));
    }

    void lightAndDarkPapersDiffer()
    {
        // The two papers must differ by more than 300 of the 765 possible in summed channels.
        QVERIFY(distance(Theme::paper.resolve(Appearance::light), Theme::paper.resolve(Appearance::dark)) > 300);
        const SignalLine::Params solid{history(8, 2.5, std::nullopt), LineContinuity::solid, 40, std::nullopt, 1.7, 4};
        // The server's node: filled with sky, the appearance's own.
        for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
            const QImage image = renderLine(solid, lineSize, appearance);
            // x 415 (420 - 5) on the baseline row.
            QVERIFY(distance(image.pixelColor(420 - 5, baselineRow), Theme::sky.resolve(appearance)) < 12);
        }
    }

    void continuitiesAlongTheBaseline_data()
    {
        QTest::addColumn<LineContinuity>("continuity");
        QTest::addColumn<int>("minimumRuns");
        QTest::addColumn<int>("maximumRuns");
        // With no samples the whole trace is the baseline, so its dash pattern shows plainly.
        QTest::addRow("solid: one unbroken stroke") << LineContinuity::solid << 1 << 1;
        // Between x 14 and 406 there are 392 pixels. A 5 + 3.5 = 8.5 dash period gives about 46
        // runs and a 4.2 dot spacing about 93, both inside their bounds.
        QTest::addRow("dashed: 5 on, 3.5 off") << LineContinuity::dashed << 35 << 50;
        QTest::addRow("dotted: round dots 4.2 apart") << LineContinuity::dotted << 85 << 100;
    }

    void continuitiesAlongTheBaseline()
    {
        QFETCH(LineContinuity, continuity);
        QFETCH(int, minimumRuns);
        QFETCH(int, maximumRuns);
        for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
            const QImage image = renderLine(SignalLine::Params{{}, continuity, 40, std::nullopt, 1.7, 4}, lineSize, appearance);
            // The scan stops at x 406, short of the server's node drawn around x 415.
            const int runs = inkRuns(image, baselineRow, 14, 406, Theme::paper.resolve(appearance));
            QVERIFY2(runs >= minimumRuns && runs <= maximumRuns, qPrintable(QString::number(runs)));
        }
    }

    void aRingMarksAServerThatIsNotLive()
    {
        const QImage image =
            renderLine(SignalLine::Params{{}, LineContinuity::dashed, 40, std::nullopt, 1.7, 4}, lineSize, Appearance::light);
        const QColor paper = Theme::paper.resolve(Appearance::light);
        // Hollow in the middle, amber on its rim (radius 4 around (415, 21.5)).
        QVERIFY(distance(image.pixelColor(415, baselineRow), paper) < 12);
        QVERIFY(distance(image.pixelColor(415, 17), Theme::amber.resolve(Appearance::light)) < 60);
    }

    void aBrokenLineStopsAtItsBreakAndShowsItsStamp()
    {
        const QList<LatencySample> samples = history(14, 3, 28);
        SignalLine::Params plain{samples, LineContinuity::broken, 40, std::nullopt, 1.7, 4};
        SignalLine::Params stamped = plain;
        stamped.stamp = QStringLiteral("▼ 09:05");
        // The layout is taken from the stamped parameters, and the gap below is built from its
        // break position, so both the break and the stamp rectangle must be present.
        const SignalLine::Layout layout = SignalLine::layout(stamped, QSizeF(lineSize));
        QVERIFY(layout.breakX && layout.stampRect);
        // Between the break mark and the server's ring.
        const QRect gap(qCeil(*layout.breakX) + 2, 2, int(420 - 2 * 4 - 8 - *layout.breakX) - 2, 26);

        for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
            const QColor paper = Theme::paper.resolve(appearance);
            // Nothing of the trace shows right of the break.
            QCOMPARE(inkedPixels(renderLine(plain, lineSize, appearance), gap, paper), 0);
            // The stamp does, in red.
            const QImage image = renderLine(stamped, lineSize, appearance);
            QVERIFY(inkedPixels(image, gap, paper) > 20);
            // 1000 starts above the largest possible distance of 765, so the first pixel always
            // lowers it. The two rows around the baseline are searched for the pixel closest to
            // red.
            int reddest = 1000;
            for (int x = gap.left(); x <= gap.right(); ++x) {
                reddest = qMin(reddest, distance(image.pixelColor(x, baselineRow), Theme::red.resolve(appearance)));
                reddest = qMin(reddest, distance(image.pixelColor(x, baselineRow - 1), Theme::red.resolve(appearance)));
            }
            QVERIFY2(reddest < 90, qPrintable(QString::number(reddest)));
            // And the break mark stands in full red.
            QVERIFY(distance(image.pixelColor(qFloor(*layout.breakX), baselineRow - 3), Theme::red.resolve(appearance)) < 90);
        }
    }

    void dashesMoveTowardsTheServer()
    {
        const SignalLine::Params dashed{{}, LineContinuity::dashed, 40, std::nullopt, 1.7, 4};
        // phaseAt(0.125) against phaseAt(0): a shift of 2 points in an eighth of a second means
        // the dashes move 16 points per second.
        const QImage before = renderLine(dashed, lineSize, Appearance::light, SignalLine::phaseAt(0));
        const QImage after = renderLine(dashed, lineSize, Appearance::light, SignalLine::phaseAt(0.125));
        // An eighth of a second later every dash stands 2 points further right.
        for (int x = 60; x < 360; ++x) {
            QVERIFY2(distance(before.pixelColor(x, baselineRow), after.pixelColor(x + 2, baselineRow)) < 24,
                     qPrintable(QString::number(x)));
        }
        // Without dashes in the range both images would be blank paper there, and the shift check
        // above would pass on its own.
        QVERIFY(inkRuns(before, baselineRow, 60, 360, Theme::paper.resolve(Appearance::light)) > 20);
    }
};

// QTEST_MAIN builds a full QApplication, which the widgets in buildSheet need.
QTEST_MAIN(tst_Gallery)
#include "tst_Gallery.moc"
