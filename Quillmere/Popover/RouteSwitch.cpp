/*
 * Builds the route row: a Kicker label, a Well holding one Chip per profile in a QHBoxLayout, and
 * the edit button. The store's profilesChanged rebuilds every chip. activeProfileIDChanged calls
 * follow(true), which marks the active chip and moves the highlight. The highlight is drawn by the
 * Well rather than by the chip, so its x and width MotionValues can slide between chips. A chip
 * click only asks the store to activate its profile; the highlight moves when the store reports
 * the change.
 */
#include "RouteSwitch.h"

#include "DemoAnchors.h"
#include "FocusRing.h"
#include "Kicker.h"
#include "Motion.h"
#include "MotionValue.h"
#include "PlainText.h"
#include "PopoverButton.h"
#include "ShareStore.h"
#include "TabChain.h"
#include "Theme.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {

// The corners of a chip and of the highlight under the active one.
constexpr double chipRadius = 5;

QFont chipFont(bool active)
{
    // The active chip is demibold. Because setFont changes the font, it also changes sizeHint.
    return Theme::systemFont(11.5, active ? QFont::DemiBold : QFont::Normal);
}

// One route's chip: its name, centred, cut at the end when the well is narrow. The name is
// the button's text with every "&" doubled, drawn the way the style draws button texts, so
// that it shows as typed and gives the chip no Alt shortcut.
class Chip : public QAbstractButton
{
public:
    Chip(const Profile &route, QWidget *parent)
        : QAbstractButton(parent)
        , m_name(route.name)
    {
        // m_name keeps the raw name for the tooltip and the accessible name; only the drawn text
        // is escaped.
        setText(PlainText::actionText(route.name));
        setAccessibleName(route.name);
        // The layout ignores the hint's width, and with stretch 1 each chip gets an equal share of
        // the well.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // Chips take focus from Tab only, so a click does not leave a focus ring behind.
        setFocusPolicy(Qt::TabFocus);
        setActive(false);
    }

    void setActive(bool active)
    {
        m_active = active;
        setFont(chipFont(active));
        setToolTip(PlainText::tooltip(active ? QStringLiteral("%1 is the active route").arg(m_name)
                                             : QStringLiteral("Switch to the %1 route").arg(m_name)));
        update();
    }
    bool isActive() const { return m_active; }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        // The text is measured with mnemonic handling, so a doubled "&" counts once. The 8 covers
        // the 4-pixel inset on each side used by paintEvent: a text 40.7 wide gives a hint 48
        // wide.
        return QSize(int(metrics.size(Qt::TextShowMnemonic, text()).width()) + 8, int(std::ceil(metrics.height())) + 8);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen((m_active ? Theme::ink : Theme::ink2).resolve(this));
        // The name is elided inside the 4-pixel inset, so narrow chips end in "…" instead of
        // clipping.
        const QRectF area = QRectF(rect()).adjusted(4, 0, -4, 0);
        const QString shown =
            QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, area.width(), Qt::TextShowMnemonic);
        painter.drawText(area, Qt::AlignCenter | Qt::TextShowMnemonic, shown);
        if (hasFocus())
            FocusRing::paint(&painter, QRectF(rect()), chipRadius, Theme::appearance(this));
    }

private:
    QString m_name;
    bool m_active = false;
};

} // namespace

// The rounded well behind the chips, which also draws the active chip's highlight so that
// it can slide from one chip to another.
class RouteSwitch::Well : public QWidget
{
public:
    explicit Well(QWidget *parent)
        : QWidget(parent)
        , x(new MotionValue(0, this))
        , width(new MotionValue(0, this))
    {
        connect(x, &MotionValue::valueChanged, this, qOverload<>(&QWidget::update));
        connect(width, &MotionValue::valueChanged, this, qOverload<>(&QWidget::update));
    }

    MotionValue *x;
    MotionValue *width;
    // False when no route is active; the Well then draws no highlight.
    bool lit = false;
    // Set by RouteSwitch to call follow(false).
    std::function<void()> resized;

    QRectF highlight() const
    {
        if (!lit)
            return {};
        // The highlight is inset 2 pixels top and bottom, matching the chip layout's margins: in a
        // well 26 tall it is 22 tall at y 2.
        return QRectF(x->value(), 2, width->value(), height() - 4);
    }

protected:
    // The layout has placed the chips by now: the highlight follows without a slide.
    void resizeEvent(QResizeEvent *) override
    {
        if (resized)
            resized();
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath well;
        // The inner stroke sits half a pixel in with radius 4.5, so the 1-pixel line falls inside
        // the chip's edge of radius 5.
        well.addRoundedRect(QRectF(rect()), 7, 7);
        painter.fillPath(well, Theme::well.resolve(this));
        const QRectF lift = highlight();
        if (lift.isEmpty())
            return;
        QPainterPath chip;
        chip.addRoundedRect(lift, chipRadius, chipRadius);
        painter.fillPath(chip, Theme::panel.resolve(this));
        QPainterPath inside;
        inside.addRoundedRect(lift.adjusted(0.5, 0.5, -0.5, -0.5), 4.5, 4.5);
        painter.strokePath(inside, QPen(Theme::ruleStrong.resolve(this), 1));
        // The bar keeps 8 pixels clear at each end and never goes negative: a highlight 12 wide
        // gives a bar of width 0.
        const QRectF bar(lift.left() + 8, lift.bottom() - 1.5, std::max(0.0, lift.width() - 16), 1.5);
        painter.fillRect(bar, Theme::live(bar.topLeft(), bar.topRight(), Theme::appearance(this)));
    }
};

