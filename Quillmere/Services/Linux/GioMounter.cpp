/*
 * Mounts network shares through GIO on GVfs and ejects them again, either through GIO or, for
 * kernel mounts, with umount. A mount turns the share spec into a GIO URI and hands it to a
 * self-deleting MountAttempt. The attempt answers GVfs's login and certificate questions, races
 * GIO against a deadline and, on success, looks up the share's local folder, recording it with
 * GioMountLocations when the share lies below the mount's root. When a first login request comes
 * with no password to give, a PortCheck connects to the server so that an unreachable server is
 * told from a refused login. Unmounting looks for the GVfs mount whose FUSE folder holds the path
 * and ejects it with GioUnmount, and otherwise runs KernelUnmount; answers go to the caller
 * through the context object.
 */
#include "GioMounter.h"

#include "GioErrors.h"
#include "GioMountLocations.h"
#include "GioObject.h"
#include "KernelUnmount.h"
#include "OpenFiles.h"
#include "Probe.h"

#include <QDir>
#include <QFile>
#include <QNetworkProxy>
#include <QPointer>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace {

namespace Code = GioErrors::Code;

// How long a login request is held open while PortCheck tries the server's port; reaching it makes
// the failure Code::timedOut.
constexpr std::chrono::seconds PortCheckDeadline(10);
// Time given to the protocol probe that runs after the mount deadline has passed.
constexpr double ServiceCheckSeconds = 3.0;

// Hands a result to the caller's callback through the context object.
template<typename Callback, typename Result>
void deliver(const QPointer<QObject> &context, const Callback &done, const Result &result)
{
    // The QPointer drops the answer once the context is destroyed; with the default connection
    // type the callback runs at once when the context lives on the calling thread, and queued
    // otherwise.
    if (context)
        QMetaObject::invokeMethod(context, [done, result] { done(result); });
}

// GVfs names WebDAV "dav" and WebDAV over TLS "davs".
std::optional<QUrl> gioUrl(const ShareSpec &spec)
{
    // A spec without a URL ends the mount before any GIO call, as Code::invalidArgument.
    std::optional<QUrl> url = spec.url();
    if (!url)
        return std::nullopt;
    if (spec.proto == ShareProtocol::webdav)
        url->setScheme(QStringLiteral("dav"));
    else if (spec.proto == ShareProtocol::webdavs)
        url->setScheme(QStringLiteral("davs"));
    return url;
}

// The login GMountOperation is given; an empty field is left unset.
struct Login
{
    QString user;
    QString domain;
};

// An SMB user may be written "DOMAIN;user".
Login loginFor(const ShareSpec &spec)
{
    // Protocols without users, or an empty user, give an empty Login, so no name is set and an
    // anonymous login stays possible.
    if (!spec.proto.supportsUser() || spec.user.isEmpty())
        return {};
    // The last semicolon splits it: "CORP;alice" gives user "alice" and domain "CORP", "a;b;c"
    // gives user "c" and domain "a;b". Other protocols keep the whole string as the user.
    const qsizetype semicolon = spec.user.lastIndexOf(u';');
    if (spec.proto == ShareProtocol::smb && semicolon >= 0)
        return {spec.user.mid(semicolon + 1), spec.user.left(semicolon)};
    return {spec.user, QString()};
}

// One mount, from the call until GIO's last callback; it deletes itself there. It answers
// exactly once: with GIO's result, or when the deadline comes first, with whether the
// server's own service answers meanwhile: GVfs can hang on a session of its own that the
// server no longer serves, and the server is then not the one taking too long.
class MountAttempt
{
public:
    // Host, effective port and protocol are copied out of the spec, which is not kept; the
    // password is held only until GVfs first asks or the attempt answers.
    MountAttempt(QObject *context, Mounter::MountDone done, const std::optional<QString> &password, Login login,
                 QString scheme, const ShareSpec &spec)
        : m_context(context)
        , m_done(std::move(done))
        , m_password(password)
        , m_login(std::move(login))
        , m_scheme(std::move(scheme))
        , m_host(spec.host)
        , m_port(spec.effectivePort())
        , m_proto(spec.proto)
    {
    }

    // The handlers were connected with this as their data; disconnecting keeps later signals from
    // the operation from reaching a deleted attempt.
    ~MountAttempt()
    {
        if (m_operation)
            g_signal_handlers_disconnect_by_data(m_operation.get(), this);
    }

