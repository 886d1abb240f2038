#include "GioMounter.h"

#include "GioErrors.h"
#include "GioMountLocations.h"
#include "GioObject.h"
#include "KernelUnmount.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace {

namespace Code = GioErrors::Code;

template<typename Callback, typename Result>
void deliver(const QPointer<QObject> &context, const Callback &done, const Result &result)
{
    if (context)
        QMetaObject::invokeMethod(context, [done, result] { done(result); });
}

// GVfs names WebDAV "dav" and WebDAV over TLS "davs".
std::optional<QUrl> gioUrl(const ShareSpec &spec)
{
    std::optional<QUrl> url = spec.url();
    if (!url)
        return std::nullopt;
    if (spec.proto == ShareProtocol::webdav)
        url->setScheme(QStringLiteral("dav"));
    else if (spec.proto == ShareProtocol::webdavs)
        url->setScheme(QStringLiteral("davs"));
    return url;
}

struct Login
{
    QString user;
    QString domain;
};

// An SMB user may be written "DOMAIN;user".
Login loginFor(const ShareSpec &spec)
{
    if (!spec.proto.supportsUser() || spec.user.isEmpty())
        return {};
    const qsizetype semicolon = spec.user.lastIndexOf(u';');
    if (spec.proto == ShareProtocol::smb && semicolon >= 0)
        return {spec.user.mid(semicolon + 1), spec.user.left(semicolon)};
    return {spec.user, QString()};
}

// One mount, from the call until GIO's last callback; it deletes itself there. It answers
// exactly once: with GIO's result, or with "too long" when the deadline comes first.
class MountAttempt
{
public:
    MountAttempt(QObject *context, Mounter::MountDone done, const std::optional<QString> &password, Login login,
                 QString scheme)
        : m_context(context)
        , m_done(std::move(done))
        , m_password(password)
        , m_login(std::move(login))
        , m_scheme(std::move(scheme))
    {
    }

    ~MountAttempt()
    {
        if (m_operation)
            g_signal_handlers_disconnect_by_data(m_operation.get(), this);
    }

    // Safe to call at any time, also after the attempt has answered.
    Mounter::Cancel canceller() const
    {
        return [cancelled = m_cancelled] { *cancelled = true; };
    }

    void start(const QUrl &url, std::chrono::milliseconds deadline)
    {
        m_file.reset(g_file_new_for_uri(url.toString(QUrl::FullyEncoded).toUtf8().constData()));
        m_operation.reset(g_mount_operation_new());
        m_cancellable.reset(g_cancellable_new());
        g_signal_connect(m_operation.get(), "ask-password", G_CALLBACK(askPassword), this);
        g_signal_connect(m_operation.get(), "ask-question", G_CALLBACK(askQuestion), this);

        m_deadline.setSingleShot(true);
        QObject::connect(&m_deadline, &QTimer::timeout, [this] {
            answer(MountOutcome::failed(Code::timedOut));
            g_cancellable_cancel(m_cancellable.get());
        });
        m_deadline.start(deadline);
        g_file_mount_enclosing_volume(m_file.get(), G_MOUNT_MOUNT_NONE, m_operation.get(), m_cancellable.get(),
                                      mounted, this);
    }

private:
    static void askPassword(GMountOperation *operation, const char *, const char *, const char *,
                            GAskPasswordFlags flags, gpointer self)
    {
        static_cast<MountAttempt *>(self)->answerPassword(operation, flags);
    }

    void answerPassword(GMountOperation *operation, GAskPasswordFlags flags)
    {
        const GioMounter::LoginReply reply =
            m_answered || *m_cancelled
                ? GioMounter::LoginReply::refuse
                : GioMounter::loginReply(m_password.has_value(), !m_login.user.isEmpty(),
                                         flags & G_ASK_PASSWORD_ANONYMOUS_SUPPORTED, ++m_passwordAsks);
        if (reply == GioMounter::LoginReply::refuse) {
            m_refusedLogin = true;
            g_mount_operation_reply(operation, G_MOUNT_OPERATION_ABORTED);
            return;
        }
        if (reply == GioMounter::LoginReply::anonymous) {
            g_mount_operation_set_anonymous(operation, TRUE);
        } else {
            if (!m_login.user.isEmpty())
                g_mount_operation_set_username(operation, m_login.user.toUtf8().constData());
            if (!m_login.domain.isEmpty())
                g_mount_operation_set_domain(operation, m_login.domain.toUtf8().constData());
            g_mount_operation_set_password(operation, m_password->toUtf8().constData());
        }
        g_mount_operation_set_password_save(operation, G_PASSWORD_SAVE_NEVER);
        m_password.reset();
        g_mount_operation_reply(operation, G_MOUNT_OPERATION_HANDLED);
    }

    // GVfs asks before accepting a certificate it cannot verify. Replying ABORTED would make
    // it go on and accept the certificate, so the refusal is the answer "No" (choice 1).
    static void askQuestion(GMountOperation *operation, const char *, const char **choices, gpointer)
    {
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
        if (!attempt->m_answered && (ok || g_error_matches(raw, G_IO_ERROR, G_IO_ERROR_ALREADY_MOUNTED))) {
            g_file_find_enclosing_mount_async(G_FILE(file), G_PRIORITY_DEFAULT, attempt->m_cancellable.get(), found,
                                              attempt);
            return;
        }
        if (!ok)
            attempt->answer(attempt->failureFor(raw));
        delete attempt;
    }