RouteSwitch::RouteSwitch(ShareStore &store, std::function<void()> editRoutes, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_well(new Well(this))
    , m_chips(new QHBoxLayout(m_well))
    , m_edit(new PopoverButton(QStringLiteral("slider.horizontal.3"), QString(), Theme::systemFont(11), Theme::ink3,
                               this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *label = new Kicker(QStringLiteral("Route"), Theme::ink3, this);
    row->addWidget(label);
    row->addSpacing(int(Theme::Space::s));
    row->addWidget(m_well, 1);
    row->addSpacing(int(Theme::Space::xs));
    row->addWidget(m_edit);

    // A resize moves the chips, so the highlight jumps to the active chip's new geometry without a
    // slide.
    m_well->resized = [this] { follow(false); };
    // These 2-pixel margins are what the highlight's y of 2 and height minus 4 assume.
    m_chips->setContentsMargins(2, 2, 2, 2);
    m_chips->setSpacing(2);
    m_edit->setFrame(QSize(22, 22));
    m_edit->setHelp(QStringLiteral("Edit routes"));
    // editRoutes may be empty; then the button does nothing.
    connect(m_edit, &QAbstractButton::clicked, this, [editRoutes] {
        if (editRoutes)
            editRoutes();
    });

    connect(&m_store, &ShareStore::profilesChanged, this, &RouteSwitch::rebuild);
    connect(&m_store, &ShareStore::activeProfileIDChanged, this, [this] { follow(true); });
    rebuild();
}

QAbstractButton *RouteSwitch::chip(const QUuid &route) const
{
    return m_chipOf.value(route);
}

QRectF RouteSwitch::highlightRect() const
{
    return m_well->highlight();
}

void RouteSwitch::rebuild()
{
    // Deleting the chips takes them out of the layout as well, so the loop below starts from an
    // empty well.
    qDeleteAll(m_chipOf);
    m_chipOf.clear();
    QList<QWidget *> stops{m_edit};
    for (const Profile &route : m_store.profiles()) {
        auto *chip = new Chip(route, m_well);
        demoAnchor(chip, QStringLiteral("route-") + route.name);
        // Only the id is captured. The profile is looked up again at click time, so a click on the
        // active chip, or on an id no longer listed, does nothing.
        connect(chip, &QAbstractButton::clicked, this, [this, id = route.id] {
            if (m_store.activeProfileID() == id)
                return;
            for (const Profile &candidate : m_store.profiles()) {
                if (candidate.id == id) {
                    m_store.activate(candidate);
                    return;
                }
            }
        });
        m_chips->addWidget(chip, 1);
        m_chipOf.insert(route.id, chip);
        stops.append(chip);
    }
    // New chips join the window's chain at its end; Tab reads them left to right where the
    // edit button stood, and the edit button after them.
    TabChain::chain(stops);
    // Runs only when at least one chip exists; with no routes the edit button's place in the order
    // stays as it was.
    if (stops.size() > 1)
        setTabOrder(stops.last(), m_edit);
    // Forces the layout to place the new chips now, so follow reads their real geometry rather
    // than zero rectangles.
    m_chips->activate();
    follow(false);
}

void RouteSwitch::follow(bool animate)
{
    const std::optional<QUuid> active = m_store.activeProfileID();
    Chip *target = nullptr;
    for (auto it = m_chipOf.cbegin(); it != m_chipOf.cend(); ++it) {
        auto *chip = static_cast<Chip *>(it.value());
        // With no active id, every chip is switched off and no target is found.
        const bool on = active && it.key() == *active;
        chip->setActive(on);
        if (on)
            target = chip;
    }
    // A slide needs a highlight that was already showing. Its first appearance jumps into place
    // rather than growing out of x 0 and width 0.
    const bool wasLit = m_well->lit;
    m_well->lit = target != nullptr;
    if (target) {
        const QRect geometry = target->geometry();
        // When hidden, or when animate is false, the values are set directly, with no motion.
        if (animate && wasLit && isVisible()) {
            m_well->x->animateTo(geometry.x(), Motion::snappy());
            m_well->width->animateTo(geometry.width(), Motion::snappy());
        } else {
            m_well->x->setTarget(geometry.x(), nullptr);
            m_well->width->setTarget(geometry.width(), nullptr);
        }
    }
    // The repaint runs even with no target, so a highlight that was lit disappears.
    m_well->update();
}
