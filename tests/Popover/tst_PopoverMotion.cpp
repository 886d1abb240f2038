#include "FakeServices.h"
#include "MotionSteps.h"
#include "ReduceMotionSetting.h"

#include "LeavingPicture.h"
#include "MotionValue.h"
#include "NumericText.h"
#include "PopoverLine.h"
#include "PopoverView.h"
#include "ProtoTag.h"
#include "RollingText.h"
#include "SignalLine.h"

#include <QSignalSpy>
#include <QTest>

// How the popover moves as its lines change: the summary's digits roll, the content eases
// to its new height when lines come or go, and a line's whole row moves to a new status.
// Only a real change on screen starts anything, and everything ends as a popover built in
// that state looks.
class tst_PopoverMotion : public QObject
{
    Q_OBJECT

    // One saved line, not kept connected (nothing mounts by itself), in a shown popover,
    // with the desktop's reduce-motion preference set for the stage's life.
    struct Stage
    {
        ReduceMotionSetting motion;
        StoreFixture fixture;
        std::unique_ptr<ShareStore> store;
        ShareSpec spec = makeShare(QStringLiteral("Team"), QStringLiteral("nas.local"), QStringLiteral("team"), false);
        std::unique_ptr<PopoverView> view;

        explicit Stage(bool reduce)
            : motion(reduce)
        {
            store = fixture.started();
            store->upsert(spec, std::nullopt);
            view = std::make_unique<PopoverView>(*store, PopoverActions{});
            view->show();
            finishTransitions(view.get());
        }
        PopoverLine *row() const { return view->line(spec.id); }
        // Mounted by someone else: the line claims the volume and is live, outside any
        // animated change of the store.
        void volumeAppears() { fixture.mountTable->publish({volumeFor(spec, QStringLiteral("/media/team"))}); }
        // A popover built now, in the same state.
        std::unique_ptr<PopoverView> fresh() const
        {
            auto built = std::make_unique<PopoverView>(*store, PopoverActions{});
            built->show();
            finishTransitions(built.get());
            return built;
        }
    };

    static int duration(const MotionSpec &requested) { return Motion::durationMs(Motion::effective(requested)); }

