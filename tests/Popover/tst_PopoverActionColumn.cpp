#include "FakeServices.h"
#include "MotionSteps.h"
#include "ReduceMotionSetting.h"

#include "BusySpinner.h"
#include "ControlSwap.h"
#include "DemoAnchors.h"
#include "LineActionButton.h"
#include "MotionValue.h"
#include "PopoverLine.h"
#include "PopoverView.h"
#include "PresenceEffect.h"

#include <QTest>
#include <QVariantAnimation>

// The round control at the end of a popover line: which one a user finds there as a
// line connects and ejects, and how one hands over to the next.
class tst_PopoverActionColumn : public QObject
{
    Q_OBJECT

    static LineActionButton *button(ControlSwap *column, const QString &symbol)
    {
        for (auto *candidate : column->findChildren<LineActionButton *>()) {
            if (candidate->symbol() == symbol)
                return candidate;
        }
        return nullptr;
    }

    // One saved line, not kept connected (nothing mounts by itself), in a shown popover,
    // with the desktop's reduce-motion preference set for the stage's life.
    struct Stage
    {
        ReduceMotionSetting motion;
        StoreFixture fixture;
        std::unique_ptr<ShareStore> store;
        ShareSpec spec = makeShare(QStringLiteral("Team"), QStringLiteral("nas.local"), QStringLiteral("team"), false);
        std::unique_ptr<PopoverView> view;
        ControlSwap *column = nullptr;
        BusySpinner *spinner = nullptr;
        LineActionButton *connect = nullptr;
        LineActionButton *eject = nullptr;

        explicit Stage(bool reduce)
            : motion(reduce)
        {
            store = fixture.started();
            store->upsert(spec, std::nullopt);
            fixture.keychain->items.insert(FakeKeychain::key(spec), QStringLiteral("pw"));
            view = std::make_unique<PopoverView>(*store, PopoverActions{});
            view->show();
            column = row()->actionColumn();
            spinner = column->findChild<BusySpinner *>();
            connect = button(column, QStringLiteral("power"));
            eject = button(column, QStringLiteral("eject"));
        }
        PopoverLine *row() const { return view->line(spec.id); }
        void volumeAppears() { fixture.mountTable->publish({volumeFor(spec, QStringLiteral("/media/team"))}); }
        void volumeGoes() { fixture.mountTable->publish({}); }
    };

    static QList<QWidget *> controls(const ControlSwap *column)
    {
        return column->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    }

    static QVariantAnimation *running(const ControlSwap *column, QWidget *control)
    {
        QVariantAnimation *animation = column->presence(control)->animation();
        return animation->state() == QAbstractAnimation::Running ? animation : nullptr;
    }

    // Runs every transition of the column to its end without a clock.
    static void finish(ControlSwap *column)
    {
        for (QWidget *control : controls(column)) {
            if (QVariantAnimation *animation = running(column, control))
                animation->setCurrentTime(animation->duration());
        }
    }

    // At rest the column shows `expected` alone, plainly, and a click in its middle reaches it.
    static bool showsAtRest(ControlSwap *column, QWidget *expected)
    {
        if (column->isAnimating() || column->current() != expected)
            return false;
        for (QWidget *control : controls(column)) {
            if (control->isVisibleTo(column) != (control == expected) || control->graphicsEffect())
                return false;
        }
        return column->childAt(column->rect().center()) == expected;
    }

