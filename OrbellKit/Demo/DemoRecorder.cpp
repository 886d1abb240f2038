/*
 * Films a scripted demo. On each timer tick or explicit call, the windows over the region are
 * drawn onto a gradient backdrop, scaled to the movie's pixel size and offered to the encoder.
 * Coroutines move a virtual cursor along eased paths, log its positions and clicks as fractions of
 * the region, pause through the clock and record captions. The expected order is make, start, the
 * script's coroutines, then finish. finish stops capture, completes raw.mov and then writes
 * events.json, captions.json and project.json beside it.
 */
#include "DemoRecorder.h"

#include "DemoAnchors.h"
#include "DemoEncoder.h"
#include "DemoWindowCapture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QSaveFile>
#include <QScreen>
#include <QTextBoundaryFinder>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Name of the movie inside the recording folder; make removes any old one first.
const QString movieName = QStringLiteral("raw.mov");

void printLine(const QString &line)
{
    // Flushed at once so the line appears even when stdout is piped.
    std::fputs((line + QLatin1Char('\n')).toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

// Draws a vertical gradient at the movie's pixel size, or plain black when no colours are given.
QImage backdropFrame(const QSize &size, const QList<QColor> &colours)
{
    QImage frame(size, QImage::Format_RGB32);
    // A null image comes from an invalid size or a failed allocation; captureFrame counts it as a
    // failed capture.
    if (frame.isNull())
        return frame;
    frame.fill(Qt::black);
    if (colours.isEmpty())
        return frame;
    // A single colour is doubled so the stop positions divide by one rather than zero; three
    // colours sit at 0, 0.5 and 1 from top to bottom.
    const QList<QColor> stops = colours.size() == 1 ? QList<QColor>{colours.first(), colours.first()} : colours;
    QLinearGradient gradient(0, 0, 0, size.height());
    for (qsizetype i = 0; i < stops.size(); ++i)
        gradient.setColorAt(double(i) / double(stops.size() - 1), stops.at(i));
    QPainter painter(&frame);
    painter.fillRect(frame.rect(), gradient);
    return frame;
}

QJsonArray toJson(const QList<DemoRecorder::LogEntry> &entries)
{
    QJsonArray array;
    for (const DemoRecorder::LogEntry &entry : entries)
        array.append(QJsonArray{entry[0], entry[1], entry[2]});
    return array;
}

std::optional<DemoRecorder::Failure> writeJson(const QString &folder, const QString &name, const QJsonDocument &document)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any earlier file in place.
    QSaveFile file(QDir(folder).filePath(name));
    if (file.open(QIODevice::WriteOnly) && file.write(document.toJson(QJsonDocument::Indented)) >= 0 && file.commit())
        return std::nullopt;
    return DemoRecorder::Failure::writer(QStringLiteral("The file “") + name + QStringLiteral("” couldn’t be written (")
                                         + file.errorString() + QStringLiteral(")."));
}

// Suspends the awaiting coroutine until the encoder has completed the movie.
struct MovieCompletion
{
    DemoEncoder *encoder;
    QObject *context;
    std::optional<QString> error;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        // Capturing this is valid because the awaiter lives in the suspended coroutine's frame
        // until waiting.resume() runs.
        encoder->finish(context, [this, waiting](std::optional<QString> result) {
            error = std::move(result);
            waiting.resume();
        });
    }
    std::optional<QString> await_resume() { return std::move(error); }
};

} // namespace

DemoRecorder::DemoRecorder(const QString &folder, const QRect &region, int fps, const QList<QColor> &backdrop,
                           Options options)
    : m_folder(folder)
    , m_region(region)
    , m_fps(std::max(1, fps))
    , m_backdrop(backdrop)
    , m_capture(options.capture ? options.capture : std::make_shared<DemoWindowCapture>())
    , m_clock(options.clock ? options.clock : DemoClock::steady())
    , m_cursor(QRectF(region).center())
{
    const auto [size, scale] = frameSize(region, options.screenScale.value_or(screenScaleFor(region)));
    m_pixelSize = size;
    m_scale = scale;
    if (options.frameClock) {
        m_timer = new QTimer(this);
        m_timer->setTimerType(Qt::PreciseTimer);
        // At 30 frames per second the interval is 1000 / 30 = 33 ms; rates above 1000 would give 0
        // and are held at 1 ms.
        m_timer->setInterval(std::max(1, int(1000 / m_fps)));
        connect(m_timer, &QTimer::timeout, this, &DemoRecorder::captureFrame);
    }
}

