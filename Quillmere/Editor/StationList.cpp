#include "StationList.h"

#include "AddressParts.h"
#include "BusySpinner.h"
#include "EditorTexts.h"
#include "Kicker.h"
#include "Motion.h"
#include "MotionValue.h"
#include "PlainText.h"
#include "RouteDiagramPlaceholder.h"
#include "ScrollToFocus.h"
#include "Theme.h"
#include "ThemedLabel.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <DemoAnchors.h>

#include <cmath>
#include <utility>

namespace {

constexpr double nodeSide = 10;
constexpr double textGap = 10;
constexpr double rowBottom = 12;

QFont badgeFont()
{
    return Theme::systemFont(9, QFont::DemiBold, true);
}

QFont hostFont()
{
    return Theme::systemFont(10.5, QFont::Normal, true);
}

} // namespace

StationList::StationList(QWidget *parent)
    : QWidget(parent)
    , m_spinner(new BusySpinner(BusySpinner::Size::small, this))
    , m_body(new QStackedWidget(this))
    , m_emptyText(new ThemedLabel(EditorTexts::listening, Theme::Typo::small(), Theme::ink3))
    , m_rowsHost(new QWidget)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(new Kicker(EditorTexts::onThisNetwork, Theme::ink3, this));
    header->addStretch(1);
    m_spinner->setAccessibleName(EditorTexts::listening);
    m_spinner->setStillWhenMotionReduced(true);
    header->addWidget(m_spinner);
    m_spinner->hide();
    column->addLayout(header);

    auto *empty = new QWidget;
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setContentsMargins(0, 0, 0, 0);
    emptyColumn->setSpacing(10);
    emptyColumn->addStretch(1);
    auto *drawing = new RouteDiagramPlaceholder({false, false, false});
    drawing->setFixedSize(140, 56);
    auto *dimmed = new QGraphicsOpacityEffect(drawing);
    dimmed->setOpacity(0.8);
    drawing->setGraphicsEffect(dimmed);
    emptyColumn->addWidget(drawing, 0, Qt::AlignHCenter);
    m_emptyText->setAlignment(Qt::AlignHCenter);
    m_emptyText->setWordWrap(true);
    emptyColumn->addWidget(m_emptyText);
    emptyColumn->addStretch(1);
    m_body->addWidget(empty);

    m_rowsHost->installEventFilter(this);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(m_rowsHost);
    scroll->viewport()->setAutoFillBackground(false);
    ScrollToFocus::follow(scroll);
    m_rowsHost->setAutoFillBackground(false);
    m_body->addWidget(scroll);
    column->addWidget(m_body, 1);

    auto *footnote = new ThemedLabel(EditorTexts::stationsFootnote, Theme::Typo::small(), Theme::ink3, this);
    footnote->setWordWrap(true);
    column->addWidget(footnote);
    refreshState();
}

namespace {

// The same service, whatever is known of it now.
bool sameService(const DiscoveredServer &a, const DiscoveredServer &b)
{
    return a.proto == b.proto && a.name == b.name;
}

} // namespace

// A crowded network publishes thousands of times, one service at a time, so a publish only
// touches the rows of the services that changed: a pass of comparisons finds them, and the
// rows that stayed are neither rebuilt nor re-marked, and moved only when rows above them
// came or went.
void StationList::setServers(const QList<DiscoveredServer> &servers)
{
    const QList<DiscoveredServer> old = std::exchange(m_servers, servers);
    const qsizetype oldLast = old.size() - 1;
    qsizetype head = 0;
    const qsizetype shorter = std::min(old.size(), servers.size());
    while (head < shorter && sameService(old.at(head), servers.at(head)))
        ++head;
    qsizetype tail = 0;
    while (tail < shorter - head
           && sameService(old.at(old.size() - 1 - tail), servers.at(servers.size() - 1 - tail)))
        ++tail;
    const qsizetype oldEnd = old.size() - tail;
    const qsizetype newEnd = servers.size() - tail;
    replaceRows(head, oldEnd, newEnd);

    // Rows that stayed are brought up to date where their server changed.
    for (qsizetype i = 0; i < head; ++i) {
        if (!(old.at(i) == servers.at(i)))
            refreshRow(i);
    }
    for (qsizetype i = newEnd; i < servers.size(); ++i) {
        if (!(old.at(i - newEnd + oldEnd) == servers.at(i)))
            refreshRow(i);
    }
    // The last row draws no connector below it.
    if (oldLast >= 0 && oldLast < servers.size())
        refreshRow(oldLast);
    if (!servers.isEmpty())
        refreshRow(servers.size() - 1);
    if (head != oldEnd || head != newEnd)
        placeRows(head);
    refreshState();
}

