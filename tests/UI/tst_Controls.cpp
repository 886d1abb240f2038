/*
 * Tests the application's small controls one by one: protocol tags, kickers, capacity bars, line
 * marks, tab strips and buttons. Each test checks sizes, spoken names, rendered pixels and
 * animation timing. For the pixel checks, a widget is painted over a known opaque colour. The
 * expected colour is blended in the test with over() and compared with close(), so the raster
 * engine's rounding stays within a small tolerance. Nothing waits on an animation: the tests set
 * each animation's current time to its middle or end directly, then check the state at that point.
 */
#include "ReduceMotionSetting.h"

#include <ButtonFeel.h>
#include <CapacityRule.h>
#include <Kicker.h>
#include <LineActionButton.h>
#include <LineMark.h>
#include <NumericText.h>
#include <PlainText.h>
#include <PrimaryButtonStyle.h>
#include <ProtoTag.h>
#include <QuietButtonStyle.h>
#include <TabStrip.h>
#include <Theme.h>

#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QVariantAnimation>

#include <cmath>
#include <limits>

namespace {

// Jumps a running animation to its end, so the value lands on its target without waiting on the
// event loop. A value that is not animating is left as it is.
void finish(MotionValue *value)
{
    if (value->isAnimating()) {
        value->animation()->setCurrentTime(value->animation()->duration());
    }
}

// The image is first filled with `background`, so any partly transparent paint blends over a
// colour the test knows.
QImage render(QWidget *widget, const QColor &background)
{
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(background);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// `color` at `alpha` over an opaque background, as the raster engine blends it.
QColor over(const QColor &color, double alpha, const QColor &background)
{
    // Each channel is c·alpha + b·(1 − alpha), rounded. For example, a channel of 0 at alpha 0.09
    // over 255 gives round(232.05) = 232.
    const auto mix = [&](int c, int b) { return qRound(c * alpha + b * (1 - alpha)); };
    return QColor(mix(color.red(), background.red()), mix(color.green(), background.green()),
                  mix(color.blue(), background.blue()));
}

// Only red, green and blue are compared, each within `tolerance`; alpha is not looked at.
bool close(const QColor &a, const QColor &b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// The tabs cover each case of count: 12, 3, a count of 0 on tab 2, and no count at all on tab 3.
// The tests address them by these indexes.
QList<TabStrip::Tab> filterTabs()
{
    return {{QStringLiteral("all"), QStringLiteral("All"), 12},
            {QStringLiteral("drops"), QStringLiteral("Drops"), 3},
            {QStringLiteral("recoveries"), QStringLiteral("Recoveries"), 0},
            {QStringLiteral("changes"), QStringLiteral("Changes"), std::nullopt}};
}

} // namespace

class tst_Controls : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void protoTag_data()
    {
        QTest::addColumn<std::optional<ShareProtocol>>("proto");
        QTest::addColumn<std::optional<QString>>("raw");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("spoken");
        // A known protocol decides both the code and the spoken name.
        QTest::addRow("smb") << std::optional<ShareProtocol>(ShareProtocol::smb) << std::optional<QString>()
                             << QStringLiteral("SMB") << QStringLiteral("SMB");
        QTest::addRow("webdav") << std::optional<ShareProtocol>(ShareProtocol::webdav) << std::optional<QString>()
                                << QStringLiteral("DAV") << QStringLiteral("WebDAV");
        QTest::addRow("webdavs") << std::optional<ShareProtocol>(ShareProtocol::webdavs) << std::optional<QString>()
                                 << QStringLiteral("DAVS") << QStringLiteral("WebDAV (TLS)");
        // When both are given, the protocol decides and the raw word is ignored.
        QTest::addRow("a protocol wins over raw") << std::optional<ShareProtocol>(ShareProtocol::nfs)
                                                  << std::optional<QString>(QStringLiteral("cifs"))
                                                  << QStringLiteral("NFS") << QStringLiteral("NFS");
        // A raw word alone shows upper-cased as the code, but is spoken only as a generic "Network
        // volume".
        QTest::addRow("raw only") << std::optional<ShareProtocol>() << std::optional<QString>(QStringLiteral("cifs"))
                                  << QStringLiteral("CIFS") << QStringLiteral("Network volume");
        QTest::addRow("nothing") << std::optional<ShareProtocol>() << std::optional<QString>() << QStringLiteral("NET")
                                 << QStringLiteral("Network volume");
        // An empty raw string counts as given: the expected code is empty rather than "NET".
        QTest::addRow("empty raw is not absent") << std::optional<ShareProtocol>()
                                                 << std::optional<QString>(QString()) << QString()
                                                 << QStringLiteral("Network volume");
    }

    void protoTag()
    {
        QFETCH(std::optional<ShareProtocol>, proto);
        QFETCH(std::optional<QString>, raw);
        QFETCH(QString, code);
        QFETCH(QString, spoken);
        ProtoTag tag(proto, raw, true);
        QCOMPARE(ProtoTag::code(proto, raw), code);
        QCOMPARE(tag.accessibleName(), spoken);
        // Every row expects the same fixed size, however long its code.
        QCOMPARE(tag.size(), QSize(36, 17));
    }

    void aLongRawWordDoesNotWidenTheTag()
    {
        // The raw word here is far longer than any code above, yet both size and sizeHint stay
        // fixed.
        ProtoTag tag(std::nullopt, QStringLiteral("fuse.sshfs-with-a-long-name"), false);
        QCOMPARE(tag.size(), QSize(36, 17));
        QCOMPARE(tag.sizeHint(), QSize(36, 17));
    }

    void kickerShowsUpperCaseOnOneLine()
    {
        Kicker kicker(QStringLiteral("This computer"), Theme::ink3);
        QCOMPARE(kicker.displayText(), QStringLiteral("THIS COMPUTER"));
        // Halves the width the kicker asks for. Its preferred height must still equal its minimum
        // height, which is a single line.
        kicker.resize(kicker.sizeHint().width() / 2, kicker.sizeHint().height());
        // Squeezed, it stays one line high.
        QCOMPARE(kicker.sizeHint().height(), kicker.minimumSizeHint().height());
    }

    void capacityPercentage_data()
    {
        QTest::addColumn<double>("used");
        QTest::addColumn<double>("fill");
        QTest::addColumn<QString>("spoken");
        QTest::addRow("empty") << 0.0 << 0.0 << QStringLiteral("0 percent used");
        QTest::addRow("full") << 1.0 << 1.0 << QStringLiteral("100 percent used");
        QTest::addRow("half") << 0.5 << 0.5 << QStringLiteral("50 percent used");
        QTest::addRow("a sliver reads as nothing") << 0.004 << 0.004 << QStringLiteral("0 percent used");
        // 0.125 is 12.5 %, which reads as 13.
        QTest::addRow("a half rounds away from zero") << 0.125 << 0.125 << QStringLiteral("13 percent used");
        // The fill is clamped to the range 0 to 1, but the reading is not: −0.125 fills nothing
        // yet reads "−13 percent used".
        QTest::addRow("below zero: empty bar, negative reading") << -0.125 << 0.0 << QStringLiteral("-13 percent used");
        QTest::addRow("above one: full bar, reading above 100") << 1.2 << 1.0 << QStringLiteral("120 percent used");
        // NaN is treated as empty, both for the fill and for the reading.
        QTest::addRow("not a number: empty") << std::numeric_limits<double>::quiet_NaN() << 0.0
                                             << QStringLiteral("0 percent used");
    }

    void capacityPercentage()
    {
        QFETCH(double, used);
        QFETCH(double, fill);
        QFETCH(QString, spoken);
        CapacityRule rule(used);
        // The static fill fraction and the shown fraction of a newly built rule must agree, so a
        // new rule starts at its target.
        QCOMPARE(CapacityRule::fillFraction(used), fill);
        QCOMPARE(rule.shownFraction(), fill);
        QCOMPARE(rule.accessibleName(), spoken);
    }

    void capacityBarSizes()
    {
        // The second argument fixes the width: minimum and maximum are both 106. Without it, the
        // bar takes any width it is given but stays 3 high.
        CapacityRule fixed(0.3, 106.0);
        QCOMPARE(fixed.minimumWidth(), 106);
        QCOMPARE(fixed.maximumWidth(), 106);
        QCOMPARE(fixed.sizeHint().height(), 3);
        CapacityRule stretching(0.3);
        stretching.resize(250, 3);
        QCOMPARE(stretching.width(), 250);
        QCOMPARE(stretching.maximumHeight(), 3);
    }

    void capacityBarFillsItsShare()
    {
        // Half used on a 100-pixel bar: column 25 lies in the fill and column 75 on the track. Row
        // 1 is inside the 3-pixel height.
        CapacityRule rule(0.5, 100.0);
        rule.resize(100, 3);
        const QImage image = render(&rule, Qt::white);
        // The fill (ink at 64 %) lies on the track (ink at 9 %).
        const QColor track = over(Theme::ink.resolve(Appearance::light), 0.09, Qt::white);
        // The fill is blended over the track, not over white, because it is painted on top of it.
        // For a channel of 0, the track is 232 and the fill is round(232 × 0.36) = 84.
        const QColor fill = over(Theme::ink.resolve(Appearance::light), 0.64, track);
        // On failure, the message shows the found colour and the expected colour side by side.
        QVERIFY2(close(image.pixelColor(25, 1), fill), qPrintable(image.pixelColor(25, 1).name() + fill.name()));
        QVERIFY2(close(image.pixelColor(75, 1), track), qPrintable(image.pixelColor(75, 1).name() + track.name()));
    }

    void capacityChangesEaseIn_data()
    {
        QTest::addColumn<bool>("reduce");
        QTest::addRow("critically damped spring") << false;
        QTest::addRow("reduce motion: fade") << true;
    }

    void capacityChangesEaseIn()
    {
        QFETCH(bool, reduce);
        ReduceMotionSetting setting(reduce);
        CapacityRule rule(0.2);
        // The spoken reading changes at once, while the drawn fill animates.
        rule.setUsed(0.8);
        QCOMPARE(rule.accessibleName(), QStringLiteral("80 percent used"));
        QVERIFY(rule.fill()->isAnimating());
        // A reduced-motion fade lasts 180 ms; otherwise the duration is whatever
        // Motion::durationMs gives for this spring spec.
        QCOMPARE(rule.fill()->animation()->duration(),
                 reduce ? 180 : Motion::durationMs(Motion::springWith(0.5, 1.0)));
        // Halfway, the fill must have left 0.2 and not have gone past 0.8.
        rule.fill()->animation()->setCurrentTime(rule.fill()->animation()->duration() / 2);
        // Critically damped or faded: it never passes its target on the way.
        QVERIFY(rule.shownFraction() > 0.2 && rule.shownFraction() <= 0.8);
        finish(rule.fill());
        // Finished, the rule shows exactly its target.
        QCOMPARE(rule.shownFraction(), 0.8);
    }

    void lineMarkGeometry_data()
    {
        QTest::addColumn<double>("size");
        QTest::addColumn<double>("radius");
        QTest::addColumn<double>("stroke");
        QTest::addColumn<double>("ring");
        // In the row for 40, the expected radius, stroke and ring are 0.16, 0.09 and 0.08 of the
        // size. At 16, those same fractions would give a stroke and a ring under 1.5, and the row
        // expects 1.5 for both.
        QTest::addRow("16: the minimum widths") << 16.0 << 2.56 << 1.5 << 1.5;
        QTest::addRow("40: widths scale") << 40.0 << 6.4 << 3.6 << 3.2;
    }

    void lineMarkGeometry()
    {
        QFETCH(double, size);
        QFETCH(double, radius);
        QFETCH(double, stroke);
        QFETCH(double, ring);
        const LineMark::Geometry g = LineMark::geometry(size);
        QCOMPARE(g.width, 1.5 * size);
        QCOMPARE(g.nodeRadius, radius);
        QCOMPARE(g.strokeWidth, stroke);
        QCOMPARE(g.ringWidth, ring);
        // The stroke starts under the dot and reaches 0.2 r into the ring.
        QVERIFY(g.strokeFrom.x() < g.leftNode.right());
        // At size 40, the stroke ends 0.2 × 6.4 = 1.28 past the ring's left edge.
        QCOMPARE(g.rightNode.left() + 0.2 * radius, g.strokeTo.x());
        LineMark mark(size);
        // The widget's size rounds up: 16 gives 24×16, and 40 gives 60×40.
        QCOMPARE(mark.size(), QSize(qCeil(1.5 * size), qCeil(size)));
    }

    void tabStripWithoutItemsOrSelection()
    {
        TabStrip empty;
        // With no tabs, the strip asks for no width and has no underline.
        QCOMPARE(empty.sizeHint().width(), 0);
        QVERIFY(empty.underlineRect().isEmpty());

        TabStrip strip;
        strip.setTabs(filterTabs());
        // A selection that matches no tab's key leaves the index at −1 and draws no underline.
        strip.setSelection(QStringLiteral("nothing like it"));
        QCOMPARE(strip.selectedIndex(), -1);
        QVERIFY(strip.underlineRect().isEmpty());
    }

    void tabStripCountsWidenOnlyTheirTabs()
    {
        TabStrip withCounts;
        withCounts.setTabs(filterTabs());
        QList<TabStrip::Tab> bare = filterTabs();
        for (TabStrip::Tab &tab : bare) {
            // Clears every count, so that the only difference between the two strips is the
            // counts.
            tab.count.reset();
        }
        TabStrip withoutCounts;
        withoutCounts.setTabs(bare);
        // A count of 0 still shows; only an absent count hides.
        QVERIFY(withCounts.tabRect(2).width() > withoutCounts.tabRect(2).width());
        QCOMPARE(withCounts.tabRect(3).width(), withoutCounts.tabRect(3).width());
    }

    void clickingATabSelectsItWithTheSnappySpring()
    {
        TabStrip strip;
        strip.setTabs(filterTabs());
        strip.setSelection(QStringLiteral("all"));
        // Sized to its hint, so tab and underline positions are the strip's own.
        strip.resize(strip.sizeHint());
        QCOMPARE(strip.underlineRect().left(), strip.tabRect(0).left());

        // Kept so the start of the animation can be compared pixel for pixel with the strip before
        // the click.
        const QImage before = strip.grab().toImage();

        QList<MotionSpec> animations;
        connect(&strip, &TabStrip::selectionChanged, this, [&](const QString &) {
            // Motion::current() is read while the signal is being emitted, so it records the spec
            // active for the change. When none is active, a default MotionSpec is recorded, which
            // would fail the comparison below.
            animations.append(Motion::current() ? *Motion::current() : MotionSpec{});
        });
        QSignalSpy picked(&strip, &TabStrip::selectionChanged);
        // A click at the centre of tab 1, "Drops".
        QTest::mouseClick(&strip, Qt::LeftButton, {}, strip.tabRect(1).center().toPoint());
        QCOMPARE(picked.count(), 1);
        QCOMPARE(picked.first().first().toString(), QStringLiteral("drops"));
        QCOMPARE(animations, QList<MotionSpec>{Motion::snappy()});
        QCOMPARE(strip.selection(), std::optional<QString>(QStringLiteral("drops")));

        // The underline slides from the old tab to the new one, and the two labels change
        // their weight and colour with it: at its start they still look as they did.
        QVERIFY(strip.isAnimating());
        // Straight after the click, the underline has not yet reached the new tab.
        QVERIFY(strip.underlineRect().left() < strip.tabRect(1).left());
        // The start of "All", clear of its count (which moves at once as the label narrows).
        const QRect allLabel(0, 0, 12, int(strip.underlineRect().top()));
        const QImage starting = strip.grab(allLabel).toImage();
        QCOMPARE(starting, before.copy(allLabel));
        // Collects every animation under the strip, so the underline, weights and colours are all
        // moved together.
        const auto children = strip.findChildren<QVariantAnimation *>();
        for (QVariantAnimation *animation : children) {
            animation->setCurrentTime(animation->duration() / 2);
        }
        const QImage halfway = strip.grab(allLabel).toImage();
        for (QVariantAnimation *animation : children) {
            animation->setCurrentTime(animation->duration());
        }
        QVERIFY(!strip.isAnimating());
        QCOMPARE(strip.underlineRect().left(), strip.tabRect(1).left());
        QCOMPARE(strip.underlineRect().width(), strip.tabRect(1).width());
        const QImage settled = strip.grab(allLabel).toImage();
        // The halfway image differs from both ends, which shows the label fades through the change
        // rather than jumping.
        QVERIFY(halfway != starting && halfway != settled);
        // Settled, the strip looks as one that was given the new selection at once.
        TabStrip fresh;
        fresh.setTabs(filterTabs());
        fresh.setSelection(QStringLiteral("drops"));
        // Given the same size, so the two images can be compared pixel for pixel.
        fresh.resize(strip.size());
        QCOMPARE(settled, fresh.grab(allLabel).toImage());

        // Clicking the selected tab changes nothing.
        QTest::mouseClick(&strip, Qt::LeftButton, {}, strip.tabRect(1).center().toPoint());
        QCOMPARE(picked.count(), 1);
    }

    void countsRollOnlyInsideAnAnimatedChange()
    {
        TabStrip strip;
        strip.setTabs(filterTabs());
        // The first NumericText under the strip is the count on "All", which starts at 12.
        auto *count = strip.findChildren<NumericText *>().value(0);
        QVERIFY(count);
        QCOMPARE(count->text(), QStringLiteral("12"));

        QList<TabStrip::Tab> tabs = filterTabs();
        tabs[0].count = 13;
        // A plain setTabs changes the number at once, without rolling.
        strip.setTabs(tabs);
        QVERIFY(!count->isRolling());
        QCOMPARE(count->text(), QStringLiteral("13"));

        tabs[0].count = 14;
        // The same kind of change made inside withMotion rolls; finish() then jumps its progress
        // to the end.
        withMotion(Motion::snappy(), [&] { strip.setTabs(tabs); });
        QVERIFY(count->isRolling());
        finish(count->progress());
        QVERIFY(!count->isRolling());
        QCOMPARE(count->text(), QStringLiteral("14"));
    }

    void buttonsMeasureTheirLabelPlusPadding_data()
    {
        QTest::addColumn<bool>("primary");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QSizeF>("padding");
        QTest::addRow("primary") << true << false << QSizeF(28, 12);
        QTest::addRow("primary, compact") << true << true << QSizeF(20, 8);
        QTest::addRow("quiet") << false << false << QSizeF(24, 10);
        QTest::addRow("quiet, compact") << false << true << QSizeF(16, 6);
    }

    void buttonsMeasureTheirLabelPlusPadding()
    {
        QFETCH(bool, primary);
        QFETCH(bool, compact);
        QFETCH(QSizeF, padding);
        QPushButton button(QStringLiteral("Connect All"));
        if (primary) {
            PrimaryButtonStyle::apply(&button, compact);
        } else {
            QuietButtonStyle::apply(&button, compact);
        }
        // Both styles are expected to derive from ButtonStyleBase, which measures the label.
        auto *style = qobject_cast<ButtonStyleBase *>(button.style());
        QVERIFY(style);
        const QSizeF label = style->labelSize(button.text(), false);
        // Each side of the hint is the label plus padding, rounded up. For example, a 61.3 × 15.2
        // label with padding 28 × 12 gives 90 × 28.
        QCOMPARE(button.sizeHint(), QSize(qCeil(label.width() + padding.width()), qCeil(label.height() + padding.height())));
        // Applying a style also attaches a ButtonFeel to the button.
        QVERIFY(ButtonFeel::find(&button));
    }

    void primaryButtonLooks_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<double>("opacity");
        QTest::addColumn<double>("veil");
        QTest::addRow("enabled") << true << false << 1.0 << 0.0;
        QTest::addRow("hovered: a white veil") << true << true << 1.0 << 0.1;
        // Disabled and hovered at once: only the dimming shows, with no veil.
        QTest::addRow("disabled: dimmed, no veil") << false << true << 0.4 << 0.0;
    }