DemoRecorder::~DemoRecorder() = default;

DemoRecorder::Made DemoRecorder::make(const QString &folder, const QRect &region, int fps,
                                      const QList<QColor> &backdrop)
{
    return make(folder, region, fps, backdrop, Options());
}

DemoRecorder::Made DemoRecorder::make(const QString &folder, const QRect &region, int fps,
                                      const QList<QColor> &backdrop, Options options)
{
    // Fixed now, so that the files land beside the movie whatever the working folder later.
    const QString absolute = QDir(folder).absolutePath();
    // The recorder is built before the folder check, and on failure the unique_ptr frees it.
    std::unique_ptr<DemoRecorder> recorder(new DemoRecorder(absolute, region, fps, backdrop, std::move(options)));
    if (!QDir().mkpath(absolute))
        return Failure::writer(QStringLiteral("The folder “") + folder + QStringLiteral("” couldn’t be created."));
    const QString moviePath = QDir(absolute).filePath(movieName);
    QFile::remove(moviePath);

    const QSize size = recorder->m_pixelSize;
    DemoEncoder::Opened opened = DemoEncoder::open(
        DemoEncoder::Settings{moviePath, size, recorder->m_fps, qint64(size.width()) * size.height() * 8});
    if (auto *error = std::get_if<DemoEncoder::Error>(&opened))
        return Failure::writer(*error);
    recorder->m_encoder = std::move(std::get<std::unique_ptr<DemoEncoder>>(opened));
    // The backdrop is made once and copied for every frame.
    recorder->m_backdropFrame = backdropFrame(size, backdrop);
    return recorder;
}

std::pair<QSize, double> DemoRecorder::frameSize(const QRect &region, double screenScale)
{
    // The scale is capped so the movie is at most 2560 pixels wide, and a zero width cannot
    // divide. For example, 1440 × 900 points at ratio 2 gives a scale of min(2, 1.778) = 1.778 and
    // a 2560 × 1600 movie.
    const double scale = std::min(screenScale, 2560.0 / std::max(1, region.width()));
    // Rounds to the nearest even pixel count: 901 points at scale 1 gives 2 × round(450.5) = 902.
    const auto even = [scale](int points) { return 2 * int(std::round(points * scale / 2)); };
    return {QSize(even(region.width()), even(region.height())), scale};
}

double DemoRecorder::screenScaleFor(const QRect &region)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (const QScreen *screen : screens) {
        // The first screen overlapping the region sets the ratio; 2.0 is used when none overlaps.
        if (screen->geometry().intersects(region))
            return screen->devicePixelRatio();
    }
    return 2.0;
}

double DemoRecorder::elapsed() const
{
    // Time stays at 0 until start.
    return m_started ? m_clock->now() - m_startTime : 0.0;
}

void DemoRecorder::start()
{
    if (m_started)
        return;
    // A movie that cannot start takes no frames, and the finish then fails for want of them.
    m_encoder->start();
    m_startTime = m_clock->now();
    m_started = true;
    // The starting cursor position is logged at time 0, and a frame is captured at once rather
    // than waiting for the first tick.
    logCursor();
    captureFrame();
    if (m_timer)
        m_timer->start();
}

