/*
 * Builds the tray popover's header, route row, scrolling list of share rows and "Also mounted"
 * volume rows, empty state and footer, then keeps them in step with the store. A store change goes
 * to storeChanged, which refreshes with animation while the view is visible and otherwise only
 * marks it stale, so showEvent catches up in one step. Each refresh rolls the summary, chooses
 * between the list and the empty state, syncs rows through the KeyedList factory, rebuilds volume
 * rows only when their list differs, caps the scroll height and rechains Tab order. When the
 * number of lines changes on screen, the body eases through m_bodyHeight, whose every change
 * reapplies the height and emits contentResized.
 */
#include "PopoverView.h"

#include "DemoAnchors.h"
#include "FadeIn.h"
#include "Hairline.h"
#include "Kicker.h"
#include "KeyedList.h"
#include "LeavingPicture.h"
#include "LineMark.h"
#include "Motion.h"
#include "MotionValue.h"
#include "PlainText.h"
#include "PopoverButton.h"
#include "PopoverLine.h"
#include "PopoverPlacement.h"
#include "PrimaryButtonStyle.h"
#include "ProtoTag.h"
#include "QuietButtonStyle.h"
#include "RollingText.h"
#include "RouteSwitch.h"
#include "ScrollToFocus.h"
#include "TabChain.h"
#include "ShareStore.h"
#include "SignalLine.h"
#include "Theme.h"
#include "ThemeText.h"
#include "ToastOverlay.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Horizontal margin shared by the header, the footer and the "Also mounted" rows, so their
// contents line up.
constexpr int Inset = 14;

// Builds the Save and Open buttons of a volume row; auto-default is off so the button never
// becomes a dialog's default button when it takes focus.
QPushButton *quietButton(const QString &label, const QString &help, QWidget *parent)
{
    auto *button = new QPushButton(label, parent);
    QuietButtonStyle::apply(button, true);
    button->setAutoDefault(false);
    button->setToolTip(PlainText::tooltip(help));
    return button;
}

} // namespace

PopoverView::PopoverView(ShareStore &store, PopoverActions actions, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_actions(std::move(actions))
{
    // The width is fixed at Width (380), so only the height follows the content and the hosting
    // window refits on contentResized.
    setFixedWidth(Width);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    layout->addWidget(makeHeader());

    m_routeRow = new QWidget(this);
    auto *routeLayout = new QHBoxLayout(m_routeRow);
    routeLayout->setContentsMargins(int(Theme::Space::m), 0, int(Theme::Space::m), int(Theme::Space::s));
    // The route switch's callback opens the manager on its profiles page, without starting a new
    // share.
    m_routes = new RouteSwitch(store, [this] { call(ManagerPage::profiles, false); }, m_routeRow);
    routeLayout->addWidget(m_routes);
    layout->addWidget(m_routeRow);

    layout->addWidget(new Hairline(this));

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Tab goes to the rows' buttons, and the list follows them; a stop on the list itself
    // would show nothing.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    ScrollToFocus::follow(m_scroll);
    // Built without a parent: setWidget below reparents it into the scroll area's viewport.
    m_list = new QWidget;
    m_list->setAutoFillBackground(false);
    auto *listLayout = new QVBoxLayout(m_list);
    listLayout->setContentsMargins(0, int(Theme::Space::xs), 0, int(Theme::Space::xs));
    listLayout->setSpacing(0);
    // Keys are share ids without braces, as syncLines makes them; a key that matches no saved
    // share's id gives no row.
    m_rows = new KeyedList([this](const QString &key) -> QWidget * {
        const std::optional<QUuid> id = QUuid::fromString(key);
        for (const ShareSpec &spec : m_store.shares())
            if (spec.id == id)
                return new PopoverLine(m_store, spec, m_actions);
        return nullptr;
    }, m_list);
    listLayout->addWidget(m_rows);

    // Volume rows sit under the share rows inside the same scrolling list; the stretch after them
    // keeps both at the top.
    m_volumes = new QWidget(m_list);
    m_volumeRows = new QVBoxLayout(m_volumes);
    m_volumeRows->setContentsMargins(0, 0, 0, 0);
    m_volumeRows->setSpacing(0);
    listLayout->addWidget(m_volumes);
    listLayout->addStretch(1);
    m_scroll->setWidget(m_list);
    // The panel shows through: the scroll area would fill with the desktop's palette.
    m_list->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);
    // The lines or the empty state, in a body that eases to its new height when the number
    // of lines changes; at rest it takes the height of what it shows.
    m_body = new QWidget(this);
    auto *bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    // The scroll area moves into the body, so the easing height clips the list and the empty state
    // together.
    m_scroll->setParent(m_body);
    bodyLayout->addWidget(m_scroll);
    m_empty = makeEmptyState();
    m_empty->setParent(m_body);
    bodyLayout->addWidget(m_empty);
    layout->addWidget(m_body);
    // Starts at 0; it only drives the body while an ease is under way, and easeBody sets its real
    // start before animating.
    m_bodyHeight = new MotionValue(0.0, this);
    connect(m_bodyHeight, &MotionValue::valueChanged, this, &PopoverView::applyBodyHeight);
    // The last frame may already have reached the target: the end is a change of its own.
    connect(m_bodyHeight->animation(), &QVariantAnimation::finished, this, &PopoverView::applyBodyHeight);

    layout->addWidget(new Hairline(this));
    layout->addWidget(makeFooter());

    // Parented to the view, so it lives and dies with the popover.
    new ToastOverlay(this, m_store, ToastOverlay::Edge::bottom, 52);
    connect(&m_store, &ShareStore::changed, this, &PopoverView::storeChanged);
    // The first fill is not animated; it also clears m_stale, which starts true.
    refresh(false);
}

