/*
 * Turns queued RGB32 images into an H.264 QuickTime file. open builds the muxer, the codec, a
 * reusable frame, the scaler and the output file, and start writes the header and launches the
 * worker. On the main thread, offer adds images under the mutex. The worker takes them in order,
 * converts them to limited-range BT.709 YUV 4:2:0, encodes them and writes the packets. finish
 * raises the ending flag, after which the worker drains the queue, flushes, writes the trailer,
 * closes the file, removes it on failure and posts the result to the caller's object. cancel stops
 * the worker without completing the movie.
 */
#include "DemoEncoder.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

// A fast preset keeps the encoder well under one core at 1440 × 900 and 30 frames per
// second; tuning for latency keeps no frames in a look-ahead, so the queue stays short.
const char *const preset = "veryfast";
const char *const tune = "zerolatency";

// Turns a libav error code into readable text for the sentence built by failed.
QString reason(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// For example, failed("A frame couldn’t be encoded", rc) gives "A frame couldn’t be encoded ("
// followed by the libav reason and ").".
QString failed(const QString &what, int code)
{
    return what + QStringLiteral(" (") + reason(code) + QStringLiteral(").");
}

} // namespace

DemoEncoder::DemoEncoder(const Settings &settings)
    : m_settings(settings)
{
}

DemoEncoder::~DemoEncoder()
{
    // An unfinished encoder is cancelled so its partial file is removed; a finished one is joined
    // in release, which waits for the worker to complete the movie.
    if (!m_finished)
        cancel();
    release();
}

DemoEncoder::Opened DemoEncoder::open(const Settings &settings)
{
    // The encoder's statistics are not for the user; its errors reach them as sentences.
    av_log_set_level(AV_LOG_ERROR);
    // The constructor is private, so the pointer is built with new rather than make_unique.
    std::unique_ptr<DemoEncoder> encoder(new DemoEncoder(settings));
    if (const std::optional<Error> error = encoder->openFile()) {
        // Closes and removes whatever file was created before the failure; the destructor then
        // frees the libav objects made so far.
        encoder->cancel();
        return *error;
    }
    return encoder;
}

std::optional<DemoEncoder::Error> DemoEncoder::openFile()
{
    // Always a local file: a folder name such as "http:" or "tcp:" must not pick one of
    // libavformat's network protocols.
    m_settings.path = QFileInfo(m_settings.path).absoluteFilePath();
    const QByteArray path = "file:" + QFile::encodeName(m_settings.path);
    const QSize size = m_settings.size;
    // 4:2:0 chroma is halved in both directions, so sizes must be even; for example, 1441 × 900 is
    // refused before anything is allocated.
    if (size.isEmpty() || size.width() % 2 || size.height() % 2)
        return QStringLiteral("The movie’s frame size must be whole, even numbers of pixels.");

    // The "mov" muxer is named explicitly, so the path's extension does not choose the container.
    int rc = avformat_alloc_output_context2(&m_format, nullptr, "mov", path.constData());
    if (rc < 0 || !m_format)
        return failed(QStringLiteral("The movie writer couldn’t be made"), rc);
    const AVCodec *h264 = avcodec_find_encoder_by_name("libx264");
    if (!h264)
        return QStringLiteral("H.264 encoding isn’t available: libavcodec was built without libx264.");
    m_stream = avformat_new_stream(m_format, nullptr);
    m_codec = avcodec_alloc_context3(h264);
    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    // Anything already allocated when one of these fails is freed later by release.
    if (!m_stream || !m_codec || !m_frame || !m_packet)
        return QStringLiteral("The movie writer ran out of memory.");

    m_codec->width = size.width();
    m_codec->height = size.height();
    // Time stamps count 1/600 s ticks: one second is 600, and frames at 30 per second are 20 ticks
    // apart.
    m_codec->time_base = AVRational{1, timeScale};
    m_codec->framerate = AVRational{m_settings.fps, 1};
    m_codec->pix_fmt = AV_PIX_FMT_YUV420P;
    m_codec->bit_rate = m_settings.bitRate;
    // A key frame every fps frames means one per second of steady recording; with no B-frames,
    // packets come out in presentation order.
    m_codec->gop_size = m_settings.fps;
    m_codec->max_b_frames = 0;
    m_codec->color_range = AVCOL_RANGE_MPEG;
    m_codec->colorspace = AVCOL_SPC_BT709;
    m_codec->color_primaries = AVCOL_PRI_BT709;
    m_codec->color_trc = AVCOL_TRC_BT709;
    // Some containers want the codec headers once in the stream description rather than in each
    // key frame.
    if (m_format->oformat->flags & AVFMT_GLOBALHEADER)
        m_codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary *options = nullptr;
    av_dict_set(&options, "preset", preset, 0);
    av_dict_set(&options, "tune", tune, 0);
    rc = avcodec_open2(m_codec, h264, &options);
    // avcodec_open2 removes the options it used; freeing releases any it left behind.
    av_dict_free(&options);
    if (rc < 0)
        return failed(QStringLiteral("The H.264 encoder couldn’t be started"), rc);
    rc = avcodec_parameters_from_context(m_stream->codecpar, m_codec);
    if (rc < 0)
        return failed(QStringLiteral("The movie’s video track couldn’t be set up"), rc);
    m_stream->time_base = AVRational{1, timeScale};
    m_stream->avg_frame_rate = AVRational{m_settings.fps, 1};

    m_frame->format = AV_PIX_FMT_YUV420P;
    m_frame->width = size.width();
    m_frame->height = size.height();
    // Align 0 lets libav choose the plane alignment.
    rc = av_frame_get_buffer(m_frame, 0);
    if (rc < 0)
        return failed(QStringLiteral("The movie writer couldn’t allocate a frame"), rc);
    // Source and target sizes are equal, so point sampling only converts the pixel format.
    m_sws = sws_getContext(size.width(), size.height(), AV_PIX_FMT_RGB32, size.width(), size.height(),
                           AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr, nullptr);
    if (!m_sws)
        return QStringLiteral("The movie writer couldn’t set up its colour conversion.");
    const int *bt709 = sws_getCoefficients(SWS_CS_ITU709);
    // Converts full-range RGB (1) to limited-range BT.709 YUV (0), matching the colour tags set on
    // the codec; 1 << 16 is 1.0 in 16.16 fixed point for contrast and saturation.
    sws_setColorspaceDetails(m_sws, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);

    // The file is opened last, so a failed setup creates it only if every earlier step worked.
    rc = avio_open(&m_format->pb, path.constData(), AVIO_FLAG_WRITE);
    if (rc < 0)
        return failed(QStringLiteral("The movie file “") + m_settings.path + QStringLiteral("” couldn’t be created"), rc);
    return std::nullopt;
}