    // The mount point is the share's own folder, which can lie below the mount's root.
    static void found(GObject *file, GAsyncResult *result, gpointer self)
    {
        auto *attempt = static_cast<MountAttempt *>(self);
        const GObjectPtr<GMount> mount(g_file_find_enclosing_mount_finish(G_FILE(file), result, nullptr));
        std::optional<QString> mountPoint;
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
        attempt->answer(MountOutcome::mounted(mountPoint));
        delete attempt;
    }

    MountOutcome failureFor(const GError *error) const
    {
        if (*m_cancelled)
            return MountOutcome::failed(Code::cancelled);
        if (m_refusedLogin)
            return MountOutcome::failed(Code::authRefused);
        return MountOutcome::failed(GioErrors::mountCode(error, m_scheme));
    }

    void answer(const MountOutcome &outcome)
    {
        if (m_answered)
            return;
        m_answered = true;
        m_deadline.stop();
        m_password.reset();
        deliver(m_context, m_done, outcome);
    }

    QPointer<QObject> m_context;
    Mounter::MountDone m_done;
    std::optional<QString> m_password;
    Login m_login;
    QString m_scheme;
    GObjectPtr<GFile> m_file;
    GObjectPtr<GMountOperation> m_operation;
    GObjectPtr<GCancellable> m_cancellable;
    QTimer m_deadline;
    bool m_answered = false;
    int m_passwordAsks = 0;
    bool m_refusedLogin = false;
    std::shared_ptr<bool> m_cancelled = std::make_shared<bool>(false);
};

// One GIO eject; deletes itself in GIO's callback.
class GioUnmount
{
public:
    GioUnmount(QObject *context, Mounter::UnmountDone done)
        : m_context(context)
        , m_done(std::move(done))
        , m_cancellable(g_cancellable_new())
    {
    }

    void start(GMount *mount, bool force, std::chrono::milliseconds deadline)
    {
        const GObjectPtr<GFile> root(g_mount_get_root(mount));
        const GCharPtr rootUri(g_file_get_uri(root.get()));
        m_rootUri = QString::fromUtf8(rootUri.get());
        m_deadline.setSingleShot(true);
        QObject::connect(&m_deadline, &QTimer::timeout, [this] {
            answer(MountOutcome::failed(Code::timedOut).message);
            g_cancellable_cancel(m_cancellable.get());
        });
        m_deadline.start(deadline);
        // No mount operation: nothing may ask the user which programs to close.
        g_mount_unmount_with_operation(mount, force ? G_MOUNT_UNMOUNT_FORCE : G_MOUNT_UNMOUNT_NONE, nullptr,
                                       m_cancellable.get(), unmounted, this);
    }

private:
    static void unmounted(GObject *mount, GAsyncResult *result, gpointer self)
    {
        auto *attempt = static_cast<GioUnmount *>(self);
        GError *raw = nullptr;
        const bool ok = g_mount_unmount_with_operation_finish(G_MOUNT(mount), result, &raw);
        const GErrorPtr error(raw);
        if (ok)
            GioMountLocations::forget(attempt->m_rootUri);
        attempt->answer(ok ? std::nullopt : std::optional<QString>(QString::fromUtf8(raw->message)));
        delete attempt;
    }

    void answer(const std::optional<QString> &error)
    {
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
    const QString wanted = QDir::cleanPath(mountPoint);
    const GObjectPtr<GVolumeMonitor> monitor(g_volume_monitor_get());
    GList *mounts = g_volume_monitor_get_mounts(monitor.get());
    GMount *match = nullptr;
    for (GList *item = mounts; item && !match; item = item->next) {
        GMount *mount = G_MOUNT(item->data);
        const GObjectPtr<GFile> root(g_mount_get_root(mount));
        if (g_file_is_native(root.get()))
            continue;
        const GCharPtr path(g_file_get_path(root.get()));
        if (!path)
            continue;
        const QString rootPath = QDir::cleanPath(QFile::decodeName(path.get()));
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
    const QString program = QStandardPaths::findExecutable(QStringLiteral("umount"),
                                                           {QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
    QStringList arguments;
    if (force)
        arguments << QStringLiteral("-f");
    arguments << QStringLiteral("--") << mountPoint;
    KernelUnmount::run(program.isEmpty() ? QStringLiteral("/bin/umount") : program, arguments, deadline, context, done);
}

} // namespace

GioMounter::LoginReply GioMounter::loginReply(bool havePassword, bool namesUser, bool anonymousOffered, int request)
{
    if (request > 1)
        return LoginReply::refuse;
    if (havePassword)
        return LoginReply::password;
    return !namesUser && anonymousOffered ? LoginReply::anonymous : LoginReply::refuse;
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
        QMetaObject::invokeMethod(context, [done] { done(MountOutcome::failed(Code::invalidArgument)); }, Qt::QueuedConnection);
        return [] {};
    }
    auto *attempt = new MountAttempt(context, std::move(done), password, loginFor(spec), url->scheme());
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
    unmountWith(mountPoint, true, context, [done](const std::optional<QString> &error) { done(!error); });
}

void GioMounter::unmountWith(const QString &mountPoint, bool force, QObject *context, UnmountDone done)
{
    if (const GObjectPtr<GMount> mount = gvfsMountAt(mountPoint)) {
        auto *attempt = new GioUnmount(context, std::move(done));
        attempt->start(mount.get(), force, m_deadline);
        return;
    }
    kernelUnmount(mountPoint, force, m_deadline, context, done);
}