QWidget *PopoverView::makeHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(Inset, 12, Inset, 10);
    row->setSpacing(int(Theme::Space::s));
    row->addWidget(new LineMark(16, header));
    row->addWidget(new ThemeText(QStringLiteral("Quillmere"), Theme::Typo::heading(), Theme::ink, header));
    row->addStretch(1);
    // Filled by refresh with summary(); its digits roll only when a refresh is animated.
    m_summary = new RollingText(Theme::systemFont(11, QFont::Normal, true), Theme::ink2, header);
    row->addWidget(m_summary);
    m_window = new PopoverButton(QStringLiteral("macwindow"), QString(), Theme::systemFont(12, QFont::Medium),
                                 Theme::ink2, header);
    m_window->setFrame(QSize(24, 22));
    m_window->setHelp(QStringLiteral("Open the Quillmere window"));
    demoAnchor(m_window, QStringLiteral("openManager"));
    // No page: the manager opens without a particular page and without starting a new share.
    connect(m_window, &QAbstractButton::clicked, this, [this] { call(std::nullopt, false); });
    row->addWidget(m_window);
    return header;
}

QWidget *PopoverView::makeEmptyState()
{
    auto *empty = new QWidget(this);
    auto *column = new QVBoxLayout(empty);
    column->setContentsMargins(28, 26, 28, 26);
    column->setSpacing(int(Theme::Space::m));
    // A dotted line serves as the empty state's picture.
    auto *line = new SignalLine({}, LineContinuity::dotted, 40, std::nullopt, 1.6, 3.5, empty);
    line->setFixedSize(220, 18);
    column->addWidget(line, 0, Qt::AlignHCenter);
    auto *title = new ThemeText(QStringLiteral("No lines yet"), Theme::Typo::heading(), Theme::ink, empty);
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto *text = new ThemeText(QStringLiteral("Add an SMB, AFP, NFS or WebDAV share. Quillmere draws it as a line, "
                                              "watches it and reconnects it when it drops."),
                               Theme::Typo::small(), Theme::ink2, empty);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(text);
    m_addLine = new QPushButton(QStringLiteral("Add a Line…"), empty);
    PrimaryButtonStyle::apply(m_addLine, false);
    m_addLine->setAutoDefault(false);
    // Same target as the footer's Add button: the shares page, starting a new share.
    connect(m_addLine, &QPushButton::clicked, this, [this] { call(ManagerPage::shares, true); });
    column->addSpacing(2);
    column->addWidget(m_addLine, 0, Qt::AlignHCenter);
    return empty;
}

