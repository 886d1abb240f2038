#include "ThemedPalette.h"

#include "Theme.h"

#include <QEvent>
#include <QPalette>
#include <QPointer>
#include <QWidget>

namespace {

QPalette paletteFor(Appearance appearance, QPalette palette)
{
    const auto set = [&](QPalette::ColorRole role, ThemeColor color) {
        palette.setColor(QPalette::All, role, color.resolve(appearance));
    };
    set(QPalette::Window, Theme::panel);
    set(QPalette::WindowText, Theme::ink);
    set(QPalette::Base, Theme::panel);
    set(QPalette::AlternateBase, Theme::well);
    set(QPalette::Text, Theme::ink);
    set(QPalette::PlaceholderText, Theme::ink3);
    set(QPalette::Button, Theme::panel);
    set(QPalette::ButtonText, Theme::ink);
    set(QPalette::Highlight, Theme::blue);
    set(QPalette::ToolTipBase, Theme::panel);
    set(QPalette::ToolTipText, Theme::ink);
    palette.setColor(QPalette::All, QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Disabled, QPalette::Text, Theme::ink3.resolve(appearance));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, Theme::ink3.resolve(appearance));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, Theme::ink3.resolve(appearance));
    palette.setColor(QPalette::Disabled, QPalette::Base, Theme::well.resolve(appearance));
    // Frames of the stock controls.
    palette.setColor(QPalette::All, QPalette::Mid, Theme::ruleStrong.resolve(appearance));
    palette.setColor(QPalette::All, QPalette::Dark, Theme::ruleStrong.resolve(appearance));
    palette.setColor(QPalette::All, QPalette::Shadow, Theme::rule.resolve(appearance));
    return palette;
}

// Re-applies the palette when the window is about to be drawn in another appearance.
class Follower : public QObject
{
public:
    explicit Follower(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        apply();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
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
        m_window->setPalette(paletteFor(m_applied, m_window->palette()));
    }

    QPointer<QWidget> m_window;
    Appearance m_applied = Appearance::light;
};

} // namespace

void ThemedPalette::follow(QWidget *window)
{
    window->installEventFilter(new Follower(window));
}
