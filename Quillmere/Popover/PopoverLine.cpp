/*
 * One popover row for a share: protocol tag, name, a rolling status figure, a latency line, the
 * host, an optional note, and a column that swaps between spinner, eject and connect. Everything
 * shown is read from the store in sync. refresh calls sync with animation only while the row is
 * visible, and showEvent calls it without. m_shownStatus and m_shownVolume remember the last shown
 * state, so the next sync can tell what changed and choose a motion. The buttons and context menu
 * call into the store, and Edit goes through PopoverActions::showManager.
 */
#include "PopoverLine.h"

#include "BusySpinner.h"
#include "ControlSwap.h"
#include "DemoAnchors.h"
#include "FadeIn.h"
#include "Fmt.h"
#include "LeavingPicture.h"
#include "LineActionButton.h"
#include "Motion.h"
#include "MotionValue.h"
#include "PlainText.h"
#include "ProtoTag.h"
#include "RollingText.h"
#include "ShareStore.h"
#include "SignalLine.h"
#include "Theme.h"
#include "ThemeText.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int SideInset = 14;
constexpr int HostWidth = 118;
constexpr int ActionWidth = 26;

// A copy of the share's server tracker, or nullopt when the store has none for its server key.
std::optional<ReachabilityTracker> trackerOf(const ShareStore &store, const ShareSpec &spec)
{
    const auto it = store.servers().constFind(spec.serverKey());
    if (it == store.servers().cend())
        return std::nullopt;
    return *it;
}

std::optional<ShareRuntime> runtimeOf(const ShareStore &store, const ShareSpec &spec)
{
    const auto it = store.runtime().constFind(spec.id);
    if (it == store.runtime().cend())
        return std::nullopt;
    return *it;
}

} // namespace

