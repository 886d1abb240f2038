/*
 * Builds QPalettes from the Theme tokens so stock Qt controls match the appearance. make gives the
 * paper-grounded page palette; windowPalette lays panel-grounded roles over a window's existing
 * palette. Three helpers keep palettes current: follow attaches an event filter object that
 * reapplies on show or paint when the parent's appearance changes; followInPaint records the last
 * applied appearance in a dynamic property; and tint sets one role. Each compares first, so
 * painting in an unchanged appearance leaves palettes untouched.
 */
#include "ThemedPalette.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

// The roles pages and windows colour alike.
void setCommonRoles(QPalette &palette, Appearance appearance)
{
    const QColor panel = Theme::panel.resolve(appearance);
    const QColor ink = Theme::ink.resolve(appearance);
    const QColor ink3 = Theme::ink3.resolve(appearance);
    palette.setColor(QPalette::WindowText, ink);
    palette.setColor(QPalette::Base, panel);
    palette.setColor(QPalette::AlternateBase, Theme::well.resolve(appearance));
    palette.setColor(QPalette::Button, panel);
    palette.setColor(QPalette::ButtonText, ink);
    palette.setColor(QPalette::Text, ink);
    palette.setColor(QPalette::PlaceholderText, ink3);
    palette.setColor(QPalette::Highlight, Theme::blue.resolve(appearance));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, panel);
    palette.setColor(QPalette::ToolTipText, ink);
    // Disabled text of all three kinds fades to ink3.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, ink3);
}

// A window's palette: panel ground, over what the window had.
QPalette windowPalette(Appearance appearance, QPalette palette)
{
    setCommonRoles(palette, appearance);
    palette.setColor(QPalette::Window, Theme::panel.resolve(appearance));
    // A disabled field sits on the well, so it reads apart from an enabled one on the panel.
    palette.setColor(QPalette::Disabled, QPalette::Base, Theme::well.resolve(appearance));
    // Frames of the stock controls.
    palette.setColor(QPalette::Mid, Theme::ruleStrong.resolve(appearance));
    palette.setColor(QPalette::Dark, Theme::ruleStrong.resolve(appearance));
    palette.setColor(QPalette::Shadow, Theme::rule.resolve(appearance));
    return palette;
}

// Re-applies the palette when the window is about to be drawn in another appearance.
class Follower : public QObject
{
public:
    // Parented to the window, so it is deleted with the window along with its event filter.
    explicit Follower(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        apply();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Reacts only to the followed window's paint or show events, and only when the appearance
        // has moved; returning false lets the event carry on.
        if (watched == m_window && (event->type() == QEvent::Paint || event->type() == QEvent::Show)
            && drawnIn() != m_applied)
            apply();
        return false;
    }

private:
    // Asked of the window's parent: the window's own palette is the one set here.
    Appearance drawnIn() const { return Theme::appearance(m_window->parentWidget()); }

    void apply()
    {
        m_applied = drawnIn();
        // Laid over the window's current palette, so roles windowPalette does not set keep their
        // values.
        m_window->setPalette(windowPalette(m_applied, m_window->palette()));
    }

    QPointer<QWidget> m_window;
    // Replaced by apply() in the constructor before any event is filtered.
    Appearance m_applied = Appearance::light;
};

} // namespace

namespace ThemedPalette {

QPalette make(Appearance appearance)
{
    const QColor panel = Theme::panel.resolve(appearance);
    const QColor ink = Theme::ink.resolve(appearance);
    const QColor ruleStrong = Theme::ruleStrong.resolve(appearance);
    // The seven-colour constructor is taken as windowText, window, light, dark, mid, text and
    // base, and derives the other roles from these; setCommonRoles then overrides many of them,
    // and the window is replaced by paper.
    QPalette palette(ink, panel, ruleStrong, Theme::rule.resolve(appearance), ruleStrong, ink, panel);
    setCommonRoles(palette, appearance);
    palette.setColor(QPalette::Window, Theme::paper.resolve(appearance));
    palette.setColor(QPalette::Link, Theme::blue.resolve(appearance));
    return palette;
}

void follow(QWidget *window)
{
    // The event filter lives as long as the window, because the window owns it.
    window->installEventFilter(new Follower(window));
}

void followInPaint(QWidget *page)
{
    const Appearance appearance = Theme::appearance(page);
    // A dynamic property on the page remembers the appearance last applied; on the first call it
    // is invalid, so the palette is always set once.
    const char *property = "quillmereAppearance";
    const QVariant applied = page->property(property);
    // The enum is stored and compared as an int.
    if (applied.isValid() && applied.toInt() == int(appearance))
        return;
    page->setProperty(property, int(appearance));
    page->setPalette(make(appearance));
}

void tint(QWidget *widget, QPalette::ColorRole role, ThemeColor color)
{
    const QColor resolved = color.resolve(widget);
    // Comparing first keeps a per-paint call from setting the palette when nothing changed.
    if (widget->palette().color(role) == resolved)
        return;
    QPalette palette = widget->palette();
    palette.setColor(role, resolved);
    widget->setPalette(palette);
}

} // namespace ThemedPalette
