/*
 * Checks the pieces the demo stage is built from, one at a time: where the stage lands on a
 * screen, the fake bar's icon and its anchor, the card's rounded drawing, the ticker's latency
 * sampling, and the editor the stage's main content opens and types into. Each test builds its own
 * store from StoreFixture. Screenshots are saved only when the test-shots environment variable
 * names a folder.
 */
#include "../Store/FakeServices.h"

#include "DemoAnchors.h"
#include "DemoMode.h"
#include "DemoTicker.h"
#include "DemoViews.h"
#include "FakeMenuBar.h"
#include "PopoverCard.h"
#include "ShareEditor.h"
#include "AddressBar.h"
#include "Theme.h"

#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <QTest>

class tst_DemoStage : public QObject
{
    Q_OBJECT

    static ShareSpec named(const ShareStore &store, const QString &name) { return store.share(name).value_or(ShareSpec{}); }

    // Brings the demo data to a calm state: Finance gets a probe and a mount, and Cold Archive
    // gets a responsive-mount event. Together these turn the bar icon from the warning symbol to
    // the connected one.
    static void answering(ShareStore &store)
    {
        const ShareSpec finance = named(store, QStringLiteral("Finance"));
        store.demoProbe(finance, 36);
        store.demoMounted(finance, 2.0, 0.74);
        store.apply(LinkMachine::Event::mountResponsive(), named(store, QStringLiteral("Cold Archive")).id);
    }

    // Does nothing when the variable is unset, so ordinary runs write no files.
    static void save(QWidget &widget, const QString &name)
    {
        const QString folder = qEnvironmentVariable("QUILLMERE_TEST_SHOTS");
        if (!folder.isEmpty())
            widget.grab().save(QDir(folder).filePath(name));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        Theme::setAppearanceOverride(Appearance::light);
    }

    // The stage is 1440 × 900, centred on the screen and offset by the screen's origin. A 1920 ×
    // 1080 screen gives ((1920 − 1440) / 2, (1080 − 900) / 2) = (240, 90). A 1280 × 800 screen
    // gives negative offsets rather than clamping. A second screen at x 1920 gives (1920, 0).
    void stageIsCentredOnTheScreen_data()
    {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("stage");
        QTest::addRow("1920 × 1080") << QRect(0, 0, 1920, 1080) << QRect(240, 90, 1440, 900);
        QTest::addRow("smaller screen: past its edges") << QRect(0, 0, 1280, 800) << QRect(-80, -50, 1440, 900);
        QTest::addRow("second screen") << QRect(1920, 0, 1440, 900) << QRect(1920, 0, 1440, 900);
    }
    void stageIsCentredOnTheScreen()
    {
        QFETCH(QRect, screen);
        QFETCH(QRect, stage);
        QCOMPARE(DemoMode::stageFor(screen), stage);
    }

