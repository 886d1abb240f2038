/*
 * Tests the demo recorder, which turns scripted cursor moves, clicks, typing and captions into a
 * movie plus JSON logs in a folder. Each test builds a Rig that injects a manual clock and a fake
 * capture through the recorder's options, so time passes only when the script pauses and each
 * pause captures one frame. Script steps are tasks started detached through settle, which raises a
 * flag when they end; the test spins the event loop until then, bounded by Patience::ms. Movie
 * checks read the file back with ffprobe and skip when it isn't installed.
 */
#include "DemoAnchors.h"
#include "DemoRecorder.h"
#include "DemoTestSupport.h"
#include "Patience.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using Failure = DemoRecorder::Failure;

namespace {

// Default region for every Rig; normalized positions in events.json are relative to it, e.g. x
// 1080 / 1440 = 0.75 and y 100 / 900.
const QRect stage(0, 0, 1440, 900);
// Backdrop colours handed to every recorder the Rig makes.
const QList<QColor> backdrop{QColor::fromRgbF(0.2, 0.5, 0.93), QColor::fromRgbF(0.13, 0.27, 0.62)};

// A file that can't be opened gives a null document, so later value() lookups return undefined
// values and the comparisons fail instead of crashing.
QJsonDocument readJson(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll());
}

// The movie's first video stream as ffprobe reads it, frames counted by decoding.
QJsonObject probe(const QString &movie)
{
    // Waits at most 60 s; on a timeout or a nonzero exit the empty object makes every later field
    // check fail.
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                   QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                   QStringLiteral("stream=codec_name,width,height,pix_fmt,nb_read_frames:format=format_name"),
                   QStringLiteral("-of"), QStringLiteral("json"), movie});
    if (!ffprobe.waitForFinished(60000) || ffprobe.exitCode() != 0)
        return {};
    const QJsonObject answer = QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
    // ffprobe reports the container name in a separate "format" object; it is merged into the
    // stream object so callers read one object.
    QJsonObject stream = answer.value(QStringLiteral("streams")).toArray().first().toObject();
    stream.insert(QStringLiteral("format_name"),
                  answer.value(QStringLiteral("format")).toObject().value(QStringLiteral("format_name")));
    return stream;
}

} // namespace

// Each private slot is one Qt Test case; a slot ending in _data supplies the rows its namesake
// runs once each.
class tst_DemoRecorder : public QObject
{
    Q_OBJECT

    struct Rig
    {
        // Shared with the recorder so a test can also move time directly with advance().
        std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
        std::shared_ptr<FakeCapture> capture = std::make_shared<FakeCapture>();
        // Exactly one of recorder and failure is set, depending on what make returned.
        std::unique_ptr<DemoRecorder> recorder;
        std::optional<Failure> failure;

        // Frames are made at 30 per second; in these tests they come from the ticked hook below
        // and from direct captureFrame calls.
        Rig(const QString &folder, const QRect &region = stage, double screenScale = 1.0)
        {
            DemoRecorder::Options options;
            options.capture = capture;
            options.clock = clock;
            options.screenScale = screenScale;
            options.frameClock = false;
            DemoRecorder::Made made = DemoRecorder::make(folder, region, 30, backdrop, options);
            if (auto *made_failure = std::get_if<Failure>(&made))
                failure = *made_failure;
            else
                recorder = std::move(std::get<std::unique_ptr<DemoRecorder>>(made));
            // Every pause of the script lets the frame clock tick once.
            clock->ticked = [this] {
                // The hook is installed even when make failed, hence the null check; it captures
                // this, so the Rig must stay where it was built.
                if (recorder)
                    recorder->captureFrame();
            };
        }

        // Returns false if the task hasn't finished within Patience::ms; QTest::qWaitFor keeps the
        // event loop turning so the task can advance.
        bool run(DemoTask<> task)
        {
            bool done = false;
            startDetached(settle(std::move(task), &done));
            return QTest::qWaitFor([&done] { return done; }, Patience::ms);
        }

