// The download, verification and staging of a release.
#include "Updater.h"

#include "AppBundle.h"
#include "OwnedTree.h"
#include "SignatureCheck.h"
#include "StagingFolder.h"
#include "UpdateLogic.h"
#include "UpdateManifest.h"
#include "UpdateStager.h"

#include <QFile>
#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 slack = 1024;
constexpr qint64 reportEvery = 262144;
constexpr int archiveTimeoutMs = 60000;
constexpr qint64 readPiece = 64 * 1024;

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

// Whether the signature holds for the `length` bytes the open file `archive` holds, read
// from the file itself: what is unpacked next is exactly what was checked.
bool storedArchiveIsSigned(int archive, qint64 length, const QString &signature, const QString &publicKey)
{
    struct stat info;
    if (::fstat(archive, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size != length)
        return false;
    SignatureCheck check(signature, publicKey);
    char piece[readPiece];
    qint64 offset = 0;
    while (offset < length) {
        const ssize_t read = ::pread(archive, piece, sizeof piece, offset);
        if (read <= 0)
            return false;
        check.add(piece, read);
        offset += read;
    }
    return check.isValid();
}

bool writeRecord(const QString &path, const QByteArray &text)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit();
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
    if (!UpdateLogic::isAllowedSource(url, m_plainLoopback)) {
        failDownload(UpdateError::fileNotDownloaded());
        return;
    }
    if (!openArchiveFile())
        return;
    fetchArchive(feed, url);
}

