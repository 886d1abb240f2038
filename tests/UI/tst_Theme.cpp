/*
 * Tests the theme's colour tokens, how an appearance is chosen, the live gradient and the type
 * scale. Each token is resolved for an explicit appearance, then again with no widget under the
 * application-wide override. One token value must therefore answer for both appearances without
 * being rebuilt. The appearance itself comes from a widget's window palette unless an override is
 * set, and resolving a token through a widget must agree with that choice.
 */
#include <Theme.h>

#include <QApplication>
#include <QFontInfo>
#include <QTest>
#include <QWidget>

namespace {

// Builds an expected colour from a 24-bit RGB integer and an alpha from 0 to 1, so table rows
// state values compactly. fromRgb ignores the integer's alpha byte, and setAlphaF then sets the
// alpha.
QColor rgba(quint32 rgb, double alpha)
{
    QColor color = QColor::fromRgb(QRgb(rgb));
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

class tst_Theme : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after every row of every test function, so an override forced by one row never decides
    // the next.
    void cleanup() { Theme::setAppearanceOverride(std::nullopt); }

    void tokensResolvePerAppearance_data()
    {
        QTest::addColumn<ThemeColor>("token");
        QTest::addColumn<QColor>("light");
        QTest::addColumn<QColor>("dark");
        QTest::addRow("paper") << Theme::paper << rgba(0xF6F8FA, 1) << rgba(0x0A101C, 1);
        QTest::addRow("panel") << Theme::panel << rgba(0xFFFFFF, 1) << rgba(0x111A2B, 1);
        QTest::addRow("well") << Theme::well << rgba(0xEEF2F6, 1) << rgba(0x0D1524, 1);
        QTest::addRow("ink") << Theme::ink << rgba(0x0F1B2D, 1) << rgba(0xE4EBF5, 1);
        QTest::addRow("ink2") << Theme::ink2 << rgba(0x0F1B2D, 0.64) << rgba(0xE4EBF5, 0.66);
        QTest::addRow("ink3") << Theme::ink3 << rgba(0x0F1B2D, 0.4) << rgba(0xE4EBF5, 0.4);
        QTest::addRow("rule") << Theme::rule << rgba(0x0F1B2D, 0.09) << rgba(0xE4EBF5, 0.1);
        QTest::addRow("ruleStrong") << Theme::ruleStrong << rgba(0x0F1B2D, 0.18) << rgba(0xE4EBF5, 0.2);
        QTest::addRow("wash") << Theme::wash << rgba(0x0F1B2D, 0.04) << rgba(0xE4EBF5, 0.05);
        QTest::addRow("blue") << Theme::blue << rgba(0x2F80ED, 1) << rgba(0x4C95F2, 1);
        QTest::addRow("sky") << Theme::sky << rgba(0x56CCF2, 1) << rgba(0x6FD6F5, 1);
        QTest::addRow("amber") << Theme::amber << rgba(0xC27A0E, 1) << rgba(0xE6A53D, 1);
        QTest::addRow("red") << Theme::red << rgba(0xD2403A, 1) << rgba(0xF0695F, 1);
        // Brand colours are fixed: both appearances give the same value, unlike the accent tokens
        // above.
        QTest::addRow("brandBlue, fixed") << Theme::brandBlue << rgba(0x2F80ED, 1) << rgba(0x2F80ED, 1);
        QTest::addRow("brandSky, fixed") << Theme::brandSky << rgba(0x56CCF2, 1) << rgba(0x56CCF2, 1);
        // opacity(0.75) gives a token whose alpha is 0.75 in either appearance while its RGB still
        // follows the appearance.
        QTest::addRow("red at three quarters") << Theme::red.opacity(0.75) << rgba(0xD2403A, 0.75) << rgba(0xF0695F, 0.75);
    }

    void tokensResolvePerAppearance()
    {
        QFETCH(ThemeColor, token);
        QFETCH(QColor, light);
        QFETCH(QColor, dark);
        QCOMPARE(token.resolve(Appearance::light), light);
        QCOMPARE(token.resolve(Appearance::dark), dark);
        // The same token follows a switch of the whole application without being rebuilt.
        Theme::setAppearanceOverride(Appearance::dark);
        // With a null widget only the override can decide the appearance; the cast selects the
        // overload of resolve that takes a widget.
        QCOMPARE(token.resolve(static_cast<const QWidget *>(nullptr)), dark);
        Theme::setAppearanceOverride(Appearance::light);
        QCOMPARE(token.resolve(static_cast<const QWidget *>(nullptr)), light);
    }

    void brandColoursEqualTheLightAccents()
    {
        // Dark-appearance brand colours are compared with light-appearance accents, tying the
        // fixed brand values to the light palette.
        QCOMPARE(Theme::brandBlue.resolve(Appearance::dark), Theme::blue.resolve(Appearance::light));
        QCOMPARE(Theme::brandSky.resolve(Appearance::dark), Theme::sky.resolve(Appearance::light));
    }

    void appearanceFollowsThePalette_data()
    {
        QTest::addColumn<QColor>("window");
        QTest::addColumn<std::optional<Appearance>>("forced");
        QTest::addColumn<Appearance>("expected");
        // A light and a dark window colour; with no override, appearance() must classify the
        // widget from these alone.
        const QColor light(0xEF, 0xEF, 0xEF);
        const QColor dark(0x2A, 0x2E, 0x32);
        QTest::addRow("light palette") << light << std::optional<Appearance>() << Appearance::light;
        QTest::addRow("dark palette") << dark << std::optional<Appearance>() << Appearance::dark;
        QTest::addRow("override beats a light palette") << light << std::optional<Appearance>(Appearance::dark)
                                                        << Appearance::dark;
        QTest::addRow("override beats a dark palette") << dark << std::optional<Appearance>(Appearance::light)
                                                       << Appearance::light;
    }

    void appearanceFollowsThePalette()
    {
        QFETCH(QColor, window);
        QFETCH(std::optional<Appearance>, forced);
        QFETCH(Appearance, expected);
        QWidget widget;
        QPalette palette = widget.palette();
        palette.setColor(QPalette::Window, window);
        widget.setPalette(palette);
        // An empty optional clears the override, so the first two rows exercise the palette path
        // and the last two the override.
        Theme::setAppearanceOverride(forced);
        QCOMPARE(Theme::appearance(&widget), expected);
        // Ink resolved through the widget must equal ink resolved for the expected appearance, so
        // resolution and appearance() make the same decision.
        QCOMPARE(Theme::ink.resolve(&widget), Theme::ink.resolve(expected));
    }

    void liveRunsFromBlueToSky()
    {
        const QLinearGradient gradient = Theme::live(QPointF(0, 0), QPointF(100, 0), Appearance::dark);
        // Exactly two stops, so the gradient runs straight from the dark blue at its start to the
        // dark sky at its end.
        QCOMPARE(gradient.stops().size(), 2);
        QCOMPARE(gradient.stops().first().second, Theme::blue.resolve(Appearance::dark));
        QCOMPARE(gradient.stops().last().second, Theme::sky.resolve(Appearance::dark));
    }

    void typeScaleIsInDesignPoints_data()
    {
        QTest::addColumn<QFont>("font");
        QTest::addColumn<double>("size");
        QTest::addColumn<bool>("monospaced");
        QTest::addRow("display") << Theme::Typo::display() << 26.0 << false;
        QTest::addRow("body") << Theme::Typo::body() << 13.0 << false;
        QTest::addRow("small") << Theme::Typo::small() << 11.5 << false;
        QTest::addRow("address") << Theme::Typo::address() << 11.5 << true;
        QTest::addRow("kicker") << Theme::Typo::kicker() << 10.0 << true;
        QTest::addRow("figure") << Theme::Typo::figure() << 15.0 << true;
    }

    void typeScaleIsInDesignPoints()
    {
        QFETCH(QFont, font);
        QFETCH(double, size);
        QFETCH(bool, monospaced);
        // One design point is one device-independent pixel, whatever the screen's DPI.
        QWidget widget;
        // Converts points to device-independent pixels (points × logical DPI / 72) and compares in
        // half units, because 11.5 is on the scale. For example, at 96 DPI a font of 8.625 pt
        // gives 11.5 px, and both sides round to 23.
        QCOMPARE(qRound(font.pointSizeF() * widget.logicalDpiY() / 72.0 * 2), qRound(size * 2));
        // QFontInfo reports the face actually matched, so this needs a fixed-pitch font installed
        // for the monospaced styles.
        QCOMPARE(QFontInfo(font).fixedPitch(), monospaced);
    }
};

QTEST_MAIN(tst_Theme)
#include "tst_Theme.moc"