QWidget *PopoverView::makeFooter()
{
    auto *footer = new QWidget(this);
    auto *row = new QHBoxLayout(footer);
    // The buttons keep room for their focus rings: the margins and gaps give it back, so
    // that the labels stand where they would without it.
    const QSize room = PopoverButton::focusRoom;
    // With a focus room 3 wide, for example, the left margin becomes 14 − 3 = 11, so the label
    // still starts 14 in.
    row->setContentsMargins(Inset - room.width(), 10 - room.height(), Inset - room.width(), 10 - room.height());
    // Two neighbouring buttons each hold a room on their facing sides, so the gap loses two room
    // widths.
    row->setSpacing(int(Theme::Space::l) - 2 * room.width());
    const QFont font = Theme::systemFont(12, QFont::Medium);
    // Each footer button is recorded in m_footer, which footerButton searches and orderTabs puts
    // last in the Tab chain.
    const auto button = [&](const QString &symbol, const QString &label, const QString &help) {
        auto *control = new PopoverButton(symbol, label, font, Theme::ink2, footer);
        control->setHelp(help);
        m_footer.append(control);
        return control;
    };

    auto *add = button(QStringLiteral("plus"), QStringLiteral("Add"),
                       QStringLiteral("Add a line (Ctrl+N in the Quillmere window)"));
    connect(add, &QAbstractButton::clicked, this, [this] { call(ManagerPage::shares, true); });
    row->addWidget(add);
    auto *connectAll = button(QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("Connect All"),
                              QStringLiteral("Connect every saved share that isn’t mounted"));
    // Calls the store directly; refresh disables this button while no share is saved.
    connect(connectAll, &QAbstractButton::clicked, this, [this] { m_store.mountAll(); });
    row->addWidget(connectAll);
    row->addStretch(1);
    auto *log = button(QStringLiteral("list.bullet.below.rectangle"), QString(), QStringLiteral("Signal log"));
    connect(log, &QAbstractButton::clicked, this, [this] { call(ManagerPage::activity, false); });
    row->addWidget(log);

    auto *more = button(QStringLiteral("ellipsis"), QString(), QStringLiteral("Settings, updates and quit"));
    // Parented to the ellipsis button, so the menu is freed with the footer.
    m_moreMenu = new QMenu(more);
    connect(m_moreMenu->addAction(QStringLiteral("Settings…")), &QAction::triggered, this,
            [this] { call(ManagerPage::settings, false); });
    connect(m_moreMenu->addAction(QStringLiteral("Check for Updates…")), &QAction::triggered, this, [this] {
        // An action left empty in PopoverActions makes the menu item do nothing.
        if (m_actions.checkForUpdates)
            m_actions.checkForUpdates();
    });
    m_moreMenu->addSeparator();
    connect(m_moreMenu->addAction(QStringLiteral("Quit Quillmere")), &QAction::triggered, this, [this] {
        if (m_actions.quit)
            m_actions.quit();
    });
    connect(more, &QAbstractButton::clicked, this,
            [this, more] { m_moreMenu->popup(more->mapToGlobal(QPoint(0, more->height()))); });
    row->addWidget(more);
    return footer;
}

// For example, summary(3, 2, 1) gives "2/3 live · 1 down" and summary(3, 2, 0) drops the " · …
// down" part; zero shares gives "no lines" whatever the other counts.
QString PopoverView::summary(int shares, int connected, int attention)
{
    if (shares == 0)
        return QStringLiteral("no lines");
    QString text = QStringLiteral("%1/%2 live").arg(connected).arg(shares);
    if (attention > 0)
        text += QStringLiteral(" · %1 down").arg(attention);
    return text;
}

QString PopoverView::summaryText() const
{
    return m_summary->text();
}

PopoverLine *PopoverView::line(const QUuid &id) const
{
    // The key format must match syncLines; the cast holds because the factory only builds
    // PopoverLine rows.
    return static_cast<PopoverLine *>(m_rows->row(id.toString(QUuid::WithoutBraces)));
}

