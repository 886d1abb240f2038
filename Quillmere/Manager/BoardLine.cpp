/*
 * One board row for a share. It lays out and paints the name, path, status caption, error, host,
 * latency figures and free space, and places child widgets for the protocol tag, signal line,
 * capacity bar and actions. refresh builds a Values snapshot from the store and stops if it equals
 * the last one. Otherwise apply pushes the snapshot into the children and picks the main control.
 * place then rebuilds the Geometry of prepared texts and positions. When the caption or error
 * changes under an animation, the old Geometry is kept as m_leaving so its status texts fade out
 * while the new ones fade in.
 */
#include "BoardLine.h"

#include "BoardColumns.h"
#include "BusySpinner.h"
#include "HoldToggle.h"
#include "ManagerTexts.h"

#include <CapacityRule.h>
#include <Confirmation.h>
#include <ControlSwap.h>
#include <DemoAnchors.h>
#include <FocusRing.h>
#include <Fmt.h>
#include <LineActionButton.h>
#include <LineShape.h>
#include <Motion.h>
#include <MotionValue.h>
#include <NumericText.h>
#include <PlainText.h>
#include <ProtoTag.h>
#include <ShareStore.h>
#include <SignalLine.h>
#include <Symbols.h>
#include <Theme.h>
#include <Trace.h>

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStaticText>
#include <QToolTip>
#include <QVariantAnimation>

#include <cmath>

namespace {

constexpr double VerticalPadding = 12;
// Height of the signal line widget in the line column.
constexpr double LineHeight = 30;
constexpr double ActionGap = 6;

// The row's fonts, made once: every row draws with the same few.
struct Fonts
{
    QFont name = Theme::Typo::heading();
    QFont mono = Theme::systemFont(10.5, QFont::Normal, true);
    QFont average = Theme::systemFont(10, QFont::Normal, true);
    QFont caption = [] {
        QFont font = Theme::Typo::kicker();
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
        return font;
    }();
    QFont small = Theme::Typo::small();
    QFont figure = Theme::Typo::figure();
    QFontMetricsF nameMetrics{name};
    QFontMetricsF monoMetrics{mono};
    QFontMetricsF captionMetrics{caption};
    QFontMetricsF smallMetrics{small};
    QFontMetricsF figureMetrics{figure};
};

const Fonts &fonts()
{
    // Built on first use and shared by every row afterwards.
    static const Fonts made;
    return made;
}


double lineHeightOf(const QFontMetricsF &metrics)
{
    // Rounded up so stacked rows land on whole pixels.
    return std::ceil(metrics.height());
}

// The "…" button: the symbol alone, faint until the pointer is over the row.
class EllipsisButton : public QAbstractButton
{
public:
    explicit EllipsisButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        // Fixed 20 × 22, reachable by Tab but not by click focus.
        setFixedSize(20, 22);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setToolTip(ManagerTexts::moreActions());
        setAccessibleName(ManagerTexts::moreActions());
    }
    // Faint at rest, full over a hovered row: it follows the row's shade, 0...1.
    void setRowShade(double shade)
    {
        if (shade != m_shade) {
            m_shade = shade;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Opacity runs from 0.6 at shade 0 to 1.0 at shade 1, so a shade of 0.5 gives 0.8. Focus
        // forces full opacity.
        painter.setOpacity(hasFocus() ? 1.0 : 0.6 + 0.4 * qBound(0.0, m_shade, 1.0));
        const double glyph = Symbols::pixelSize(11);
        // Symbols::paint keeps the glyph's pixmap: nothing else to cache here.
        Symbols::paint(&painter, QRectF((width() - glyph) / 2, (height() - glyph) / 2, glyph, glyph),
                       QStringLiteral("ellipsis"), Theme::ink2.resolve(this));
        // Full strength alone is also how the row looks under the pointer.
        if (hasFocus()) {
            painter.setOpacity(1.0);
            FocusRing::paint(&painter, QRectF(rect()), Theme::Radius::control, Theme::appearance(this));
        }
    }

private:
    double m_shade = 0.0;
};

} // namespace