    // Safe to call at any time, also after the attempt has answered.
    Mounter::Cancel canceller() const
    {
        // The flag lives in a shared_ptr, so the returned function outlives the attempt. It does
        // not stop the GIO call: it makes every later login request be refused and turns the
        // failure into Code::cancelled.
        return [cancelled = m_cancelled] { *cancelled = true; };
    }

    void start(const QUrl &url, std::chrono::milliseconds deadline)
    {
        // The URI is passed fully encoded, so characters such as spaces in a share name reach GIO
        // percent-encoded.
        m_file.reset(g_file_new_for_uri(url.toString(QUrl::FullyEncoded).toUtf8().constData()));
        m_operation.reset(g_mount_operation_new());
        m_cancellable.reset(g_cancellable_new());
        // Both handlers get this as their data, which the destructor disconnects by.
        g_signal_connect(m_operation.get(), "ask-password", G_CALLBACK(askPassword), this);
        g_signal_connect(m_operation.get(), "ask-question", G_CALLBACK(askQuestion), this);

        m_deadline.setSingleShot(true);
        // Order matters: answering first sets m_answered so GIO's later callback cannot answer
        // again; the held login request is then refused, and cancelling makes GIO call mounted,
        // which deletes the attempt.
        QObject::connect(&m_deadline, &QTimer::timeout, [this] {
            answerAfterServiceCheck();
            refusePendingLogin();
            g_cancellable_cancel(m_cancellable.get());
        });
        m_deadline.start(deadline);
        // From here the attempt belongs to GIO's callbacks: mounted or found deletes it.
        g_file_mount_enclosing_volume(m_file.get(), G_MOUNT_MOUNT_NONE, m_operation.get(), m_cancellable.get(),
                                      mounted, this);
    }

private:
    // Trampoline from the GLib signal; the message and the suggested user and domain are not used.
    static void askPassword(GMountOperation *operation, const char *, const char *, const char *,
                            GAskPasswordFlags flags, gpointer self)
    {
        static_cast<MountAttempt *>(self)->answerPassword(operation, flags);
    }

    void answerPassword(GMountOperation *operation, GAskPasswordFlags flags)
    {
        // Once the attempt has answered or been cancelled, every request is refused.
        const bool open = !m_answered && !*m_cancelled;
        // The count starts at 1 with the first request: with a password the first gets it and the
        // second is refused, because asking again means the server rejected it.
        const GioMounter::LoginReply reply =
            open ? GioMounter::loginReply(m_password.has_value(), !m_login.user.isEmpty(),
                                          flags & G_ASK_PASSWORD_ANONYMOUS_SUPPORTED, ++m_passwordAsks)
                 : GioMounter::LoginReply::refuse;
        if (reply == GioMounter::LoginReply::refuse) {
            m_refusedLogin = true;
            // GVfs's SMB backend asks for a password before it connects: when there is none
            // to give, whether the server's port answers at all decides what the failure is.
            if (open && !m_password && m_passwordAsks == 1) {
                // GVfs waits on the operation until refusePendingLogin replies, either from the
                // port check's answer or from the deadline.
                m_loginPending = true;
                // m_guard is PortCheck's parent and receives its answer, so both go with the
                // attempt and the callback never runs on a deleted attempt.
                GioMounter::checkPort(m_host, m_port, PortCheckDeadline, &m_guard, [this](std::optional<int> failure) {
                    // Empty when the port took the connection or the failure says nothing of the
                    // server; failureFor then reports authRefused.
                    m_portFailure = failure;
                    refusePendingLogin();
                });
                return;
            }
            // The mount then fails, and failureFor reports it as a refused login.
            g_mount_operation_reply(operation, G_MOUNT_OPERATION_ABORTED);
            return;
        }
        // Decides whether a success is reported as Login::password or Login::platform.
        m_gavePassword = reply == GioMounter::LoginReply::password;
        if (reply == GioMounter::LoginReply::anonymous) {
            g_mount_operation_set_anonymous(operation, TRUE);
        } else {
            if (!m_login.user.isEmpty())
                g_mount_operation_set_username(operation, m_login.user.toUtf8().constData());
            if (!m_login.domain.isEmpty())
                g_mount_operation_set_domain(operation, m_login.domain.toUtf8().constData());
            // The reply is password only when loginReply saw a password, so m_password holds a
            // value here.
            g_mount_operation_set_password(operation, m_password->toUtf8().constData());
        }
        g_mount_operation_set_password_save(operation, G_PASSWORD_SAVE_NEVER);
        // Used once: any further request is refused by loginReply in any case.
        m_password.reset();
        g_mount_operation_reply(operation, G_MOUNT_OPERATION_HANDLED);
    }

