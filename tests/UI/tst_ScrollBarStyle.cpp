/*
 * Tests ScrollBarStyle, which is installed as the application style before any test runs. It is
 * checked through the QStyle queries a QScrollBar makes, through real mouse input and through
 * rendering. Unless a test says otherwise, each bar is vertical and 10 × 200, with range 0–300 and
 * page step 100. That makes the page a quarter of the 400 units of content, and so the handle is a
 * quarter of the 200-point track.
 */
#include "ScrollBarStyle.h"
#include "Theme.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>

class tst_ScrollBarStyle : public QObject
{
    Q_OBJECT

private:
    // Copies the bar's orientation, range, position and steps into a fresh option. Call it after
    // the bar is set up, because later changes to the bar are not reflected in the copy.
    static QStyleOptionSlider option(QScrollBar &bar)
    {
        QStyleOptionSlider option;
        option.initFrom(&bar);
        option.orientation = bar.orientation();
        option.minimum = bar.minimum();
        option.maximum = bar.maximum();
        option.sliderPosition = bar.sliderPosition();
        option.sliderValue = bar.value();
        option.pageStep = bar.pageStep();
        option.singleStep = bar.singleStep();
        option.upsideDown = false;
        return option;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The application takes ownership of the style, and every later QApplication::style() call
        // in these tests returns it.
        QApplication::setStyle(new ScrollBarStyle);
    }

    void handleIsProportionalAndHasNoArrows_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("top");
        QTest::addRow("at the top") << 0 << 0;
        // The handle travels 200 − 50 = 150 points as the value goes from 0 to 300, so a value of
        // 150 puts its top at 75 and a value of 300 puts it at 150.
        QTest::addRow("half way") << 150 << 75;
        QTest::addRow("at the end") << 300 << 150;
    }

    void handleIsProportionalAndHasNoArrows()
    {
        QFETCH(int, value);
        QFETCH(int, top);
        QScrollBar bar(Qt::Vertical);
        bar.setRange(0, 300);
        bar.setPageStep(100);
        bar.resize(10, 200);
        bar.setValue(value);
        const QStyleOptionSlider opt = option(bar);
        QStyle *style = QApplication::style();

        // A page of 100 over 400 in all: a quarter of the track.
        const QRect handle = style->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, &bar);
        QCOMPARE(handle, QRect(0, top, 10, 50));
        // There are no arrow buttons: both line-step controls have empty rectangles, so the track
        // takes the bar's full height.
        QVERIFY(style->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarAddLine, &bar).isEmpty());
        QVERIFY(style->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSubLine, &bar).isEmpty());
        // Hit testing agrees with the drawn geometry, since the handle's centre hits the slider.
        QCOMPARE(style->hitTestComplexControl(QStyle::CC_ScrollBar, &opt, handle.center(), &bar),
                 QStyle::SC_ScrollBarSlider);
    }

    void longContentKeepsAHandleToGrab()
    {
        QScrollBar bar(Qt::Vertical);
        // A page of 10 over about a million units would be a fraction of a point, so the handle is
        // held at 24 points to stay grabbable.
        bar.setRange(0, 1000000);
        bar.setPageStep(10);
        bar.resize(10, 200);
        const QStyleOptionSlider opt = option(bar);
        const QRect handle =
            QApplication::style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, &bar);
        QCOMPARE(handle.height(), 24);
    }

    void dragsAndJumpsAsAUserExpects()
    {
        QScrollBar bar(Qt::Vertical);
        bar.setRange(0, 300);
        bar.setPageStep(100);
        bar.resize(10, 200);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));

        // Press inside the handle (0–50) and drag it 75 points down. 75 of the 150-point travel is
        // half the range, which is 150.
        QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(5, 25));
        QTest::mouseMove(&bar, QPoint(5, 100));
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(5, 100));
        QCOMPARE(bar.value(), 150);

        // A click on the track puts the handle there.
        QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(5, 190));
        // Near the bottom of the track the value stops at the maximum, 300.
        QCOMPARE(bar.value(), 300);
    }

    void handleTakesTheInkOfTheAppearance_data()
    {
        QTest::addColumn<Appearance>("appearance");
        QTest::addRow("light") << Appearance::light;
        QTest::addRow("dark") << Appearance::dark;
    }

    void handleTakesTheInkOfTheAppearance()
    {
        QFETCH(Appearance, appearance);
        // The override fixes light or dark for this render only. It is cleared straight after, so
        // later tests follow the desktop again.
        Theme::setAppearanceOverride(appearance);
        QScrollBar bar(Qt::Vertical);
        bar.setRange(0, 300);
        bar.setPageStep(100);
        bar.resize(10, 200);
        QImage image(bar.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Rendering into a transparent premultiplied image leaves every untouched pixel at alpha
        // 0, which the track check below depends on.
        bar.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        Theme::setAppearanceOverride(std::nullopt);

        const QColor ink = Theme::ink3.resolve(appearance);
        // (5, 25) lies inside the handle at the top of the track. Red, blue and alpha are compared
        // with small tolerances to absorb blending and premultiplication rounding.
        const QColor drawn = image.pixelColor(5, 25);
        QVERIFY2(qAbs(drawn.red() - ink.red()) <= 2 && qAbs(drawn.blue() - ink.blue()) <= 2,
                 qPrintable(drawn.name(QColor::HexArgb)));
        QVERIFY(qAbs(drawn.alphaF() - ink.alphaF()) < 0.02);
        // The track stays clear.
        QCOMPARE(image.pixelColor(5, 150).alpha(), 0);
    }
};

QTEST_MAIN(tst_ScrollBarStyle)
#include "tst_ScrollBarStyle.moc"