// The row's layout at one size and one set of values. It holds the boxes for every part and the
// prepared texts drawn into them.
struct BoardLine::Geometry
{
    BoardColumns columns;
    QRectF name;
    QRectF path;
    QRectF line;
    QRectF caption;
    QRectF error;
    QRectF host;
    QRectF latency;
    QRectF average;
    QRectF space;
    QRectF spaceRule;
    QPointF tagCentre;
    double actionsMid = 0;
    // The texts that come and go with the status (caption, error) as laid out, and where
    // their runs are.
    QString captionText;
    std::optional<QString> errorText;
    // Indexes into runs for the caption and error. Painting uses them to fade only those runs.
    QList<qsizetype> statusRuns;

    // The row's still texts, laid out once per size and values and drawn as they are.
    struct Run
    {
        QStaticText text;
        QPointF at;
        const QFont *font = nullptr;
        ThemeColor color;
    };
    QList<Run> runs;

    void add(const QRectF &box, const QFont &font, const QFontMetricsF &metrics, ThemeColor color,
             const QString &value, Qt::TextElideMode elide)
    {
        // A zero-width box or empty text adds no run, so callers must check whether the run count
        // grew.
        if (box.width() <= 0 || value.isEmpty())
            return;
        // Half a point of slack stops text that fits to within rounding from being elided.
        const QString shown = elide == Qt::ElideNone || metrics.horizontalAdvance(value) <= box.width() + 0.5
            ? value
            : metrics.elidedText(value, elide, box.width() + 0.5);
        // Centres the font's height vertically in the box.
        Run run{QStaticText(shown), QPointF(box.left(), box.top() + (box.height() - metrics.height()) / 2), &font, color};
        run.text.setTextFormat(Qt::PlainText); // names and errors come from outside
        run.text.setPerformanceHint(QStaticText::AggressiveCaching);
        // Laid out once for the run's font, so painting only draws it.
        run.text.prepare(QTransform(), font);
        runs.append(std::move(run));
    }
};

BoardLine::BoardLine(ShareStore &store, const ShareSpec &spec, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_tag(new ProtoTag(spec.proto, std::nullopt, false, this))
    , m_line(new SignalLine(this))
    , m_capacity(new CapacityRule(0.0, std::nullopt, this))
    , m_latency(new NumericText(QString(), this))
    , m_spinner(new BusySpinner(this))
    , m_connect(new LineActionButton(QStringLiteral("power"), QString(), true, this))
    , m_open(new LineActionButton(QStringLiteral("folder"), QString(), false, this))
    , m_eject(new LineActionButton(QStringLiteral("eject"), QString(), false, this))
    , m_mountedPair(new QWidget(this))
    , m_main(new ControlSwap(this))
    , m_statusTextFade(new MotionValue(1.0, this))
    , m_hold(new HoldToggle(spec.keepConnected, this))
    , m_menuButton(new EllipsisButton(this))
    , m_wash(new MotionValue(0.0, this))
{
    // One value drives both the row's hover fill and the ellipsis button's opacity.
    connect(m_wash, &MotionValue::valueChanged, this, [this](double shade) {
        static_cast<EllipsisButton *>(m_menuButton)->setRowShade(shade);
        update();
    });
    connect(m_statusTextFade, &MotionValue::valueChanged, this, [this] { update(); });
    // When the fade ends, the old status texts are dropped and paint stops drawing them.
    connect(m_statusTextFade->animation(), &QVariantAnimation::finished, this, [this] {
        m_leaving.reset();
        update();
    });

    auto *pair = new QHBoxLayout(m_mountedPair);
    pair->setContentsMargins(0, 0, 0, 0);
    pair->setSpacing(int(ActionGap));
    pair->addWidget(m_open);
    pair->addWidget(m_eject);
    // Each control stays against the switch, as it is at rest, while it fades in or out.
    m_main->setHorizontalAlignment(Qt::AlignRight);
    // Three controls share one slot. apply chooses which one shows.
    m_main->addControl(m_spinner, ControlSwap::Transition::opacity);
    m_main->addControl(m_mountedPair, ControlSwap::Transition::opacity);
    m_main->addControl(m_connect, ControlSwap::Transition::opacity);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(m_latency, &NumericText::changed, this, [this] { update(); });

    // The buttons act on the spec from the last refresh.
    connect(m_connect, &QAbstractButton::clicked, this, [this] { m_store.mount(m_values.spec); });
    connect(m_open, &QAbstractButton::clicked, this, [this] { m_store.open(m_values.spec); });
    connect(m_eject, &QAbstractButton::clicked, this, [this] { m_store.unmount(m_values.spec, false); });
    // Sets the opposite of the keepConnected value in the last snapshot.
    connect(m_hold, &QAbstractButton::clicked, this,
            [this] { m_store.setKeepConnected(m_values.spec, !m_values.spec.keepConnected); });
    connect(m_menuButton, &QAbstractButton::clicked, this, [this] {
        QMenu *menu = buildMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // Opens just below the ellipsis button. The menu deletes itself when closed.
        menu->popup(m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height())));
    });

    // Stays hidden until the values carry a total. apply uses the hidden state to tell that the
    // bar is being shown for the first time.
    m_capacity->hide();
    m_values = valuesOf(store, spec, QDateTime::currentDateTimeUtc());
    // An empty caption makes the first refresh see a change and run apply.
    m_values.caption.clear(); // force the first apply()
    refresh(spec);
}