bool Updater::openArchiveFile()
{
    // The archive is written, as it arrives, into a folder made fresh for this download in
    // the staging folder, into a file of its own that no other process can open by name.
    // What other instances staged there stays theirs.
    const QString root = stagingRoot();
    discardStaging();
    m_staging = StagingFolder::make(root);
    if (!m_staging) {
        failDownload(UpdateError::downloadFailedPrefix()
                     + QStringLiteral("The folder “%1” couldn’t be created.").arg(root));
        return false;
    }
    const int archive = UpdateStager::createArchive(m_staging->path());
    m_archiveFile = std::make_unique<QFile>();
    if (archive < 0 || !m_archiveFile->open(archive, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        if (archive >= 0)
            ::close(archive);
        failDownload(UpdateError::downloadFailedPrefix() + QString::fromLocal8Bit(std::strerror(errno)) + u'.');
        return false;
    }
    return true;
}

void Updater::failDownload(const QString &message)
{
    // Nothing of a failed download stays: no file, no folder of its own, no buffer. What the
    // staging unpacked, it removed itself off the main thread. Other instances' folders stay.
    m_archiveFile.reset();
    if (m_staging) {
        m_staging->remove();
        m_staging.reset();
        // Only when nothing else is in it: an instance that makes a folder there meanwhile
        // makes the staging folder again.
        ::rmdir(QFile::encodeName(stagingRoot()).constData());
    }
    m_downloading = false;
    setPhase(Phase::failed(message));
    Q_EMIT downloadFinished();
}

void Updater::fetchArchive(const UpdateFeed &feed, const QUrl &url)
{
    const qint64 expected = feed.download->length;
    m_received = 0;
    m_lastReported = 0;

    QNetworkRequest request(url);
    request.setTransferTimeout(archiveTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    QNetworkReply *reply = m_network->get(request);
    reply->setReadBufferSize(readPiece);
    guardRedirects(reply);

    auto failed = std::make_shared<bool>(false);
    const auto fail = [this, reply, failed](const QString &message) {
        *failed = true;
        abortLater(reply);
        failDownload(message);
    };
    connect(reply, &QNetworkReply::readyRead, this, [this, reply, feed, expected, failed, fail] {
        if (*failed)
            return;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.toInt() != 200) {
            fail(UpdateError::fileNotDownloaded());
            return;
        }
        if (!takeArchive(feed, reply)) {
            *failed = true;
            abortLater(reply);
            return;
        }
        // One report each time more than `reportEvery` bytes arrived since the last one.
        while (m_received - m_lastReported > reportEvery) {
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
    // The transfer timeout fires only when nothing arrives; an archive that drips ends at
    // a deadline scaled to its announced length.
    const auto deadline = m_env.downloadDeadline
        + std::chrono::milliseconds(expected * 1000 / std::max<qint64>(1, m_env.slowestDownloadRate));
    QTimer::singleShot(deadline, reply, [reply, failed, fail] {
        if (!*failed && !reply->isFinished())
            fail(UpdateError::downloadFailedPrefix() + UpdateError::tookTooLong());
    });
}

// Moves what has arrived into the archive file and the signature check; false (with the
// download failed) past the size limit or when the file cannot be written.
bool Updater::takeArchive(const UpdateFeed &feed, QNetworkReply *reply)
{
    const qint64 cap = feed.download->length + slack;
    char piece[readPiece];
    while (reply->bytesAvailable() > 0) {
        const qint64 read = reply->read(piece, std::min<qint64>(sizeof piece, cap + 1 - m_received));
        if (read <= 0)
            break;
        m_received += read;
        if (m_received > cap) {
            failDownload(UpdateError::largerThanExpected());
            return false;
        }
        if (m_archiveFile->write(piece, read) != read) {
            failDownload(UpdateError::downloadFailedPrefix() + m_archiveFile->errorString() + u'.');
            return false;
        }
    }
    return true;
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
    if (!takeArchive(feed, reply))
        return;
    setPhase(Phase::downloading(feed, 1.0));
    if (m_received != feed.download->length) {
        failDownload(UpdateError::incomplete());
        return;
    }
    if (!m_archiveFile->flush()) {
        failDownload(UpdateError::downloadFailedPrefix() + m_archiveFile->errorString() + u'.');
        return;
    }
    stageArchive(feed);
}

void Updater::stageArchive(const UpdateFeed &feed)
{
    // The signature check over the stored archive, the unpacking from that same open file,
    // the checks of what was unpacked and, when any of them fails, the removal of what was
    // written (perhaps many thousand files) run off the main thread.
    std::shared_ptr<QFile> archive = std::move(m_archiveFile);
    const Expected expected{feed.version, m_staging->path(),
                            m_env.bundle ? m_env.bundle->identifier() : std::nullopt, m_env.executableName};
    auto work = [archive, expected, manifest = m_staging->manifestPath(), signature = feed.download->edSignature,
                 key = m_publicKey.value_or(QString()), length = feed.download->length,
                 appFolderRecord = m_staging->appFolderRecordPath(), appFolder = m_appFolder,
                 beforeUnpack = m_env.beforeUnpack]() -> UpdateStager::Result {
        UpdateStager::Result result = UpdateError{UpdateError::signatureMismatch()};
        const bool valid = storedArchiveIsSigned(archive->handle(), length, signature, key);
        if (beforeUnpack)
            beforeUnpack(expected.folder);
        if (valid)
            result = UpdateStager::stage(archive->handle(), expected.version, expected.folder);
        archive->close();
        if (const auto *staged = std::get_if<UpdateStager::Staged>(&result)) {
            // The manifest lists what the archive put there, not what the disk shows now.
            // The record of the app folder comes last: it marks the copy complete and
            // verified for other instances' installs.
            if (const auto problem = validate(staged->path, expected))
                result = *problem;
            else if (!staged->manifest.write(manifest) || !writeRecord(appFolderRecord, appFolder.toUtf8()))
                result = UpdateError{UpdateError::damaged()};
        }
        if (std::holds_alternative<UpdateError>(result))
            OwnedTree::remove(expected.folder);
        return result;
    };
    auto *watcher = new QFutureWatcher<UpdateStager::Result>(this);
    connect(watcher, &QFutureWatcher<UpdateStager::Result>::finished, this, [this, watcher, feed] {
        watcher->deleteLater();
        const UpdateStager::Result result = watcher->result();
        if (const auto *error = std::get_if<UpdateError>(&result)) {
            failDownload(error->message);
            return;
        }
        m_downloading = false;
        m_stagedApp = std::get<UpdateStager::Staged>(result).path;
        setPhase(Phase::ready(feed));
        if (shouldAnnounce(feed))
            requestWindow();
        Q_EMIT downloadFinished();
    });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

std::optional<UpdateError> Updater::validate(const QString &staged, const Expected &expected)
{
    if (!UpdateStager::isInside(staged, expected.folder))
        return UpdateError{UpdateError::notThisApp()};
    const auto bundle = AppBundle::at(staged);
    if (!bundle)
        return UpdateError{UpdateError::notThisApp()};
    const auto theirs = bundle->identifier();
    if (!expected.identifier || !theirs || *expected.identifier != *theirs
        || bundle->text(QStringLiteral("CFBundleShortVersionString")) != expected.version)
        return UpdateError{UpdateError::notThisApp()};
    if (expected.executableName.isEmpty()
        || !isExecutableFile(staged + QStringLiteral("/usr/bin/") + expected.executableName, true)
        || !isExecutableFile(staged + QStringLiteral("/AppRun"), false))
        return UpdateError{UpdateError::damaged()};
    return std::nullopt;
}
