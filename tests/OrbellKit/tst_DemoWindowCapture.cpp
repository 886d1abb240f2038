/*
 * Tests DemoWindowCapture, which paints the application's own top-level widgets lying within a
 * region onto a QPainter, bottom to top, including opacity and drop shadows. compose is the shared
 * harness: it fills a frame the size of the region with a backdrop, shifts the painter so region
 * coordinates map to the image origin, and returns a null image when draw reports failure. The
 * tests cover stacking and activation, stay-on-top windows, opacity, repaints and resizes, and
 * shadows that follow a window's shape.
 */
#include "DemoWindowCapture.h"
#include "Patience.h"

#include <QPainter>
#include <QTest>
#include <QWidget>

#include <memory>

namespace {

// Auto-filled background with a solid palette colour, so the widget paints one flat colour; it is
// not shown here.
std::unique_ptr<QWidget> window(const QRect &geometry, const QColor &colour, Qt::WindowFlags flags = {})
{
    auto widget = std::make_unique<QWidget>(nullptr, flags);
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setGeometry(geometry);
    return widget;
}

// Frameless tool windows, used for the rounded card rows.
const Qt::WindowFlags cardFlags = Qt::Tool | Qt::FramelessWindowHint;

// A half-transparent card with round corners on a clear window.
class RoundedCard : public QWidget
{
public:
    static constexpr int radius = 12;

    explicit RoundedCard(Qt::WindowFlags flags)
        : QWidget(nullptr, flags)
    {
        // The corners outside the rounded rectangle stay fully transparent.
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Alpha 150 of 255 makes the card about 59 % opaque, so whatever lies beneath would tint
        // it.
        painter.setBrush(QColor(40, 120, 220, 150));
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
    }
};

QImage compose(DemoWindowCapture &capture, const QRect &region, const QColor &backdrop = Qt::black)
{
    QImage frame(region.size(), QImage::Format_RGB32);
    frame.fill(backdrop);
    QPainter painter(&frame);
    // A widget at global (x, y) lands at (x − left, y − top) in the frame.
    painter.translate(-region.topLeft());
    if (!capture.draw(painter, region))
        return {};
    return frame;
}

} // namespace