bool DemoEncoder::start()
{
    // The header can be written only once, only before finishing, and only when the file is open.
    if (m_headerWritten || m_finished || !m_format || !m_format->pb)
        return false;
    if (avformat_write_header(m_format, nullptr) < 0)
        return false;
    m_headerWritten = true;
    // Set before the worker exists so offers are accepted at once.
    m_writing = true;
    m_worker = std::thread([this] { work(); });
    return true;
}

bool DemoEncoder::canTake() const
{
    std::lock_guard lock(m_mutex);
    return m_writing.load() && int(m_queue.size()) < m_settings.queueLength;
}

bool DemoEncoder::offer(const QImage &frame, double seconds)
{
    // The image must match the movie's size exactly; no scaling happens here.
    if (!m_writing.load() || frame.size() != m_settings.size)
        return false;
    // Seconds become ticks: 1.0 s gives 600, and 0.0333 s gives llround(19.98) = 20. Two frames
    // less than about 1/1200 s apart round to one tick, and the second is refused; the -1 start
    // lets tick 0 through.
    const qint64 pts = std::llround(seconds * timeScale);
    if (pts <= m_lastPts)
        return false;
    {
        std::lock_guard lock(m_mutex);
        if (int(m_queue.size()) >= m_settings.queueLength)
            return false;
        // Conversion happens before the item is queued, so the worker's scaler always reads RGB32
        // bits.
        m_queue.push_back(Item{frame.convertToFormat(QImage::Format_RGB32), pts});
    }
    // Only the main thread reads and writes m_lastPts, and it advances only for an accepted frame.
    m_lastPts = pts;
    m_wake.notify_one();
    return true;
}

void DemoEncoder::work()
{
    std::optional<Error> failure;
    for (;;) {
        std::unique_lock lock(m_mutex);
        // Cancellation wins over everything: the worker leaves at once without completing the
        // movie or calling m_completion.
        m_wake.wait(lock, [this] { return m_cancelled || m_ending || !m_queue.empty(); });
        if (m_cancelled)
            return;
        // Once ending is set, the remaining queued frames are still encoded; only an empty queue
        // ends the loop.
        if (m_queue.empty())
            break;
        const Item item = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        // After a failure the queue is still emptied, but nothing more is encoded; clearing
        // m_writing stops further offers.
        if (failure)
            continue;
        failure = encode(item);
        if (failure)
            m_writing = false;
    }
    // complete runs even after an encoding error so the file gets closed; the first error is the
    // one reported.
    const std::optional<Error> completed = complete();
    if (!failure)
        failure = completed;
    if (failure)
        QFile::remove(m_settings.path);
    // m_completion was set by finish before the ending flag, under the same mutex, so the worker
    // sees it here.
    m_completion(failure);
}