void StationList::setBrowsing(bool browsing)
{
    m_browsing = browsing;
    refreshState();
}

void StationList::setCurrent(const std::optional<ShareAddress> &address)
{
    if (address == m_current)
        return;
    m_current = address;
    refreshMarks();
}

void StationList::setAwaited(const std::optional<QString> &id)
{
    if (id == m_awaited)
        return;
    m_awaited = id;
    refreshMarks();
}

void StationList::refreshState()
{
    m_spinner->setVisible(m_browsing);
    m_emptyText->setText(m_browsing ? EditorTexts::listening : EditorTexts::noServers);
    m_body->setCurrentIndex(m_servers.isEmpty() ? 0 : 1);
    // With no server left the empty state replaces the list, rows on their way out included.
    if (m_servers.isEmpty())
        dropLeavingRows();
}

// Rows old[from, oldEnd) give way to rows for m_servers[from, newEnd): a server listed
// before keeps its row, wherever it moved to.
void StationList::replaceRows(qsizetype from, qsizetype oldEnd, qsizetype newEnd)
{
    if (from == oldEnd && from == newEnd)
        return;
    QHash<QString, StationRow *> former;
    for (qsizetype i = from; i < oldEnd; ++i) {
        StationRow *row = m_order.at(i);
        const QString id = row->server().id();
        if (m_rows.value(id) == row)
            m_rows.remove(id);
        former.insert(id, row);
    }
    QList<StationRow *> rows;
    rows.reserve(newEnd - from);
    for (qsizetype i = from; i < newEnd; ++i) {
        const QString id = m_servers.at(i).id();
        StationRow *row = former.take(id);
        if (!row)
            row = takeRow(id);
        m_rows.insert(id, row);
        rows.append(row);
    }
    m_order.remove(from, oldEnd - from);
    m_order.insert(from, rows.size(), nullptr);
    std::copy(rows.cbegin(), rows.cend(), m_order.begin() + from);
    for (auto gone = former.cbegin(); gone != former.cend(); ++gone)
        leave(gone.key(), gone.value());
    for (qsizetype i = from; i < newEnd; ++i) {
        StationRow *row = m_order.at(i);
        refreshRow(i);
        demoAnchor(row, QStringLiteral("station-") + m_servers.at(i).name);
    }
    orderFocus(from, newEnd);
}

void StationList::refreshRow(qsizetype index)
{
    const DiscoveredServer &server = m_servers.at(index);
    m_order.at(index)->setServer(server, index == m_servers.size() - 1, isPicked(server));
}

void StationList::refreshMarks()
{
    for (qsizetype i = 0; i < m_servers.size(); ++i)
        refreshRow(i);
}

bool StationList::isPicked(const DiscoveredServer &server) const
{
    return m_awaited ? server.id() == *m_awaited : AddressParts::names(server, m_current);
}

// Every row is as tall as the others: the rows from `from` on go to their places, and the
// host grows or shrinks to hold them all.
void StationList::placeRows(qsizetype from)
{
    if (m_order.isEmpty()) {
        m_rowsHost->setMinimumHeight(0);
        return;
    }
    m_rowHeight = m_order.first()->sizeHint().height();
    const int width = m_rowsHost->width();
    for (qsizetype i = from; i < m_order.size(); ++i) {
        StationRow *row = m_order.at(i);
        const QRect place(0, int(i) * m_rowHeight, width, m_rowHeight);
        if (row->geometry() != place)
            row->setGeometry(place);
        row->show();
    }
    m_rowsHost->setMinimumHeight(int(m_order.size()) * m_rowHeight);
}