QList<PopoverLine *> PopoverView::lines() const
{
    // Rows come back in the store's order, the order syncLines last gave the KeyedList.
    QList<PopoverLine *> ordered;
    for (const QString &key : m_rows->keys())
        ordered.append(static_cast<PopoverLine *>(m_rows->row(key)));
    return ordered;
}

bool PopoverView::showsEmptyState() const
{
    // isHidden rather than isVisible, so the answer holds while the popover itself is closed.
    return !m_empty->isHidden();
}

bool PopoverView::isEasing() const
{
    return m_bodyHeight->isAnimating();
}

QAbstractButton *PopoverView::saveButton(const QString &mountPoint) const
{
    return m_saveButtons.value(mountPoint);
}

QAbstractButton *PopoverView::openButton(const QString &mountPoint) const
{
    return m_openButtons.value(mountPoint);
}

QAbstractButton *PopoverView::footerButton(const QString &label) const
{
    for (PopoverButton *button : m_footer) {
        // Matches the visible label or the accessible name, so buttons without a label can still
        // be found.
        if (button->text() == label || button->accessibleName() == label)
            return button;
    }
    return nullptr;
}

QAbstractButton *PopoverView::windowButton() const
{
    return m_window;
}

int PopoverView::listMaximumHeight() const
{
    // Without a primary screen maximumListHeight falls back to 620; with 1000 pixels free it gives
    // min(760, 620) = 620.
    const QScreen *screen = QGuiApplication::primaryScreen();
    return PopoverPlacement::maximumListHeight(screen ? std::optional<int>(screen->availableGeometry().height())
                                                      : std::nullopt);
}

void PopoverView::call(std::optional<ManagerPage> page, bool addShare)
{
    // An empty showManager action makes every manager shortcut in the popover do nothing.
    if (m_actions.showManager)
        m_actions.showManager(page, addShare, std::nullopt);
}

void PopoverView::storeChanged()
{
    // While closed, changes are only noted; the next show applies them all at once without
    // animation.
    if (isVisible())
        refresh(true);
    else
        m_stale = true;
}

void PopoverView::showEvent(QShowEvent *event)
{
    // Whatever changed while the popover was closed is shown as it is, not played back.
    if (m_stale)
        refresh(false);
    QWidget::showEvent(event);
}

void PopoverView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A change in height under way ends at once (the fades end with the hide themselves).
    m_bodyHeight->setTarget(m_bodyHeight->target(), nullptr);
    applyBodyHeight();
}

void PopoverView::refresh(bool animate)
{
    m_stale = false;
    // Measured before anything changes, so contentResized is emitted at the end only if the
    // popover's height really moved.
    const int before = sizeHint().height();
    const QList<ShareSpec> &shares = m_store.shares();
    // The summary's digits roll on every change of it; the content moves with the spring
    // when the number of lines changes, whoever changed it.
    const MotionSpec snappy = Motion::effective(Motion::snappy());
    m_summary->setText(summary(int(shares.size()), m_store.connectedCount(), m_store.attentionCount()),
                       animate ? &snappy : nullptr);
    // False on the very first refresh (nothing shown yet) and on every catch-up, so only a live
    // change in the count animates.
    const bool countChanged = animate && m_shownShares && *m_shownShares != shares.size();
    m_shownShares = shares.size();
    // Mid-ease the body starts from where it stands now, so a second change continues smoothly
    // instead of jumping back to the old size hint.
    const double fromHeight = m_bodyHeight->isAnimating() ? m_bodyHeight->value() : double(m_body->sizeHint().height());
    // Order matters: showBody runs before fitList, which skips a hidden list, and orderTabs runs
    // last, once rows and volume buttons exist.
    const auto sync = [&] {
        m_routeRow->setVisible(!m_store.profiles().isEmpty());
        showBody(shares.isEmpty() ? m_empty : static_cast<QWidget *>(m_scroll));
        // With no saved share there is nothing to connect, so the button is disabled.
        qobject_cast<PopoverButton *>(footerButton(QStringLiteral("Connect All")))->setEnabled(!shares.isEmpty());
        syncLines();
        syncVolumes();
        fitList();
        orderTabs();
    };
    // Only a change in the number of lines runs sync under the spring and eases the body from its
    // earlier height.
    if (countChanged) {
        withMotion(Motion::spring(), sync);
        easeBody(fromHeight, Motion::effective(Motion::spring()));
    } else {
        sync();
    }
    if (sizeHint().height() != before)
        Q_EMIT contentResized();
}