class tst_DemoWindowCapture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void composesOurWindowsInStackingOrder()
    {
        DemoWindowCapture capture;
        const QRect region(0, 0, 400, 300);
        // lower and upper overlap at (120..220, 100..170); outside lies beyond the region and must
        // not appear in stack.
        auto lower = window(QRect(20, 20, 200, 150), Qt::red);
        auto upper = window(QRect(120, 100, 200, 150), Qt::blue);
        auto outside = window(QRect(600, 400, 100, 100), Qt::yellow);
        // Nothing is shown yet, so the region holds none of our windows.
        QVERIFY(!capture.hasWindowsIn(region));
        lower->show();
        upper->show();
        outside->show();
        QVERIFY(QTest::qWaitForWindowExposed(upper.get()));
        QVERIFY(capture.hasWindowsIn(region));
        // stack lists bottom to top: the last one shown is on top.
        QCOMPARE(capture.stack(region), (QList<QWidget *>{lower.get(), upper.get()}));

        QImage frame = compose(capture, region);
        QCOMPARE(frame.pixelColor(10, 10), QColor(Qt::black));
        QCOMPARE(frame.pixelColor(30, 30), QColor(Qt::red));
        QCOMPARE(frame.pixelColor(150, 120), QColor(Qt::blue));

        lower->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(lower.get()));
        // Activating lower raises it, so the overlap turns red.
        QCOMPARE(compose(capture, region).pixelColor(150, 120), QColor(Qt::red));

        upper->setWindowOpacity(0.5);
        // raised tells the capture that upper is on top again; at 0.5 opacity, blue over red gives
        // about 128 in each channel.
        capture.raised(upper.get());
        const QColor blended = compose(capture, region).pixelColor(150, 120);
        QVERIFY(qAbs(blended.red() - 128) <= 2 && qAbs(blended.blue() - 128) <= 2);

        upper->hide();
        // (300, 200) lies only in upper; once it is hidden the backdrop shows.
        QCOMPARE(compose(capture, region).pixelColor(300, 200), QColor(Qt::black));
    }

    void stayOnTopWindowsStayAboveNormalOnes()
    {
        DemoWindowCapture capture;
        const QRect region(0, 0, 400, 300);
        auto bar = window(QRect(0, 0, 400, 30), Qt::white, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        auto main = window(QRect(0, 0, 400, 300), Qt::darkGray);
        bar->show();
        main->show();
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main.get()));
        // The stay-on-top bar remains above main even though main was activated last.
        QCOMPARE(capture.stack(region), (QList<QWidget *>{main.get(), bar.get()}));
        QCOMPARE(compose(capture, region).pixelColor(10, 10), QColor(Qt::white));
    }

    void aRepaintedWindowIsFilmedAfresh()
    {
        DemoWindowCapture capture;
        const QRect region(0, 0, 300, 200);
        auto shown = window(QRect(0, 0, 300, 200), Qt::red);
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
        QCOMPARE(compose(capture, region).pixelColor(50, 50), QColor(Qt::red));

        QPalette palette = shown->palette();
        palette.setColor(QPalette::Window, Qt::green);
        shown->setPalette(palette);
        // QTRY retries until a capture shows the repainted colour, so a stale cached image would
        // time out.
        QTRY_COMPARE_WITH_TIMEOUT(compose(capture, region).pixelColor(50, 50), QColor(Qt::green), Patience::ms);

        shown->resize(100, 100);
        // After the resize, (150, 150) lies outside the window and the backdrop shows.
        QTRY_COMPARE_WITH_TIMEOUT(compose(capture, region).pixelColor(150, 150), QColor(Qt::black), Patience::ms);
    }

    // As on a desktop: a window casts a soft shadow, darker below it than above, that
    // follows its rounded corners and never shows through its own translucent pixels; a
    // window flagged to cast none leaves what lies around it as it was.
    void windowsCastAShadowUnlessFlaggedNot_data()
    {
        QTest::addColumn<Qt::WindowFlags>("flags");
        QTest::addColumn<bool>("rounded");
        QTest::addColumn<bool>("shadowed");
        QTest::newRow("opaque window") << Qt::WindowFlags() << false << true;
        QTest::newRow("translucent rounded card") << cardFlags << true << true;
        QTest::newRow("flagged without shadow") << (cardFlags | Qt::NoDropShadowWindowHint) << true << false;
    }

    void windowsCastAShadowUnlessFlaggedNot()
    {
        QFETCH(Qt::WindowFlags, flags);
        QFETCH(bool, rounded);
        QFETCH(bool, shadowed);
        DemoWindowCapture capture;
        const QRect region(0, 0, 300, 240);
        const QColor backdrop(210, 214, 220);
        const QRect place(60, 50, 180, 120);
        std::unique_ptr<QWidget> shown;
        if (rounded)
            shown = std::make_unique<RoundedCard>(flags);
        else
            shown = window(place, QColor(40, 120, 220), flags);
        shown->setGeometry(place);
        // castsShadow is decided from the widget before it is shown.
        QCOMPARE(DemoWindowCapture::castsShadow(shown.get()), shadowed);
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));

        const QImage frame = compose(capture, region, backdrop);
        QVERIFY(!frame.isNull());
        // Samples 4 px outside the bottom, top and right edges, plus a point 60 px below that the
        // shadow must not reach.
        const int middle = place.center().x();
        const QColor below = frame.pixelColor(middle, place.bottom() + 4);
        const QColor above = frame.pixelColor(middle, place.top() - 4);
        const QColor beside = frame.pixelColor(place.right() + 4, place.center().y());
        const QColor far = frame.pixelColor(middle, place.bottom() + 60);
        QCOMPARE(far, backdrop);
        if (shadowed) {
            QVERIFY2(below.red() < backdrop.red() - 30, qPrintable(below.name()));
            QVERIFY2(above.red() < backdrop.red(), qPrintable(above.name()));
            QVERIFY2(below.red() < above.red() - 20, qPrintable(below.name() + above.name()));
            QVERIFY2(beside.red() < backdrop.red() - 10, qPrintable(beside.name()));
        } else {
            QCOMPARE(below, backdrop);
            QCOMPARE(above, backdrop);
            QCOMPARE(beside, backdrop);
        }
        if (rounded) {
            // Outside the card's bottom corner, inside its rectangle: its shadow, when it
            // casts one, rounds the corner.
            const QColor corner = frame.pixelColor(place.left() + 1, place.bottom() - 1);
            // (left + 1, bottom − 1) is inside the rectangle but outside the 12 px rounding, so
            // only a shadow that follows the curve darkens it.
            QVERIFY2(shadowed ? corner.red() < backdrop.red() - 10 : corner == backdrop, qPrintable(corner.name()));
        }

        // Inside the window's shape every pixel is the window over the backdrop alone:
        // the shadow is never seen through the half-transparent card.
        QImage alone(region.size(), QImage::Format_RGB32);
        alone.fill(backdrop);
        QPainter painter(&alone);
        // grab renders the widget alone; drawn over the backdrop it gives the expected pixels with
        // no shadow.
        painter.drawPixmap(place.topLeft(), shown->grab());
        painter.end();
        // Inset by the radius so the rounded corners, where shadow may show, are left out of the
        // comparison.
        const QRect inside = place.adjusted(RoundedCard::radius, RoundedCard::radius, -RoundedCard::radius,
                                            -RoundedCard::radius);
        QCOMPARE(frame.copy(inside), alone.copy(inside));
    }
};

QTEST_MAIN(tst_DemoWindowCapture)
#include "tst_DemoWindowCapture.moc"