        // Needs a recorder; the outer optional is filled when finish completes, the inner one is
        // its failure, and a timeout is turned into a Failure so callers treat both alike.
        std::optional<Failure> finish(const QString &name)
        {
            bool done = false;
            std::optional<std::optional<Failure>> result;
            startDetached(settle(recorder->finish(name), &result, &done));
            if (!QTest::qWaitFor([&done] { return done; }, Patience::ms))
                return Failure{QStringLiteral("finish never returned")};
            return *result;
        }
    };

private Q_SLOTS:
    // The pixel size is region times screen scale, capped at 2560 wide by lowering the scale: 1440
    // × 2 = 2880 is too wide, so the scale becomes 2560 / 1440 ≈ 1.778 and the height 900 × 1.778
    // = 1600; odd sides round up, 721 × 451 → 722 × 452.
    void frameSize_data()
    {
        QTest::addColumn<QRect>("region");
        QTest::addColumn<double>("screenScale");
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<double>("scale");
        QTest::addRow("half stage, 2x") << QRect(0, 0, 720, 450) << 2.0 << QSize(1440, 900) << 2.0;
        QTest::addRow("stage, 2x, capped at 2560 wide") << stage << 2.0 << QSize(2560, 1600) << 2560.0 / 1440;
        QTest::addRow("stage, 1x") << stage << 1.0 << QSize(1440, 900) << 1.0;
        QTest::addRow("odd width rounds up to even") << QRect(5, 5, 721, 451) << 1.0 << QSize(722, 452) << 1.0;
    }
    void frameSize()
    {
        QFETCH(QRect, region);
        QFETCH(double, screenScale);
        QFETCH(QSize, pixels);
        QFETCH(double, scale);
        const auto [size, actualScale] = DemoRecorder::frameSize(region, screenScale);
        QCOMPARE(size, pixels);
        QCOMPARE(actualScale, scale);
    }

    // A region on no screen has no scale to read, and the recorder then assumes 2.0.
    void aRegionOffEveryScreenCountsAsTwoX()
    {
        QCOMPARE(DemoRecorder::screenScaleFor(QRect(-50000, -50000, 100, 100)), 2.0);
    }