// The lines and the empty state trade places; inside an animated change the one that goes
// fades out as a picture while the other fades in.
void PopoverView::showBody(QWidget *shown)
{
    // The other of the two bodies, the one to hide.
    QWidget *other = shown == m_empty ? static_cast<QWidget *>(m_scroll) : m_empty;
    // Already in the wanted state: nothing happens, so a refresh with the same body does not fade
    // it again.
    if (!shown->isHidden() && other->isHidden())
        return;
    // Fades only while the popover is on screen and a motion is in effect; otherwise the swap is
    // immediate.
    const MotionSpec *animation = isVisible() ? Motion::current() : nullptr;
    if (animation && other->isVisible())
        (new LeavingPicture(other, *animation))->raise();
    other->hide();
    shown->show();
    if (animation)
        fadeIn(shown);
}

// The body stands at `from` and eases to the height of what it shows now.
void PopoverView::easeBody(double from, const MotionSpec &animation)
{
    // Lifts the height left from an earlier ease before the target is read from the size hint.
    m_body->setMinimumHeight(0);
    m_body->setMaximumHeight(QWIDGETSIZE_MAX);
    const int to = m_body->sizeHint().height();
    // Jumps the value to `from` without animation, then animates to `to`; e.g. from 180 to 240 the
    // body grows over the spring's frames.
    m_bodyHeight->setTarget(from, nullptr);
    m_bodyHeight->setTarget(to, &animation);
    // Fixes the body at `from` at once, so no frame shows the new height before the ease starts.
    applyBodyHeight();
}

void PopoverView::applyBodyHeight()
{
    if (m_bodyHeight->isAnimating()) {
        // The list would show its scroll bar for a moment as it grows towards its content.
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Rounded and kept non-negative: a value of 212.6 gives 213, and a spring dipping below 0
        // gives 0.
        m_body->setFixedHeight(int(std::lround(qMax(0.0, m_bodyHeight->value()))));
    } else {
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // At rest the height is free again, so the layout gives the body the height of what it
        // shows.
        m_body->setMinimumHeight(0);
        m_body->setMaximumHeight(QWIDGETSIZE_MAX);
    }
    // Emitted on every frame and at the end, so the hosting window follows the ease.
    Q_EMIT contentResized();
}

void PopoverView::syncLines()
{
    const QList<ShareSpec> &shares = m_store.shares();
    QStringList keys;
    keys.reserve(shares.size());
    for (const ShareSpec &spec : shares)
        keys.append(spec.id.toString(QUuid::WithoutBraces));
    const QStringList &shown = m_rows->keys();
    // The rows shown before setKeys; a key missing from this set belongs to a row just built for
    // it.
    const QSet<QString> before(shown.cbegin(), shown.cend());
    m_rows->setKeys(keys);
    for (qsizetype i = 0; i < shares.size(); ++i) {
        const ShareSpec &spec = shares[i];
        auto *row = static_cast<PopoverLine *>(m_rows->row(keys[i]));
        // A new row was just built from the line's ShareSpec; a kept one catches up.
        if (before.contains(keys[i]))
            row->spec() == spec ? row->refresh() : row->setSpec(spec);
        demoAnchor(row, QStringLiteral("line-") + spec.name);
        // Every row but the last gets the hairline: with 3 shares rows 0 and 1 have one, row 2
        // does not.
        row->setSeparator(i + 1 < shares.size());
    }
}