void DemoRecorder::captureFrame()
{
    // A full queue or a stopped encoder skips the tick without counting it as a failure.
    if (!m_encoder->isWriting() || !m_encoder->canTake())
        return;
    const double t = elapsed();
    // Frames closer together than half a frame period are skipped, which is 1/60 s at 30 frames
    // per second.
    if (t - m_lastFrameTime < 0.5 / m_fps)
        return;
    // With none of our windows over the region the tick is skipped, and this is not counted as a
    // failure.
    if (!m_capture->hasWindowsIn(m_region))
        return;
    // A frame that could not be drawn in full is not written: a skipped tick is better than
    // a garbage frame.
    QImage frame = m_backdropFrame.copy();
    if (frame.isNull()) {
        ++m_failedCaptures;
        return;
    }
    QPainter painter(&frame);
    // Smooth sampling is needed only when points and pixels differ.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, m_scale != 1.0);
    // Together with the translation, a global point p lands at (p − region top-left) × scale in
    // the frame.
    painter.scale(double(m_pixelSize.width()) / m_region.width(), double(m_pixelSize.height()) / m_region.height());
    painter.translate(-m_region.topLeft());
    const bool drawn = m_capture->draw(painter, m_region);
    painter.end();
    if (!drawn) {
        ++m_failedCaptures;
        return;
    }
    // A refused offer is not a failed capture and does not advance m_lastFrameTime.
    if (!m_encoder->offer(frame, t))
        return;
    m_lastFrameTime = t;
    ++m_framesWritten;
}

DemoRecorder::LogEntry DemoRecorder::entryAtCursor() const
{
    // Positions are fractions of the region: the centre gives 0.5, 0.5, and a cursor outside the
    // region falls outside 0–1.
    return {elapsed(), (m_cursor.x() - m_region.x()) / m_region.width(),
            (m_cursor.y() - m_region.y()) / m_region.height()};
}

void DemoRecorder::logCursor()
{
    m_cursorLog.append(entryAtCursor());
}

void DemoRecorder::recordClick()
{
    m_clicks.append(entryAtCursor());
}

void DemoRecorder::caption(const QString &text)
{
    closeCaption();
    // The new caption opens now, and closing the previous one records it first.
    m_openCaption = OpenCaption{elapsed(), text};
}

void DemoRecorder::clearCaption()
{
    closeCaption();
}

void DemoRecorder::closeCaption()
{
    if (!m_openCaption)
        return;
    // A caption replaced at once was never readable: it leaves no record.
    if (elapsed() - m_openCaption->start > 0.2)
        m_captions.append(Caption{m_openCaption->start, elapsed(), m_openCaption->text});
    m_openCaption.reset();
}

DemoClock::Pause DemoRecorder::pause(double seconds)
{
    return m_clock->pause(seconds, this);
}

DemoTask<> DemoRecorder::wait(double seconds)
{
    co_await pause(seconds);
}

DemoTask<> DemoRecorder::move(QPointF target, double duration)
{
    const QPointF from = m_cursor;
    // The small allowance keeps 0.7 s at 30 frames per second at 21 steps whatever the
    // rounding of the product.
    const int steps = std::max(1, int(m_fps * duration + 1e-9));
    for (int i = 1; i <= steps; ++i) {
        const double p = double(i) / steps;
        // Cubic ease-in-out: p = 0.25 gives 0.0625, p = 0.5 gives 0.5 from both halves, and p =
        // 0.75 gives 0.9375.
        const double eased = p < 0.5 ? 4 * p * p * p : 1 - std::pow(2 - 2 * p, 3) / 2;
        m_cursor = from + (target - from) * eased;
        logCursor();
        if (duration > 0)
            co_await pause(duration / steps);
    }
}

std::optional<QPointF> DemoRecorder::anchorCentre(const QString &id) const
{
    const std::optional<QRectF> frame = DemoAnchors::shared().frame(id);
    if (!frame) {
        // An unknown anchor is reported on stdout, and the move is skipped.
        printLine(QStringLiteral("demo: no anchor ") + id);
        return std::nullopt;
    }
    return frame->center();
}

DemoTask<> DemoRecorder::moveToAnchor(QString id, double duration)
{
    if (const std::optional<QPointF> centre = anchorCentre(id))
        co_await move(*centre, duration);
}