    void barIconFollowsTheLinesAndTheCard()
    {
        StoreFixture fixture;
        auto store = fixture.make();
        store->loadDemo();
        QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        panel.setGeometry(100, 50, 1440, FakeMenuBar::height);
        auto *bar = new FakeMenuBar(*store, &panel);
        bar->setGeometry(panel.rect());
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));

        // The demo data starts with a server down and a stale volume.
        QCOMPARE(bar->iconSymbol(), QStringLiteral("externaldrive.badge.exclamationmark"));
        answering(*store);
        QCOMPARE(bar->iconSymbol(), QStringLiteral("externaldrive.connected.to.line.below.fill"));
        save(panel, QStringLiteral("bar-calm.png"));

        const ShareSpec finance = named(*store, QStringLiteral("Finance"));
        // Two failed probes and a drop on Finance bring the warning symbol back.
        store->demoProbe(finance, std::nullopt);
        store->demoProbe(finance, std::nullopt);
        store->demoDropped(finance);
        QCOMPARE(bar->iconSymbol(), QStringLiteral("externaldrive.badge.exclamationmark"));

        // The highlight is static state, so it is cleared again before the test ends.
        FakeMenuBar::setHighlighted(true);
        save(panel, QStringLiteral("bar-pressed-warning.png"));
        FakeMenuBar::setHighlighted(false);

        // The bar reports its icon frame in global coordinates: x = 100 + 1440 − iconInset and y =
        // 50 + 15, the same 15 the script's first click uses.
        const std::optional<QRectF> icon = DemoAnchors::shared().frame(QStringLiteral("menuBarIcon"));
        QVERIFY(icon);
        QCOMPARE(icon->size(), QSizeF(34, 22));
        QCOMPARE(icon->center(), QPointF(100 + 1440 - FakeMenuBar::iconInset, 50 + 15));
    }

    void cardTakesItsContentsSizeWithRoundCorners()
    {
        StoreFixture fixture;
        auto store = fixture.make();
        QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        panel.setAttribute(Qt::WA_TranslucentBackground);
        auto *layout = new QVBoxLayout(&panel);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *content = new QWidget;
        content->setAutoFillBackground(true);
        content->setFixedSize(380, 200);
        layout->addWidget(new PopoverCard(content));
        // The card adds no margin to its content's size.
        QCOMPARE(panel.sizeHint(), QSize(380, 200));
        panel.resize(panel.sizeHint());
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        const QImage shot = panel.grab().toImage();
        save(panel, QStringLiteral("card.png"));
        // Outside the rounded corner nothing is drawn; the border darkens the edge.
        QCOMPARE(shot.pixelColor(1, 1).alpha(), 0);
        QCOMPARE(shot.pixelColor(378, 198).alpha(), 0);
        const QColor edge = shot.pixelColor(190, 0);
        const QColor inside = shot.pixelColor(190, 100);
        QVERIFY(edge.alpha() > 0 && edge.lightness() < inside.lightness());
    }

    void tickerSamplesEachServerOnceAndSkipsQuietOnes()
    {
        StoreFixture fixture;
        auto store = fixture.make();
        store->loadDemo();
        answering(*store);
        const ShareSpec projects = named(*store, QStringLiteral("Projects"));
        const ShareSpec finance = named(*store, QStringLiteral("Finance"));
        const ShareSpec archive = named(*store, QStringLiteral("Cold Archive"));
        const ShareSpec drop = named(*store, QStringLiteral("Client Drop"));
        const auto last = [&store](const ShareSpec &line) { return store->servers().value(line.serverKey()).samples.last().ms; };
        const auto count = [&store](const ShareSpec &line) { return store->servers().value(line.serverKey()).samples.size(); };

        fixture.clock->advance(1);
        const qsizetype financeBefore = count(finance);
        const QSet<QString> quiet{finance.serverKey()};
        // With Finance quiet it gets no sample, and the other servers take positions 1, 2 and 3 in
        // order. That position is the second argument of sample(); the first is each server's own
        // value.
        DemoTicker::pass(*store, 7, &quiet);
        QCOMPARE(count(finance), financeBefore);
        QCOMPARE(last(projects), DemoTicker::sample(2.4, 1, 7));
        // Finance is quiet: the archive is the second server of the pass, not the third.
        QCOMPARE(last(archive), DemoTicker::sample(5.6, 2, 7));
        QCOMPARE(last(drop), DemoTicker::sample(80, 3, 7));

        // With no quiet set, Finance takes position 2 and the archive moves to 3.
        DemoTicker::pass(*store, 8, nullptr);
        QCOMPARE(last(finance), DemoTicker::sample(36, 2, 8));
        QCOMPARE(last(archive), DemoTicker::sample(5.6, 3, 8));
        // Here the sample stays within half to one and a half times Finance's value of 36.
        QVERIFY(*last(finance) >= 0.5 * 36 && *last(finance) <= 1.5 * 36);
    }

    // The stage's main window is not the manager window: it opens the editor for the
    // store's request itself, typing reaches its address field, and it closes with the
    // request.
    void stageOpensTheEditorAndTypesIntoIt()
    {
        StoreFixture fixture;
        auto store = fixture.make();
        store->loadDemo();
        QWidget main;
        auto *layout = new QVBoxLayout(&main);
        layout->addWidget(DemoViews::managerContent(*store));
        main.resize(1260, 790);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));

        // A request with no line opens an editor for a new one.
        store->setEditor(ShareEditorRequest::make(std::nullopt));
        QPointer<ShareEditor> editor;
        // The editor opens through the event loop, so it is polled for.
        QVERIFY(QTest::qWaitFor([&] {
            editor = main.findChild<ShareEditor *>();
            return editor && editor->isVisible();
        }));
        // Once shown, the editor reports the anchors the script aims at.
        QVERIFY(DemoAnchors::shared().frame(QStringLiteral("addressBar")));
        QVERIFY(DemoAnchors::shared().frame(QStringLiteral("saveConnect")));

        const QString typed = QStringLiteral("smb://maya@studio-nas.local/Ren");
        // Each call passes the whole text typed so far, from "s" up to the full address.
        for (qsizetype length = 1; length <= typed.size(); ++length)
            DemoViews::typeAddress(typed.left(length));
        QCOMPARE(editor->addressBar()->field()->text(), typed);
        save(*editor, QStringLiteral("demo-editor.png"));

        store->setEditor(std::nullopt);
        QVERIFY(QTest::qWaitFor([&] { return !editor || !editor->isVisible(); }));
        // With no editor open the call must not fail.
        DemoViews::typeAddress(QStringLiteral("after the sheet closed")); // reaches nothing

        // A second request opens a fresh editor; closing it by hand clears the request.
        store->setEditor(ShareEditorRequest::make(std::nullopt));
        QVERIFY(QTest::qWaitFor([&] {
            editor = main.findChild<ShareEditor *>();
            return editor && editor->isVisible();
        }));
        // The new editor starts empty, with no text carried over from the first.
        QCOMPARE(editor->addressBar()->field()->text(), QString());
        // Rejecting the editor by hand must clear the store's request as well.
        editor->reject();
        QVERIFY(QTest::qWaitFor([&] { return !store->editor(); }));
    }
};

// QTEST_MAIN creates the application object that widgets need.
QTEST_MAIN(tst_DemoStage)
#include "tst_DemoStage.moc"