void PopoverView::syncVolumes()
{
    const QList<MountedVolume> &volumes = m_store.otherVolumes();
    // An unchanged list leaves the rows, and the focus in them, untouched.
    if (m_shownVolumes && *m_shownVolumes == volumes)
        return;
    m_shownVolumes = volumes;
    // The whole section is rebuilt: each layout item and its widget are deleted.
    while (QLayoutItem *item = m_volumeRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The hashes pointed at buttons just deleted, so they are cleared before refilling.
    m_saveButtons.clear();
    m_openButtons.clear();
    // With no other volumes the section, kicker included, is hidden.
    m_volumes->setVisible(!volumes.isEmpty());
    if (volumes.isEmpty())
        return;

    auto *kicker = new Kicker(QStringLiteral("Also mounted"), Theme::ink3, m_volumes);
    auto *kickerRow = new QWidget(m_volumes);
    auto *kickerLayout = new QHBoxLayout(kickerRow);
    kickerLayout->setContentsMargins(Inset, int(Theme::Space::m), Inset, int(Theme::Space::xs));
    kickerLayout->addWidget(kicker);
    kickerLayout->addStretch(1);
    m_volumeRows->addWidget(kickerRow);

    for (const MountedVolume &volume : volumes) {
        auto *row = new QWidget(m_volumes);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(Inset, 7, Inset, 7);
        layout->setSpacing(int(Theme::Space::s));
        layout->addWidget(new ProtoTag(volume.proto, volume.fsType, false, row));
        auto *name = new ThemeText(volume.displayName(), Theme::Typo::bodyStrong(), Theme::ink, row);
        layout->addWidget(name);
        auto *host = new ThemeText(volume.host, Theme::systemFont(10.5, QFont::Normal, true), Theme::ink3, row);
        host->setElideMode(Qt::ElideMiddle);
        host->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        layout->addWidget(host, 1);
        QPushButton *save = quietButton(QStringLiteral("Save"),
                                        QStringLiteral("Save to Quillmere so it’s watched and reconnected"), row);
        // The volume is captured by value, so the button still saves it after m_shownVolumes
        // changes.
        connect(save, &QPushButton::clicked, this, [this, volume] { m_store.save(volume); });
        QPushButton *open = quietButton(QStringLiteral("Open"), QStringLiteral("Open in the file manager"), row);
        connect(open, &QPushButton::clicked, this,
                [this, path = volume.mountPoint] { m_store.services().desktop->openFolder(path); });
        layout->addWidget(save);
        layout->addWidget(open);
        // Keyed by mount point; two volumes with the same mount point leave only the later buttons
        // here.
        m_saveButtons.insert(volume.mountPoint, save);
        m_openButtons.insert(volume.mountPoint, open);
        m_volumeRows->addWidget(row);
    }
}

// Rows and chips made after the footer would come after it: Tab reads the popover from the
// top, header, route, lines and the other volumes, then the footer.
void PopoverView::orderTabs()
{
    // The window button opens the chain; the footer buttons close it, after any stops made later
    // than them.
    QList<QWidget *> stops{m_window};
    stops += TabChain::stops(m_routeRow);
    for (const QString &key : m_rows->keys())
        stops += TabChain::stops(m_rows->row(key));
    stops += TabChain::stops(m_volumes);
    stops += TabChain::stops(m_empty);
    for (PopoverButton *button : std::as_const(m_footer))
        stops.append(button);
    TabChain::chain(stops);
}

void PopoverView::fitList()
{
    // While the empty state shows, the list is hidden and keeps its last height.
    if (m_scroll->isHidden())
        return;
    // adjustSize brings the list's size hint up to date after rows were added or removed.
    m_list->adjustSize();
    const int content = m_list->sizeHint().height();
    // The list is capped: with 700 pixels free the cap is 460, and taller content scrolls within
    // it.
    m_scroll->setFixedHeight(std::min(content, listMaximumHeight()));
}

void PopoverView::paintEvent(QPaintEvent *)
{
    // Only the view paints a background; the list, scroll area and viewport are left transparent
    // so this panel colour shows through.
    QPainter(this).fillRect(rect(), Theme::panel.resolve(this));
}