BoardLine::~BoardLine() = default;

// Gathers everything the row shows. Latency samples come from the server tracker found by server
// key, and mount state comes from the runtime entry found by id. Either may be missing, which
// leaves the defaults.
BoardLine::Values BoardLine::valuesOf(const ShareStore &store, const ShareSpec &spec, const QDateTime &now)
{
    Values v;
    v.spec = spec;
    v.server = store.serverLabel(spec);
    v.status = store.status(spec);
    v.caption = v.status.caption(now);
    const auto tracker = store.servers().constFind(spec.serverKey());
    if (tracker != store.servers().constEnd()) {
        v.samples = tracker->samples;
        v.lastLatency = tracker->lastLatency();
        v.averageLatency = tracker->averageLatency();
    }
    // The gap stamp is looked up only for a broken line.
    if (v.status.continuity() == LineContinuity::broken)
        v.stamp = store.gapStamp(spec);
    const auto runtime = store.runtime().constFind(spec.id);
    if (runtime != store.runtime().constEnd()) {
        v.hasVolume = runtime->volume.has_value();
        v.busy = runtime->busy;
        // A held-out note always wins. Otherwise the runtime's last error shows only when the line
        // is neither connected nor connecting.
        const bool shown = v.status.kind != ShareStatus::Kind::connected && v.status.kind != ShareStatus::Kind::connecting;
        v.error = store.heldOutNote(spec);
        if (!v.error && runtime->lastError && shown)
            v.error = runtime->lastError;
        // A total is taken only from a mounted volume with healthy figures and a positive total,
        // so apply never divides by zero.
        if (runtime->volume && runtime->health && runtime->health->isHealthy() && runtime->health->total > 0) {
            v.total = runtime->health->total;
            v.available = runtime->health->available;
        }
    }
    return v;
}

void BoardLine::refresh(const ShareSpec &spec)
{
    Values next = valuesOf(m_store, spec, QDateTime::currentDateTimeUtc());
    // Identical values leave the row untouched, with no layout and no repaint.
    if (next == m_values)
        return;
    const std::optional<MotionSpec> animation = changeAnimation(next);
    m_values = std::move(next);
    apply(animation ? &*animation : nullptr);
}

// Chooses how a change moves. A hidden row changes at once. A change of status or mount state gets
// the spring. Anything else follows the motion already running, if there is one, and is otherwise
// immediate.
std::optional<MotionSpec> BoardLine::changeAnimation(const Values &next) const
{
    if (!isVisible())
        return std::nullopt;
    if (next.status != m_values.status || next.hasVolume != m_values.hasVolume)
        return Motion::effective(Motion::spring());
    if (const MotionSpec *running = Motion::current())
        return *running;
    return std::nullopt;
}

