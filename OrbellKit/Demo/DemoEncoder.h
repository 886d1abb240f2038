#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

// Writes frames into an H.264 QuickTime movie (libx264 through libavcodec, the "mov"
// muxer of libavformat) on a worker thread of its own. Frames wait in a short queue; a
// frame the queue cannot take is refused, so a slow encoder drops frames instead of
// falling behind the recording. Created, fed and finished on one thread (the main one).
class DemoEncoder
{
public:
    struct Settings
    {
        QString path;
        QSize size;      // whole, even numbers of pixels
        int fps = 30;    // at least one key frame per this many frames
        qint64 bitRate = 0; // bits per second
        int queueLength = 4;
    };

    // Why the movie could not be made, as one complete sentence.
    using Error = QString;
    using Opened = std::variant<std::unique_ptr<DemoEncoder>, Error>;

    // Creates the movie file and the encoder; nothing is written until start().
    static Opened open(const Settings &settings);
    // An encoder that was never finished is cancelled: its movie file is removed.
    ~DemoEncoder();

    DemoEncoder(const DemoEncoder &) = delete;
    DemoEncoder &operator=(const DemoEncoder &) = delete;

    // Writes the movie's header and starts the worker; false when the header could not be
    // written, after which the encoder takes no frames.
    bool start();
    // Started, not failed and not finishing.
    bool isWriting() const { return m_writing.load(); }
    // Whether the queue has room for one more frame.
    bool canTake() const;
    // Queues `frame` (RGB32, the movie's size) to be shown at `seconds` from the start.
    // False when it was refused: not writing, queue full, wrong size, or not later than
    // the last frame taken.
    bool offer(const QImage &frame, double seconds);
    qint64 framesEncoded() const { return m_framesEncoded.load(); }

    // Encodes what is queued, completes the movie and calls `done` on `context`'s thread
    // with the error, if any. A movie that failed is removed.
    void finish(QObject *context, std::function<void(std::optional<Error>)> done);
    // Stops at once and removes the movie file.
    void cancel();

    // The time base of the movie's time stamps: 1/600 s.
    static constexpr int timeScale = 600;

private:
    explicit DemoEncoder(const Settings &settings);
    std::optional<Error> openFile();
    struct Item
    {
        QImage frame;
        qint64 pts = 0;
    };

    void work();
    std::optional<Error> encode(const Item &item);
    std::optional<Error> drain(bool flushing);
    std::optional<Error> complete();
    void stopWorker(bool cancelled);
    void release();

    Settings m_settings;
    AVFormatContext *m_format = nullptr;
    AVCodecContext *m_codec = nullptr;
    AVStream *m_stream = nullptr;
    AVFrame *m_frame = nullptr;
    AVPacket *m_packet = nullptr;
    SwsContext *m_sws = nullptr;
    bool m_headerWritten = false;
    bool m_finished = false;
    qint64 m_lastPts = -1;

    std::thread m_worker;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Item> m_queue;
    bool m_ending = false;
    bool m_cancelled = false;
    std::atomic<bool> m_writing = false;
    std::atomic<qint64> m_framesEncoded = 0;
    // Runs on the worker once the movie is complete.
    std::function<void(std::optional<Error>)> m_completion;
};
