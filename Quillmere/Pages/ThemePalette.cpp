/*
 * Builds a QPalette from the theme's colours for one appearance and applies it to widgets. follow
 * replaces a widget's whole palette only when its appearance differs from the one recorded in a
 * dynamic property. tint changes a single role only when that role's resolved colour differs.
 * These checks let both be called from paint events without resetting the palette on every
 * repaint.
 */
#include "ThemePalette.h"

#include <QWidget>

namespace ThemePalette {

QPalette make(Appearance appearance)
{
    const QColor paper = Theme::paper.resolve(appearance);
    const QColor panel = Theme::panel.resolve(appearance);
    const QColor ink = Theme::ink.resolve(appearance);
    const QColor ink3 = Theme::ink3.resolve(appearance);
    // The seven-colour constructor fills every role in every group, taking light, dark and mid
    // from the rule colours. The calls after it overwrite roles across all groups.
    QPalette palette(ink, panel, Theme::ruleStrong.resolve(appearance), Theme::rule.resolve(appearance),
                     Theme::ruleStrong.resolve(appearance), ink, panel);
    palette.setColor(QPalette::Window, paper);
    palette.setColor(QPalette::WindowText, ink);
    palette.setColor(QPalette::Base, panel);
    palette.setColor(QPalette::AlternateBase, Theme::well.resolve(appearance));
    palette.setColor(QPalette::Button, panel);
    palette.setColor(QPalette::ButtonText, ink);
    palette.setColor(QPalette::Text, ink);
    palette.setColor(QPalette::PlaceholderText, ink3);
    palette.setColor(QPalette::Highlight, Theme::blue.resolve(appearance));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, Theme::blue.resolve(appearance));
    palette.setColor(QPalette::ToolTipBase, panel);
    palette.setColor(QPalette::ToolTipText, ink);
    // The disabled text roles are set last, because the all-group calls above would otherwise
    // overwrite them.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, ink3);
    return palette;
}

void follow(QWidget *widget)
{
    const Appearance appearance = Theme::appearance(widget);
    const char *property = "quillmereAppearance";
    const QVariant applied = widget->property(property);
    // On the first call the property is unset, so the palette is always applied.
    if (applied.isValid() && applied.toInt() == int(appearance))
        return;
    widget->setProperty(property, int(appearance));
    widget->setPalette(make(appearance));
}

void tint(QWidget *widget, QPalette::ColorRole role, ThemeColor color)
{
    // Compares against the active-group colour only, the one that palette().color(role) returns.
    const QColor resolved = color.resolve(widget);
    if (widget->palette().color(role) == resolved)
        return;
    QPalette palette = widget->palette();
    palette.setColor(role, resolved);
    widget->setPalette(palette);
}

} // namespace ThemePalette
