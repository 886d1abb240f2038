#pragma once

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QPointF>

#include <optional>

class QWidget;

// The two palettes a colour can resolve to.
enum class Appearance { light, dark };

// A colour with a light and a dark value (0xRRGGBB, sRGB) and an alpha for each,
// resolved each time it is drawn for the appearance it is drawn in.
struct ThemeColor
{
    quint32 light = 0;
    quint32 dark = 0;
    double lightAlpha = 1.0;
    double darkAlpha = 1.0;

    static constexpr ThemeColor dynamic(quint32 light, quint32 dark, double lightAlpha = 1.0, double darkAlpha = 1.0)
    {
        return ThemeColor{light, dark, lightAlpha, darkAlpha};
    }
    // The same colour in both appearances.
    static constexpr ThemeColor fixed(quint32 rgb, double alpha = 1.0) { return ThemeColor{rgb, rgb, alpha, alpha}; }

    // This colour with its alphas multiplied by `factor`.
    constexpr ThemeColor opacity(double factor) const
    {
        return ThemeColor{light, dark, lightAlpha * factor, darkAlpha * factor};
    }

    QColor resolve(Appearance appearance) const;
    // Resolved for the appearance `widget` is drawn in.
    QColor resolve(const QWidget *widget) const;

    bool operator==(const ThemeColor &) const = default;
};

// The design tokens every view draws with.
namespace Theme {

inline constexpr ThemeColor paper = ThemeColor::dynamic(0xF6F8FA, 0x0A101C);
inline constexpr ThemeColor panel = ThemeColor::dynamic(0xFFFFFF, 0x111A2B);
inline constexpr ThemeColor well = ThemeColor::dynamic(0xEEF2F6, 0x0D1524);
inline constexpr ThemeColor ink = ThemeColor::dynamic(0x0F1B2D, 0xE4EBF5);
inline constexpr ThemeColor ink2 = ThemeColor::dynamic(0x0F1B2D, 0xE4EBF5, 0.64, 0.66);
inline constexpr ThemeColor ink3 = ThemeColor::dynamic(0x0F1B2D, 0xE4EBF5, 0.4, 0.4);
inline constexpr ThemeColor rule = ThemeColor::dynamic(0x0F1B2D, 0xE4EBF5, 0.09, 0.1);
inline constexpr ThemeColor ruleStrong = ThemeColor::dynamic(0x0F1B2D, 0xE4EBF5, 0.18, 0.2);
// The border of a text field: at least 3:1 against the panel, so that an empty field
// reads as one in either appearance.
inline constexpr ThemeColor fieldRule = ThemeColor::dynamic(0x0F1B2D, 0xE4EBF5, 0.5, 0.4);
inline constexpr ThemeColor wash = ThemeColor::dynamic(0x0F1B2D, 0xE4EBF5, 0.04, 0.05);
inline constexpr ThemeColor blue = ThemeColor::dynamic(0x2F80ED, 0x4C95F2);
inline constexpr ThemeColor sky = ThemeColor::dynamic(0x56CCF2, 0x6FD6F5);
inline constexpr ThemeColor amber = ThemeColor::dynamic(0xC27A0E, 0xE6A53D);
inline constexpr ThemeColor red = ThemeColor::dynamic(0xD2403A, 0xF0695F);
inline constexpr ThemeColor brandBlue = ThemeColor::fixed(0x2F80ED);
// The keyboard focus ring: the accent, deepened in light so that it stands out at 3:1 from
// the panel, the paper, the well and the fills a row wears when selected or pointed at.
inline constexpr ThemeColor focus = ThemeColor::dynamic(0x1A66CC, 0x4C95F2);
// The ring on a control filled with the accent: the accent would vanish into it, ink and
// white stand out at 3:1 from the fill and from the page around the control.
inline constexpr ThemeColor focusOnAccent = ThemeColor::dynamic(0x0F1B2D, 0xFFFFFF);
inline constexpr ThemeColor brandSky = ThemeColor::fixed(0x56CCF2);

// `blue` to `sky` from `from` to `to`.
QLinearGradient live(QPointF from, QPointF to, Appearance appearance);
// The colour `t` of the way from `from` to `to` (0...1), channel by channel: how a colour
// eases to another along an animation.
QColor mix(const QColor &from, const QColor &to, double t);

// The appearance to draw in: the override when one is set, else dark when the palette (of
// `widget`, or the application's) has a dark window colour.
Appearance appearance(const QWidget *widget = nullptr);
// Fixes the appearance every colour resolves to. The running application sets it through
// ApplicationAppearance, with the palette to match; tests set it directly.
void setAppearanceOverride(std::optional<Appearance> appearance);
std::optional<Appearance> appearanceOverride();

// The desktop's UI font (or its monospaced font) at `size` design points, one design point
// being one device-independent pixel whatever the user's text size.
QFont systemFont(double size, QFont::Weight weight = QFont::Normal, bool monospaced = false);

namespace Typo {
QFont display();    // 26, semibold
QFont title();      // 20, semibold
QFont heading();    // 14, semibold
QFont body();       // 13
QFont bodyStrong(); // 13, medium
QFont small();      // 11.5
QFont kicker();     // 10, medium, monospaced
QFont figure();     // 15, medium, monospaced
QFont address();    // 11.5, monospaced
QFont time();       // 11, monospaced
} // namespace Typo

namespace Space {
inline constexpr double xs = 4;
inline constexpr double s = 8;
inline constexpr double m = 12;
inline constexpr double l = 16;
inline constexpr double xl = 24;
} // namespace Space

namespace Radius {
inline constexpr double tag = 4;
inline constexpr double control = 6;
inline constexpr double panel = 10;
} // namespace Radius

// Horizontal padding of a manager page's header and content.
inline constexpr double pageInset = 28;

} // namespace Theme
