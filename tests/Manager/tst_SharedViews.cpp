// The view pieces every surface shares: toasts, the keyed list, the sheet host, the signal
// strip and the plain-text helpers.
#include "ManagerTesting.h"
#include "Patience.h"
#include "MotionSteps.h"
#include "ReduceMotionSetting.h"

#include <KeyedList.h>
#include <Motion.h>
#include <MotionValue.h>
#include <NumericText.h>
#include <PageHeader.h>
#include <PlainText.h>
#include <SheetHost.h>
#include <SignalStrip.h>
#include <Theme.h>
#include <ToastOverlay.h>
#include <ToastView.h>

#include <QDialog>
#include <QPointer>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextDocument>
#include <QScopeGuard>
#include <QToolTip>

namespace {

// A store on fakes and a shown host with a toast overlay on it.
struct ToastFixture
{
    StoreFixture fixture;
    std::unique_ptr<ShareStore> store = fixture.make();
    QWidget host;
    std::unique_ptr<ToastOverlay> overlay;

    ToastFixture(QSize size, ToastOverlay::Edge edge, double padding)
    {
        host.resize(size);
        overlay = std::make_unique<ToastOverlay>(&host, *store, edge, padding);
        host.show();
    }
};

} // namespace

class tst_SharedViews : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Shown, replaced by the next toast, gone 2.4 s after the last one, or at a click.
    void toastLifecycle()
    {
        ToastFixture t(QSize(600, 400), ToastOverlay::Edge::top, 12);
        auto &store = t.store;
        auto &fixture = t.fixture;
        ToastOverlay &overlay = *t.overlay;
        QVERIFY(!overlay.card());

        store->showToast(QStringLiteral("Address copied"), QStringLiteral("doc.on.doc.fill"), ToastTint::blue);
        QPointer<ToastView> first = overlay.card();
        QVERIFY(first);
        QCOMPARE(first->toast().text, QStringLiteral("Address copied"));
        QCOMPARE(first->cardRect().translated(first->pos()).top(), 12.0);
        QVERIFY(first->isVisible());

        fixture.clock->advance(2.0);
        store->showToast(QStringLiteral("Added “Media”"), QStringLiteral("checkmark.circle.fill"), ToastTint::blue);
        QVERIFY(overlay.card() != first);
        QCOMPARE(overlay.card()->toast().text, QStringLiteral("Added “Media”"));
        QTRY_VERIFY_WITH_TIMEOUT(!first, Patience::ms); // the replaced card is gone

        fixture.clock->advance(2.39); // the new toast restarted the 2.4 seconds
        QVERIFY(overlay.card());
        fixture.clock->advance(0.01);
        QVERIFY(!store->toast());
        QVERIFY(!overlay.card());

        store->showToast(QStringLiteral("Route: Home"), QStringLiteral("house"), ToastTint::blue);
        ToastView *card = overlay.card();
        QTest::mouseClick(card, Qt::LeftButton, {}, card->cardRect().center().toPoint());
        QVERIFY(!store->toast());
        QVERIFY(!overlay.card());
        fixture.clock->advance(3); // the pending clear finds nothing to clear
        QVERIFY(!store->toast());
    }

    void toastTextIsPlainAndCutAfterTwoLines()
    {
        ToastFixture t(QSize(260, 200), ToastOverlay::Edge::bottom, 52);
        auto &store = t.store;
        ToastOverlay &overlay = *t.overlay;
        const QString name = QStringLiteral("<b>R&D</b> ") + QString(60, QLatin1Char('x')) + QStringLiteral(" tail words");
        store->showToast(QStringLiteral("Removed “") + name + QStringLiteral("” from Quillmere"), QStringLiteral("trash"),
                         ToastTint::ink2);
        ToastView *card = overlay.card();
        QVERIFY(card);
        QVERIFY(card->cardRect().width() <= 260 - 32);
        const QStringList lines = card->shownLines();
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.first().startsWith(QStringLiteral("Removed “<b>R&D</b>")));
        QVERIFY(lines.last().endsWith(QStringLiteral("…")));
        // Bottom edge: the card's foot sits 52 points above the host's.
        QCOMPARE(card->cardRect().translated(card->pos()).bottom(), 200.0 - 52);
    }

    // While the tray popup shows, the window's overlay stays empty; it follows the popup's
    // showing and hiding even when the store publishes nothing.
    void toastYieldsToTheVisiblePopup()
    {
        ToastFixture t(QSize(600, 400), ToastOverlay::Edge::top, 12);
        auto &store = t.store;
        ToastOverlay &overlay = *t.overlay;
        QWidget popup;
        store->popoverWindow = &popup;

        store->showToast(QStringLiteral("Address copied"), QStringLiteral("doc.on.doc.fill"), ToastTint::blue);
        QVERIFY(overlay.card()); // a popup that is not shown does not count

        popup.show();
        QVERIFY(!overlay.card());
        popup.hide();
        QVERIFY(overlay.card());
        QCOMPARE(overlay.card()->toast().text, QStringLiteral("Address copied"));

        popup.show();
        store->showToast(QStringLiteral("Route: Home"), QStringLiteral("house"), ToastTint::blue);
        QVERIFY(!overlay.card());
        // The popup's own overlay hangs from its bottom edge and is never quiet.
        ToastOverlay popupOverlay(&popup, *store, ToastOverlay::Edge::bottom, 52);
        QVERIFY(popupOverlay.card());
    }

    // Rows stay the same widgets across inserts, removals and reorders.
    void keyedListKeepsRows()
    {
        int made = 0;
        KeyedList list([&made](const QString &key) {
            ++made;
            auto *row = new QWidget;
            row->setObjectName(key);
            row->setFixedHeight(20);
            return row;
        });
        list.setRules(KeyedList::Rules::beforeEach);
        list.resize(300, 200);
        list.show();
        list.setKeys({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        QCOMPARE(made, 3);
        QPointer<QWidget> a = list.row(QStringLiteral("a"));
        QPointer<QWidget> b = list.row(QStringLiteral("b"));
        QPointer<QWidget> c = list.row(QStringLiteral("c"));
        QCOMPARE(list.heightForWidth(300), 3 * 21);
        b->setFocusPolicy(Qt::StrongFocus);
        b->setFocus();
        QCOMPARE(list.focusWidget(), b.data());

        list.setKeys({QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("b")});
        QCOMPARE(made, 4);
        QCOMPARE(list.row(QStringLiteral("c")), c.data());
        QCOMPARE(list.row(QStringLiteral("b")), b.data());
        QCOMPARE(list.focusWidget(), b.data());
        QCOMPARE(list.keys(), (QStringList{QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("b")}));
        QVERIFY(c->y() < list.row(QStringLiteral("d"))->y());
        QVERIFY(list.row(QStringLiteral("d"))->y() < b->y());
        QTRY_VERIFY_WITH_TIMEOUT(!a, Patience::ms); // the row that left is deleted

        list.setRules(KeyedList::Rules::between);
        QCOMPARE(list.heightForWidth(300), 3 * 20 + 2);

        // Inside an animated change a row that leaves fades out first; the others close up at once.
        QPointer<QWidget> d = list.row(QStringLiteral("d"));
        withMotion(Motion::spring(), [&] { list.setKeys({QStringLiteral("c"), QStringLiteral("b")}); });
        QVERIFY(d);
        QVERIFY(d->graphicsEffect());
        QCOMPARE(list.keys(), (QStringList{QStringLiteral("c"), QStringLiteral("b")}));
        QCOMPARE(b->y(), 21);
        QTRY_VERIFY_WITH_TIMEOUT(!d, Patience::ms);
        list.setKeys({});
        QVERIFY(list.isEmpty());
        QCOMPARE(list.heightForWidth(300), 0);
    }

    // One sheet at a time; a request of another kind waits; a new request of the same kind
    // replaces an untouched sheet but never one that holds input.
    void sheetHostOneAtATime()
    {
        QWidget window;
        window.show();
        SheetHost host(&window);
        QStringList closed;
        const auto request = [&](const QString &kind, const QString &name) {
            return SheetHost::Request{kind,
                                      [name](QWidget *parent) {
                                          auto *dialog = new QDialog(parent);
                                          dialog->setObjectName(name);
                                          return dialog;
                                      },
                                      [&closed, name] { closed.append(name); }};
        };

        QCOMPARE(host.present(request(QStringLiteral("editor"), QStringLiteral("e1"))), SheetHost::Outcome::presented);
        QDialog *first = host.current();
        QVERIFY(first->isVisible());
        QVERIFY(!first->isWindow());
        QCOMPARE(first->window(), &window);

        QCOMPARE(host.present(request(QStringLiteral("welcome"), QStringLiteral("w1"))), SheetHost::Outcome::waiting);
        QCOMPARE(host.current(), first);
        QVERIFY(host.has(QStringLiteral("welcome")));

        // Same kind, nothing typed: replaced at once, ahead of the waiting welcome.
        QCOMPARE(host.present(request(QStringLiteral("editor"), QStringLiteral("e2"))), SheetHost::Outcome::replacing);
        QCOMPARE(closed, QStringList{QStringLiteral("e1")});
        QCOMPARE(host.current()->objectName(), QStringLiteral("e2"));

        // Typed input: kept and brought forward; the new request is dropped.
        host.current()->setProperty(SheetHost::hasInputProperty, true);
        QCOMPARE(host.present(request(QStringLiteral("editor"), QStringLiteral("e3"))), SheetHost::Outcome::keptOpen);
        QCOMPARE(host.current()->objectName(), QStringLiteral("e2"));

        host.current()->accept();
        QCOMPARE(closed, (QStringList{QStringLiteral("e1"), QStringLiteral("e2")}));
        QCOMPARE(host.currentKind(), QStringLiteral("welcome"));
        host.dismiss(QStringLiteral("welcome"));
        QVERIFY(!host.current());
        QCOMPARE(closed.last(), QStringLiteral("w1"));

        // A surface that does not exist yet: closed at once, the next one opens.
        host.present({QStringLiteral("editor"), [](QWidget *) -> QDialog * { return nullptr; },
                      [&closed] { closed.append(QStringLiteral("none")); }});
        QCOMPARE(closed.last(), QStringLiteral("none"));
        QVERIFY(!host.current());
    }

    void signalStrip()
    {
        StoreFixture fixture;
        auto store = fixture.make();
        SignalStrip strip(*store);
        strip.resize(196, strip.sizeHint().height());
        strip.show();
        QCOMPARE(strip.countText(), QStringLiteral("0/0"));
        QCOMPARE(strip.downText(), QString());

        store->loadDemo();
        QCOMPARE(strip.countText(), QStringLiteral("3/6"));
        QCOMPARE(strip.downText(), QStringLiteral("2 down"));
        const QList<SignalStrip::Segment> segments = strip.content().segments;
        QCOMPARE(segments.size(), 6);
        QCOMPARE(segments.at(0).help, QStringLiteral("Projects: Connected"));
        QCOMPARE(segments.at(2).continuity, LineContinuity::broken);
        QCOMPARE(segments.at(4).help, QStringLiteral("Cold Archive: Not responding"));
        QCOMPARE(segments.at(5).continuity, LineContinuity::dotted);

        store->setPage(ManagerPage::shares);
        QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(3, 3)); // the padding counts too
        QCOMPARE(store->page(), ManagerPage::activity);
    }

    // The counts roll along the snappy spring (the fade under reduce motion) on any change
    // of them: a kept line that drops is published outside any animated store change and
    // still rolls them, frame by frame. They rest as a strip built in that state; a publish
    // that leaves the counts alone starts nothing, and a hidden strip rolls nothing.
    void signalStripCountsRoll_data() { addReduceMotionRows(); }
    void signalStripCountsRoll()
    {
        QFETCH(bool, reduce);
        ReduceMotionSetting motion(reduce);
        StoreFixture fixture;
        auto store = fixture.started();
        const ShareSpec spec = makeShare(QStringLiteral("Team"), QStringLiteral("nas.local"), QStringLiteral("team"), true);
        const MountedVolume volume = volumeFor(spec, QStringLiteral("/media/team"));
        store->upsert(spec, std::nullopt);
        fixture.mountTable->publish({volume});
        QCOMPARE(store->status(spec).kind, ShareStatus::Kind::connected);
        SignalStrip strip(*store);
        strip.resize(196, strip.sizeHint().height());
        strip.show();
        const QList<NumericText *> texts = strip.findChildren<NumericText *>();
        QCOMPARE(texts.size(), 2);
        NumericText *count = texts.at(0)->text() == strip.countText() ? texts.at(0) : texts.at(1);
        QCOMPARE(strip.countText(), QStringLiteral("1/1"));

        fixture.mountTable->publish({}); // the volume is gone under the line
        QCOMPARE(strip.countText(), QStringLiteral("0/1"));
        QVERIFY(count->isRolling());
        QVariantAnimation *roll = count->progress()->animation();
        QCOMPARE(roll->duration(), Motion::durationMs(reduce ? Motion::fade() : Motion::snappy()));
        QImage previous = strip.grab().toImage();
        for (int step = 1; step < 4; ++step) {
            stepTransitions(&strip, step / 10.0);
            const QImage frame = strip.grab().toImage();
            QVERIFY2(frame != previous, qPrintable(QString::number(step)));
            previous = frame;
        }
        finishTransitions(&strip);
        QVERIFY(transitionsUnder(&strip).isEmpty());
        SignalStrip fresh(*store);
        fresh.resize(strip.size());
        fresh.show();
        QCOMPARE(strip.grab().toImage(), fresh.grab().toImage());

        store->upsert(spec, std::nullopt); // an animated publish that changes no count
        fixture.mountTable->changed();
        QVERIFY(transitionsUnder(&strip).isEmpty());

        fixture.mountTable->publish({volume});
        QVERIFY(fixture.staleCheck->answer(volume.mountPoint, VolumeHealth::healthy(1000, 400)));
        QCOMPARE(strip.countText(), QStringLiteral("1/1"));
        QVERIFY(count->isRolling());
        strip.hide();
        QVERIFY(transitionsUnder(&strip).isEmpty());
        fixture.mountTable->publish({});
        QVERIFY(transitionsUnder(&strip).isEmpty());
        QCOMPARE(strip.countText(), QStringLiteral("0/1"));
    }

    // However many lines there are, the row keeps showing what is live and what is down:
    // the demo's two broken lines show red and its live ones the live gradient, in the
    // sidebar's width, and hovering the red names the lines that are down.
    void signalStripStaysReadable_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<Appearance>("appearance");
        for (const int lines : {6, 20, 50, 200}) {
            QTest::addRow("%d lines, light", lines) << lines << Appearance::light;
            QTest::addRow("%d lines, dark", lines) << lines << Appearance::dark;
        }
    }
    void signalStripStaysReadable()
    {
        QFETCH(int, lines);
        QFETCH(Appearance, appearance);
        Theme::setAppearanceOverride(appearance);
        const auto restore = qScopeGuard([] { Theme::setAppearanceOverride(std::nullopt); });
        StoreFixture fixture;
        auto store = fixture.make();
        store->loadDemo();
        for (int i = store->shares().size(); i < lines; ++i)
            store->upsert(makeShare(QStringLiteral("Idle %1").arg(i), QStringLiteral("nas.local"), QStringLiteral("idle"), false),
                          std::nullopt);
        QCOMPARE(store->shares().size(), lines);

        SignalStrip strip(*store);
        strip.resize(196, strip.sizeHint().height());
        strip.show();
        QCOMPARE(strip.downText(), QStringLiteral("2 down"));
        const QImage picture = strip.grab().toImage();
        // The segment row: below the counts, clear of the panel's border.
        const int top = picture.height() - 10 - 6;
        const auto near = [](QRgb pixel, const QColor &colour) {
            return std::abs(qRed(pixel) - colour.red()) + std::abs(qGreen(pixel) - colour.green())
                + std::abs(qBlue(pixel) - colour.blue()) < 60;
        };
        const QColor red = Theme::red.resolve(appearance);
        const QColor blue = Theme::blue.resolve(appearance);
        const QColor sky = Theme::sky.resolve(appearance);
        int redPixels = 0;
        int livePixels = 0;
        QString downHelp;
        for (int y = top; y < top + 6; ++y) {
            for (int x = 10; x < picture.width() - 10; ++x) {
                const QRgb pixel = picture.pixel(x, y);
                if (near(pixel, red)) {
                    ++redPixels;
                    downHelp += strip.helpAt(QPoint(x, y));
                }
                if (near(pixel, blue) || near(pixel, sky))
                    ++livePixels;
            }
        }
        QVERIFY2(redPixels >= 6, qPrintable(QString::number(redPixels)));
        QVERIFY2(livePixels >= 6, qPrintable(QString::number(livePixels)));
        QVERIFY(downHelp.contains(QStringLiteral("Finance: ")));
        QVERIFY(downHelp.contains(QStringLiteral("Cold Archive: ")));
        QCOMPARE(strip.helpAt(QPoint(3, 3)), QStringLiteral("Show the signal log"));
    }

    void pageHeaderKeepsTrailingControlsOnTheSummaryLine()
    {
        PageHeader header(QStringLiteral("Lines"), QStringLiteral("3 of 5 live"));
        auto *button = new QWidget;
        button->setFixedSize(90, 28);
        header.trailingLayout()->addWidget(button);
        header.resize(800, header.sizeHint().height());
        header.show();
        QTRY_COMPARE_WITH_TIMEOUT(header.trailing()->geometry().right(), 800 - 28 - 1, Patience::ms);
        QCOMPARE(header.height(), header.sizeHint().height());
        // The summary line is the lower half of the header; the controls' middle sits there.
        const int middle = header.trailing()->geometry().center().y();
        QVERIFY2(middle > header.height() / 2, qPrintable(QString::number(middle)));
        header.setSummary(QStringLiteral("4 of 5 live"));
        QCOMPARE(header.summary(), QStringLiteral("4 of 5 live"));
    }

    void plainText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addRow("markup") << QStringLiteral("<b>Finance</b>");
        QTest::addRow("entity") << QStringLiteral("R&amp;D");
        QTest::addRow("spaces kept") << QStringLiteral("a  b");
        QTest::addRow("long, wrapped") << (QStringLiteral("<i>Couldn’t</i> mount  “R&D”: ") + QString(200, u'x'));
    }

    void plainText()
    {
        QFETCH(QString, text);
        const QString tip = PlainText::tooltip(text);
        QVERIFY(Qt::mightBeRichText(tip));
        QTextDocument document;
        document.setHtml(tip);
        // A wrapped tooltip sits in a box of its own, which plain text marks with a line break
        // before and after.
        QString plain = document.toPlainText();
        if (plain.startsWith(u'\n') && plain.endsWith(u'\n'))
            plain = plain.mid(1, plain.size() - 2);
        QCOMPARE(plain, text);
        QCOMPARE(PlainText::actionText(QStringLiteral("R&D & Co")), QStringLiteral("R&&D && Co"));
    }

    void tooltipsTakeASensibleShape_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lines");
        QTest::addRow("a few words") << QStringLiteral("Open in the file manager") << 1;
        QTest::addRow("an address") << QStringLiteral("smb://maya@studio-nas.local/Projects") << 1;
        QTest::addRow("an error") << QStringLiteral("The server refused the user name or password for maya. Check them "
                                                    "in the line’s editor and connect again.")
                                  << 2;
        QTest::addRow("two lines of its own") << QStringLiteral("Projects\nsmb://studio-nas.local/Projects") << 2;
    }
    // Qt's own choice for a rich-text tooltip is a box about four lines tall and a hundred or
    // so pixels wide, whatever its text.
    void tooltipsTakeASensibleShape()
    {
        QFETCH(QString, text);
        QFETCH(int, lines);
        QWidget owner;
        owner.resize(200, 100);
        owner.show();
        QFont font;
        const auto shown = [&](const QString &tipText) {
            QToolTip::showText(owner.mapToGlobal(QPoint(10, 10)), PlainText::tooltip(tipText), &owner);
            QSize size;
            for (QWidget *window : QApplication::topLevelWidgets()) {
                if (window->inherits("QTipLabel") && window->isVisible()) {
                    size = window->size();
                    font = window->font();
                }
            }
            QToolTip::hideText();
            return size;
        };
        const QSize oneLine = shown(QStringLiteral("x"));
        const QSize size = shown(text);
        QVERIFY(size.isValid());
        const QFontMetrics metrics(font);
        const int shownLines = 1 + qRound(double(size.height() - oneLine.height()) / metrics.lineSpacing());
        QVERIFY2(shownLines == lines, qPrintable(QStringLiteral("%1 lines in %2×%3").arg(shownLines).arg(size.width()).arg(size.height())));
        const int comfortable = metrics.averageCharWidth() * PlainText::lineCharacters;
        QVERIFY(size.width() <= comfortable + oneLine.width());
        QVERIFY(size.width() >= std::min(metrics.horizontalAdvance(text.section(u'\n', 0, 0)), comfortable));
    }
};

QTEST_MAIN(tst_SharedViews)
#include "tst_SharedViews.moc"