void BoardLine::apply(const MotionSpec *animation)
{
    const Values &v = m_values;
    // Every status but idle lights the protocol tag.
    const bool active = v.status.kind != ShareStatus::Kind::idle;
    m_tag->setProto(v.spec.proto);
    m_tag->setActive(active);
    m_line->setParams(SignalLine::Params{v.samples, v.status.continuity(), 40, v.stamp, 1.7, 4});
    m_latency->setText(Fmt::ms(v.lastLatency));
    if (v.total) {
        // For example, a total of 100 GB with 25 GB available gives 0.75 used.
        const double used = 1.0 - double(*v.available) / double(*v.total);
        const bool firstShown = m_capacity->isHidden();
        m_capacity->setUsed(used);
        if (firstShown) // a bar that appears starts at its value; later changes ease
            m_capacity->fill()->setTarget(CapacityRule::fillFraction(used), nullptr);
    }
    m_capacity->setVisible(v.total.has_value());

    const bool busy = v.busy || v.status.kind == ShareStatus::Kind::connecting;
    // A busy or connecting line shows the spinner. Otherwise a mounted line shows the open and
    // eject pair, and any other line shows connect.
    QWidget *main = busy ? static_cast<QWidget *>(m_spinner) : v.hasVolume ? m_mountedPair : m_connect;
    m_main->setCurrent(main, animation);
    m_open->setHelp(ManagerTexts::openHelp(v.spec.name));
    m_open->setToolTip(PlainText::tooltip(m_open->help()));
    m_eject->setHelp(v.status.kind == ShareStatus::Kind::stale ? ManagerTexts::staleEjectHelp()
                                                               : ManagerTexts::ejectHelp(v.spec.name));
    m_eject->setToolTip(PlainText::tooltip(m_eject->help()));
    m_connect->setHelp(ManagerTexts::connectHelp(v.spec.name));
    m_connect->setToolTip(PlainText::tooltip(m_connect->help()));
    m_hold->setOn(v.spec.keepConnected);
    // Compares against the name before setAccessibleName below, so the anchors are renamed only
    // when the share's name changes.
    if (accessibleName() != v.spec.name) {
        demoAnchor(this, QStringLiteral("board-") + v.spec.name);
        demoAnchor(m_connect, QStringLiteral("boardConnect-") + v.spec.name);
    }
    setAccessibleName(v.spec.name);
    setAccessibleDescription(v.status.label());
    // The caption and the error fade from the old texts to the new ones; the rest of the
    // row is placed anew.
    if (animation && m_geometry && (m_geometry->captionText != v.caption || m_geometry->errorText != v.error)) {
        // Moves the current layout aside before place replaces it. The new status texts then fade
        // in from 0 to 1.
        m_leaving = std::move(m_geometry);
        m_statusTextFade->replay(0.0, 1.0, animation);
    }
    // Needed after every apply, because m_geometry was either moved out above or no longer matches
    // the values.
    place();
    update();
}

QString BoardLine::pathText() const
{
    return QStringLiteral("/") + m_values.spec.path;
}

QString BoardLine::latencyText() const
{
    return Fmt::ms(m_values.lastLatency);
}

QString BoardLine::averageText() const
{
    // A dash stands in when there is no average yet.
    return QStringLiteral("avg ")
        + (m_values.averageLatency ? Fmt::latencyNumber(*m_values.averageLatency) : QStringLiteral("—"));
}

QString BoardLine::spaceText() const
{
    if (m_values.total)
        return Fmt::bytes(*m_values.available) + QStringLiteral(" free");
    // Without a total, the text tells a mounted volume of unknown size apart from an unmounted
    // line.
    return m_values.hasVolume ? ManagerTexts::sizeUnknown() : ManagerTexts::notMounted();
}

QString BoardLine::spaceHelp() const
{
    // Empty without a total. The tooltip code checks for a total before asking for this text.
    if (!m_values.total)
        return {};
    return Fmt::bytes(*m_values.available) + QStringLiteral(" free of ") + Fmt::bytes(*m_values.total);
}