    static QVariantAnimation *running(MotionValue *value)
    {
        QVariantAnimation *animation = value->animation();
        return animation->state() == QAbstractAnimation::Running ? animation : nullptr;
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The summary rolls along the snappy spring on any change of it, also one made outside
    // an animated change of the store, each frame a step of the way; it rests as a popover
    // built in that state shows it. A publish that leaves it alone starts nothing; closing
    // the popover ends a roll.
    void summaryRollsOnEveryChange_data() { addReduceMotionRows(); }
    void summaryRollsOnEveryChange()
    {
        QFETCH(bool, reduce);
        Stage stage(reduce);
        RollingText *summary = stage.view->summaryLabel();
        QCOMPARE(summary->text(), QStringLiteral("0/1 live"));

        stage.volumeAppears();
        QCOMPARE(summary->text(), QStringLiteral("1/1 live"));
        QVariantAnimation *roll = running(summary->numericText()->progress());
        QVERIFY(roll);
        QCOMPARE(roll->duration(), duration(Motion::snappy()));
        QImage previous = summary->grab().toImage();
        for (int step = 1; step < 4; ++step) {
            roll->setCurrentTime(roll->duration() * step / 10);
            const QImage frame = summary->grab().toImage();
            QVERIFY2(frame != previous, qPrintable(QString::number(step)));
            previous = frame;
        }
        finishTransitions(stage.view.get());
        QVERIFY(!summary->isAnimating());
        QCOMPARE(summary->grab().toImage(), stage.fresh()->summaryLabel()->grab().toImage());

        stage.store->upsert(stage.spec, std::nullopt);
        stage.fixture.mountTable->changed();
        QVERIFY(!summary->isAnimating());

        stage.fixture.mountTable->publish({});
        QVERIFY(summary->isAnimating());
        stage.view->hide();
        QVERIFY(!summary->isAnimating());
        QCOMPARE(summary->text(), QStringLiteral("0/1 live"));
    }

    // A line added or deleted eases the content to its new height along the spring, the
    // hosting window asked to fit it on every frame; it rests at the height of a popover
    // built with those lines. The first line and the empty state cross-fade as they trade
    // places. A publish that keeps the number of lines moves nothing.
    void contentEasesToItsNewHeight_data() { addReduceMotionRows(); }
    void contentEasesToItsNewHeight()
    {
        QFETCH(bool, reduce);
        Stage stage(reduce);
        QSignalSpy resized(stage.view.get(), &PopoverView::contentResized);
        const int oneLine = stage.view->sizeHint().height();

        const ShareSpec other = makeShare(QStringLiteral("Other"), QStringLiteral("files.local"));
        stage.store->upsert(other, std::nullopt);
        QVERIFY(stage.view->isEasing());
        QVariantAnimation *ease = running(stage.view->bodyHeight());
        QCOMPARE(ease->duration(), duration(Motion::spring()));
        const int twoLines = stage.fresh()->sizeHint().height();
        QVERIFY(twoLines > oneLine);
        QCOMPARE(stage.view->sizeHint().height(), oneLine);
        int last = oneLine;
        for (int step = 1; step < 5; ++step) {
            const int before = resized.count();
            ease->setCurrentTime(ease->duration() * step / 10);
            const int height = stage.view->sizeHint().height();
            QVERIFY2(height > last && height < twoLines, qPrintable(QStringLiteral("%1: %2").arg(step).arg(height)));
            QVERIFY(resized.count() > before);
            last = height;
        }
        finishTransitions(stage.view.get());
        QVERIFY(!stage.view->isEasing());
        QCOMPARE(stage.view->sizeHint().height(), twoLines);

        stage.store->upsert(other, std::nullopt);
        stage.fixture.mountTable->changed();
        QVERIFY(!stage.view->isEasing());

        stage.store->deleteShare(other);
        QVERIFY(stage.view->isEasing());
        finishTransitions(stage.view.get());
        QCOMPARE(stage.view->sizeHint().height(), oneLine);

        // The last line goes: the list leaves as a picture over the empty state fading in.
        stage.store->deleteShare(stage.spec);
        QVERIFY(stage.view->showsEmptyState());
        QVERIFY(stage.view->isEasing());
        QVERIFY(stage.view->findChild<LeavingPicture *>());
        finishTransitions(stage.view.get());
        QVERIFY(!stage.view->findChild<LeavingPicture *>());
        const auto empty = stage.fresh();
        QCOMPARE(stage.view->sizeHint(), empty->sizeHint());
        stage.view->resize(empty->size());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCOMPARE(stage.view->grab().toImage(), empty->grab().toImage());
    }

    // Closing the popover ends an ease under way; a line added while it is closed is simply
    // there when it opens.
    void closedPopoverMovesNothing()
    {
        Stage stage(false);
        stage.store->upsert(makeShare(QStringLiteral("Other")), std::nullopt);
        QVERIFY(stage.view->isEasing());
        stage.view->hide();
        QVERIFY(!stage.view->isEasing());
        for (PopoverLine *line : stage.view->lines())
            QVERIFY(transitionsUnder(line).isEmpty());

        stage.store->upsert(makeShare(QStringLiteral("Third")), std::nullopt);
        stage.view->show();
        QVERIFY(!stage.view->isEasing());
        for (PopoverLine *line : stage.view->lines())
            QVERIFY(transitionsUnder(line).isEmpty());
        const auto fresh = stage.fresh();
        QCOMPARE(stage.view->sizeHint().height(), fresh->sizeHint().height());
    }

    // A new status moves the whole row along the spring: the figure rolls and eases to its
    // colour, the badge and the line cross-fade to their new look. Frame by frame the row
    // changes; it rests exactly as a row built in that state. A publish that changes
    // nothing starts nothing.
    void rowMovesToANewStatus_data() { addReduceMotionRows(); }
    void rowMovesToANewStatus()
    {
        QFETCH(bool, reduce);
        Stage stage(reduce);
        PopoverLine *row = stage.row();
        QCOMPARE(row->figureText(), QStringLiteral("off"));
        QVERIFY(!row->protoTag()->isActive());
        const QImage idle = row->grab().toImage();

        stage.volumeAppears();
        QCOMPARE(stage.store->status(stage.spec).kind, ShareStatus::Kind::connected);
        QCOMPARE(row->figureText(), QStringLiteral("—"));
        QVariantAnimation *roll = running(row->figureLabel()->numericText()->progress());
        QVariantAnimation *colour = running(row->figureLabel()->colorFade());
        QVERIFY(roll && colour);
        QCOMPARE(roll->duration(), duration(Motion::spring()));
        QCOMPARE(colour->duration(), duration(Motion::spring()));
        // The badge and the line leave their old look as pictures over them.
        QList<QRect> pictures;
        for (LeavingPicture *picture : row->findChildren<LeavingPicture *>()) {
            QCOMPARE(running(picture->presence())->duration(), duration(Motion::spring()));
            pictures.append(picture->geometry());
        }
        QCOMPARE(pictures.size(), 2);
        QVERIFY(pictures.contains(row->protoTag()->geometry()));
        QVERIFY(pictures.contains(row->signalLine()->geometry()));

        QImage previous = idle;
        for (int step = 1; step < 4; ++step) {
            stepTransitions(row, step / 10.0);
            const QImage frame = row->grab().toImage();
            QVERIFY2(frame != previous, qPrintable(QString::number(step)));
            previous = frame;
        }
        finishTransitions(stage.view.get());
        QVERIFY(!row->isMoving());
        const auto fresh = stage.fresh();
        QCOMPARE(row->grab().toImage(), fresh->line(stage.spec.id)->grab().toImage());

        stage.store->upsert(stage.spec, std::nullopt);
        stage.fixture.mountTable->changed();
        QVERIFY(!row->isMoving());
        QVERIFY(transitionsUnder(row).isEmpty());

        // Closing the popover mid-way ends every part of the move.
        stage.fixture.mountTable->publish({});
        QVERIFY(row->isMoving());
        stage.view->hide();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!row->isMoving());
        QVERIFY(transitionsUnder(row).isEmpty());
    }
};

QTEST_MAIN(tst_PopoverMotion)
#include "tst_PopoverMotion.moc"
