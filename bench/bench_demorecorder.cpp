// The demo recorder at the stage's size, 1440 × 900 at 30 frames per second: frames filmed
// per second and the processor time it takes (less than one core is the budget), for
// still windows and for a window that repaints every frame; and the encoder's own time per
// frame when fed as fast as it takes frames.
#include "DemoEncoder.h"
#include "DemoRecorder.h"
#include "DemoTask.h"

#include <QApplication>
#include <QElapsedTimer>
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

    Stage()
    {
        bar.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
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