// Tab goes through the rows in the order they are shown, however they came: each row of
// [from, to) goes just before the row below it, or after the one above it at the end.
void StationList::orderFocus(qsizetype from, qsizetype to)
{
    for (qsizetype i = to - 1; i >= from; --i) {
        StationRow *row = m_order.at(i);
        if (i + 1 < m_order.size()) {
            // Focus order is only set after a focusable widget.
            QWidget *before = m_order.at(i + 1)->previousInFocusChain();
            while (before != row && before != m_order.at(i + 1) && before->focusPolicy() == Qt::NoFocus)
                before = before->previousInFocusChain();
            if (before != row && before != m_order.at(i + 1))
                QWidget::setTabOrder(before, row);
        } else if (i > 0) {
            QWidget::setTabOrder(m_order.at(i - 1), row);
        }
    }
}

bool StationList::eventFilter(QObject *watched, QEvent *event)
{
    // Rows take the host's width, and their places follow a change of their height (a new font).
    if (watched == m_rowsHost && !m_order.isEmpty()) {
        const bool widthChanged = event->type() == QEvent::Resize
            && static_cast<QResizeEvent *>(event)->oldSize().width() != m_rowsHost->width();
        const bool heightChanged = event->type() == QEvent::LayoutRequest
            && m_order.first()->sizeHint().height() != m_rowHeight;
        if (widthChanged || heightChanged)
            placeRows(0);
    }
    return QWidget::eventFilter(watched, event);
}

// The row for a server that is (again) listed: the one still fading out for it, brought
// back, or a new one.
StationRow *StationList::takeRow(const QString &id)
{
    if (StationRow *returning = m_leaving.take(id)) {
        returning->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        returning->setFocusPolicy(Qt::TabFocus);
        returning->appear();
        return returning;
    }
    auto *row = new StationRow(m_rowsHost);
    connect(row, &QAbstractButton::clicked, this, [this, row] { Q_EMIT picked(row->server()); });
    connect(row, &StationRow::left, this, [this, row] {
        m_leaving.removeIf([row](const auto &entry) { return entry.value() == row; });
        row->hide();
        row->deleteLater();
    });
    if (isVisible())
        row->appear();
    return row;
}

void StationList::leave(const QString &id, StationRow *row)
{
    if (!isVisible() || m_servers.isEmpty()) {
        row->hide();
        row->deleteLater();
        return;
    }
    // The row fades where it was while the rows below close up; it takes no clicks, focus or
    // demo pointer on its way out.
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->setFocusPolicy(Qt::NoFocus);
    row->clearFocus();
    demoAnchor(row, QString());
    m_leaving.insert(id, row);
    row->leave();
}

void StationList::dropLeavingRows()
{
    const QHash<QString, StationRow *> leaving = std::exchange(m_leaving, {});
    for (StationRow *row : leaving) {
        row->hide();
        row->deleteLater();
    }
}

void StationList::hideEvent(QHideEvent *event)
{
    // Nothing animates out of sight.
    dropLeavingRows();
    for (StationRow *row : std::as_const(m_rows))
        row->settle();
    QWidget::hideEvent(event);
}

void StationList::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::paper.resolve(this));
}

StationRow *StationList::row(const QString &serverName) const
{
    for (StationRow *row : m_order) {
        if (row->server().name == serverName)
            return row;
    }
    return nullptr;
}

QString StationList::emptyText() const
{
    return m_servers.isEmpty() ? m_emptyText->text() : QString();
}

bool StationList::isShowingSpinner() const
{
    return m_browsing;
}