std::optional<DemoEncoder::Error> DemoEncoder::encode(const Item &item)
{
    // The encoder may still hold the previous picture's buffer; making the frame writable gives it
    // a fresh one instead of overwriting that picture.
    int rc = av_frame_make_writable(m_frame);
    if (rc < 0)
        return failed(QStringLiteral("The movie writer couldn’t reuse its frame"), rc);
    // RGB32 is a single plane, described by its bits and its own bytes per line.
    const uint8_t *source[1] = {item.frame.constBits()};
    const int stride[1] = {int(item.frame.bytesPerLine())};
    sws_scale(m_sws, source, stride, 0, item.frame.height(), m_frame->data, m_frame->linesize);
    m_frame->pts = item.pts;
    rc = avcodec_send_frame(m_codec, m_frame);
    if (rc < 0)
        return failed(QStringLiteral("A frame couldn’t be encoded"), rc);
    // Counted once the encoder has accepted the frame; atomic because the main thread reads it.
    ++m_framesEncoded;
    return drain(false);
}

// Without flushing, EAGAIN means the encoder wants more input and the loop ends; when flushing,
// only end-of-stream stops it.
std::optional<DemoEncoder::Error> DemoEncoder::drain(bool flushing)
{
    for (;;) {
        int rc = avcodec_receive_packet(m_codec, m_packet);
        if (rc == AVERROR(EAGAIN) && !flushing)
            return std::nullopt;
        if (rc == AVERROR_EOF)
            return std::nullopt;
        if (rc < 0)
            return failed(QStringLiteral("A frame couldn’t be encoded"), rc);
        // The stream's time base may differ from the codec's once the header is written, so packet
        // times are rescaled before muxing.
        av_packet_rescale_ts(m_packet, m_codec->time_base, m_stream->time_base);
        m_packet->stream_index = m_stream->index;
        rc = av_interleaved_write_frame(m_format, m_packet);
        if (rc < 0)
            return failed(QStringLiteral("The movie couldn’t be written"), rc);
    }
}

std::optional<DemoEncoder::Error> DemoEncoder::complete()
{
    std::optional<Error> failure;
    // A null frame puts the encoder into draining mode, so drain(true) collects the packets it was
    // still holding.
    int rc = avcodec_send_frame(m_codec, nullptr);
    if (rc < 0)
        failure = failed(QStringLiteral("The encoder couldn’t be flushed"), rc);
    if (!failure)
        failure = drain(true);
    if (!failure) {
        // The trailer is written only when every earlier step worked.
        rc = av_write_trailer(m_format);
        if (rc < 0)
            failure = failed(QStringLiteral("The movie couldn’t be completed"), rc);
    }
    // The file is closed whether or not the movie completed, so work can remove it on failure.
    rc = avio_closep(&m_format->pb);
    if (rc < 0 && !failure)
        failure = failed(QStringLiteral("The movie file couldn’t be closed"), rc);
    return failure;
}

void DemoEncoder::finish(QObject *context, std::function<void(std::optional<Error>)> done)
{
    // done runs through a queued call on context's thread, never on the worker.
    const auto deliver = [context, done = std::move(done)](std::optional<Error> error) {
        QMetaObject::invokeMethod(context, [done, error] { done(error); }, Qt::QueuedConnection);
    };
    m_writing = false;
    // With no running worker, because start never succeeded or finish was already called, this
    // cancels and reports an error through the same path.
    if (m_finished || !m_worker.joinable()) {
        cancel();
        deliver(QStringLiteral("The movie was never started."));
        return;
    }
    m_finished = true;
    m_completion = deliver;
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_wake.notify_one();
}

void DemoEncoder::stopWorker(bool cancelled)
{
    {
        std::lock_guard lock(m_mutex);
        // Cancellation is sticky: a later stopWorker(false) never clears it.
        m_cancelled = m_cancelled || cancelled;
        m_ending = true;
    }
    m_wake.notify_one();
    // When not cancelled, joining waits for the worker to complete the movie.
    if (m_worker.joinable())
        m_worker.join();
}

void DemoEncoder::cancel()
{
    m_writing = false;
    // After finish, cancel does not abort: it waits for the worker and leaves the file to the
    // worker's own outcome.
    const bool completing = m_finished;
    stopWorker(!completing);
    if (completing)
        return;
    m_finished = true;
    if (m_format && m_format->pb)
        avio_closep(&m_format->pb);
    QFile::remove(m_settings.path);
}

void DemoEncoder::release()
{
    // The worker must have stopped before the libav objects it uses are freed.
    stopWorker(false);
    sws_freeContext(m_sws);
    m_sws = nullptr;
    av_packet_free(&m_packet);
    av_frame_free(&m_frame);
    avcodec_free_context(&m_codec);
    if (m_format) {
        // Freeing the format context does not close its I/O, so the file is closed first.
        if (m_format->pb)
            avio_closep(&m_format->pb);
        avformat_free_context(m_format);
        m_format = nullptr;
    }
}
