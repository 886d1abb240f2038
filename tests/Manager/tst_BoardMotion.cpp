// How a board line moves as its share connects, ejects and drops: the control before the
// switch hands over with a fade, the caption cross-fades, the "…" button follows the
// row's shade; only a real change starts anything, and a row at rest runs nothing.
#include "ManagerTesting.h"
#include "MotionSteps.h"
#include "ReduceMotionSetting.h"

#include <BoardLine.h>
#include <BusySpinner.h>
#include <ControlSwap.h>
#include <EmptyLines.h>
#include <HoldToggle.h>
#include <DemoAnchors.h>
#include <LineActionButton.h>
#include <LinesPage.h>
#include <MotionValue.h>
#include <PresenceEffect.h>
#include <SignalLine.h>

#include <QPainter>
#include <QVariantAnimation>

namespace {

QVariantAnimation *running(MotionValue *value)
{
    QVariantAnimation *animation = value->animation();
    return animation->state() == QAbstractAnimation::Running ? animation : nullptr;
}

QVariantAnimation *running(const ControlSwap *swap, QWidget *control)
{
    return running(swap->presence(control));
}

// Every animation under `root` that runs now.
QList<QAbstractAnimation *> runningUnder(const QObject *root)
{
    QList<QAbstractAnimation *> found;
    for (QAbstractAnimation *animation : root->findChildren<QAbstractAnimation *>()) {
        if (animation->state() == QAbstractAnimation::Running)
            found.append(animation);
    }
    return found;
}

// Steps every running transition under `root` to its end, without a clock.
void finish(const QObject *root)
{
    stepTransitions(root, 1.0);
}

// One saved line that is not kept connected (nothing mounts by itself) on a shown Lines
// page, with the reduce-motion preference set for the stage's life.
struct Stage
{
    ReduceMotionSetting motion;
    StoreFixture fixture;
    std::unique_ptr<ShareStore> store;
    ShareSpec spec;
    std::unique_ptr<LinesPage> page;

    Stage(bool reduce, bool keepConnected = false)
        : motion(reduce)
        , spec(makeShare(QStringLiteral("Team"), QStringLiteral("nas.local"), QStringLiteral("team"), keepConnected))
    {
        store = fixture.started();
        fixture.keychain->items.insert(FakeKeychain::key(spec), QStringLiteral("pw"));
        store->upsert(spec, std::nullopt);
        page = std::make_unique<LinesPage>(*store);
        page->resize(884, 660);
        page->show();
        finish(page.get()); // the row's own entrance
    }
    BoardLine *line() const { return page->line(spec.name); }
    ControlSwap *swap() const { return line()->mainControl(); }
    void volumeAppears() { fixture.mountTable->publish({volumeFor(spec, QStringLiteral("/media/team"))}); }
    void volumeGoes() { fixture.mountTable->publish({}); }
    // Connect clicked, the server answered, the volume is there.
    void connected()
    {
        QTest::mouseClick(line()->connectButton(), Qt::LeftButton);
        fixture.mountTable->volumes = {volumeFor(spec, QStringLiteral("/media/team"))};
        fixture.mounter->completeMount(MountOutcome::mounted(QStringLiteral("/media/team")));
        finish(page.get());
    }
};

// At rest the place shows `expected` alone, plainly, 6 points before the switch, and no
// transition runs on the page.
bool showsAtRest(const Stage &stage, QWidget *expected)
{
    ControlSwap *swap = stage.swap();
    if (swap->isAnimating() || swap->current() != expected || !transitionsUnder(stage.page.get()).isEmpty())
        return false;
    BoardLine *line = stage.line();
    const QRect shown(expected->mapTo(line, QPoint(0, 0)), expected->size());
    const QRect toggle = line->holdToggle()->geometry();
    if (shown.right() + 1 + 6 != toggle.left() || shown.center().y() != toggle.center().y())
        return false;
    for (QWidget *control : swap->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (control->isVisibleTo(swap) != (control == expected) || control->graphicsEffect())
            return false;
    }
    return stage.line()->statusTextFade()->value() == 1.0;
}

} // namespace