    void refusePendingLogin()
    {
        // Both the port check and the deadline call this; the exchange lets only the first reply.
        if (!std::exchange(m_loginPending, false))
            return;
        g_mount_operation_reply(m_operation.get(), G_MOUNT_OPERATION_ABORTED);
    }

    // GVfs asks before accepting a certificate it cannot verify. Replying ABORTED would make
    // it go on and accept the certificate, so the refusal is the answer "No" (choice 1).
    static void askQuestion(GMountOperation *operation, const char *, const char **choices, gpointer)
    {
        // With fewer than two choices there is no "No" to pick, so the question is aborted.
        if (choices && g_strv_length(const_cast<gchar **>(choices)) > 1) {
            g_mount_operation_set_choice(operation, 1);
            g_mount_operation_reply(operation, G_MOUNT_OPERATION_HANDLED);
        } else {
            g_mount_operation_reply(operation, G_MOUNT_OPERATION_ABORTED);
        }
    }

    static void mounted(GObject *file, GAsyncResult *result, gpointer self)
    {
        auto *attempt = static_cast<MountAttempt *>(self);
        GError *raw = nullptr;
        const bool ok = g_file_mount_enclosing_volume_finish(G_FILE(file), result, &raw);
        const GErrorPtr error(raw);
        // A share already mounted counts as success, reported as Login::existing.
        const bool existing = g_error_matches(raw, G_IO_ERROR, G_IO_ERROR_ALREADY_MOUNTED);
        // After the deadline has answered, a late success is not reported; the attempt is only
        // deleted below.
        if (!attempt->m_answered && (ok || existing)) {
            attempt->m_loggedIn = existing                ? MountOutcome::Login::existing
                                  : attempt->m_gavePassword ? MountOutcome::Login::password
                                                            : MountOutcome::Login::platform;
            // The attempt stays alive for this second step, and found deletes it; a deadline
            // passing meanwhile cancels it through the same cancellable.
            g_file_find_enclosing_mount_async(G_FILE(file), G_PRIORITY_DEFAULT, attempt->m_cancellable.get(), found,
                                              attempt);
            return;
        }
        // failureFor runs only on a real failure; ALREADY_MOUNTED after an answer gives none.
        if (!ok)
            attempt->answer(attempt->failureFor(raw));
        delete attempt;
    }

    // The mount point is the share's own folder, which can lie below the mount's root.
    static void found(GObject *file, GAsyncResult *result, gpointer self)
    {
        auto *attempt = static_cast<MountAttempt *>(self);
        // The lookup's error is ignored: without a mount the share is still reported mounted, with
        // no mount point.
        const GObjectPtr<GMount> mount(g_file_find_enclosing_mount_finish(G_FILE(file), result, nullptr));
        std::optional<QString> mountPoint;
        // A GVfs file has a local path only through its FUSE folder; without one the mount point
        // stays empty.
        if (const GCharPtr path{mount ? g_file_get_path(G_FILE(file)) : nullptr}) {
            mountPoint = QFile::decodeName(path.get());
            const GObjectPtr<GFile> root(g_mount_get_root(mount.get()));
            if (!g_file_equal(root.get(), G_FILE(file))) {
                const GCharPtr rootUri(g_file_get_uri(root.get()));
                const GCharPtr uri(g_file_get_uri(G_FILE(file)));
                GioMountLocations::remember(QString::fromUtf8(rootUri.get()),
                                            {QString::fromUtf8(uri.get()), *mountPoint});
            }
        }
        attempt->answer(MountOutcome::mounted(mountPoint, attempt->m_loggedIn));
        delete attempt;
    }

    // Precedence: cancellation, then a refused login with the port's failure code if there is one,
    // then GIO's error mapped for this scheme.
    MountOutcome failureFor(const GError *error) const
    {
        if (*m_cancelled)
            return MountOutcome::failed(Code::cancelled);
        if (m_refusedLogin)
            return MountOutcome::failed(m_portFailure.value_or(Code::authRefused));
        return MountOutcome::failed(GioErrors::mountCode(error, m_scheme));
    }

