/*
 * Shows one route, found by its id, as a card: a header with an icon menu, the name field, an
 * "active" kicker, the eject-others check box, a delete button and a switch or reconnect button,
 * then a hairline and the route diagram in a sideways scroll. The card keeps no copy of the route:
 * route() looks it up in the store each time, and write() edits a copy of the store's whole
 * profile list and stores it back. refresh runs on construction and whenever the store's profiles
 * or active id change; it pushes the route into every widget and the diagram. It also moves
 * m_activeness, which fades the kicker and the live bar along the card's left edge. While the
 * route is missing from the store, refresh leaves everything as it is.
 */
#include "RoutePanel.h"

#include "BoardPanel.h"
#include "Confirmation.h"
#include "DemoAnchors.h"
#include "FocusRing.h"
#include "Hairline.h"
#include "Kicker.h"
#include "MotionValue.h"
#include "PageTexts.h"
#include "PlainText.h"
#include "PrimaryButtonStyle.h"
#include "QuietButtonStyle.h"
#include "RouteDiagram.h"
#include "ShareStore.h"
#include "SideScroll.h"
#include "Symbols.h"
#include "Theme.h"
#include "ThemedPalette.h"

#include <QCheckBox>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int iconPixels = 16;
// The narrowest the name field gets when the row is short of room.
constexpr int nameMinimum = 96;
// How much of a long name the "Switch to …" button shows, as a chip shows it.
constexpr double buttonNameLimit = 150;

// A borderless button showing one symbol in a theme colour.
class SymbolButton : public QToolButton
{
public:
    SymbolButton(const QString &symbol, ThemeColor color, QWidget *parent)
        : QToolButton(parent)
        , m_symbol(symbol)
        , m_color(color)
    {
        setAutoRaise(true);
        setCursor(Qt::PointingHandCursor);
        // A fixed 24-by-24 button with the 16-pixel symbol centred in it.
        setFixedSize(iconPixels + 8, iconPixels + 8);
    }
    void setSymbol(const QString &symbol)
    {
        // Repaints only when the symbol really changes.
        if (symbol == m_symbol)
            return;
        m_symbol = symbol;
        update();
    }
    QString symbol() const { return m_symbol; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The symbol is painted in place of the tool button's own drawing; a focus ring is added
        // while focused.
        const QRectF box((width() - iconPixels) / 2.0, (height() - iconPixels) / 2.0, iconPixels, iconPixels);
        Symbols::paint(&painter, box, m_symbol, m_color.resolve(this));
        if (hasFocus())
            FocusRing::paint(&painter, QRectF(rect()), Theme::Radius::control, Theme::appearance(this));
    }

private:
    QString m_symbol;
    ThemeColor m_color;
};

// The route's name, edited in place: no frame, no background, as wide as its text while
// the row has room for it. A longer name gives way to the row's buttons: out of the editing
// it is cut at its end, and its tooltip carries it whole.
class NameField : public QLineEdit
{
public:
    explicit NameField(QWidget *parent)
        : QLineEdit(parent)
    {
        setFrame(false);
        setAttribute(Qt::WA_MacShowFocusRect, false);
        setFont(Theme::Typo::heading());
        setPlaceholderText(PageTexts::namePlaceholder);
        // Maximum: the field never grows past its text width, but may shrink toward its minimum.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        connect(this, &QLineEdit::textChanged, this, &NameField::fit);
        fit();
    }