// Computed only from the widget's size and the current values, so it can be rebuilt at any time,
// as the tooltip code does.
BoardLine::Geometry BoardLine::geometry() const
{
    Geometry g;
    g.columns = BoardColumns::forWidth(width());
    const double contentTop = VerticalPadding;
    const double contentHeight = height() - 2 * VerticalPadding;
    const double mid = contentTop + contentHeight / 2;

    // Identity: name over path, the badge's centre 4 points above the name's baseline.
    const Fonts &f = fonts();
    const double nameH = lineHeightOf(f.nameMetrics);
    const double pathH = lineHeightOf(f.monoMetrics);
    // The name and path sit 3 points apart, centred as a block on the row's middle.
    const double identityTop = mid - (nameH + 3 + pathH) / 2;
    const QSize tag = m_tag->sizeHint();
    const double textX = g.columns.identityX + tag.width() + 10;
    const double identityRight = g.columns.identityX + BoardColumns::identityWidth;
    g.name = QRectF(textX, identityTop, identityRight - textX, nameH);
    g.path = QRectF(textX, g.name.bottom() + 3, identityRight - textX, pathH);
    const double nameBaseline = g.name.top() + f.nameMetrics.ascent();
    g.tagCentre = QPointF(g.columns.identityX + tag.width() / 2.0, nameBaseline - 4);

    // Line column: the signal line, then caption, error and host.
    const double captionH = lineHeightOf(f.captionMetrics);
    // The signal line and caption row, 5 points apart, centred as a block.
    const double lineTop = mid - (LineHeight + 5 + captionH) / 2;
    g.line = QRectF(g.columns.lineX, lineTop, g.columns.lineWidth, LineHeight);
    const double rowTop = g.line.bottom() + 5;
    const double captionW = std::ceil(f.captionMetrics.horizontalAdvance(m_values.caption));
    g.caption = QRectF(g.columns.lineX, rowTop, captionW, captionH);
    const double lineRight = g.columns.lineX + g.columns.lineWidth;
    const double hostW = std::ceil(f.monoMetrics.horizontalAdvance(m_values.server));
    double errorW = 0;
    if (m_values.error) {
        const double wanted = std::ceil(f.smallMetrics.horizontalAdvance(*m_values.error));
        // The host gives way first; the error keeps what is left after the caption.
        const double room = lineRight - g.caption.right() - Theme::Space::s - 4;
        // The error takes as much as it wants, up to the room left. With negative room it gets 0
        // width, and add then skips it.
        errorW = qBound(0.0, wanted, room);
    }
    g.error = QRectF(g.caption.right() + Theme::Space::s, rowTop, errorW, captionH);
    // The host is right-aligned and shrinks to whatever the error or caption leaves; it gets zero
    // width when nothing is left.
    const double hostLeftLimit = (m_values.error ? g.error.right() : g.caption.right()) + Theme::Space::s + 4;
    const double hostShown = qMax(0.0, qMin(hostW, lineRight - hostLeftLimit));
    g.host = QRectF(lineRight - hostShown, rowTop, hostShown, captionH);

    // Figures: latency and average on one baseline, then the space block.
    const double figureH = lineHeightOf(f.figureMetrics);
    const double spaceH = lineHeightOf(f.monoMetrics);
    // Same height sum as the figures column in sizeHint, so the block is centred the same way it
    // was measured.
    const double blockH = figureH + 4 + spaceH + 3 + 4;
    const double figuresTop = mid - blockH / 2;
    const double latencyW = std::ceil(f.figureMetrics.horizontalAdvance(latencyText())) + 2;
    g.latency = QRectF(g.columns.figuresX, figuresTop, latencyW, figureH);
    g.average = QRectF(g.latency.right() + 6, figuresTop,
                       qMax(0.0, g.columns.figuresX + BoardColumns::figuresWidth - g.latency.right() - 6), figureH);
    g.space = QRectF(g.columns.figuresX, g.latency.bottom() + 4, BoardColumns::figuresWidth, spaceH);
    g.spaceRule = QRectF(g.columns.figuresX, g.space.bottom() + 3, BoardColumns::figuresWidth, 3);
    g.actionsMid = mid;

    g.add(g.name, f.name, f.nameMetrics, Theme::ink, m_values.spec.name, Qt::ElideRight);
    g.add(g.path, f.mono, f.monoMetrics, Theme::ink3, pathText(), Qt::ElideMiddle);
    g.captionText = m_values.caption;
    g.errorText = m_values.error;
    // Records a run's index only when add actually appended one, so statusRuns never points at a
    // skipped text.
    const auto addStatusText = [&](auto &&...args) {
        const qsizetype before = g.runs.size();
        g.add(args...);
        if (g.runs.size() > before)
            g.statusRuns.append(before);
    };
    addStatusText(g.caption.adjusted(0, 0, 2, 0), f.caption, f.captionMetrics, Theme::ink2, m_values.caption, Qt::ElideNone);
    if (m_values.error)
        addStatusText(g.error, f.small, f.smallMetrics, Theme::ink3, *m_values.error, Qt::ElideRight);
    g.add(g.host, f.mono, f.monoMetrics, Theme::ink3, m_values.server, Qt::ElideMiddle);
    // The average sits on the latency's baseline.
    const QFontMetricsF averageMetrics(f.average);
    const double baseline = g.latency.top() + f.figureMetrics.ascent();
    // The top is placed so the average's baseline matches the latency's, even though the two fonts
    // differ.
    g.add(QRectF(g.average.left(), baseline - averageMetrics.ascent(), g.average.width(), averageMetrics.height()),
          f.average, averageMetrics, Theme::ink3, averageText(), Qt::ElideNone);
    // The free-space text is in stronger ink only when a real total is known.
    g.add(g.space, f.mono, f.monoMetrics, m_values.total ? Theme::ink2 : Theme::ink3, spaceText(), Qt::ElideRight);
    return g;
}