// The initial texts come from spec, but setSpec runs after the layout is built because sync reads
// and moves the child widgets.
PopoverLine::PopoverLine(ShareStore &store, const ShareSpec &spec, PopoverActions actions, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_spec(spec)
    , m_actions(std::move(actions))
    , m_tag(new ProtoTag(spec.proto, std::nullopt, false, this))
    , m_name(new ThemeText(spec.name, Theme::Typo::bodyStrong(), Theme::ink, this))
    , m_figure(new RollingText(Theme::systemFont(11, QFont::Medium, true), Theme::ink2, this))
    , m_line(new SignalLine(this))
    , m_host(new ThemeText(store.serverLabel(spec), Theme::systemFont(10, QFont::Normal, true), Theme::ink3, this))
    , m_note(new ThemeText(QString(), Theme::Typo::small(), Theme::ink3, this))
    , m_spinner(new BusySpinner(this))
    , m_eject(new LineActionButton(QStringLiteral("eject"), QString(), false, this))
    , m_connect(new LineActionButton(QStringLiteral("power"), QString(), true, this))
    , m_column(new ControlSwap(this))
    , m_hover(new MotionValue(0, this))
{
    setAttribute(Qt::WA_Hover);
    m_name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_host->setElideMode(Qt::ElideMiddle);
    m_host->setMaximumWidth(HostWidth);
    m_line->setFixedHeight(16);
    m_line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto *top = new QHBoxLayout;
    top->setSpacing(int(Theme::Space::s));
    top->addWidget(m_tag);
    top->addWidget(m_name, 0);
    top->addStretch(1);
    top->addSpacing(4 - int(Theme::Space::s));
    top->addWidget(m_figure);

    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(6);
    bottom->addWidget(m_line, 1);
    bottom->addWidget(m_host);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addLayout(top);
    texts->addLayout(bottom);
    m_note->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_note->hide();
    texts->addWidget(m_note);

    // A fixed width keeps the row from reflowing when the column swaps controls.
    m_column->setFixedWidth(ActionWidth);
    m_column->addControl(m_spinner, ControlSwap::Transition::opacity);
    m_column->addControl(m_eject, ControlSwap::Transition::scaleAndOpacity);
    m_column->addControl(m_connect, ControlSwap::Transition::scaleAndOpacity);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(SideInset, 8, SideInset, 8);
    row->setSpacing(int(Theme::Space::s));
    row->addLayout(texts, 1);
    row->addWidget(m_column);

    // The clicks read m_spec when they happen, so they act on whatever spec setSpec last gave.
    connect(m_connect, &QAbstractButton::clicked, this, [this] { m_store.mount(m_spec); });
    connect(m_eject, &QAbstractButton::clicked, this, [this] { m_store.unmount(m_spec, false); });
    connect(m_hover, &MotionValue::valueChanged, this, qOverload<>(&QWidget::update));

    setSpec(spec);
}

void PopoverLine::setSpec(const ShareSpec &spec)
{
    m_spec = spec;
    m_tag->setProto(spec.proto);
    m_name->setText(spec.name);
    demoAnchor(m_connect, QStringLiteral("connect-") + spec.name);
    refresh();
}

void PopoverLine::refresh()
{
    sync(isVisible());
}

void PopoverLine::sync(bool animate)
{
    // Each value is looked up once per refresh and handed down.
    const ShareStatus status = m_store.status(m_spec);
    const std::optional<ReachabilityTracker> tracker = trackerOf(m_store, m_spec);
    const std::optional<ShareRuntime> runtime = runtimeOf(m_store, m_spec);
    // Another line on the same host but another port makes this one's label name its port.
    m_host->setText(m_store.serverLabel(m_spec));
    const std::optional<QString> note = m_store.heldOutNote(m_spec);
    m_note->setText(note.value_or(QString()));
    m_note->setToolTip(note ? PlainText::tooltip(*note) : QString());
    m_note->setVisible(note.has_value());

    // A new status moves the whole row with the spring: the figure rolls and eases to its
    // colour, the badge and the line cross-fade to their new look. Other changes of the
    // figure roll with the store's animated change, if one runs.
    const bool statusChanged = animate && m_shownStatus && *m_shownStatus != status;
    const MotionSpec spring = Motion::effective(Motion::spring());
    const MotionSpec *rowMotion = statusChanged ? &spring : nullptr;
    // The spring is used for a status change; otherwise Motion::current() is used while animating;
    // otherwise the change is immediate.
    const MotionSpec *figureMotion = rowMotion ? rowMotion : animate ? Motion::current() : nullptr;
    m_figure->setText(figure(status, tracker), figureMotion);
    m_figure->setColor(status.kind == ShareStatus::Kind::connected ? Theme::ink : Theme::ink2, figureMotion);
    // Pins the figure's width to the new text's hint on every sync.
    m_figure->setFixedWidth(m_figure->sizeHint().width());

    const bool active = status.kind != ShareStatus::Kind::idle;
    // The tag cross-fades only when its active state actually flips during a status change.
    if (rowMotion && active != m_tag->isActive())
        crossFade(m_tag, *rowMotion, [&] { m_tag->setActive(active); });
    else
        m_tag->setActive(active);

    SignalLine::Params params;
    params.samples = tracker ? tracker->samples : QList<LatencySample>{};
    params.continuity = status.continuity();
    params.capacity = 32;
    params.stamp = params.continuity == LineContinuity::broken ? m_store.gapStamp(m_spec) : std::nullopt;
    params.thickness = 1.4;
    params.nodeRadius = 3;
    // The line cross-fades only when its parameters differ, so an unchanged line is not redrawn
    // through a fade.
    if (rowMotion && params != m_line->params())
        crossFade(m_line, *rowMotion, [&] { m_line->setParams(params); });
    else
        m_line->setParams(params);

    const bool hasVolume = runtime && runtime->volume;
    // Busy wins over eject, and eject wins over connect. A runtime that is busy and has a volume
    // shows the spinner.
    Action action = Action::connect;
    if ((runtime && runtime->busy) || status.kind == ShareStatus::Kind::connecting)
        action = Action::busy;
    else if (hasVolume)
        action = Action::eject;
    const std::optional<MotionSpec> animation =
        animate && action != m_action ? swapAnimation(hasVolume, status) : std::nullopt;
    // The remembered state is updated only after swapAnimation has compared against the old
    // values.
    m_shownVolume = hasVolume;
    m_shownStatus = status;
    setAction(action, status, animation ? &*animation : nullptr);
}

// Checks run in order, so a volume change takes the snappy motion even when the status changed
// too.
std::optional<MotionSpec> PopoverLine::swapAnimation(bool hasVolume, const ShareStatus &status) const
{
    // The column's own animation follows the volume (connect and eject trade places); a
    // swap that comes with a new status moves with the row; otherwise the store's own
    // animated change, if one is running, carries it.
    if (m_shownVolume && *m_shownVolume != hasVolume)
        return Motion::effective(Motion::snappy());
    if (m_shownStatus && *m_shownStatus != status)
        return Motion::effective(Motion::spring());
    if (const MotionSpec *running = Motion::current())
        return *running;
    return std::nullopt;
}

void PopoverLine::setAction(Action action, const ShareStatus &status, const MotionSpec *animation)
{
    m_action = action;
    // actionButton reads m_action, which is why m_action is set first. The busy action shows the
    // spinner.
    QWidget *shown = action == Action::busy ? static_cast<QWidget *>(m_spinner) : actionButton();
    m_column->setCurrent(shown, animation);
    const bool stale = status.kind == ShareStatus::Kind::stale;
    m_eject->setHelp((stale ? QStringLiteral("Force eject ") : QStringLiteral("Eject ")) + m_spec.name);
    m_connect->setHelp(QStringLiteral("Connect ") + m_spec.name);
}

void PopoverLine::setSeparator(bool shown)
{
    // Returns early when nothing changes, which avoids a needless change of margins and a repaint.
    if (shown == m_separator)
        return;
    m_separator = shown;
    // The hairline takes its own pixel below the row's padding.
    layout()->setContentsMargins(SideInset, 8, SideInset, shown ? 9 : 8);
    update();
}

QString PopoverLine::figure(const ShareStatus &status, const std::optional<ReachabilityTracker> &tracker)
{
    return figure(status, tracker, QDateTime::currentDateTimeUtc());
}

QString PopoverLine::figure(const ShareStatus &status, const std::optional<ReachabilityTracker> &tracker,
                            const QDateTime &now)
{
    // The connected case formats the latency even when it is missing. The idle case shows the last
    // latency, or "off" when there is none. Every other kind shows its caption in lower case.
    const std::optional<double> latency = tracker ? tracker->lastLatency() : std::nullopt;
    switch (status.kind) {
    case ShareStatus::Kind::connected:
        return Fmt::ms(latency);
    case ShareStatus::Kind::idle:
        return latency ? Fmt::ms(latency) : QStringLiteral("off");
    default:
        return status.caption(now).toLower();
    }
}

QString PopoverLine::figureText() const
{
    return m_figure->text();
}

bool PopoverLine::isMoving() const
{
    // Any LeavingPicture child also counts as movement.
    return m_figure->isAnimating() || m_column->isAnimating() || findChild<LeavingPicture *>();
}

LineActionButton *PopoverLine::actionButton() const
{
    switch (m_action) {
    case Action::eject:
        return m_eject;
    case Action::connect:
        return m_connect;
    case Action::busy:
        break;
    }
    // Null while busy.
    return nullptr;
}

QMenu *PopoverLine::lineMenu(QWidget *parent)
{
    // The actions capture a copy of the spec and a reference to the store, so they act on the
    // share as it was when the menu opened. Using the menu as the connection context ends the
    // connections with the menu.
    auto *menu = new QMenu(parent);
    const ShareSpec spec = m_spec;
    ShareStore &store = m_store;
    if (store.isMounted(spec)) {
        connect(menu->addAction(QStringLiteral("Open in the File Manager")), &QAction::triggered, menu,
                [&store, spec] { store.open(spec); });
        connect(menu->addAction(QStringLiteral("Eject")), &QAction::triggered, menu,
                [&store, spec] { store.unmount(spec, false); });
        connect(menu->addAction(QStringLiteral("Force Eject")), &QAction::triggered, menu,
                [&store, spec] { store.unmount(spec, true); });
    } else {
        connect(menu->addAction(QStringLiteral("Connect")), &QAction::triggered, menu,
                [&store, spec] { store.mount(spec); });
    }
    menu->addSeparator();
    QAction *keep = menu->addAction(QStringLiteral("Keep Connected"));
    keep->setCheckable(true);
    keep->setChecked(spec.keepConnected);
    connect(keep, &QAction::toggled, menu, [&store, spec](bool on) { store.setKeepConnected(spec, on); });
    connect(menu->addAction(QStringLiteral("Copy Address")), &QAction::triggered, menu,
            [&store, spec] { store.copyAddress(spec); });
    // showManager is captured by value; an empty function is simply skipped.
    connect(menu->addAction(QStringLiteral("Edit…")), &QAction::triggered, menu, [show = m_actions.showManager, spec] {
        if (show)
            show(ManagerPage::shares, false, spec);
    });
    return menu;
}

QSize PopoverLine::sizeHint() const
{
    // The width is fixed at 380; the height comes from the layout.
    return QSize(380, QWidget::sizeHint().height());
}

void PopoverLine::showEvent(QShowEvent *event)
{
    // Whatever changed while the popover was closed is shown as it is now, not played back.
    sync(false);
    QWidget::showEvent(event);
}

void PopoverLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_hover->value() > 0) {
        QColor wash = Theme::wash.resolve(this);
        // The wash's alpha is scaled by the hover value as it animates between 0 and 1.
        wash.setAlphaF(wash.alphaF() * m_hover->value());
        painter.fillRect(rect(), wash);
    }
    if (m_separator)
        painter.fillRect(QRect(SideInset, height() - 1, width() - SideInset, 1), Theme::rule.resolve(this));
}

void PopoverLine::enterEvent(QEnterEvent *event)
{
    // Hover fades in and out over 0.12 s.
    m_hover->animateTo(1, Motion::easeOut(0.12));
    QWidget::enterEvent(event);
}

void PopoverLine::leaveEvent(QEvent *event)
{
    m_hover->animateTo(0, Motion::easeOut(0.12));
    QWidget::leaveEvent(event);
}

void PopoverLine::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = lineMenu(this);
    // A new menu is made for each right-click and deleted once it closes; popup does not block.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
