/*
 * Resolves theme colours and fonts for the appearance a widget is drawn in. A single process-wide
 * override slot, when set, wins over the palette test, and changing it repaints every widget so
 * that colours resolved during painting pick up the new appearance. Gradients and colour mixes are
 * built from resolved QColors. Fonts start from the desktop's system font and convert the
 * requested size from device-independent pixels to points at the primary screen's logical DPI.
 */
#include "Theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QScreen>
#include <QWidget>

namespace {

std::optional<Appearance> &overrideSlot()
{
    // Function-local static: one slot for the whole process, created on first use and returned by
    // reference so reads and assignments share it.
    static std::optional<Appearance> slot;
    return slot;
}

void repaintEverything()
{
    // allWidgets needs a QApplication; with only a QGuiApplication, or no application object,
    // there is nothing to repaint.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        return;
    }
    const auto widgets = QApplication::allWidgets();
    for (QWidget *widget : widgets) {
        // Only schedules a repaint; each widget re-resolves its ThemeColors in its own paint
        // event.
        widget->update();
    }
}

double logicalDpi()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen 96 DPI is assumed.
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}

} // namespace

QColor ThemeColor::resolve(Appearance appearance) const
{
    const bool dark = appearance == Appearance::dark;
    // The cast drops into QColor's RGB form with full alpha; the real alpha is set on the next
    // line from the matching field.
    QColor color = QColor::fromRgb(QRgb(dark ? this->dark : this->light));
    // For example ink2 resolved for dark takes the dark value at alpha 0.66.
    color.setAlphaF(static_cast<float>(dark ? darkAlpha : lightAlpha));
    return color;
}

QColor ThemeColor::resolve(const QWidget *widget) const
{
    return resolve(Theme::appearance(widget));
}

namespace Theme {

QColor mix(const QColor &from, const QColor &to, double t)
{
    // Straight linear interpolation of each channel, alpha included: t 0 gives `from`, t 1 gives
    // `to`, and t 0.5 between opaque black and white gives opaque mid grey.
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t),
                            float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

QLinearGradient live(QPointF from, QPointF to, Appearance appearance)
{
    QLinearGradient gradient(from, to);
    gradient.setColorAt(0, blue.resolve(appearance));
    gradient.setColorAt(1, sky.resolve(appearance));
    return gradient;
}

Appearance appearance(const QWidget *widget)
{
    // Checked before any palette, so a set override decides the appearance even for widgets whose
    // palette says otherwise.
    if (overrideSlot()) {
        return *overrideSlot();
    }
    const QPalette palette = widget ? widget->palette() : QGuiApplication::palette();
    // Lightness runs 0 to 255, so a window colour below the midpoint counts as dark.
    return palette.color(QPalette::Window).lightness() < 128 ? Appearance::dark : Appearance::light;
}

void setAppearanceOverride(std::optional<Appearance> appearance)
{
    // An unchanged value returns early so that re-asserting it does not repaint every widget.
    if (overrideSlot() == appearance) {
        return;
    }
    overrideSlot() = appearance;
    repaintEverything();
}

std::optional<Appearance> appearanceOverride()
{
    return overrideSlot();
}

QFont systemFont(double size, QFont::Weight weight, bool monospaced)
{
    QFont font = QFontDatabase::systemFont(monospaced ? QFontDatabase::FixedFont : QFontDatabase::GeneralFont);
    // Converts design points to points: at 96 DPI a size of 13 becomes 9.75 pt, which renders 13
    // logical pixels tall; at 72 DPI it stays 13 pt.
    font.setPointSizeF(size * 72.0 / logicalDpi());
    font.setWeight(weight);
    return font;
}

namespace Typo {

// Each call builds a fresh QFont; the kicker, figure, address and time styles use the fixed-pitch
// system font.
QFont display() { return systemFont(26, QFont::DemiBold); }
QFont title() { return systemFont(20, QFont::DemiBold); }
QFont heading() { return systemFont(14, QFont::DemiBold); }
QFont body() { return systemFont(13); }
QFont bodyStrong() { return systemFont(13, QFont::Medium); }
QFont small() { return systemFont(11.5); }
QFont kicker() { return systemFont(10, QFont::Medium, true); }
QFont figure() { return systemFont(15, QFont::Medium, true); }
QFont address() { return systemFont(11.5, QFont::Normal, true); }
QFont time() { return systemFont(11, QFont::Normal, true); }

} // namespace Typo

} // namespace Theme