void BoardLine::place()
{
    // Rebuilt on resize and after apply. paint also builds it if none exists yet.
    m_geometry = std::make_unique<Geometry>(geometry());
    const Geometry &g = *m_geometry;
    const QSize tag = m_tag->sizeHint();
    m_tag->setGeometry(int(std::lround(g.tagCentre.x() - tag.width() / 2.0)),
                       int(std::lround(g.tagCentre.y() - tag.height() / 2.0)), tag.width(), tag.height());
    m_line->setGeometry(g.line.toRect());
    const int ruleH = m_capacity->sizeHint().height();
    m_capacity->setGeometry(int(g.spaceRule.left()), int(std::lround(g.spaceRule.center().y() - ruleH / 2.0)),
                            int(g.spaceRule.width()), ruleH);

    // Actions, right to left: the menu, the switch, then the main control.
    double right = g.columns.actionsX + BoardColumns::actionsWidth;
    // Each widget is placed right to left: subtract its width, centre it on the actions' middle,
    // then leave a 6-point gap.
    const auto put = [&](QWidget *widget) {
        const QSize size = widget->size();
        right -= size.width();
        widget->move(int(std::lround(right)), int(std::lround(g.actionsMid - size.height() / 2.0)));
        right -= ActionGap;
    };
    // Never smaller than 20 × 22, even if the size hint says otherwise.
    m_menuButton->resize(m_menuButton->sizeHint().expandedTo(QSize(20, 22)));
    put(m_menuButton);
    put(m_hold);
    // The swap widget's size can change with its current control, so it is resized before placing.
    m_main->resize(m_main->sizeHint());
    put(m_main);
}

QSize BoardLine::sizeHint() const
{
    const Fonts &f = fonts();
    const double lineColumn = LineHeight + 5 + lineHeightOf(f.captionMetrics);
    const double identity = lineHeightOf(f.nameMetrics) + 3 + lineHeightOf(f.monoMetrics);
    const double figures = lineHeightOf(f.figureMetrics) + 4 + lineHeightOf(f.monoMetrics) + 3 + 4;
    // The row is as tall as its tallest column plus 12 points of padding above and below.
    const double content = qMax(lineColumn, qMax(identity, figures));
    return QSize(int(BoardColumns::minimumWidth()), int(std::ceil(content + 2 * VerticalPadding)));
}

QSize BoardLine::minimumSizeHint() const
{
    return sizeHint();
}

void BoardLine::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void BoardLine::setHover(bool hover)
{
    if (hover == m_hover)
        return;
    m_hover = hover;
    // Fades the hover wash in or out over 0.12.
    m_wash->animateTo(hover ? 1.0 : 0.0, Motion::easeOut(0.12));
}

void BoardLine::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    setHover(true);
}

void BoardLine::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHover(false);
}

void BoardLine::paintEvent(QPaintEvent *)
{
    ++m_paints;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const Appearance appearance = Theme::appearance(this);
    // The wash fill is skipped entirely at 0.
    if (m_wash->value() > 0.0)
        painter.fillRect(rect(), Theme::wash.opacity(m_wash->value()).resolve(appearance));
    if (!m_geometry)
        place();
    const Geometry &g = *m_geometry;
    const Fonts &f = fonts();
    // Fades only while old texts exist and the animation runs; otherwise every run draws at full
    // opacity.
    const bool fading = m_leaving && m_statusTextFade->isAnimating();
    const double fadeIn = qBound(0.0, m_statusTextFade->value(), 1.0);
    const auto draw = [&](const Geometry::Run &run, double opacity) {
        painter.setOpacity(opacity);
        painter.setFont(*run.font);
        painter.setPen(run.color.resolve(appearance));
        painter.drawStaticText(run.at, run.text);
    };
    for (qsizetype i = 0; i < g.runs.size(); ++i)
        draw(g.runs.at(i), fading && g.statusRuns.contains(i) ? fadeIn : 1.0);
    if (fading) {
        for (qsizetype i : std::as_const(m_leaving->statusRuns))
            draw(m_leaving->runs.at(i), 1.0 - fadeIn);
    }
    painter.setOpacity(1.0);
    painter.setFont(f.figure);
    // Full ink when there is a last latency, faint otherwise.
    painter.setPen((m_values.lastLatency ? Theme::ink : Theme::ink3).resolve(appearance));
    m_latency->paint(&painter, g.latency, Qt::AlignLeft | Qt::AlignVCenter);
    // With no total the capacity bar is hidden, and a dotted rule takes its place.
    if (!m_values.total)
        LineShape::dotted(&painter, g.spaceRule, Theme::rule.resolve(appearance), 1.5, 3);
}