    void primaryButtonLooks()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, hovered);
        QFETCH(double, opacity);
        QFETCH(double, veil);
        QPushButton button(QStringLiteral("Add"));
        PrimaryButtonStyle::apply(&button);
        button.setEnabled(enabled);
        button.resize(button.sizeHint());
        if (hovered) {
            // The Enter event is sent directly, and the hover animations are then jumped to their
            // end, so hover is fully 1.
            QEvent enter(QEvent::Enter);
            QApplication::sendEvent(&button, &enter);
            auto *feel = ButtonFeel::find(&button);
            const auto animations = feel->findChildren<QVariantAnimation *>();
            for (QVariantAnimation *animation : animations) {
                animation->setCurrentTime(animation->duration());
            }
            QCOMPARE(feel->hover(), 1.0);
        }
        const QColor paper = Theme::paper.resolve(Appearance::light);
        // The light appearance is forced only around the render, so the pixels match the light
        // colours computed here. It is cleared afterwards so later tests see no override.
        Theme::setAppearanceOverride(Appearance::light);
        const QImage image = render(&button, paper);
        Theme::setAppearanceOverride(std::nullopt);
        // The brand blue is first veiled with white, then laid at `opacity` over the paper. For a
        // channel of 0, a veil of 0.1 gives round(25.5) = 26 before the opacity is applied.
        const QColor fill = over(over(Theme::brandBlue.resolve(Appearance::light), 1 - veil, Qt::white), opacity, paper);
        // Just inside the left edge, clear of the label and the rounded corners.
        QVERIFY2(close(image.pixelColor(3, button.height() / 2), fill),
                 qPrintable(image.pixelColor(3, button.height() / 2).name() + QLatin1Char(' ') + fill.name()));
    }

    void pressingThePrimaryButtonShrinksItUnlessMotionIsReduced_data()
    {
        QTest::addColumn<bool>("reduce");
        QTest::addRow("shrinks with a spring") << false;
        QTest::addRow("reduce motion: only dims") << true;
    }

    void pressingThePrimaryButtonShrinksItUnlessMotionIsReduced()
    {
        QFETCH(bool, reduce);
        ReduceMotionSetting setting(reduce);
        QPushButton button(QStringLiteral("Save & Connect"));
        PrimaryButtonStyle::apply(&button);
        // Tall enough that 97 % leaves the top row clear.
        button.resize(button.sizeHint().width(), 100);
        QTest::mousePress(&button, Qt::LeftButton);
        auto *feel = ButtonFeel::find(&button);
        const auto animations = feel->findChildren<QVariantAnimation *>();
        for (QVariantAnimation *animation : animations) {
            // Only the animations the press started are running. Their length shows whether the
            // spring or the 180 ms fade was chosen.
            if (animation->state() == QAbstractAnimation::Running) {
                QCOMPARE(animation->duration(), reduce ? 180 : Motion::durationMs(Motion::springWith(0.18, 0.85)));
                animation->setCurrentTime(animation->duration());
            }
        }
        QCOMPARE(feel->press(), 1.0);
        const QColor paper = Theme::paper.resolve(Appearance::light);
        Theme::setAppearanceOverride(Appearance::light);
        const QImage image = render(&button, paper);
        Theme::setAppearanceOverride(std::nullopt);
        // The topmost row mid-width is inside the button only while it keeps its size.
        const QColor top = image.pixelColor(button.width() / 2, 0);
        // With the spring, the top row is bare paper because the button shrank; with reduced
        // motion, it still shows the button.
        QCOMPARE(close(top, paper), !reduce);
        // Either way the press dims the fill to 0.85; it is sampled 12 pixels above the middle.
        const QColor dimmed = over(Theme::brandBlue.resolve(Appearance::light), 0.85, paper);
        QVERIFY(close(image.pixelColor(button.width() / 2, button.height() / 2 - 12), dimmed));
        // Ends the press started above.
        QTest::mouseRelease(&button, Qt::LeftButton);
    }

    void lineActionButton()
    {
        LineActionButton button(QStringLiteral("power"), QStringLiteral("Connect Projects"), true);
        // The button has a fixed size, and its tooltip goes through PlainText::tooltip.
        QCOMPARE(button.size(), QSize(24, 22));
        QCOMPARE(button.toolTip(), PlainText::tooltip(QStringLiteral("Connect Projects")));
        QCOMPARE(button.accessibleName(), QStringLiteral("Connect Projects"));
        // A name from outside shows as written, never as markup.
        button.setHelp(QStringLiteral("Connect <b>A&amp;B</b>"));
        QTextDocument shown;
        shown.setHtml(button.toolTip());
        // The tooltip, read back as rich text, must give the exact string, tags and entity
        // included. That shows the text was escaped rather than interpreted.
        QCOMPARE(shown.toPlainText(), QStringLiteral("Connect <b>A&amp;B</b>"));
        QSignalSpy clicked(&button, &QAbstractButton::clicked);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);

        // The hover wash shows at once, disabled or not.
        button.setEnabled(false);
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(&button, &enter);
        QVERIFY(button.isHovered());
        const QColor paper = Theme::paper.resolve(Appearance::light);
        Theme::setAppearanceOverride(Appearance::light);
        const QImage image = render(&button, paper);
        Theme::setAppearanceOverride(std::nullopt);
        // Pixel (3, 3) must show ink at 4 % over the paper, the hover wash.
        QVERIFY(close(image.pixelColor(3, 3), over(Theme::ink.resolve(Appearance::light), 0.04, paper)));
    }
};

QTEST_MAIN(tst_Controls)
#include "tst_Controls.moc"
