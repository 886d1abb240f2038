/*
 * Tests DemoAnchors, the shared registry that maps a name given to a widget through demoAnchor to
 * that widget's frame in global coordinates. The tests check that a frame appears only once the
 * window is shown and then follows geometry changes. They also check that, of two widgets sharing
 * a name, the last one registered wins, that the entry outlives both widgets, and that renaming a
 * widget leaves its old entry in place. All tests share DemoAnchors::shared(), so each uses names
 * of its own.
 */
#include "DemoAnchors.h"

#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

class tst_DemoAnchors : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reportsGlobalFrameOnceShown()
    {
        QWidget window;
        window.setGeometry(500, 300, 400, 300);
        auto *marked = new QWidget(&window);
        marked->setGeometry(100, 200, 80, 30);
        demoAnchor(marked, QStringLiteral("anchor-shown"));
        // Before the window is shown, the name has no frame even though the widget's geometry is
        // set.
        QVERIFY(!DemoAnchors::shared().frame(QStringLiteral("anchor-shown")));

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The expected frame is the widget's offset added to the window's global origin: an origin
        // of (500, 300) with an offset of (100, 200) gives (600, 500), with the size unchanged.
        const QPoint origin = window.mapToGlobal(QPoint(0, 0));
        QCOMPARE(DemoAnchors::shared().frame(QStringLiteral("anchor-shown")),
                 QRectF(origin + QPoint(100, 200), QSizeF(80, 30)));

        marked->setGeometry(10, 20, 50, 40);
        QCOMPARE(DemoAnchors::shared().frame(QStringLiteral("anchor-shown")),
                 QRectF(origin + QPoint(10, 20), QSizeF(50, 40)));
    }

    void entriesOutliveTheirWidgetAndLastReportWins()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *first = new QWidget;
        auto *second = new QWidget;
        first->setFixedHeight(20);
        second->setFixedHeight(40);
        layout->addWidget(first);
        layout->addWidget(second);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        demoAnchor(first, QStringLiteral("board-Same"));
        demoAnchor(second, QStringLiteral("board-Same"));
        QCOMPARE(DemoAnchors::shared().frame(QStringLiteral("board-Same"))->height(), 40.0);

        delete second;
        DemoAnchors::refresh(&window);
        // With the second widget gone, refresh falls back to the first widget's 20-pixel height.
        QCOMPARE(DemoAnchors::shared().frame(QStringLiteral("board-Same"))->height(), 20.0);

        delete first;
        QVERIFY(DemoAnchors::shared().frame(QStringLiteral("board-Same")));
    }

    void renamingKeepsTheOldEntry()
    {
        QWidget window;
        auto *row = new QWidget(&window);
        row->resize(30, 10);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        demoAnchor(row, QStringLiteral("board-Old"));
        demoAnchor(row, QStringLiteral("board-New"));
        QVERIFY(DemoAnchors::shared().frame(QStringLiteral("board-Old")));
        QVERIFY(DemoAnchors::shared().frame(QStringLiteral("board-New")));
    }
};

QTEST_MAIN(tst_DemoAnchors)
#include "tst_DemoAnchors.moc"
