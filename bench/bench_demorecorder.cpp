// The demo recorder at the stage's size, 1440 × 900 at 30 frames per second: frames filmed
// per second and the processor time it takes (less than one core is the budget), for
// still windows and for a window that repaints every frame; and the encoder's own time per
// frame when fed as fast as it takes frames; and the whole recorded demo with the
// application's own views, as `QUILLMERE_DEMO_DIR=<folder> quillmere` runs it.
#include "DemoEncoder.h"
#include "DemoRecorder.h"
#include "DemoTask.h"
#include "DemoWindowCapture.h"
#include "DemoWindowShadow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <sys/resource.h>

namespace {

const QRect stage(0, 0, 1440, 900);
const QList<QColor> backdrop{QColor::fromRgbF(0.2, 0.5, 0.93), QColor::fromRgbF(0.13, 0.27, 0.62)};

double processorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A window of the manager's size full of rows, and a bar along the top.
struct Stage
{
    QWidget bar;
    QWidget main;
    QLabel *ticking = nullptr;

    explicit Stage(Qt::WindowFlags mainFlags = {})
    {
        main.setWindowFlags(mainFlags);
        bar.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint);
        bar.setAttribute(Qt::WA_TranslucentBackground);
        bar.setGeometry(stage.x(), stage.y(), stage.width(), 30);
        auto *barLayout = new QHBoxLayout(&bar);
        barLayout->addWidget(new QLabel(QStringLiteral("Files   File  Edit  View  Go  Window  Help")));

        main.setGeometry(stage.x() + 36, stage.y() + 74, 1260, 790);
        auto *layout = new QVBoxLayout(&main);
        ticking = new QLabel;
        layout->addWidget(ticking);
        auto *list = new QListWidget;
        for (int i = 0; i < 40; ++i)
            list->addItem(QStringLiteral("Line %1 — smb://studio-nas.local/Share%1   %2 ms").arg(i).arg(2.4 + i));
        layout->addWidget(list);
        bar.show();
        main.show();
    }
};

struct Figures
{
    double seconds = 0;
    qint64 frames = 0;
    double processor = 0;
};

Figures record(double seconds, bool repaintEveryFrame)
{
    QTemporaryDir folder;
    Stage shown;
    QTimer repaint;
    int counter = 0;
    QObject::connect(&repaint, &QTimer::timeout, [&] { shown.ticking->setText(QString::number(++counter)); });
    if (repaintEveryFrame)
        repaint.start(1000 / 30);

    DemoRecorder::Made made = DemoRecorder::make(folder.path(), stage, 30, backdrop);
    auto recorder = std::move(std::get<std::unique_ptr<DemoRecorder>>(made));
    Figures figures;
    const double processorBefore = processorSeconds();
    QElapsedTimer wall;
    wall.start();
    recorder->start();
    bool done = false;
    startDetached([](DemoRecorder *recorder, double seconds, bool *done) -> DemoTask<> {
        co_await recorder->wait(seconds);
        const std::optional<DemoRecorder::Failure> failure = co_await recorder->finish(QStringLiteral("Bench"));
        if (failure)
            qWarning("%s", qPrintable(failure->message));
        *done = true;
    }(recorder.get(), seconds, &done));
    if (!QTest::qWaitFor([&done] { return done; }, int(seconds * 1000) + 60000))
        qWarning("the recording did not finish");
    figures.seconds = wall.nsecsElapsed() / 1e9;
    figures.processor = processorSeconds() - processorBefore;
    figures.frames = recorder->framesWritten();
    return figures;
}

QImage busyFrame(int index)
{
    QImage frame(stage.size(), QImage::Format_RGB32);
    QPainter painter(&frame);
    QLinearGradient gradient(0, 0, 0, stage.height());
    gradient.setColorAt(0, backdrop.first());
    gradient.setColorAt(1, backdrop.last());
    painter.fillRect(frame.rect(), gradient);
    painter.fillRect(QRect(36, 74, 1260, 790), QColor(246, 248, 250));
    for (int row = 0; row < 30; ++row)
        painter.drawText(60, 110 + row * 24,
                         QStringLiteral("Line %1 — %2 ms, %3 TB free").arg(row).arg((row * 7 + index) % 97).arg(index % 13));
    painter.fillRect(QRect(200 + index * 8 % 1000, 400, 120, 60), QColor(47, 128, 237));
    return frame;
}

double childProcessorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The frames in a movie, as ffprobe counts its packets; -1 when it cannot tell.
qint64 framesIn(const QString &movie)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_packets"),
                   QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                   QStringLiteral("stream=nb_read_packets"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), movie});
    if (!ffprobe.waitForFinished(30000))
        return -1;
    bool ok = false;
    const qint64 frames = ffprobe.readAllStandardOutput().trimmed().toLongLong(&ok);
    return ok ? frames : -1;
}

} // namespace

