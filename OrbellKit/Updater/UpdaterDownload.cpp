// The download, verification and staging of a release.
#include "Updater.h"

#include "AppBundle.h"
#include "UpdateLogic.h"
#include "UpdateStager.h"

#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtConcurrent/QtConcurrentRun>

#include <sys/stat.h>

namespace {

constexpr qint64 slack = 1024;
constexpr qint64 reportEvery = 262144;
constexpr int archiveTimeoutMs = 60000;

// A regular, executable file that is not a link; `elf` also asks for an ELF header.
bool isExecutableFile(const QString &path, bool elf)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode)
        || !(info.st_mode & S_IXUSR))
        return false;
    if (!elf)
        return true;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(4) == QByteArray("\x7f" "ELF", 4);
}

// Aborting inside the reply's own signal trips Qt's bookkeeping: leave the handler first.
void abortLater(QNetworkReply *reply)
{
    QMetaObject::invokeMethod(reply, [reply] {
        if (!reply->isFinished())
            reply->abort();
    }, Qt::QueuedConnection);
}

} // namespace

void Updater::download(const UpdateFeed &feed)
{
    if (m_downloading)
        return;
    const QUrl url = feed.download ? QUrl(feed.download->url, QUrl::StrictMode) : QUrl();
    if (!feed.download || !url.isValid() || url.isRelative() || !m_publicKey) {
        setPhase(Phase::available(feed));
        return;
    }
    m_downloading = true;
    setPhase(Phase::downloading(feed, 0));
    const qint64 length = feed.download->length;
    if (length < 0 || length > maximumLength) {
        failDownload(length < 0 ? UpdateError::fileNotDownloaded() : UpdateError::largerThanExpected());
        return;
    }
    if (!UpdateLogic::isAllowedSource(url)) {
        failDownload(UpdateError::fileNotDownloaded());
        return;
    }
    fetchArchive(feed, url);
}

void Updater::failDownload(const QString &message)
{
    // Nothing of a failed download stays staged.
    QDir(stagingRoot()).removeRecursively();
    m_downloading = false;
    m_archive.clear();
    setPhase(Phase::failed(message));
    Q_EMIT downloadFinished();
}

void Updater::fetchArchive(const UpdateFeed &feed, const QUrl &url)
{
    const qint64 expected = feed.download->length;
    m_archive.clear();
    m_archive.reserve(expected);
    m_lastReported = 0;

    QNetworkRequest request(url);
    request.setTransferTimeout(archiveTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    QNetworkReply *reply = m_network->get(request);
    guardRedirects(reply);

    auto failed = std::make_shared<bool>(false);
    connect(reply, &QNetworkReply::readyRead, this, [this, reply, feed, expected, failed] {
        if (*failed)
            return;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.toInt() != 200) {
            *failed = true;
            abortLater(reply);
            failDownload(UpdateError::fileNotDownloaded());
            return;
        }
        m_archive += reply->read(expected + slack + 1 - m_archive.size());
        if (m_archive.size() > expected + slack) {
            *failed = true;
            abortLater(reply);
            failDownload(UpdateError::largerThanExpected());
            return;
        }
        // One report each time more than `reportEvery` bytes arrived since the last one.
        while (m_archive.size() - m_lastReported > reportEvery) {
            m_lastReported += reportEvery + 1;
            const double fraction = std::min(1.0, double(m_lastReported) / double(std::max<qint64>(expected, 1)));
            if (m_phase.kind == Phase::Kind::downloading)
                setPhase(Phase::downloading(feed, fraction));
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, feed, failed] {
        if (!*failed)
            archiveArrived(feed, reply);
    });
}

void Updater::archiveArrived(const UpdateFeed &feed, QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError) {
        const bool answered = status != 0 && status != 200;
        failDownload(answered ? UpdateError::fileNotDownloaded()
                              : UpdateError::downloadFailedPrefix() + reply->errorString());
        return;
    }
    if (status != 200) {
        failDownload(UpdateError::fileNotDownloaded());
        return;
    }
    const qint64 expected = feed.download->length;
    m_archive += reply->read(expected + slack + 1 - m_archive.size());
    if (m_archive.size() > expected + slack) {
        failDownload(UpdateError::largerThanExpected());
        return;
    }
    setPhase(Phase::downloading(feed, 1.0));
    if (m_archive.size() != expected) {
        failDownload(UpdateError::incomplete());
        return;
    }
    if (!UpdateLogic::verify(m_archive, feed.download->edSignature, *m_publicKey)) {
        failDownload(UpdateError::signatureMismatch());
        return;
    }
    const QByteArray archive = std::exchange(m_archive, {});
    stageArchive(feed, archive);
}

void Updater::stageArchive(const UpdateFeed &feed, const QByteArray &archive)
{
    auto *watcher = new QFutureWatcher<UpdateStager::Result>(this);
    connect(watcher, &QFutureWatcher<UpdateStager::Result>::finished, this, [this, watcher, feed] {
        watcher->deleteLater();
        const UpdateStager::Result result = watcher->result();
        if (const auto *error = std::get_if<UpdateError>(&result)) {
            failDownload(error->message);
            return;
        }
        const QString staged = std::get<QString>(result);
        if (const auto problem = validate(staged, feed.version)) {
            failDownload(problem->message);
            return;
        }
        m_downloading = false;
        m_stagedApp = staged;
        setPhase(Phase::ready(feed));
        if (shouldAnnounce(feed))
            requestWindow();
        Q_EMIT downloadFinished();
    });
    watcher->setFuture(QtConcurrent::run(&UpdateStager::stage, archive, feed.version, stagingRoot()));
}

std::optional<UpdateError> Updater::validate(const QString &staged, const QString &expectedVersion) const
{
    if (!UpdateStager::isInside(staged, stagingRoot()))
        return UpdateError{UpdateError::notThisApp()};
    const auto bundle = AppBundle::at(staged);
    if (!bundle)
        return UpdateError{UpdateError::notThisApp()};
    const auto ours = m_env.bundle ? m_env.bundle->identifier() : std::nullopt;
    const auto theirs = bundle->identifier();
    if (!ours || !theirs || *ours != *theirs
        || bundle->text(QStringLiteral("CFBundleShortVersionString")) != expectedVersion)
        return UpdateError{UpdateError::notThisApp()};
    if (m_env.executableName.isEmpty()
        || !isExecutableFile(staged + QStringLiteral("/usr/bin/") + m_env.executableName, true)
        || !isExecutableFile(staged + QStringLiteral("/AppRun"), false))
        return UpdateError{UpdateError::damaged()};
    return std::nullopt;
}