DemoTask<> DemoRecorder::click(QString id, double duration)
{
    // With no anchor the click is still recorded, at the cursor's current position.
    if (const std::optional<QPointF> centre = anchorCentre(id))
        co_await move(*centre, duration);
    // The click is recorded 0.12 s after the cursor arrives, followed by a 0.18 s hold.
    co_await pause(0.12);
    recordClick();
    co_await pause(0.18);
}

DemoTask<> DemoRecorder::clickAt(QPointF target, double duration)
{
    co_await move(target, duration);
    co_await pause(0.12);
    recordClick();
    co_await pause(0.18);
}

DemoTask<> DemoRecorder::type(QString text, std::function<void(const QString &)> typed, double perCharacter)
{
    // Grapheme boundaries keep combining marks and multi-unit characters together as one typed
    // step.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    qsizetype begin = 0;
    // toNextBoundary gives -1 once no boundary remains, which ends the loop.
    for (qsizetype end = characters.toNextBoundary(); end > 0; end = characters.toNextBoundary()) {
        const QString character = text.mid(begin, end - begin);
        begin = end;
        // typed receives the whole prefix typed so far, not just the latest character.
        typed(text.left(end));
        // A space waits 1.6 times as long as any other character.
        co_await pause(character == QLatin1String(" ") ? perCharacter * 1.6 : perCharacter);
    }
}

DemoTask<std::optional<QString>> DemoRecorder::completeMovie()
{
    // Resumes once the encoder's result has been delivered on this object's thread.
    co_return co_await MovieCompletion{m_encoder.get(), this, std::nullopt};
}

DemoTask<std::optional<DemoRecorder::Failure>> DemoRecorder::finish(QString name)
{
    closeCaption();
    // The timer stops first, then one last frame is taken so the movie runs up to the finish.
    if (m_timer)
        m_timer->stop();
    captureFrame();
    // The duration is read before the movie is completed, so encoding time is not included.
    const double duration = elapsed();
    if (m_framesWritten <= 0) {
        // With no frames written, the movie is cancelled and its file removed.
        m_encoder->cancel();
        co_return Failure::writer(QStringLiteral("No frames were captured (") + QString::number(m_failedCaptures)
                                  + QStringLiteral(" failed). Is the window on screen inside the region?"));
    }
    if (const std::optional<QString> error = co_await completeMovie())
        co_return Failure::writer(*error);
    // The JSON files are written only once the movie is complete.
    co_return writeFiles(name, duration);
}

std::optional<DemoRecorder::Failure> DemoRecorder::writeFiles(const QString &name, double duration) const
{
    // Cursor and click entries share the time base and region fractions of entryAtCursor.
    const QJsonObject events{
        {QStringLiteral("version"), 1},
        {QStringLiteral("duration"), duration},
        {QStringLiteral("cursor"), toJson(m_cursorLog)},
        {QStringLiteral("clicks"), toJson(m_clicks)},
    };
    if (auto failure = writeJson(m_folder, QStringLiteral("events.json"), QJsonDocument(events)))
        return failure;

    QJsonArray captions;
    for (const Caption &caption : m_captions)
        captions.append(QJsonObject{{QStringLiteral("start"), caption.start},
                                    {QStringLiteral("end"), caption.end},
                                    {QStringLiteral("text"), caption.text}});
    if (auto failure = writeJson(m_folder, QStringLiteral("captions.json"), QJsonDocument(captions)))
        return failure;

    // The creation time is written in UTC as an ISO 8601 string.
    const QJsonObject project{
        {QStringLiteral("name"), name},
        {QStringLiteral("created"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
        {QStringLiteral("duration"), duration},
        {QStringLiteral("width"), m_pixelSize.width()},
        {QStringLiteral("height"), m_pixelSize.height()},
        {QStringLiteral("hasCamera"), false},
        {QStringLiteral("cameraOffset"), 0},
        {QStringLiteral("hasAudio"), false},
        {QStringLiteral("settings"), QJsonObject()},
    };
    return writeJson(m_folder, QStringLiteral("project.json"), QJsonDocument(project));
}
