/*
 * Keeps one process-wide State and derives the wanted appearance from it: a fixed choice first,
 * then the desktop's stated preference, then the lightness of the platform palette. apply() pushes
 * that appearance to Theme and the application palette and installs the shared style chain. It
 * does nothing when the result equals the appearance last applied. follow() and fix() only change
 * the inputs and then call apply().
 */
#include "ApplicationAppearance.h"

#include "CheckBoxStyle.h"
#include "FocusRingStyle.h"
#include "ColorScheme.h"
#include "ScrollBarStyle.h"
#include "TextFieldStyle.h"
#include "ThemedPalette.h"

#include <QApplication>

namespace {

struct State
{
    std::shared_ptr<ColorScheme> desktop;
    std::optional<Appearance> fixed;
    // The platform's own palette, taken before the first one of ours replaces it.
    std::optional<QPalette> platform;
    std::optional<Appearance> applied;
};

State &state()
{
    static State instance;
    return instance;
}

Appearance wanted()
{
    const State &s = state();
    if (s.fixed)
        return *s.fixed;
    if (s.desktop) {
        if (const std::optional<Appearance> preferred = s.desktop->preference())
            return *preferred;
    }
    const QPalette palette = s.platform.value_or(QGuiApplication::palette());
    // Lightness is on a 0–255 scale, so a window colour of lightness 40 picks dark and one of 240
    // picks light.
    return palette.color(QPalette::Window).lightness() < 128 ? Appearance::dark : Appearance::light;
}

void installStyles()
{
    // Checking the outermost style keeps a repeat call from stacking a second chain. QApplication
    // takes ownership of the new style.
    if (!qobject_cast<FocusRingStyle *>(QApplication::style()))
        QApplication::setStyle(new FocusRingStyle(new CheckBoxStyle(new TextFieldStyle(new ScrollBarStyle))));
}

void apply()
{
    State &s = state();
    if (!s.platform)
        s.platform = QGuiApplication::palette();
    const Appearance appearance = wanted();
    // An unchanged appearance returns early, so a desktop notification that changes nothing does
    // not reset the palette.
    if (s.applied == appearance)
        return;
    s.applied = appearance;
    installStyles();
    Theme::setAppearanceOverride(appearance);
    QApplication::setPalette(ThemedPalette::make(appearance));
}

} // namespace

namespace ApplicationAppearance {

void follow(std::shared_ptr<ColorScheme> desktop)
{
    State &s = state();
    s.desktop = std::move(desktop);
    if (s.desktop)
        s.desktop->watch(qApp, apply);
    apply();
}

void fix(std::optional<Appearance> appearance)
{
    state().fixed = appearance;
    apply();
}

Appearance current()
{
    return state().applied.value_or(Theme::appearance());
}

} // namespace ApplicationAppearance