    // The attempt is gone by the time the check answers: it answers for it.
    void answerAfterServiceCheck()
    {
        // The exchange keeps this from answering after answer() has, and answer() from answering
        // after this.
        if (std::exchange(m_answered, true))
            return;
        m_deadline.stop();
        m_password.reset();
        // Without a context there is nobody to answer, so no probe is sent.
        if (!m_context)
            return;
        // The callback copies m_done and not this, because GIO's cancelled callback deletes the
        // attempt before the probe answers. A probe answer means the server's service is up and
        // the answer is serviceHeld; otherwise timedOut.
        Probe::request(m_host, m_port, Probe::hello(m_proto), ServiceCheckSeconds, m_context,
                       [done = m_done](std::optional<double> answered) {
                           done(MountOutcome::failed(answered ? Mounter::serviceHeld : Code::timedOut));
                       });
    }

    void answer(const MountOutcome &outcome)
    {
        // One answer per attempt, whichever of GIO and the deadline comes first.
        if (m_answered)
            return;
        m_answered = true;
        m_deadline.stop();
        // The password goes as soon as there is an answer.
        m_password.reset();
        deliver(m_context, m_done, outcome);
    }

    // Tracks the context so answers are dropped once it is destroyed.
    QPointer<QObject> m_context;
    Mounter::MountDone m_done;
    std::optional<QString> m_password;
    Login m_login;
    // URI scheme after gioUrl ("dav", "davs" or the share's own), used to map GIO errors.
    QString m_scheme;
    QString m_host;
    // Effective port; checkPort answers empty for anything outside 1 to 65535.
    int m_port = 0;
    ShareProtocol m_proto;
    GObjectPtr<GFile> m_file;
    GObjectPtr<GMountOperation> m_operation;
    GObjectPtr<GCancellable> m_cancellable;
    QTimer m_deadline;
    bool m_answered = false;
    // Login requests seen so far; loginReply refuses every one after the first.
    int m_passwordAsks = 0;
    // Set by any refusal, so a later GIO failure is reported as a refused login.
    bool m_refusedLogin = false;
    bool m_gavePassword = false;
    // Set in mounted before the lookup, read when found answers.
    MountOutcome::Login m_loggedIn = MountOutcome::Login::platform;
    // A request for a login still unanswered while the server's port is checked.
    bool m_loginPending = false;
    // The port check's failure code, empty when the port answered or gave no telling error.
    std::optional<int> m_portFailure;
    // The port check ends with the attempt.
    QObject m_guard;
    // Shared with every canceller handed out.
    std::shared_ptr<bool> m_cancelled = std::make_shared<bool>(false);
};

// One TCP connect; deletes itself when it has answered, or with its context.
class PortCheck : public QObject
{
public:
    // Parented to the context, so it is deleted with it and never answers then.
    PortCheck(QObject *context, GioMounter::PortChecked done)
        : QObject(context)
        , m_done(std::move(done))
    {
        // The connection goes straight to the server, so the result speaks for the server itself.
        m_socket.setProxy(QNetworkProxy::NoProxy);
        m_deadline.setSingleShot(true);
        // The deadline, a connection and a socket error each end the check through finish.
        connect(&m_deadline, &QTimer::timeout, this, [this] { finish(Code::timedOut); });
        connect(&m_socket, &QAbstractSocket::connected, this, [this] { finish(std::nullopt); });
        connect(&m_socket, &QAbstractSocket::errorOccurred, this,
                [this](QAbstractSocket::SocketError error) { finish(GioMounter::connectFailure(error)); });
    }

    // Disconnecting first keeps the errorOccurred that abort may emit from reaching finish during
    // destruction.
    ~PortCheck() override
    {
        m_socket.disconnect(this);
        m_socket.abort();
    }

    void start(const QString &host, quint16 port, std::chrono::milliseconds deadline)
    {
        // The deadline starts before the connect, so a host lookup that never ends also times out.
        m_deadline.start(deadline);
        m_socket.connectToHost(host, port);
    }

private:
    void finish(std::optional<int> failure)
    {
        // The first of the three outcomes wins; later signals are ignored.
        if (std::exchange(m_finished, true))
            return;
        m_deadline.stop();
        // The socket may be inside its own signal here: it goes once that call is over.
        deleteLater();
        // Queued to the parent, so the callback never runs inside the socket's signal.
        QMetaObject::invokeMethod(parent(), [done = m_done, failure] { done(failure); }, Qt::QueuedConnection);
    }