    void scriptedRecordingWritesTheMovieAndItsLogs()
    {
        // raw.mov is filled with junk first; the final listing and the ffprobe read show the
        // recording replaced it.
        QTemporaryDir folder;
        QFile stale(folder.filePath(QStringLiteral("raw.mov")));
        QVERIFY(stale.open(QIODevice::WriteOnly) && stale.write("not a movie") > 0);
        stale.close();

        Rig rig(folder.path());
        QVERIFY(rig.recorder);
        DemoRecorder &recorder = *rig.recorder;
        // The anchor's centre is (1080, 100), where moveToAnchor leaves the cursor.
        DemoAnchors::shared().report(QStringLiteral("rec-target"), QRectF(1040, 80, 80, 40));
        QStringList typed;

        recorder.start();
        // start logs one entry: time 0 at the region's centre, (0.5, 0.5) in normalized units.
        QCOMPARE(recorder.cursorLog().size(), 1);
        QCOMPARE(recorder.cursorLog().first(), (DemoRecorder::LogEntry{0.0, 0.5, 0.5}));
        recorder.caption(QStringLiteral("One"));
        QVERIFY(rig.run(recorder.moveToAnchor(QStringLiteral("rec-target"), 1.0)));
        QCOMPARE(recorder.cursor(), QPointF(1080, 100));
        // An unknown anchor leaves the cursor in place and adds no cursor steps, yet the first
        // logged click has x 0.75, the cursor's unchanged position.
        QVERIFY(rig.run(recorder.click(QStringLiteral("rec-missing"), 0.7)));
        QCOMPARE(recorder.cursor(), QPointF(1080, 100));
        recorder.caption(QStringLiteral("Two"));
        QVERIFY(rig.run(recorder.wait(0.4)));
        // Blink is shown for only 0.15 s, too briefly to be kept, so only One, Two and Three reach
        // captions.json.
        recorder.caption(QStringLiteral("Blink"));
        QVERIFY(rig.run(recorder.wait(0.15)));
        recorder.caption(QStringLiteral("Three"));
        // The callback receives each growing prefix, one character per 0.04 s step.
        QVERIFY(rig.run(recorder.type(QStringLiteral("a b"), [&typed](const QString &text) { typed << text; }, 0.04)));
        // A point above the region is logged unclamped: y −90 / 900 = −0.1, as the second click
        // shows.
        QVERIFY(rig.run(recorder.clickAt(QPointF(720, -90), 0.5)));
        QVERIFY(rig.run(recorder.wait(0.5)));
        QVERIFY(!rig.finish(QStringLiteral("Test demo")));

        QCOMPARE(typed, (QStringList{QStringLiteral("a"), QStringLiteral("a "), QStringLiteral("a b")}));

        const QJsonObject events = readJson(folder.filePath(QStringLiteral("events.json"))).object();
        QCOMPARE(events.value(QStringLiteral("version")).toInt(), 1);
        const QJsonArray cursor = events.value(QStringLiteral("cursor")).toArray();
        // The start, 30 steps of the move, none for the missing anchor, 15 towards the point.
        QCOMPARE(cursor.size(), 1 + 30 + 15);
        // Each step is logged before its pause: the last lands on the target one frame early.
        const QJsonArray arrived = cursor.at(30).toArray();
        // Cursor entry 30 is the move's 30th step; steps of a 1.0 s move at 30 fps are logged at
        // (k − 1) / 30 s, so this one sits at 29/30 s.
        QVERIFY(qAbs(arrived.at(0).toDouble() - 29.0 / 30) < 1e-6);
        QCOMPARE(arrived.at(1).toDouble(), 0.75);
        QCOMPARE(arrived.at(2).toDouble(), 100.0 / 900);
        const QJsonArray clicks = events.value(QStringLiteral("clicks")).toArray();
        QCOMPARE(clicks.size(), 2);
        QCOMPARE(clicks.at(0).toArray().at(1).toDouble(), 0.75);
        QVERIFY(qAbs(clicks.at(0).toArray().at(0).toDouble() - 1.12) < 1e-6);
        QCOMPARE(clicks.at(1).toArray().at(2).toDouble(), -0.1);
        const double duration = events.value(QStringLiteral("duration")).toDouble();
        // The logged duration is the manual clock's elapsed time at finish.
        QVERIFY(qFuzzyCompare(duration, recorder.elapsed()));

        const QJsonArray captions = readJson(folder.filePath(QStringLiteral("captions.json"))).array();
        QStringList texts;
        for (const QJsonValue &caption : captions)
            texts << caption.toObject().value(QStringLiteral("text")).toString();
        QCOMPARE(texts, (QStringList{QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")}));
        // Captions are back to back: one ends exactly where the next starts.
        QCOMPARE(captions.at(0).toObject().value(QStringLiteral("end")),
                 captions.at(1).toObject().value(QStringLiteral("start")));
        QCOMPARE(captions.at(2).toObject().value(QStringLiteral("end")).toDouble(), duration);
        // QJsonObject keeps its keys sorted, so in the reread text "end" comes before "start".
        QVERIFY(readJson(folder.filePath(QStringLiteral("captions.json"))).toJson().indexOf("\"end\"")
                < readJson(folder.filePath(QStringLiteral("captions.json"))).toJson().indexOf("\"start\""));

        const QJsonObject project = readJson(folder.filePath(QStringLiteral("project.json"))).object();
        QCOMPARE(project.value(QStringLiteral("name")).toString(), QStringLiteral("Test demo"));
        QCOMPARE(project.value(QStringLiteral("width")).toInt(), 1440);
        QCOMPARE(project.value(QStringLiteral("height")).toInt(), 900);
        QCOMPARE(project.value(QStringLiteral("duration")).toDouble(), duration);
        QCOMPARE(project.value(QStringLiteral("hasCamera")), QJsonValue(false));
        QCOMPARE(project.value(QStringLiteral("hasAudio")), QJsonValue(false));
        QCOMPARE(project.value(QStringLiteral("cameraOffset")), QJsonValue(0));
        QCOMPARE(project.value(QStringLiteral("settings")), QJsonValue(QJsonObject()));
        // The creation time is UTC to the second, written with a trailing Z.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"))
                    .match(project.value(QStringLiteral("created")).toString())
                    .hasMatch());

        // Exactly these four files, sorted by name: nothing is left behind beside the outputs.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files, QDir::Name),
                 (QStringList{QStringLiteral("captions.json"), QStringLiteral("events.json"),
                              QStringLiteral("project.json"), QStringLiteral("raw.mov")}));
        if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
            QSKIP("ffprobe (package ffmpeg) is needed to read the movie back");
        const QJsonObject movie = probe(folder.filePath(QStringLiteral("raw.mov")));
        QCOMPARE(movie.value(QStringLiteral("codec_name")).toString(), QStringLiteral("h264"));
        QCOMPARE(movie.value(QStringLiteral("width")).toInt(), 1440);
        QCOMPARE(movie.value(QStringLiteral("height")).toInt(), 900);
        QCOMPARE(movie.value(QStringLiteral("pix_fmt")).toString(), QStringLiteral("yuv420p"));
        QVERIFY(movie.value(QStringLiteral("format_name")).toString().contains(QStringLiteral("mov")));
        QVERIFY(recorder.framesWritten() > 10);
        // ffprobe writes nb_read_frames as a JSON string, hence the conversion before comparing
        // with framesWritten.
        QCOMPARE(movie.value(QStringLiteral("nb_read_frames")).toString().toLongLong(), recorder.framesWritten());
    }

    // The step count is duration × 30 fps, at least one: 0.7 s gives 21, 1.0 s gives 30, and both
    // 0.02 s (0.6 frames) and 0 s still give one step that lands on the target.
    void moveTakesOneStepPerFrame_data()
    {
        QTest::addColumn<double>("duration");
        QTest::addColumn<int>("steps");
        QTest::addRow("0.7 s") << 0.7 << 21;
        QTest::addRow("1.0 s") << 1.0 << 30;
        QTest::addRow("shorter than a frame") << 0.02 << 1;
        QTest::addRow("no time at all") << 0.0 << 1;
    }
    void moveTakesOneStepPerFrame()
    {
        QFETCH(double, duration);
        QFETCH(int, steps);
        QTemporaryDir folder;
        Rig rig(folder.path());
        rig.recorder->start();
        const double before = rig.clock->now();
        QVERIFY(rig.run(rig.recorder->move(QPointF(100, 100), duration)));
        QCOMPARE(rig.recorder->cursorLog().size(), 1 + steps);
        QCOMPARE(rig.recorder->cursor(), QPointF(100, 100));
        // The manual clock advances by exactly the move's duration, since each step pauses one
        // frame.
        QVERIFY(qAbs(rig.clock->now() - before - duration) < 1e-9);
        // Eased: the first step covers far less than its share of the way.
        if (steps > 2)
            QVERIFY(rig.recorder->cursorLog().at(1)[1] > 0.5 - 0.5 * (1.0 / steps) * (1.0 - 100.0 / 720));
    }

    // A caption shown for 0.15 s is dropped while one shown for 0.25 s is kept, so the cut-off
    // lies between them.
    void captionShownTooBrieflyLeavesNoRecord()
    {
        QTemporaryDir folder;
        Rig rig(folder.path());
        rig.recorder->start();
        rig.recorder->caption(QStringLiteral("brief"));
        rig.clock->advance(0.15);
        rig.recorder->caption(QStringLiteral("long"));
        rig.clock->advance(0.25);
        rig.recorder->clearCaption();
        QCOMPARE(rig.recorder->captions().size(), 1);
        QCOMPARE(rig.recorder->captions().first().text, QStringLiteral("long"));
        QVERIFY(qAbs(rig.recorder->captions().first().end - rig.recorder->captions().first().start - 0.25) < 1e-9);
    }

    // The count in parentheses is failed draws: with no window in the region nothing is drawn (0
    // failed); with windows, draws 1 to 4 all fail.
    void recordingWithoutFramesFailsAndLeavesNothing_data()
    {
        QTest::addColumn<bool>("windows");
        QTest::addColumn<QString>("message");
        QTest::addRow("no window on screen")
            << false << QStringLiteral("No frames were captured (0 failed). Is the window on screen inside the region?");
        QTest::addRow("every draw failed")
            << true << QStringLiteral("No frames were captured (4 failed). Is the window on screen inside the region?");
    }
    void recordingWithoutFramesFailsAndLeavesNothing()
    {
        QFETCH(bool, windows);
        QFETCH(QString, message);
        QTemporaryDir folder;
        Rig rig(folder.path());
        rig.capture->windows = windows;
        // failing lists 1-based draw numbers that fail, as frameThatCouldNotBeDrawnIsSkipped shows
        // with draws 2 and 3.
        rig.capture->failing = {1, 2, 3, 4};
        rig.recorder->start();
        QVERIFY(rig.run(rig.recorder->wait(0.05)));
        QVERIFY(rig.run(rig.recorder->wait(0.05)));
        const std::optional<Failure> failure = rig.finish(QStringLiteral("Empty"));
        QVERIFY(failure);
        QCOMPARE(failure->message, message);
        // A recording with no frames fails and removes its whole output, raw.mov included.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList());
    }

    // Destroying the recorder without finish deletes the partial movie it had written.
    void recordingDroppedUnfinishedRemovesItsMovie()
    {
        QTemporaryDir folder;
        {
            Rig rig(folder.path());
            rig.recorder->start();
            QVERIFY(rig.run(rig.recorder->wait(0.2)));
            QVERIFY(rig.recorder->framesWritten() > 0);
            QVERIFY(QFile::exists(folder.filePath(QStringLiteral("raw.mov"))));
        }
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("raw.mov"))));
    }

    void frameThatCouldNotBeDrawnIsSkipped()
    {
        QTemporaryDir folder;
        Rig rig(folder.path(), QRect(0, 0, 320, 200));
        // Six draws with draws 2 and 3 failing leave four written frames, and the movie holds
        // exactly four.
        rig.capture->failing = {2, 3};
        rig.recorder->start();
        for (int i = 0; i < 5; ++i)
            QVERIFY(rig.run(rig.recorder->wait(0.1)));
        QVERIFY(!rig.finish(QStringLiteral("Gaps")));
        // One draw at the start and one per pause; the finish comes too soon for another.
        QCOMPARE(rig.capture->draws, 6);
        QCOMPARE(rig.recorder->failedCaptures(), 2);
        QCOMPARE(rig.recorder->framesWritten(), 4);
        if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
            QSKIP("ffprobe (package ffmpeg) is needed to read the movie back");
        QCOMPARE(probe(folder.filePath(QStringLiteral("raw.mov"))).value(QStringLiteral("nb_read_frames")).toString(),
                 QStringLiteral("4"));
    }

    // start writes frame 1; a capture 0.5/30 − 0.001 ≈ 15.7 ms later falls within half a frame
    // interval and is skipped, while one at ≈ 17.7 ms is written.
    void framesTooCloseTogetherAreSkipped()
    {
        QTemporaryDir folder;
        Rig rig(folder.path(), QRect(0, 0, 320, 200));
        rig.recorder->start();
        rig.clock->advance(0.5 / 30 - 0.001);
        rig.recorder->captureFrame();
        QCOMPARE(rig.recorder->framesWritten(), 1);
        rig.clock->advance(0.002);
        rig.recorder->captureFrame();
        QCOMPARE(rig.recorder->framesWritten(), 2);
    }

    void folderNamedLikeAUrlIsALocalFolder()
    {
        QTemporaryDir folder;
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folder.path()));
        // A relative folder name shaped like a URL must resolve against the current directory as a
        // plain local path.
        const QString relative = QStringLiteral("tcp:/127.0.0.1:9");
        {
            Rig rig(relative, QRect(0, 0, 320, 200));
            // The current directory is restored right after make, before any check can return
            // early and leave it changed.
            QDir::setCurrent(previous);
            QVERIFY2(rig.recorder, rig.failure ? qPrintable(rig.failure->message) : "");
            rig.recorder->start();
            const std::optional<Failure> failure = rig.finish(QStringLiteral("Local"));
            QVERIFY2(!failure, failure ? qPrintable(failure->message) : "");
        }
        // The movie lies under the temporary folder, which was the current directory when the
        // recorder was made.
        QVERIFY(QFile::exists(folder.filePath(relative + QStringLiteral("/raw.mov"))));
    }

    // A folder can't be created beneath a regular file, so make fails and its message quotes the
    // full path.
    void folderBlockedByAFileFailsToMake()
    {
        QTemporaryDir folder;
        QFile blocker(folder.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString wanted = folder.filePath(QStringLiteral("blocker/demo"));
        Rig rig(wanted);
        QVERIFY(!rig.recorder);
        QVERIFY(rig.failure);
        QCOMPARE(rig.failure->message, QStringLiteral("The folder “") + wanted + QStringLiteral("” couldn’t be created."));
    }
};

QTEST_MAIN(tst_DemoRecorder)
#include "tst_DemoRecorder.moc"