    QSize sizeHint() const override { return QSize(m_ideal, QLineEdit::sizeHint().height()); }
    QSize minimumSizeHint() const override
    {
        // Short names keep their own width: an ideal of 60 stays 60, while one of 240 may shrink
        // to 96.
        return QSize(std::min(m_ideal, nameMinimum), QLineEdit::sizeHint().height());
    }
    // A name is cut only while unfocused and only when the elided text differs, that is, when it
    // does not fit.
    bool isCut() const { return !hasFocus() && shown() != text(); }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPalette colours = palette();
        const QColor ink = Theme::ink.resolve(this);
        // The palette is set only when its text colour or transparent base is out of date with the
        // theme.
        if (colours.color(QPalette::Text) != ink || colours.color(QPalette::Base).alpha() != 0) {
            colours.setColor(QPalette::Text, ink);
            colours.setColor(QPalette::Base, Qt::transparent);
            colours.setColor(QPalette::PlaceholderText, Theme::ink3.resolve(this));
            setPalette(colours);
        }
        if (!isCut()) {
            QLineEdit::paintEvent(event);
            // Frameless, the field would show its focus by the caret alone.
            if (hasFocus()) {
                QPainter painter(this);
                FocusRing::paint(&painter, QRectF(rect()), Theme::Radius::control, Theme::appearance(this));
            }
            return;
        }
        // Cut: the elided text is drawn directly into the line edit's text area, bypassing the
        // line edit.
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(ink);
        painter.drawText(textArea(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown());
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QLineEdit::resizeEvent(event);
        // A resize may cut or uncut the name, and the tooltip follows.
        updateHelp();
    }
    void focusInEvent(QFocusEvent *event) override
    {
        QLineEdit::focusInEvent(event);
        // Focused, the name is never cut, so the tooltip clears.
        updateHelp();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QLineEdit::focusOutEvent(event);
        // Back at its start, so that the cut name reads from its beginning.
        setCursorPosition(0);
        updateHelp();
    }

private:
    // Where the line edit draws its text: its margins and two pixels either side.
    QRectF textArea() const
    {
        const QMargins margins = textMargins();
        return QRectF(contentsRect()).adjusted(margins.left() + 2, margins.top(), -margins.right() - 2, -margins.bottom());
    }
    QString shown() const
    {
        // Cut at its end to the text area's width.
        return QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, textArea().width());
    }
    void fit()
    {
        const QFontMetricsF metrics(font());
        // An empty name is measured by its placeholder, so the field is wide enough to show it.
        const QString measured = text().isEmpty() ? placeholderText() : text();
        // The line edit's own margins and cursor room.
        const int ideal = int(std::ceil(metrics.horizontalAdvance(measured))) + 8;
        if (ideal != m_ideal) {
            m_ideal = ideal;
            // Only a real change of width asks the layout again.
            updateGeometry();
        }
        updateHelp();
    }
    void updateHelp()
    {
        // The tooltip carries the full name only while it is cut.
        const QString help = isCut() ? PlainText::tooltip(text()) : QString();
        if (help != toolTip())
            setToolTip(help);
    }

    int m_ideal = 0;
};

} // namespace