    static void clickMiddle(ControlSwap *column)
    {
        QTest::mouseClick(column->childAt(column->rect().center()), Qt::LeftButton);
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Connect, wait, eject, wait, as a user would, clicking whatever the column shows.
    void connectAndEjectThroughTheColumn_data() { addReduceMotionRows(); }
    void connectAndEjectThroughTheColumn()
    {
        QFETCH(bool, reduce);
        Stage stage(reduce);
        QVERIFY(showsAtRest(stage.column, stage.connect));
        QCOMPARE(stage.connect->help(), QStringLiteral("Connect Team"));
        QVERIFY(DemoAnchors::shared().frame(QStringLiteral("connect-Team")));

        clickMiddle(stage.column);
        QCOMPARE(stage.fixture.mounter->mounts.size(), 1);
        QCOMPARE(stage.row()->action(), PopoverLine::Action::busy);
        QVERIFY(stage.column->isAnimating());
        // The button on its way out takes no second click.
        clickMiddle(stage.column);
        QCOMPARE(stage.fixture.mounter->mounts.size(), 1);
        finish(stage.column);
        QVERIFY(showsAtRest(stage.column, stage.spinner));
        QVERIFY(stage.spinner->isSpinning());

        stage.fixture.mountTable->volumes = {volumeFor(stage.spec, QStringLiteral("/media/team"))};
        stage.fixture.mounter->completeMount(MountOutcome::mounted(QStringLiteral("/media/team")));
        QCOMPARE(stage.store->status(stage.spec).kind, ShareStatus::Kind::connected);
        QVERIFY(stage.column->isAnimating());
        finish(stage.column);
        QVERIFY(showsAtRest(stage.column, stage.eject));
        QVERIFY(!stage.spinner->isSpinning());
        QCOMPARE(stage.eject->help(), QStringLiteral("Eject Team"));
        QCOMPARE(stage.eject->accessibleName(), QStringLiteral("Eject Team"));

        clickMiddle(stage.column);
        QCOMPARE(stage.fixture.mounter->plainCalls, QStringList{QStringLiteral("/media/team")});
        finish(stage.column);
        QVERIFY(showsAtRest(stage.column, stage.spinner));
        stage.fixture.mountTable->volumes = {};
        stage.fixture.mounter->completeUnmount();
        finish(stage.column);
        QVERIFY(showsAtRest(stage.column, stage.connect));
        QCOMPARE(stage.connect->accessibleName(), QStringLiteral("Connect Team"));

        clickMiddle(stage.column);
        QCOMPARE(stage.fixture.mounter->mounts.size(), 1); // a second connect, the first one answered
    }

    // Each swap runs along the animation of what changed; a publish that leaves the
    // control in place neither starts nor restarts anything.
    void onlyARealSwapAnimates_data() { addReduceMotionRows(); }
    void onlyARealSwapAnimates()
    {
        QFETCH(bool, reduce);
        Stage stage(reduce);

        stage.store->upsert(stage.spec, std::nullopt); // publishes inside an animated change
        QVERIFY(showsAtRest(stage.column, stage.connect));

        // The volume comes: connect and eject trade places along the snappy spring.
        stage.volumeAppears();
        QVariantAnimation *entering = running(stage.column, stage.eject);
        QVERIFY(entering);
        QVERIFY(running(stage.column, stage.connect));
        QCOMPARE(entering->duration(), Motion::durationMs(Motion::effective(Motion::snappy())));
        QCOMPARE(entering->duration(), reduce ? 180 : Motion::durationMs(Motion::snappy()));

        entering->setCurrentTime(entering->duration() / 3);
        const double midway = stage.column->presence(stage.eject)->value();
        stage.store->upsert(stage.spec, std::nullopt);
        stage.fixture.mountTable->changed(); // the same volume again
        QCOMPARE(running(stage.column, stage.eject), entering);
        QCOMPARE(entering->currentTime(), entering->duration() / 3);
        QCOMPARE(stage.column->presence(stage.eject)->value(), midway);
        finish(stage.column);
        QVERIFY(showsAtRest(stage.column, stage.eject));

        stage.store->upsert(stage.spec, std::nullopt);
        stage.fixture.mountTable->changed();
        QVERIFY(showsAtRest(stage.column, stage.eject));

        // The volume goes without a word from the user: back along the same spring.
        stage.volumeGoes();
        QVERIFY(running(stage.column, stage.connect));
        QCOMPARE(running(stage.column, stage.connect)->duration(), Motion::durationMs(Motion::effective(Motion::snappy())));
        finish(stage.column);
        QVERIFY(showsAtRest(stage.column, stage.connect));

        // A connect that starts changes the status: the spinner comes with the row's spring.
        QTest::mouseClick(stage.connect, Qt::LeftButton);
        QVERIFY(running(stage.column, stage.spinner));
        QCOMPARE(running(stage.column, stage.spinner)->duration(), Motion::durationMs(Motion::effective(Motion::spring())));
    }

    // Buttons grow from 0.92 of their size while they fade in, and shrink back as they
    // leave; under reduced motion they only fade. The spinner only ever fades.
    void transitionShape_data() { addReduceMotionRows(); }
    void transitionShape()
    {
        QFETCH(bool, reduce);
        Stage stage(reduce);
        const auto effect = [](QWidget *control) { return qobject_cast<PresenceEffect *>(control->graphicsEffect()); };

        stage.volumeAppears();
        QVariantAnimation *entering = running(stage.column, stage.eject);
        QVERIFY(entering);
        entering->setCurrentTime(0);
        QVERIFY(effect(stage.eject) && effect(stage.connect));
        QCOMPARE(effect(stage.eject)->opacity(), 0.0);
        QCOMPARE(effect(stage.eject)->scale(), reduce ? 1.0 : 0.92);
        QCOMPARE(effect(stage.connect)->opacity(), 1.0);

        for (int step = 1; step < 4; ++step) {
            const int at = entering->duration() * step / 4;
            entering->setCurrentTime(at);
            running(stage.column, stage.connect)->setCurrentTime(at);
            const double in = qBound(0.0, stage.column->presence(stage.eject)->value(), 1.0);
            const double out = qBound(0.0, stage.column->presence(stage.connect)->value(), 1.0);
            QVERIFY2(in > 0 && out < 1, qPrintable(QStringLiteral("%1 ms in").arg(at)));
            QCOMPARE(effect(stage.eject)->opacity(), in);
            QCOMPARE(effect(stage.connect)->opacity(), out);
            QCOMPARE(effect(stage.eject)->scale(), reduce ? 1.0 : 0.92 + 0.08 * in);
            QCOMPARE(effect(stage.connect)->scale(), reduce ? 1.0 : 0.92 + 0.08 * out);
        }
        finish(stage.column);
        QVERIFY(showsAtRest(stage.column, stage.eject));

        stage.volumeGoes();
        finish(stage.column);
        QVERIFY(showsAtRest(stage.column, stage.connect));
        QTest::mouseClick(stage.connect, Qt::LeftButton);
        QVERIFY(running(stage.column, stage.spinner));
        running(stage.column, stage.spinner)->setCurrentTime(running(stage.column, stage.spinner)->duration() / 2);
        QVERIFY(effect(stage.spinner)->opacity() > 0.0);
        QCOMPARE(effect(stage.spinner)->scale(), 1.0);
    }

    // Closing the popover ends a swap at once, so nothing runs for a hidden column; what
    // changed while it was closed is shown as it is when it opens again.
    void closedPopoverRunsNothing()
    {
        Stage stage(false);

        stage.volumeAppears();
        QVERIFY(stage.column->isAnimating());
        stage.view->hide();
        QVERIFY(!stage.column->isAnimating());
        QCOMPARE(stage.column->current(), stage.eject);
        QVERIFY(!stage.eject->graphicsEffect() && !stage.connect->graphicsEffect());

        stage.volumeGoes();
        QVERIFY(!stage.column->isAnimating());
        stage.view->show();
        QVERIFY(showsAtRest(stage.column, stage.connect));
    }

    // A swap ends exactly where a line built in that state rests: the same pixels.
    void swapEndsAtTheRestingLook()
    {
        Stage stage(false);
        stage.volumeAppears();
        QVERIFY(stage.column->isAnimating());
        finish(stage.column);

        PopoverView fresh(*stage.store, PopoverActions{});
        fresh.show();
        ControlSwap *restingColumn = fresh.line(stage.spec.id)->actionColumn();
        QVERIFY(!restingColumn->isAnimating());
        QCOMPARE(stage.column->size(), restingColumn->size());
        QCOMPARE(stage.column->grab().toImage(), restingColumn->grab().toImage());
        finishTransitions(stage.view.get()); // the rest of the row moves with its new status
        QCOMPARE(stage.row()->grab().toImage(), fresh.line(stage.spec.id)->grab().toImage());
    }
};

QTEST_MAIN(tst_PopoverActionColumn)
#include "tst_PopoverActionColumn.moc"
