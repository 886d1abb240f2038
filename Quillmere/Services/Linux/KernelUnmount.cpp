/*
 * Runs umount as a child process, one Call per unmount, and reports its end through UnmountDone. A
 * Call spawns the program with stdin and stdout on /dev/null and stderr on a pipe it reads, then
 * waits for the end through a pidfd notifier or, without one, a 50 ms poll. At the deadline it
 * kills the child; children not yet ended are kept and reaped on later runs and finishes. Each
 * answer is queued to the context, after which the Call closes its descriptors and deletes itself;
 * running() counts Calls not yet released.
 */
#include "KernelUnmount.h"

#include "GioErrors.h"

#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// The child gets this process's environment.
extern char **environ;

namespace KernelUnmount {

namespace {

// Calls started and not yet released; the constructor raises it and release lowers it.
int s_running = 0;
// Killed at their deadline but perhaps not ended yet (stuck in the kernel).
QList<pid_t> s_unreaped;

void reapEnded()
{
    // waitpid returns 0 for a child still running; an ended child, or one no longer waitable (-1),
    // is dropped from the list.
    s_unreaped.removeIf([](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

// One umount, from the start until its answer; it deletes itself there.
class Call : public QObject
{
public:
    Call(QObject *context, Mounter::UnmountDone done)
        : m_context(context)
        , m_done(std::move(done))
    {
        ++s_running;
    }

    ~Call() override { release(); }

    void start(const QString &program, const QStringList &arguments, std::chrono::milliseconds deadline)
    {
        // A spawn failure ends the call at once; its answer is still queued, never given inside
        // run.
        const std::optional<QString> failed = spawn(program, arguments);
        if (failed) {
            finish(*failed);
            return;
        }
        m_deadline.setSingleShot(true);
        connect(&m_deadline, &QTimer::timeout, this, &Call::expire);
        m_deadline.start(deadline);
        // The pipe is non-blocking, so each wake-up reads only what is there.
        auto *errorsReadable = new QSocketNotifier(m_errors, QSocketNotifier::Read, this);
        connect(errorsReadable, &QSocketNotifier::activated, this, [this] { drainErrors(); });
        // A pidfd becomes readable when the child ends.
        if (m_pidfd >= 0) {
            auto *ended = new QSocketNotifier(m_pidfd, QSocketNotifier::Read, this);
            connect(ended, &QSocketNotifier::activated, this, &Call::collect);
        } else {
            // A kernel without process descriptors: look now and then.
            auto *poll = new QTimer(this);
            connect(poll, &QTimer::timeout, this, &Call::collect);
            // Every 50 ms collect checks with waitpid whether the child has ended.
            poll->start(50);
        }
    }

private:
    std::optional<QString> spawn(const QString &program, const QStringList &arguments)
    {
        int pipe[2];
        // O_CLOEXEC keeps both ends out of the child except stderr set up by dup2; O_NONBLOCK lets
        // drainErrors stop when the pipe is empty.
        if (pipe2(pipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return QString::fromLocal8Bit(std::strerror(errno));
        m_errors = pipe[0];

        // The encoded words stay alive while argv points into them.
        QList<QByteArray> words{QFile::encodeName(program)};
        for (const QString &argument : arguments)
            words << QFile::encodeName(argument);
        std::vector<char *> argv;
        for (QByteArray &word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, pipe[1], 2);
        const int status = posix_spawn(&m_pid, argv.front(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe[1]);
        if (status != 0) {
            m_pid = -1;
            return QStringLiteral("%1: %2").arg(program, QString::fromLocal8Bit(std::strerror(status)));
        }
        // -1 on a kernel without pidfd_open, which start answers with polling.
        m_pidfd = int(syscall(SYS_pidfd_open, m_pid, 0));
        return std::nullopt;
    }

    void drainErrors()
    {
        if (m_errors < 0)
            return;
        char buffer[4096];
        ssize_t count = 0;
        // Reads until the pipe is empty or closed.
        while ((count = ::read(m_errors, buffer, sizeof buffer)) > 0)
            m_said.append(buffer, count);
    }

    void collect()
    {
        if (m_released)
            return;
        int status = 0;
        // waitpid gives 0 while the child still runs.
        if (waitpid(m_pid, &status, WNOHANG) != m_pid)
            return;
        drainErrors();
        const QString said = QString::fromLocal8Bit(m_said).trimmed();
        // Exit status 0 is success; otherwise umount's own stderr text, else its exit status, else
        // the signal that ended it.
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            finish(std::nullopt);
        else if (!said.isEmpty())
            finish(said);
        else if (WIFEXITED(status))
            finish(QStringLiteral("umount exited with status %1.").arg(WEXITSTATUS(status)));
        else
            finish(QStringLiteral("umount ended with signal %1.").arg(WTERMSIG(status)));
    }

    void expire()
    {
        if (m_released)
            return;
        ::kill(m_pid, SIGKILL);
        // A killed child still stuck in the kernel is kept so a later reapEnded can collect it.
        if (waitpid(m_pid, nullptr, WNOHANG) == 0)
            s_unreaped.append(m_pid);
        finish(MountOutcome::failed(GioErrors::Code::timedOut).message);
    }

    void finish(const std::optional<QString> &error)
    {
        // Queued, so the callback never runs inside start or a notifier's signal.
        if (m_context)
            QMetaObject::invokeMethod(m_context, [done = m_done, error] { done(error); }, Qt::QueuedConnection);
        release();
        reapEnded();
        deleteLater();
    }

    // Stops everything at once; the object itself goes at the next turn of the loop.
    void release()
    {
        if (m_released)
            return;
        m_released = true;
        --s_running;
        m_deadline.stop();
        // The list is copied so the loop does not depend on the live children list.
        for (QObject *child : QObjectList(children())) {
            if (auto *notifier = qobject_cast<QSocketNotifier *>(child))
                notifier->setEnabled(false);
            else if (auto *timer = qobject_cast<QTimer *>(child))
                timer->stop();
        }
        if (m_errors >= 0)
            ::close(m_errors);
        if (m_pidfd >= 0)
            ::close(m_pidfd);
        // Marked closed so nothing reads or closes them again.
        m_errors = m_pidfd = -1;
    }

    QPointer<QObject> m_context;
    Mounter::UnmountDone m_done;
    QTimer m_deadline;
    pid_t m_pid = -1;
    int m_pidfd = -1;
    int m_errors = -1;
    QByteArray m_said;
    bool m_released = false;
};

} // namespace

void run(const QString &program, const QStringList &arguments, std::chrono::milliseconds deadline, QObject *context,
         Mounter::UnmountDone done)
{
    // Reaps killed children left over from earlier calls before starting a new one.
    reapEnded();
    auto *call = new Call(context, std::move(done));
    call->start(program, arguments, deadline);
}

int running()
{
    // Calls started and not yet answered or destroyed.
    return s_running;
}

} // namespace KernelUnmount