RoutePanel::RoutePanel(ShareStore *store, const QUuid &routeID, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_routeID(routeID)
    , m_icon(new SymbolButton(QStringLiteral("building.2"), Theme::ink2, this))
    , m_iconMenu(new QMenu(this))
    , m_name(new NameField(this))
    , m_activeKicker(new Kicker(PageTexts::active, Theme::blue, this))
    , m_eject(new QCheckBox(PageTexts::ejectOthers, this))
    , m_delete(new SymbolButton(QStringLiteral("trash"), Theme::ink3, this))
    , m_action(new QPushButton(this))
    , m_diagram(new RouteDiagram(store))
    , m_scroll(new SideScroll(m_diagram, this))
    , m_activeness(new MotionValue(0.0, this))
{
    setAttribute(Qt::WA_StyledBackground, false);

    m_icon->setToolTip(PageTexts::chooseIcon);
    // One menu entry per symbol; choosing one writes it to the route, and the button shows it once
    // refresh runs.
    for (const QString &symbol : symbols()) {
        QAction *choice = m_iconMenu->addAction(Symbols::icon(symbol), symbol);
        connect(choice, &QAction::triggered, this, [this, symbol] { write([&](Profile &route) { route.symbol = symbol; }); });
    }
    // The menu opens under the icon's bottom-left corner.
    connect(m_icon, &QToolButton::clicked, this,
            [this] { m_iconMenu->popup(m_icon->mapToGlobal(QPoint(0, m_icon->height()))); });

    // textEdited fires only on the user's edits, so refresh's setText never writes back to the
    // store.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &text) {
        write([&](Profile &route) { route.name = text; });
    });
    // Return in the name field commits nothing of its own.
    connect(m_name, &QLineEdit::returnPressed, m_name, &QWidget::clearFocus);

    m_eject->setFont(Theme::Typo::small());
    // clicked, not toggled, for the same reason: refresh's setChecked does not write the route.
    connect(m_eject, &QCheckBox::clicked, this, [this](bool on) { write([&](Profile &route) { route.unmountOthers = on; }); });

    m_delete->setToolTip(PageTexts::deleteRoute);
    connect(m_delete, &QToolButton::clicked, this, &RoutePanel::confirmDelete);

    m_action->setAutoDefault(false);
    connect(m_action, &QPushButton::clicked, this, &RoutePanel::switchTo);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(int(Theme::Space::l), int(Theme::Space::m), int(Theme::Space::l), int(Theme::Space::m));
    header->setSpacing(int(Theme::Space::m));
    header->addWidget(m_icon);
    header->addWidget(m_name);
    header->addWidget(m_activeKicker);
    // The stretch pushes the check box, delete and action buttons to the header's right end.
    header->addStretch(1);
    header->addWidget(m_eject);
    header->addWidget(m_delete);
    header->addWidget(m_action);

    auto *diagramBox = new QVBoxLayout;
    diagramBox->setContentsMargins(int(Theme::Space::l), int(Theme::Space::m), int(Theme::Space::l), int(Theme::Space::m));
    diagramBox->addWidget(m_scroll);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(header);
    column->addWidget(new Hairline(this));
    column->addLayout(diagramBox);
    // Fixed vertically: the card is as tall as its header and diagram.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // The kicker fades through an opacity effect driven by m_activeness.
    auto *kickerFade = new QGraphicsOpacityEffect(m_activeKicker);
    m_activeKicker->setGraphicsEffect(kickerFade);
    connect(m_activeness, &MotionValue::valueChanged, this, [this, kickerFade](double value) {
        kickerFade->setOpacity(std::clamp(value, 0.0, 1.0));
        // No offscreen pass once the fade has settled.
        kickerFade->setEnabled(value > 0.0 && value < 1.0);
        // Stays visible while fading out; it is hidden once at 0 and inactive.
        m_activeKicker->setVisible(value > 0.0 || m_active);
        update();
    });

    if (m_store) {
        connect(m_store, &ShareStore::profilesChanged, this, &RoutePanel::refresh);
        connect(m_store, &ShareStore::activeProfileIDChanged, this, &RoutePanel::refresh);
    }
    refresh();
}

const QStringList &RoutePanel::symbols()
{
    static const QStringList list{QStringLiteral("building.2"), QStringLiteral("house"),          QStringLiteral("lock.shield"),
                                  QStringLiteral("airplane"),   QStringLiteral("cup.and.saucer"), QStringLiteral("film"),
                                  QStringLiteral("briefcase")};
    return list;
}

std::optional<Profile> RoutePanel::route() const
{
    if (!m_store)
        return std::nullopt;
    // A copy of the store's profile with this card's id; none when the store is gone or the route
    // was deleted.
    for (const Profile &route : m_store->profiles()) {
        if (route.id == m_routeID)
            return route;
    }
    return std::nullopt;
}

void RoutePanel::write(const std::function<void(Profile &)> &change)
{
    if (!m_store)
        return;
    // The change goes to a copy of the whole list, and the whole list is stored back; a route no
    // longer present writes nothing.
    QList<Profile> routes = m_store->profiles();
    for (Profile &route : routes) {
        if (route.id == m_routeID) {
            change(route);
            m_store->setProfiles(routes);
            return;
        }
    }
}