void BoardLine::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Nothing runs for a row out of sight: a caption on its way in is simply there.
    m_statusTextFade->setTarget(1.0, nullptr);
    m_leaving.reset();
}

void BoardLine::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = buildMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

bool BoardLine::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        // Uses a fresh layout from the current size and values.
        const Geometry g = geometry();
        const QPointF at = help->pos();
        QString tip;
        const QRectF identity(g.name.left(), g.name.top(), g.name.width(), g.path.bottom() - g.name.top());
        // Checked in order: the identity block, then the error, then the space block.
        if (identity.contains(at))
            tip = m_values.spec.displayURL();
        else if (m_values.error && g.error.contains(at))
            tip = *m_values.error;
        else if (m_values.total && QRectF(g.space.topLeft(), g.spaceRule.bottomRight()).contains(at))
            tip = spaceHelp();
        // With no tip, any visible tooltip is hidden. The event is still reported as handled.
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), PlainText::tooltip(tip), this);
        }
        return true;
    }
    return QWidget::event(event);
}

QMenu *BoardLine::buildMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    const QUuid id = m_values.spec.id;
    // Every action looks the line up again: it may have been edited or removed meanwhile.
    const auto withSpec = [this, id](auto run) {
        return [this, id, run] {
            for (const ShareSpec &spec : m_store.shares()) {
                if (spec.id == id) {
                    run(spec);
                    return;
                }
            }
        };
    };
    connect(menu->addAction(ManagerTexts::edit()), &QAction::triggered, this,
            withSpec([this](const ShareSpec &spec) { m_store.setEditor(ShareEditorRequest::make(spec)); }));
    QAction *keep = menu->addAction(ManagerTexts::keepConnected());
    keep->setCheckable(true);
    // The check mark reflects the snapshot at the time the menu is built.
    keep->setChecked(m_values.spec.keepConnected);
    connect(keep, &QAction::toggled, this, [this, withSpec](bool on) {
        withSpec([this, on](const ShareSpec &spec) { m_store.setKeepConnected(spec, on); })();
    });
    connect(menu->addAction(ManagerTexts::copyAddress()), &QAction::triggered, this,
            withSpec([this](const ShareSpec &spec) { m_store.copyAddress(spec); }));
    // Offered only if the line is mounted when the menu is built.
    if (m_store.isMounted(m_values.spec)) {
        connect(menu->addAction(ManagerTexts::forceEject()), &QAction::triggered, this,
                withSpec([this](const ShareSpec &spec) { m_store.unmount(spec, true); }));
    }
    menu->addSeparator();
    // Removal goes through a confirmation dialog rather than deleting at once.
    connect(menu->addAction(ManagerTexts::removeFromQuillmere()), &QAction::triggered, this, [this] { confirmRemove(); });
    return menu;
}

QMessageBox *BoardLine::confirmRemove()
{
    const Confirmation confirmation{ManagerTexts::removeTitle(m_values.spec.name),
                                    m_store.isMounted(m_values.spec) ? ManagerTexts::removeMounted()
                                                                     : ManagerTexts::removeUnmounted(),
                                    ManagerTexts::remove(), ManagerTexts::cancel()};
    const QUuid id = m_values.spec.id;
    // Captures the store pointer and the id, not the snapshot, so the share is found again when
    // the user confirms.
    return confirmation.present(this, &m_store, [store = &m_store, id] {
        for (const ShareSpec &spec : store->shares()) {
            if (spec.id == id) {
                const ShareSpec removed = spec; // the store's list changes under the call
                store->deleteShare(removed);
                return;
            }
        }
    });
}
