#pragma once

#include "DemoCapture.h"
#include "DemoClock.h"
#include "DemoTask.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class DemoEncoder;
class QTimer;

// Records one scripted demo: a movie "raw.mov" of our own windows inside a region of the
// screen over a gradient backdrop, and beside it the track of a virtual pointer, its
// clicks and timed captions ("events.json", "captions.json", "project.json"). The pointer
// is never drawn and never sends events: it only aims at places and view anchors.
//
// Coordinates are Qt's global ones (top-left origin, y down). Times are seconds since
// start(). Everything runs on the main thread; the asynchronous operations are DemoTasks
// whose pauses leave the event loop running, so frames keep coming while they wait.
class DemoRecorder : public QObject
{
    Q_OBJECT

public:
    struct Caption
    {
        double start = 0;
        double end = 0;
        QString text;

        bool operator==(const Caption &) const = default;
    };

    // What went wrong, as one complete sentence.
    struct Failure
    {
        QString message;

        static Failure writer(const QString &message) { return Failure{message}; }
        bool operator==(const Failure &) const = default;
    };

    // [time, x, y]: x and y are the pointer's place as fractions of the region from its
    // top-left corner, neither rounded nor clamped.
    using LogEntry = std::array<double, 3>;

    struct Options
    {
        // Films our own windows when none is given.
        std::shared_ptr<DemoCapture> capture;
        std::shared_ptr<DemoClock> clock;
        // Screen scale of the region; read from the screens when none is given.
        std::optional<double> screenScale;
        // Whether a timer films a frame every 1/fps seconds; without it only start() and
        // finish() and explicit captureFrame() calls film.
        bool frameClock = true;
    };

    using Made = std::variant<std::unique_ptr<DemoRecorder>, Failure>;

    // Creates `folder`, removes an old "raw.mov" from it and opens the movie; does not
    // start recording.
    static Made make(const QString &folder, const QRect &region, int fps, const QList<QColor> &backdrop,
                     Options options);
    static Made make(const QString &folder, const QRect &region, int fps, const QList<QColor> &backdrop);
    ~DemoRecorder() override;

    QString folder() const { return m_folder; }
    QRect region() const { return m_region; }
    void setRegion(const QRect &region) { m_region = region; }
    int fps() const { return m_fps; }
    double scale() const { return m_scale; }
    QSize pixelSize() const { return m_pixelSize; }
    qint64 framesWritten() const { return m_framesWritten; }
    qint64 failedCaptures() const { return m_failedCaptures; }
    QPointF cursor() const { return m_cursor; }
    const QList<LogEntry> &cursorLog() const { return m_cursorLog; }
    const QList<LogEntry> &clicks() const { return m_clicks; }
    const QList<Caption> &captions() const { return m_captions; }
    // Recording time: 0 before start().
    double elapsed() const;

    // Starts the movie, logs the pointer, films the first frame and starts the frame clock.
    void start();
    // Films one frame when one is due; the frame clock calls it.
    void captureFrame();

    void caption(const QString &text);
    void clearCaption();
    void recordClick();

    DemoTask<> wait(double seconds);
    DemoTask<> move(QPointF target, double duration);
    // Prints "demo: no anchor <id>" and leaves the pointer where it is when `id` is unknown.
    DemoTask<> moveToAnchor(QString id, double duration);
    DemoTask<> click(QString id, double duration);
    DemoTask<> clickAt(QPointF target, double duration);
    // Hands `typed` the text typed so far after each character.
    DemoTask<> type(QString text, std::function<void(const QString &)> typed, double perCharacter);
    // Ends the movie and writes the three JSON files; the failure, if any.
    DemoTask<std::optional<Failure>> finish(QString name);

    // The movie's frame size for `region` at `screenScale` pixels per point, and the scale.
    static std::pair<QSize, double> frameSize(const QRect &region, double screenScale);
    // The scale of the first screen showing `region`, else 2.
    static double screenScaleFor(const QRect &region);

private:
    DemoRecorder(const QString &folder, const QRect &region, int fps, const QList<QColor> &backdrop,
                 Options options);

    DemoClock::Pause pause(double seconds);
    LogEntry entryAtCursor() const;
    void logCursor();
    void closeCaption();
    std::optional<QPointF> anchorCentre(const QString &id) const;
    DemoTask<std::optional<QString>> completeMovie();
    std::optional<Failure> writeFiles(const QString &name, double duration) const;

    QString m_folder;
    QRect m_region;
    int m_fps;
    double m_scale = 1;
    QSize m_pixelSize;
    QList<QColor> m_backdrop;
    std::shared_ptr<DemoCapture> m_capture;
    std::shared_ptr<DemoClock> m_clock;
    std::unique_ptr<DemoEncoder> m_encoder;
    double m_startTime = 0;
    bool m_started = false;
    QTimer *m_timer = nullptr;
    QImage m_backdropFrame;
    double m_lastFrameTime = -1.0;
    qint64 m_failedCaptures = 0;
    qint64 m_framesWritten = 0;
    QPointF m_cursor;
    QList<LogEntry> m_cursorLog;
    QList<LogEntry> m_clicks;
    QList<Caption> m_captions;
    struct OpenCaption
    {
        double start;
        QString text;
    };
    std::optional<OpenCaption> m_openCaption;
};