void RoutePanel::refresh()
{
    const std::optional<Profile> current = route();
    // A route already deleted leaves the card as it was.
    if (!current)
        return;
    const bool wasActive = m_active;
    m_active = m_store->activeProfileID() == current->id;
    // The first refresh counts as a change, so the action button gets its style once.
    const bool activeChanged = !m_refreshed || m_active != wasActive;
    // The first refresh snaps activeness without animating; later flips spring to the new value.
    if (!m_refreshed)
        m_activeness->setTarget(m_active ? 1.0 : 0.0, nullptr);
    else if (activeChanged)
        m_activeness->animateTo(m_active ? 1.0 : 0.0, Motion::spring());
    m_refreshed = true;

    // m_icon is created as a SymbolButton in the constructor.
    static_cast<SymbolButton *>(m_icon)->setSymbol(current->symbol);
    // Set only on a real difference, since setText would move the caret while the user types.
    if (m_name->text() != current->name)
        m_name->setText(current->name);
    m_activeKicker->setVisible(m_active || m_activeness->value() > 0.0);
    m_eject->setChecked(current->unmountOthers);

    if (activeChanged) {
        // Reconnecting is quiet; switching to the route is the primary action.
        if (m_active)
            QuietButtonStyle::apply(m_action, false);
        else
            PrimaryButtonStyle::apply(m_action, false);
    }
    if (m_active) {
        m_action->setText(PageTexts::reconnect);
        m_action->setToolTip(PageTexts::reconnectHelp);
    } else {
        // A long name is cut to 150 pixels, and only then does the tooltip carry the full name.
        const QString shown = QFontMetricsF(m_action->font()).elidedText(current->name, Qt::ElideRight, buttonNameLimit);
        m_action->setText(PlainText::actionText(PageTexts::switchTo + shown));
        m_action->setToolTip(shown == current->name ? QString() : PlainText::tooltip(PageTexts::switchTo + current->name));
        demoAnchor(m_action, QStringLiteral("switch-") + current->name);
    }
    // An open confirmation is retitled with the current name.
    if (m_confirmation)
        m_confirmation->setText(PageTexts::deleteTitle(current->name));
    // The diagram gets the route on every refresh and ignores unchanged values.
    m_diagram->setRoute(*current, m_active);
    if (activeChanged)
        update();
}

double RoutePanel::activeness() const
{
    // Clamped against spring overshoot for the kicker and the bar.
    return std::clamp(m_activeness->value(), 0.0, 1.0);
}

void RoutePanel::confirmDelete()
{
    const std::optional<Profile> current = route();
    // No second dialog while one is showing.
    if (!current || (m_confirmation && m_confirmation->isVisible()))
        return;
    const Confirmation confirmation{PageTexts::deleteTitle(current->name), PageTexts::deleteMessage,
                                    PageTexts::deleteButton, PageTexts::cancel};
    // The deletion runs after the dialog has closed, on a later turn of the loop; the
    // store carries it out even when this card went with its page meanwhile.
    m_confirmation = confirmation.present(this, m_store, [store = m_store.data(), id = m_routeID] {
        // The store is the context object, so the deletion is skipped if the store is gone by
        // then.
        QTimer::singleShot(0, store, [store, id] { store->deleteProfile(id); });
    });
}

void RoutePanel::switchTo()
{
    // A route already deleted does nothing.
    if (const std::optional<Profile> current = route())
        m_store->activate(*current);
}

void RoutePanel::paintEvent(QPaintEvent *)
{
    // Re-tinted on every paint so the check box's text follows the theme.
    ThemedPalette::tint(m_eject, QPalette::WindowText, Theme::ink2);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = Theme::appearance(this);
    BoardPanel::paint(&painter, rect(), Theme::Radius::panel, appearance);
    if (const double shown = activeness(); shown > 0.0) {
        // A 2-pixel bar at the left edge, 1 pixel in from top and bottom, faded by activeness with
        // the live gradient across its width.
        const QRectF bar(0, 1, 2, height() - 2);
        painter.setOpacity(shown);
        painter.fillRect(bar, Theme::live(bar.topLeft(), bar.topRight(), appearance));
    }
}