    GioMounter::PortChecked m_done;
    QTcpSocket m_socket;
    QTimer m_deadline;
    bool m_finished = false;
};

// One GIO eject; deletes itself in GIO's callback.
class GioUnmount
{
public:
    // The context is tracked by QPointer, so the answer is dropped once it is destroyed.
    GioUnmount(QObject *context, Mounter::UnmountDone done)
        : m_context(context)
        , m_done(std::move(done))
        , m_cancellable(g_cancellable_new())
    {
    }

    void start(GMount *mount, bool force, std::chrono::milliseconds deadline)
    {
        // The root URI is kept so GioMountLocations can forget the mount after a successful eject.
        const GObjectPtr<GFile> root(g_mount_get_root(mount));
        const GCharPtr rootUri(g_file_get_uri(root.get()));
        m_rootUri = QString::fromUtf8(rootUri.get());
        m_deadline.setSingleShot(true);
        QObject::connect(&m_deadline, &QTimer::timeout, [this] {
            // The deadline answers timedOut first, so the cancelled callback that follows answers
            // nothing.
            answer(MountOutcome::failed(Code::timedOut).message);
            g_cancellable_cancel(m_cancellable.get());
        });
        m_deadline.start(deadline);
        // No mount operation: nothing may ask the user which programs to close.
        g_mount_unmount_with_operation(mount, force ? G_MOUNT_UNMOUNT_FORCE : G_MOUNT_UNMOUNT_NONE, nullptr,
                                       m_cancellable.get(), unmounted, this);
    }

private:
    // Runs once GIO finishes or cancels; the attempt is deleted here in every case.
    static void unmounted(GObject *mount, GAsyncResult *result, gpointer self)
    {
        auto *attempt = static_cast<GioUnmount *>(self);
        GError *raw = nullptr;
        const bool ok = g_mount_unmount_with_operation_finish(G_MOUNT(mount), result, &raw);
        const GErrorPtr error(raw);
        // The remembered location goes only when the eject succeeded.
        if (ok)
            GioMountLocations::forget(attempt->m_rootUri);
        // On failure the message is GIO's own error text.
        attempt->answer(ok ? std::nullopt : std::optional<QString>(QString::fromUtf8(raw->message)));
        delete attempt;
    }

    void answer(const std::optional<QString> &error)
    {
        // One answer per eject, whichever of GIO and the deadline comes first.
        if (m_answered)
            return;
        m_answered = true;
        m_deadline.stop();
        deliver(m_context, m_done, error);
    }

    QPointer<QObject> m_context;
    Mounter::UnmountDone m_done;
    QString m_rootUri;
    GObjectPtr<GCancellable> m_cancellable;
    QTimer m_deadline;
    bool m_answered = false;
};

// The GVfs mount whose local (FUSE) folder is or holds mountPoint, if any.
GObjectPtr<GMount> gvfsMountAt(const QString &mountPoint)
{
    // Both sides are cleaned with cleanPath, so trailing slashes and "." parts do not prevent a
    // match.
    const QString wanted = QDir::cleanPath(mountPoint);
    const GObjectPtr<GVolumeMonitor> monitor(g_volume_monitor_get());
    GList *mounts = g_volume_monitor_get_mounts(monitor.get());
    GMount *match = nullptr;
    // The loop stops at the first mount that holds the path.
    for (GList *item = mounts; item && !match; item = item->next) {
        GMount *mount = G_MOUNT(item->data);
        const GObjectPtr<GFile> root(g_mount_get_root(mount));
        // Native roots are local file systems, not GVfs mounts.
        if (g_file_is_native(root.get()))
            continue;
        const GCharPtr path(g_file_get_path(root.get()));
        if (!path)
            continue;
        const QString rootPath = QDir::cleanPath(QFile::decodeName(path.get()));
        // The appended '/' stops "/x/share" from matching "/x/share2", while "/x/share/sub"
        // matches.
        if (wanted == rootPath || wanted.startsWith(rootPath + u'/'))
            match = G_MOUNT(g_object_ref(mount));
    }
    g_list_free_full(mounts, g_object_unref);
    return GObjectPtr<GMount>(match);
}