class tst_BoardMotion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QLocale::setDefault(QLocale::c());
    }

    // Connect, wait, eject, wait, clicking whatever the row shows; every hand-over runs
    // along the row's spring (the fade under reduce motion) and ends plainly.
    void connectAndEjectThroughTheRow_data() { addReduceMotionRows(); }
    void connectAndEjectThroughTheRow()
    {
        QFETCH(bool, reduce);
        Stage stage(reduce);
        BoardLine *line = stage.line();
        const int spring = reduce ? 180 : Motion::durationMs(Motion::spring());
        QVERIFY(showsAtRest(stage, line->connectButton()));
        QCOMPARE(line->values().caption, QStringLiteral("NOT MOUNTED"));

        QTest::mouseClick(line->connectButton(), Qt::LeftButton);
        QCOMPARE(stage.fixture.mounter->mounts.size(), 1);
        QVERIFY(running(stage.swap(), line->spinner()));
        QCOMPARE(running(stage.swap(), line->spinner())->duration(), spring);
        QCOMPARE(running(stage.swap(), line->connectButton())->duration(), spring);
        QCOMPARE(running(line->statusTextFade())->duration(), spring);
        // The button on its way out takes no second click.
        QTest::mouseClick(line->connectButton(), Qt::LeftButton);
        QCOMPARE(stage.fixture.mounter->mounts.size(), 1);
        finish(stage.page.get());
        QVERIFY(showsAtRest(stage, line->spinner()));
        QVERIFY(line->spinner()->isSpinning());

        stage.fixture.mountTable->volumes = {volumeFor(stage.spec, QStringLiteral("/media/team"))};
        stage.fixture.mounter->completeMount(MountOutcome::mounted(QStringLiteral("/media/team")));
        QCOMPARE(line->values().caption, QStringLiteral("LIVE"));
        QCOMPARE(running(stage.swap(), line->mountedPair())->duration(), spring);
        finish(stage.page.get());
        QVERIFY(showsAtRest(stage, line->mountedPair()));
        QVERIFY(!line->spinner()->isSpinning());
        QCOMPARE(line->ejectButton()->help(), QStringLiteral("Eject Team"));

        QTest::mouseClick(line->ejectButton(), Qt::LeftButton);
        QCOMPARE(stage.fixture.mounter->plainCalls, QStringList{QStringLiteral("/media/team")});
        finish(stage.page.get());
        QVERIFY(showsAtRest(stage, line->spinner()));
        stage.fixture.mountTable->volumes = {};
        stage.fixture.mounter->completeUnmount();
        QVERIFY(stage.swap()->isAnimating());
        finish(stage.page.get());
        QVERIFY(showsAtRest(stage, line->connectButton()));
        QCOMPARE(line->values().caption, QStringLiteral("NOT MOUNTED"));
        QVERIFY(DemoAnchors::shared().frame(QStringLiteral("boardConnect-Team")));
    }

    // The controls and the caption cross-fade: each drawn at its share of the way, the
    // leaving one at the rest; nothing scales.
    void handOverIsACrossFade_data() { addReduceMotionRows(); }
    void handOverIsACrossFade()
    {
        QFETCH(bool, reduce);
        Stage stage(reduce);
        BoardLine *line = stage.line();
        const auto effect = [](QWidget *control) { return qobject_cast<PresenceEffect *>(control->graphicsEffect()); };
        const QImage before = line->grab().toImage();

        QTest::mouseClick(line->connectButton(), Qt::LeftButton);
        QVariantAnimation *entering = running(stage.swap(), line->spinner());
        QVariantAnimation *leaving = running(stage.swap(), line->connectButton());
        QVariantAnimation *caption = running(line->statusTextFade());
        QVERIFY(entering && leaving && caption);
        QImage previous = before;
        // The first stretch, before a spring may pass its target.
        for (int step = 1; step < 4; ++step) {
            const int at = entering->duration() * step / 10;
            for (QVariantAnimation *animation : {entering, leaving, caption})
                animation->setCurrentTime(at);
            const double in = qBound(0.0, stage.swap()->presence(line->spinner())->value(), 1.0);
            QVERIFY2(in > 0 && in < 1, qPrintable(QStringLiteral("%1 ms in").arg(at)));
            QCOMPARE(effect(line->spinner())->opacity(), in);
            QCOMPARE(effect(line->connectButton())->scale(), 1.0);
            QCOMPARE(effect(line->spinner())->scale(), 1.0);
            QVERIFY(line->statusTextFade()->value() > 0 && line->statusTextFade()->value() < 1);
            const QImage frame = line->grab().toImage();
            QVERIFY(frame != previous);
            previous = frame;
        }
        finish(stage.page.get());
        QVERIFY(showsAtRest(stage, line->spinner()));
    }

    // A republish that changes nothing starts nothing, and leaves a hand-over under way on
    // its course.
    void onlyARealChangeAnimates()
    {
        Stage stage(false);
        BoardLine *line = stage.line();
        stage.store->upsert(stage.spec, std::nullopt); // publishes inside an animated change
        stage.fixture.mountTable->changed();
        QVERIFY(showsAtRest(stage, line->connectButton()));
        QVERIFY(runningUnder(stage.page.get()).isEmpty());

        stage.volumeAppears(); // mounted by someone else: the line claims it
        QVariantAnimation *entering = running(stage.swap(), line->mountedPair());
        QVERIFY(entering);
        entering->setCurrentTime(entering->duration() / 3);
        const double midway = stage.swap()->presence(line->mountedPair())->value();
        stage.store->upsert(stage.spec, std::nullopt);
        stage.fixture.mountTable->changed();
        QCOMPARE(running(stage.swap(), line->mountedPair()), entering);
        QCOMPARE(entering->currentTime(), entering->duration() / 3);
        QCOMPARE(stage.swap()->presence(line->mountedPair())->value(), midway);
        finish(stage.page.get());
        QVERIFY(showsAtRest(stage, line->mountedPair()));
        stage.fixture.mountTable->changed();
        QVERIFY(runningUnder(stage.page.get()).isEmpty());
    }

    // A drop: the volume goes under a kept-connected line; the row leaves its live look
    // with a fade and comes to rest exactly as a row built in that state.
    void dropEndsAtTheRestingLook_data() { addReduceMotionRows(); }
    void dropEndsAtTheRestingLook()
    {
        QFETCH(bool, reduce);
        Stage stage(reduce, true);
        stage.connected();
        BoardLine *line = stage.line();
        QVERIFY(showsAtRest(stage, line->mountedPair()));
        QCOMPARE(line->values().caption, QStringLiteral("LIVE"));

        stage.volumeGoes();
        QVERIFY(line->values().caption != QStringLiteral("LIVE"));
        QVERIFY(running(line->statusTextFade()));
        QVERIFY(stage.swap()->isAnimating());
        finish(stage.page.get());
        QVERIFY(!stage.swap()->isAnimating() && !line->statusTextFade()->isAnimating());

        LinesPage fresh(*stage.store);
        fresh.resize(stage.page->size());
        fresh.show();
        finish(&fresh);
        BoardLine *resting = fresh.line(stage.spec.name);
        QCOMPARE(resting->values(), line->values());
        QCOMPARE(resting->mainControl()->current() == resting->spinner(), stage.swap()->current() == line->spinner());
        // A dashed line marches with the clock: the rest of the row is compared pixel for pixel.
        QCOMPARE(resting->signalLine()->params(), line->signalLine()->params());
        QCOMPARE(resting->signalLine()->geometry(), line->signalLine()->geometry());
        const auto withoutLine = [](BoardLine *row) {
            QImage image = row->grab().toImage();
            QPainter(&image).fillRect(row->signalLine()->geometry(), Qt::magenta);
            return image;
        };
        QCOMPARE(withoutLine(line), withoutLine(resting));
    }

    // A connect that fails: the error comes in under the line with the new caption, fading
    // in as the old caption fades out, and rests as a row built in that state shows it.
    void errorFadesInWithTheCaption()
    {
        Stage stage(false);
        BoardLine *line = stage.line();
        QTest::mouseClick(line->connectButton(), Qt::LeftButton);
        finish(stage.page.get());
        QVERIFY(!line->values().error);
        const QImage connecting = line->grab().toImage();

        stage.fixture.mounter->completeMount(MountOutcome::failed(13));
        QVERIFY(line->values().error);
        QVariantAnimation *fade = running(line->statusTextFade());
        QVERIFY(fade);
        fade->setCurrentTime(fade->duration() / 10);
        QVERIFY(line->statusTextFade()->value() > 0 && line->statusTextFade()->value() < 1);
        const QImage midway = line->grab().toImage();
        finish(stage.page.get());
        QVERIFY(showsAtRest(stage, line->connectButton()));
        const QImage failed = line->grab().toImage();
        QVERIFY(midway != connecting && midway != failed);

        LinesPage fresh(*stage.store);
        fresh.resize(stage.page->size());
        fresh.show();
        finish(&fresh);
        QCOMPARE(fresh.line(stage.spec.name)->grab().toImage(), failed);
    }

    // A page out of sight runs nothing: a hand-over under way ends when it hides, and what
    // changes while it is hidden is simply there when it shows again.
    void hiddenPageRunsNothing()
    {
        Stage stage(false);
        BoardLine *line = stage.line();
        stage.volumeAppears();
        QVERIFY(stage.swap()->isAnimating() && line->statusTextFade()->isAnimating());
        stage.page->hide();
        QVERIFY(runningUnder(stage.page.get()).isEmpty());
        QCOMPARE(stage.swap()->current(), line->mountedPair());

        stage.volumeGoes();
        QVERIFY(runningUnder(stage.page.get()).isEmpty());
        stage.page->show();
        QVERIFY(showsAtRest(stage, line->connectButton()));
    }

    // The last line removed, then a first line added: the board and the empty state
    // cross-fade, the leaving one as a picture that takes no clicks and is gone at the end.
    void emptyStateAndBoardCrossFade_data() { addReduceMotionRows(); }
    void emptyStateAndBoardCrossFade()
    {
        QFETCH(bool, reduce);
        Stage stage(reduce);
        const auto picture = [&stage] { return stage.page->findChild<QWidget *>(QStringLiteral("leavingPicture")); };
        const auto settle = [&stage] {
            finish(stage.page.get());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };

        stage.store->deleteShare(stage.spec);
        QVERIFY(stage.page->showsEmptyState());
        QVERIFY(picture());
        QVERIFY(picture()->testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(stage.page->emptyState()->graphicsEffect());
        QCOMPARE(running(picture()->findChild<MotionValue *>())->duration(), 180);
        settle();
        QVERIFY(!picture());
        QVERIFY(!stage.page->emptyState()->graphicsEffect());
        QVERIFY(transitionsUnder(stage.page.get()).isEmpty());

        stage.store->upsert(makeShare(QStringLiteral("Other")), std::nullopt);
        QVERIFY(!stage.page->showsEmptyState());
        QVERIFY(picture());
        // Hiding the page ends the fade at once.
        stage.page->hide();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!picture());
    }

    // The keep-connected switch bounces its arrows once per real flip, either way; a
    // republish neither starts nor restarts it; under reduce motion it does not bounce.
    void switchBouncesOncePerFlip_data() { addReduceMotionRows(); }
    void switchBouncesOncePerFlip()
    {
        QFETCH(bool, reduce);
        Stage stage(reduce);
        HoldToggle *toggle = stage.line()->holdToggle();
        auto *bounce = toggle->findChild<QVariantAnimation *>();
        QVERIFY(bounce);
        stage.store->upsert(stage.spec, std::nullopt);
        QCOMPARE(bounce->state(), QAbstractAnimation::Stopped);

        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(toggle->isOn());
        QCOMPARE(bounce->state(), reduce ? QAbstractAnimation::Stopped : QAbstractAnimation::Running);
        if (!reduce) {
            bounce->setCurrentTime(bounce->duration() / 2);
            stage.store->upsert(*stage.store->share(stage.spec.name), std::nullopt);
            QCOMPARE(bounce->currentTime(), bounce->duration() / 2);
            bounce->setCurrentTime(bounce->duration());
        }
        QCOMPARE(bounce->state(), QAbstractAnimation::Stopped);
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(!toggle->isOn());
        QCOMPARE(bounce->state(), reduce ? QAbstractAnimation::Stopped : QAbstractAnimation::Running);
    }

    // The "…" button rises from faint to full along the row's shade, and back.
    void menuButtonFollowsTheShade()
    {
        Stage stage(false);
        BoardLine *line = stage.line();
        QWidget *menu = line->menuButton();
        const QImage faint = menu->grab().toImage();
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), line->mapToGlobal(QPointF(10, 10)));
        QApplication::sendEvent(line, &enter);
        const QList<QVariantAnimation *> shades = transitionsUnder(line);
        QCOMPARE(shades.size(), 1);
        QVariantAnimation *shade = shades.first();
        shade->setCurrentTime(shade->duration() / 2);
        const QImage midway = menu->grab().toImage();
        finish(line);
        const QImage full = menu->grab().toImage();
        QVERIFY(midway != faint && midway != full && faint != full);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(line, &leave);
        finish(line);
        QCOMPARE(menu->grab().toImage(), faint);
    }
};

QTEST_MAIN(tst_BoardMotion)
#include "tst_BoardMotion.moc"