class bench_demorecorder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void recordingStillWindows()
    {
        const Figures figures = record(5.0, false);
        qInfo("still windows: %.1f frames per second, %.2f cores", figures.frames / figures.seconds,
              figures.processor / figures.seconds);
    }

    void recordingARepaintingWindow()
    {
        const Figures figures = record(5.0, true);
        qInfo("a window repainting every frame: %.1f frames per second, %.2f cores",
              figures.frames / figures.seconds, figures.processor / figures.seconds);
    }

    // Composing one frame of still windows over the backdrop, as every tick does, with the
    // main window casting its shadow and, for comparison, without one.
    void composingAFrame()
    {
        Stage shadowed;
        Stage flat(Qt::NoDropShadowWindowHint);
        QVERIFY(QTest::qWaitForWindowExposed(&flat.main));
        DemoWindowCapture capture;
        const QImage backdropFrame = busyFrame(0);
        constexpr int frames = 300;
        const auto compose = [&](Stage &shown) {
            // The other stage's windows stay out of the frame.
            Stage &other = &shown == &shadowed ? flat : shadowed;
            other.bar.hide();
            other.main.hide();
            shown.bar.show();
            shown.main.show();
            QElapsedTimer wall;
            for (int i = -1; i < frames; ++i) {
                if (i == 0)
                    wall.start(); // the first frame renders the windows and anything kept
                QImage frame = backdropFrame.copy();
                QPainter painter(&frame);
                if (!capture.draw(painter, stage))
                    return -1.0;
            }
            return wall.nsecsElapsed() / 1e6 / frames;
        };
        double withShadow = 0;
        double without = 0;
        for (int round = 0; round < 5; ++round) {
            withShadow += compose(shadowed) / 5;
            without += compose(flat) / 5;
        }
        qInfo("composing still windows: %.2f ms per frame with the main window's shadow, %.2f ms without",
              withShadow, without);

        const QImage shot = shadowed.main.grab().toImage();
        QElapsedTimer making;
        making.start();
        const DemoWindowShadow shadow(shot);
        qInfo("making the main window's shadow (once per size): %.1f ms", making.nsecsElapsed() / 1e6);
    }

    void encoderTimePerFrame()
    {
        constexpr int frames = 150;
        QList<QImage> images;
        for (int i = 0; i < frames; ++i)
            images.append(busyFrame(i));
        QTemporaryDir folder;
        DemoEncoder::Opened opened = DemoEncoder::open(
            DemoEncoder::Settings{folder.filePath(QStringLiteral("raw.mov")), stage.size(), 30, 1440 * 900 * 8});
        auto encoder = std::move(std::get<std::unique_ptr<DemoEncoder>>(opened));
        QVERIFY(encoder->start());
        const double processorBefore = processorSeconds();
        QElapsedTimer wall;
        wall.start();
        for (int i = 0; i < frames; ++i) {
            while (!encoder->offer(images.at(i), i / 30.0))
                QThread::usleep(200);
        }
        bool done = false;
        QObject context;
        encoder->finish(&context, [&done](std::optional<QString> error) {
            if (error)
                qWarning("%s", qPrintable(*error));
            done = true;
        });
        QVERIFY(QTest::qWaitFor([&done] { return done; }, 60000));
        const double seconds = wall.nsecsElapsed() / 1e9;
        qInfo("encoder: %.1f ms per frame, %.1f ms of processor time per frame", 1000 * seconds / frames,
              1000 * (processorSeconds() - processorBefore) / frames);
    }

    // The whole demo: the real manager view, popover card and editor on the demo data, its
    // ticker and animations running, filmed at 1440 × 900. The processor time is the
    // process's own from start to exit, start-up and the pre-roll included.
    void recordingTheDemo()
    {
#ifndef QUILLMERE_BINARY
        QSKIP("built without the application");
#else
        if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
            QSKIP("ffprobe (package ffmpeg) counts the movie's frames");
        QTemporaryDir scratch;
        const QString folder = scratch.filePath(QStringLiteral("demo"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), scratch.path());
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("QUILLMERE_DEMO_DIR"), folder);
        if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess demo;
        demo.setProcessEnvironment(environment);
        const double processorBefore = childProcessorSeconds();
        QElapsedTimer wall;
        wall.start();
        demo.start(QStringLiteral(QUILLMERE_BINARY), {});
        QVERIFY(demo.waitForFinished(120000));
        const double seconds = wall.nsecsElapsed() / 1e9;
        QCOMPARE(demo.exitCode(), 0);
        QFile projectFile(QDir(folder).filePath(QStringLiteral("project.json")));
        QVERIFY(projectFile.open(QIODevice::ReadOnly));
        const double recorded = QJsonDocument::fromJson(projectFile.readAll()).object().value(QStringLiteral("duration")).toDouble();
        const qint64 frames = framesIn(QDir(folder).filePath(QStringLiteral("raw.mov")));
        qInfo("the demo: %lld frames in %.1f s recorded, %.1f frames per second; %.2f cores over the %.1f s run",
              frames, recorded, frames / recorded, (childProcessorSeconds() - processorBefore) / seconds, seconds);
#endif
    }
};

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench_demorecorder bench;
    return QTest::qExec(&bench, argc, argv);
}

#include "bench_demorecorder.moc"