// A kernel mount (an fstab "user" mount, say).
void kernelUnmount(const QString &mountPoint, bool force, std::chrono::milliseconds deadline, QObject *context,
                   const Mounter::UnmountDone &done)
{
    // umount is looked for in /usr/bin and /bin only, with /bin/umount when neither has it.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("umount"),
                                                           {QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
    QStringList arguments;
    if (force)
        arguments << QStringLiteral("-f");
    // "--" keeps a mount point that begins with '-' from being read as an option.
    arguments << QStringLiteral("--") << mountPoint;
    KernelUnmount::run(program.isEmpty() ? QStringLiteral("/bin/umount") : program, arguments, deadline, context, done);
}

} // namespace

// Example: no password, no user named, anonymous offered, first request gives anonymous; any
// second request is refused.
GioMounter::LoginReply GioMounter::loginReply(bool havePassword, bool namesUser, bool anonymousOffered, int request)
{
    if (request > 1)
        return LoginReply::refuse;
    if (havePassword)
        return LoginReply::password;
    return !namesUser && anonymousOffered ? LoginReply::anonymous : LoginReply::refuse;
}

void GioMounter::checkPort(const QString &host, int port, std::chrono::milliseconds deadline, QObject *context,
                           PortChecked done)
{
    // A port outside 1 to 65535 cannot be tried; the answer is empty, as for a failure that says
    // nothing of the server, and queued like a real one.
    if (port <= 0 || port > 65535) {
        QMetaObject::invokeMethod(context, [done] { done(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    // Owned by the context from here and deleted by itself once it has answered.
    auto *check = new PortCheck(context, std::move(done));
    check->start(host, quint16(port), deadline);
}

// Only failures that speak of the server get a code; any other socket error gives none.
std::optional<int> GioMounter::connectFailure(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return Code::refused;
    case QAbstractSocket::HostNotFoundError:
        return Code::hostNotFound;
    case QAbstractSocket::SocketTimeoutError:
        return Code::timedOut;
    // No route to the host, or no network at all: one sentence says both.
    case QAbstractSocket::NetworkError:
        return Code::hostUnreachable;
    default:
        return std::nullopt;
    }
}

GioMounter::GioMounter(std::chrono::milliseconds deadline)
    : m_deadline(deadline)
{
}

Mounter::Cancel GioMounter::mount(const ShareSpec &spec, const std::optional<QString> &password, QObject *context,
                                  MountDone done)
{
    const std::optional<QUrl> url = gioUrl(spec);
    if (!url) {
        // Queued, so the caller never gets the answer before mount returns.
        QMetaObject::invokeMethod(context, [done] { done(MountOutcome::failed(Code::invalidArgument)); }, Qt::QueuedConnection);
        // Nothing to cancel; the returned function does nothing.
        return [] {};
    }
    auto *attempt =
        new MountAttempt(context, std::move(done), password, loginFor(spec), url->scheme(), spec);
    // The canceller is taken before start, as from then on the attempt belongs to GIO's callbacks.
    const Cancel cancel = attempt->canceller();
    attempt->start(*url, m_deadline);
    return cancel;
}

void GioMounter::unmountPlain(const QString &mountPoint, QObject *context, UnmountDone done)
{
    unmountWith(mountPoint, false, context, std::move(done));
}

void GioMounter::unmountForced(const QString &mountPoint, QObject *context, ForcedDone done)
{
    // Reduces the result to a flag: true when there was no error.
    unmountWith(mountPoint, true, context, [done](const std::optional<QString> &error) { done(!error); });
}

void GioMounter::checkInUse(const QString &mountPoint, QObject *context, InUseDone done)
{
    // Written on the worker thread and read only after finished, so the reader sees the result.
    auto inUse = std::make_shared<bool>(false);
    QThread *worker = QThread::create([mountPoint, inUse] { *inUse = OpenFiles::under(mountPoint); });
    worker->setObjectName(QStringLiteral("open files"));
    // The thread object deletes itself once its work is over.
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // Nothing is answered once the context is gone.
    QObject::connect(worker, &QThread::finished, context, [inUse, done] { done(*inUse); }, Qt::QueuedConnection);
    worker->start();
}

void GioMounter::unmountWith(const QString &mountPoint, bool force, QObject *context, UnmountDone done)
{
    // A GVfs mount holding the path is ejected through GIO; any other path goes to umount.
    if (const GObjectPtr<GMount> mount = gvfsMountAt(mountPoint)) {
        auto *attempt = new GioUnmount(context, std::move(done));
        attempt->start(mount.get(), force, m_deadline);
        return;
    }
    kernelUnmount(mountPoint, force, m_deadline, context, done);
}
