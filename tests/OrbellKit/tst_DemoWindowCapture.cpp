#include "DemoWindowCapture.h"

#include <QPainter>
#include <QTest>
#include <QWidget>

#include <memory>

namespace {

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

QImage compose(DemoWindowCapture &capture, const QRect &region)
{
    QImage frame(region.size(), QImage::Format_RGB32);
    frame.fill(Qt::black);
    QPainter painter(&frame);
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
        auto lower = window(QRect(20, 20, 200, 150), Qt::red);
        auto upper = window(QRect(120, 100, 200, 150), Qt::blue);
        auto outside = window(QRect(600, 400, 100, 100), Qt::yellow);
        QVERIFY(!capture.hasWindowsIn(region));
        lower->show();
        upper->show();
        outside->show();
        QVERIFY(QTest::qWaitForWindowExposed(upper.get()));
        QVERIFY(capture.hasWindowsIn(region));
        QCOMPARE(capture.stack(region), (QList<QWidget *>{lower.get(), upper.get()}));

        QImage frame = compose(capture, region);
        QCOMPARE(frame.pixelColor(10, 10), QColor(Qt::black));
        QCOMPARE(frame.pixelColor(30, 30), QColor(Qt::red));
        QCOMPARE(frame.pixelColor(150, 120), QColor(Qt::blue));

        lower->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(lower.get()));
        QCOMPARE(compose(capture, region).pixelColor(150, 120), QColor(Qt::red));

        upper->setWindowOpacity(0.5);
        capture.raised(upper.get());
        const QColor blended = compose(capture, region).pixelColor(150, 120);
        QVERIFY(qAbs(blended.red() - 128) <= 2 && qAbs(blended.blue() - 128) <= 2);

        upper->hide();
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
        QTRY_COMPARE(compose(capture, region).pixelColor(50, 50), QColor(Qt::green));

        shown->resize(100, 100);
        QTRY_COMPARE(compose(capture, region).pixelColor(150, 150), QColor(Qt::black));
    }
};

QTEST_MAIN(tst_DemoWindowCapture)
#include "tst_DemoWindowCapture.moc"