StationRow::StationRow(QWidget *parent)
    : QAbstractButton(parent)
    , m_presence(new MotionValue(1.0, this))
{
    connect(m_presence, &MotionValue::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_presence->animation(), &QAbstractAnimation::finished, this, [this] {
        if (isLeaving())
            Q_EMIT left();
    });
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StationRow::setServer(const DiscoveredServer &server, bool last, bool picked)
{
    if (server == m_server && last == m_last && picked == m_picked)
        return;
    m_server = server;
    m_last = last;
    m_picked = picked;
    // No setText(): a button's text would turn an "&" in the name into a shortcut.
    setToolTip(PlainText::tooltip(EditorTexts::useServer(server.name)));
    setAccessibleName(EditorTexts::useServer(server.name));
    updateGeometry();
    update();
}

void StationRow::appear()
{
    if (!isLeaving())
        m_presence->setTarget(0.0, nullptr);
    m_moves = !Motion::reduceMotion();
    m_presence->animateTo(1.0, Motion::spring());
}

void StationRow::leave()
{
    m_moves = !Motion::reduceMotion();
    m_presence->animateTo(0.0, Motion::spring());
    if (!m_presence->isAnimating())
        Q_EMIT left(); // it had not begun to show
}

void StationRow::settle()
{
    m_presence->setTarget(m_presence->target(), nullptr);
}

bool StationRow::isLeaving() const
{
    return m_presence->target() == 0.0;
}

QString StationRow::hostText() const
{
    return m_server.host.value_or(EditorTexts::resolving);
}

QSize StationRow::sizeHint() const
{
    const QFontMetricsF name(Theme::Typo::bodyStrong());
    const QFontMetricsF host(hostFont());
    return {180, int(std::ceil(name.height() + 2 + host.height() + rowBottom))};
}

void StationRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = Theme::appearance(this);
    const double presence = m_presence->value();
    painter.setOpacity(std::clamp(presence, 0.0, 1.0));
    if (m_moves)
        painter.translate(0, (1.0 - presence) * 8);

    // The node column: a ring 3 points down, then the connector to the next station.
    const QRectF node(0, 3, nodeSide, nodeSide);
    if (!m_last)
        painter.fillRect(QRectF(nodeSide / 2 - 0.5, node.bottom(), 1, height() - node.bottom()),
                         Theme::ruleStrong.resolve(appearance));
    if (m_picked) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::sky.resolve(appearance));
        painter.drawEllipse(node.adjusted(2.5, 2.5, -2.5, -2.5));
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen((m_picked ? Theme::blue : Theme::ink3).resolve(appearance), 1.5));
    painter.drawEllipse(node.adjusted(0.75, 0.75, -0.75, -0.75));

    const double x = nodeSide + textGap;
    const double textWidth = width() - x;
    const QFontMetricsF nameMetrics(Theme::Typo::bodyStrong());
    const QFontMetricsF badgeMetrics(badgeFont());
    const QString badge = AddressParts::shortCode(m_server.proto);
    const double badgeWidth = badgeMetrics.horizontalAdvance(badge);
    const double nameWidth = std::min(nameMetrics.horizontalAdvance(m_server.name), textWidth - badgeWidth - 6);

    QColor ink = Theme::ink.resolve(appearance);
    if (isDown())
        ink.setAlphaF(ink.alphaF() * 0.6f);
    painter.setFont(Theme::Typo::bodyStrong());
    painter.setPen(ink);
    const QRectF nameRect(x, 0, nameWidth, nameMetrics.height());
    painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     nameMetrics.elidedText(m_server.name, Qt::ElideRight, nameWidth));
    painter.setFont(badgeFont());
    painter.setPen(Theme::ink3.resolve(appearance));
    painter.drawText(QRectF(nameRect.right() + 6, 0, badgeWidth + 1, nameMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, badge);

    const QFontMetricsF hostMetrics(hostFont());
    painter.setFont(hostFont());
    painter.drawText(QRectF(x, nameRect.bottom() + 2, textWidth, hostMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     hostMetrics.elidedText(hostText(), Qt::ElideRight, textWidth));
    if (hasFocus()) {
        painter.setPen(QPen(Theme::blue.opacity(0.6).resolve(appearance), 1.0));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
}
