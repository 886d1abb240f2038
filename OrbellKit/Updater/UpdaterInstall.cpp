// Installing a staged release when the application quits.
#include "Updater.h"

#include "OwnedTree.h"
#include "StagingFolder.h"
#include "UpdateStager.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSettings>
#include <QThreadPool>

#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Beside the application folder while an install script runs: a folder the script makes,
// holding "pid", the script's process number. (Earlier versions wrote the number into a
// file of that name.)
const QString installingSuffix = QStringLiteral(".orbell-installing");
const QString newSuffix = QStringLiteral(".orbell-new");
const QString oldSuffix = QStringLiteral(".orbell-old");
// In the staging folder after an install that could not take place: why, as the script
// wrote it.
const QString reportName = QStringLiteral("install-failed");

// Beside the staging folder: every instance holds it shared, and so does an install
// script until it is done with the staged copy.
QString stagingLock(const QString &stagingRoot)
{
    return stagingRoot + QStringLiteral(".lock");
}

// The developer modes' variables must not reach the new version.
QProcessEnvironment environmentForInstall()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QStringList names = environment.keys();
    for (const QString &name : names) {
        if (name.startsWith(QStringLiteral("QUILLMERE_")))
            environment.remove(name);
    }
    return environment;
}

bool isLinkOrEntry(const QString &path)
{
    const QFileInfo info(path);
    return info.isSymLink() || info.exists();
}

// The first `limit` bytes of the file `name` of the open folder `folder` (or, without a
// folder, at the path `name`) when it is a regular file of this user's, never read through
// a link.
std::optional<QByteArray> readOwnFile(int folder, const QByteArray &name, qint64 limit)
{
    const int fd = ::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QFile file;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    return file.read(limit);
}

// Whether process `pid` is this user's install script (see `installOnQuit`) of
// `bundlePath`. Any other process may have been given the number since: an ended script's
// number is no proof; and another user may run a script of any command line.
bool isInstallScriptOf(qint64 pid, const QString &bundlePath)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The open file stays with the process it was opened for: owner and command line are
    // that one process's.
    struct stat owner;
    if (::fstat(file.handle(), &owner) != 0 || owner.st_uid != ::geteuid())
        return false;
    // /bin/sh -c SCRIPT orbell-update PID SRC DEST …; a process that ended but was not yet
    // collected has no command line at all.
    const QList<QByteArray> arguments = file.readAll().split('\0');
    if (arguments.size() < 7 || arguments.at(1) != "-c" || arguments.at(3) != "orbell-update")
        return false;
    const QString destination = QFile::decodeName(arguments.at(6));
    return destination == bundlePath || QFileInfo(destination).canonicalFilePath() == bundlePath;
}

// Whether the install script whose marker stands beside `bundlePath` still runs.
bool installRunning(const QString &bundlePath)
{
    // Only this user's own marker counts: another user's tells nothing of this install.
    const QByteArray marker = QFile::encodeName(bundlePath + installingSuffix);
    const int folder = ::open(marker.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info;
    const bool ownFolder = folder >= 0 && ::fstat(folder, &info) == 0 && info.st_uid == ::geteuid();
    const auto text = folder < 0 ? readOwnFile(AT_FDCWD, marker, 32)
        : ownFolder               ? readOwnFile(folder, "pid", 32)
                                  : std::nullopt;
    if (folder >= 0)
        ::close(folder);
    bool ok = false;
    const qint64 pid = text ? text->trimmed().toLongLong(&ok) : 0;
    return ok && pid > 0 && isInstallScriptOf(pid, bundlePath);
}

// Starts "/bin/sh" with `arguments` in a session of its own, with nothing on its standard
// input and output, and with the open lock `lock` as its descriptor 8: the very lock this
// process holds, so that it stays held, with no gap, once this process has ended. Nothing
// waits for the script but a thread that collects it when it ends. A failure to start is
// dropped: the application quits and the old version stays.
void startScript(const QStringList &arguments, int lock)
{
    QByteArrayList argumentBytes{"/bin/sh"};
    for (const QString &argument : arguments)
        argumentBytes.append(QFile::encodeName(argument));
    QByteArrayList environmentBytes;
    for (const QString &variable : environmentForInstall().toStringList())
        environmentBytes.append(QFile::encodeName(variable));
    std::vector<char *> argv;
    for (QByteArray &argument : argumentBytes)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char *> envp;
    for (QByteArray &variable : environmentBytes)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    // A descriptor given its own number keeps its close-on-exec flag.
    const int source = lock == 8 ? ::fcntl(lock, F_DUPFD_CLOEXEC, 10) : lock;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (source >= 0)
        ::posix_spawn_file_actions_adddup2(&actions, source, 8);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int failed = ::posix_spawn(&pid, argv.front(), &actions, &attributes, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    if (source != lock && source >= 0)
        ::close(source);
    if (failed == 0)
        std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
}

} // namespace

QString Updater::installScript()
{
    // Positional parameters only: no path is ever part of the script's text. The new
    // version is copied complete beside DEST (same folder, same file system) and swapped in
    // with one rename; the old copy is removed afterwards. Where the file system cannot
    // swap in one step, DEST is missing between two renames: a start from either copy left
    // beside it puts that copy back (`restoreAppFolder`). Whatever else an interruption
    // leaves beside DEST, the next start removes (`removeInstallLeftovers`); while the
    // script runs, its marker beside DEST tells a start in the meantime to leave things
    // alone. A complete copy is removed only while a complete app stands at DEST.
    //
    // Nothing beside DEST is written through a link: the marker and the copy are folders
    // the script makes itself (mkdir takes over nothing that stands there), renames and
    // rm act on the names themselves. What cannot take place is written to REPORT, for the
    // next start to tell the user; the staged copy goes in every case but one: the marker
    // of an install by an earlier version stands (this copy is then left to a later start's
    // clean-up).
    //
    // SRC is the copy this instance staged in a folder of its own, whose lock the script
    // inherits already held (descriptor 8): no start or download of any instance clears
    // that folder until the script is done; the script removes the lock (STAGED_LOCK) with
    // the folder. The copy made beside DEST is swapped in only when it holds exactly what
    // MANIFEST lists, the contents the verified archive held; names travel from find through
    // sort to sha256sum, never through the shell.
    //
    // Several sessions of one user may run the app from DEST, each with its own release
    // staged, and quit in any order or at once. One install at a time holds the lock on
    // DEST's folder, from the copy beside DEST through the check of what stands at DEST to
    // the swap. The swap helper checks right before it swaps: the copy goes in only over the
    // very folder its instance ran from (FOLDER, in version CURRENT), only when it is newer,
    // and never while another session holds a newer copy for that folder. Otherwise DEST
    // stays as it is, with nothing to report: a newer release stands there or is on its way.
    //
    // A session that ends sends its hang-up and termination signals first: the script
    // finishes its few renames rather than stop between two of them.
    return QStringLiteral(R"sh(PID="$1"; SRC="$2"; DEST="$3"; RELAUNCH="$4"; EXCHANGE="$5"; REPORT="$6"
MANIFEST="$8"; FOLDER="$9"; CURRENT="${10}"; STAGED_LOCK="${11}"
trap '' HUP INT TERM
MARK="$DEST.orbell-installing"
NEW="$DEST.orbell-new"
OLD="$DEST.orbell-old"
UNPACK=$(dirname -- "$SRC")
STAGING=${UNPACK%/*}
VERSION=${UNPACK##*/}
LOCK="$7"
# The staging lock, shared, for as long as this script needs the staged copy: no start of
# an earlier version, which knows no other lock, clears staging under it.
if [ -n "$LOCK" ] && [ -f "$LOCK" ] && [ ! -L "$LOCK" ] && [ -O "$LOCK" ]; then
    exec 9<"$LOCK"
    flock -s -w 30 9
fi
report() {
    rm -f -- "$REPORT"
    (set -C; printf '%s\000%s\000%s\000' "$1" "$VERSION" "$2" > "$REPORT") 2>/dev/null
}
# $1 itself (named "") and every entry below it as the manifest lists them, sorted bytewise.
listing() {
    (cd -- "$1" && {
        find . \( -type d -printf 'd %m %P\0' \) -o \( -type f -printf 'f %m %s %P\0' \) \
            -o \( -type l -printf 'l %s %l %P\0' \) -o -printf '? %P\0'
        find . -type f -exec sha256sum -z -- {} +
    }) | LC_ALL=C sort -z
}
i=0
while kill -0 "$PID" 2>/dev/null && [ "$i" -lt 600 ]; do
    sleep 0.1
    i=$((i + 1))
done
if kill -0 "$PID" 2>/dev/null; then
    exit 0
fi
# Another install of DEST that takes longer than this leaves this copy for a later start.
exec 7<"$(dirname -- "$DEST")"
if ! flock -w 300 7; then
    exit 0
fi
if ! mkdir -m 700 -- "$MARK" 2>/dev/null; then
    # This user's own marker folder: an install by an earlier version, which knows no
    # lock, runs or was stopped; this copy stays for a later start to clear.
    if [ -d "$MARK" ] && [ ! -L "$MARK" ] && [ -O "$MARK" ]; then
        exit 0
    fi
    report marker
    rm -rf -- "$UNPACK"
    exit 0
fi
echo $$ > "$MARK/pid"
LEAVE=
if [ ! -d "$SRC" ]; then
    # The staged copy is gone (the caches were cleared, or another script of this very
    # copy took it): nothing is installed, and what lies beside DEST is not this script's.
    LEAVE=1
elif ! { rm -rf -- "$NEW" "$OLD" 2>/dev/null; mkdir -m 700 -- "$NEW" 2>/dev/null; }; then
    report new
elif ! ERROR=$(cp -a -T -- "$SRC" "$NEW" 2>&1); then
    report copy "${ERROR##*: }"
elif [ "$(listing "$NEW" | sha256sum)" != "$(sha256sum < "$MANIFEST")" ]; then
    report unverified
else
    "$EXCHANGE" "$NEW" "$DEST" "$FOLDER" "$CURRENT" "$STAGING" 2>/dev/null
    case $? in
    0) ;;
    4)
        # Not the app this instance ran from, or a newer one waits: DEST stays.
        ;;
    3)
        # No swap in one step on this file system: move the old folder aside, the
        # complete new one into its place, and the old one back should that fail. Should
        # the way back fail too, something else took DEST meanwhile: both complete copies
        # stay beside it, and a start from either says where they are.
        if ! mv -T -- "$DEST" "$OLD"; then
            report swap
        elif mv -T -- "$NEW" "$DEST"; then
            :
        elif mv -T -- "$OLD" "$DEST"; then
            report swap
        else
            report taken
            LEAVE=1
        fi
        ;;
    *)
        # Refused (1), or the helper could not run (126, 127): DEST stays as it is.
        report swap
        ;;
    esac
fi
if [ -z "$LEAVE" ]; then
    rm -rf -- "$NEW" "$OLD"
fi
rm -rf -- "$UNPACK"
rm -f -- "$MANIFEST" "$STAGING/app-folder"
if rmdir -- "$STAGING" 2>/dev/null && [ -n "$STAGED_LOCK" ]; then
    rm -f -- "$STAGED_LOCK"
fi
rm -rf -- "$MARK"
exec 9<&- 8<&- 7<&-
# Only an app this script put in place (or left in place) starts.
if [ "$RELAUNCH" = 1 ] && [ -z "$LEAVE" ]; then
    setsid -f -- "$DEST/AppRun" </dev/null >/dev/null 2>&1
fi
exit 0
)sh");
}

bool Updater::removeInstallLeftovers(const QString &bundlePath)
{
    // The application reopened while its install still copies: the copy is not a leftover.
    if (!OwnedTree::isPrivateParent(bundlePath) || installRunning(bundlePath))
        return false;
    for (const QString &suffix : {newSuffix, oldSuffix, installingSuffix})
        OwnedTree::remove(bundlePath + suffix);
    return true;
}

namespace {

// The application folder beside which `keptCopy` was kept by an interrupted install, when
// it is such a copy (a folder, no link) and no install of that folder runs.
std::optional<QString> appFolderOfKeptCopy(const QString &keptCopy)
{
    for (const QString &suffix : {newSuffix, oldSuffix}) {
        if (!keptCopy.endsWith(AppBundle::suffix + suffix))
            continue;
        const QString bundlePath = keptCopy.chopped(suffix.size());
        // Beside it, in a folder only this user may change, only this user's copy.
        if (!OwnedTree::isPrivateParent(keptCopy) || !OwnedTree::isOwnFolder(keptCopy) || installRunning(bundlePath))
            return std::nullopt;
        return bundlePath;
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> Updater::restoreAppFolder(const QString &keptCopy)
{
    const auto bundlePath = appFolderOfKeptCopy(keptCopy);
    if (!bundlePath || isLinkOrEntry(*bundlePath))
        return std::nullopt;
    // rename() neither follows a link nor replaces a folder that holds anything.
    if (::rename(QFile::encodeName(keptCopy).constData(), QFile::encodeName(*bundlePath).constData()) != 0)
        return std::nullopt;
    return bundlePath;
}

std::optional<QString> Updater::appFolderTaken(const QString &keptCopy)
{
    const auto bundlePath = appFolderOfKeptCopy(keptCopy);
    if (!bundlePath || !isLinkOrEntry(*bundlePath))
        return std::nullopt;
    // This user's application folder stands there: the copy is one the install had yet to
    // remove. Another user's is no app of ours, whatever it holds.
    if (OwnedTree::isOwnFolder(*bundlePath) && AppBundle::at(*bundlePath))
        return std::nullopt;
    return bundlePath;
}

std::optional<Updater::InstallReport> Updater::takeInstallReport(const QString &stagingRoot)
{
    const QString path = stagingRoot + u'/' + reportName;
    const QByteArray text = readOwnFile(AT_FDCWD, QFile::encodeName(path), 4096).value_or(QByteArray());
    OwnedTree::remove(path);
    const QList<QByteArray> fields = text.split('\0');
    if (fields.size() < 3)
        return std::nullopt;
    return InstallReport{QString::fromUtf8(fields.at(0)), QString::fromUtf8(fields.at(1)),
                         QString::fromUtf8(fields.at(2)).trimmed()};
}

QString Updater::installFailure(const InstallReport &report, const QString &bundlePath)
{
    if (report.reason == u"marker")
        return UpdateError::notInstalledInTheWay(bundlePath + installingSuffix);
    if (report.reason == u"new")
        return UpdateError::notInstalledNotRemovable(bundlePath + newSuffix);
    if (report.reason == u"copy")
        return UpdateError::notInstalledNoCopy(QFileInfo(bundlePath).path(), report.detail);
    if (report.reason == u"unverified")
        return UpdateError::notInstalledNotAsVerified(QFileInfo(bundlePath).path());
    return UpdateError::notInstalledNotReplaced(bundlePath);
}

void Updater::markNotInstalled(const QString &version)
{
    settings().setValue(notInstalledKey, version);
    settings().sync();
}

bool Updater::reportFailedInstall()
{
    const auto report = takeInstallReport(stagingRoot());
    // The version that could not be installed runs: its copy went back in the app
    // folder's place.
    if (!report || report->version == m_currentVersion)
        return false;
    markNotInstalled(report->version);
    setPhase(Phase::failed(installFailure(*report, m_env.bundle->path())));
    requestWindow();
    return true;
}

bool Updater::reportAppFolderTaken()
{
    // Said at every start from either copy while the place stays taken; the install's own
    // report only keeps its version from being downloaded again by itself.
    if (const auto report = takeInstallReport(stagingRoot()))
        markNotInstalled(report->version);
    const QString &appFolder = *m_env.takenAppFolder;
    QList<std::pair<QString, QString>> copies;
    for (const QString &suffix : {oldSuffix, newSuffix}) {
        const QString path = appFolder + suffix;
        const QFileInfo info(path);
        if (!info.isDir() || info.isSymLink())
            continue;
        const auto copy = AppBundle::readAt(path);
        const auto version = copy ? copy->text(QStringLiteral("CFBundleShortVersionString")) : std::nullopt;
        copies.append({version ? m_appName + u' ' + *version : m_appName, path});
    }
    setPhase(Phase::failed(UpdateError::notInstalledPlaceTaken(appFolder, copies)));
    requestWindow();
    return true;
}

bool Updater::holdStagingLock()
{
    const QString path = stagingLock(stagingRoot());
    QDir().mkpath(QFileInfo(path).path());
    m_stagingLock = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    struct stat info;
    if (m_stagingLock >= 0 && (::fstat(m_stagingLock, &info) != 0 || info.st_uid != ::geteuid())) {
        // Another user's lock guards nothing of this user's.
        ::close(m_stagingLock);
        m_stagingLock = -1;
    }
    if (m_stagingLock < 0)
        return false;
    const bool alone = ::flock(m_stagingLock, LOCK_EX | LOCK_NB) == 0;
    ::flock(m_stagingLock, LOCK_SH | LOCK_NB);
    return alone;
}

void Updater::clearStagingLater(bool alone)
{
    if (!QFileInfo::exists(stagingRoot()))
        return;
    // A staged copy may hold many thousand files.
    QThreadPool::globalInstance()->start([root = stagingRoot(), alone] { StagingFolder::sweep(root, alone, reportName); });
}

bool Updater::stagedCopyStands() const
{
    if (!m_staging || !m_stagedApp)
        return false;
    const QFileInfo app(*m_stagedApp);
    return app.isDir() && !app.isSymLink() && QFileInfo(m_staging->manifestPath()).isFile();
}

void Updater::discardStaging()
{
    if (!m_staging)
        return;
    QThreadPool::globalInstance()->start([folder = std::shared_ptr<StagingFolder>(std::move(m_staging))] { folder->remove(); });
}

void Updater::installOnQuit()
{
    if (m_installLaunched || m_env.developerMode || m_phase.kind != Phase::Kind::ready || !stagedCopyStands()
        || !canInstallInPlace() || !UpdateStager::isInside(*m_stagedApp, m_staging->path()))
        return;
    m_installLaunched = true;
    startScript({QStringLiteral("-c"), installScript(), QStringLiteral("orbell-update"), QString::number(m_env.processId),
                 *m_stagedApp, m_env.bundle->path(), m_relaunchAfterInstall ? QStringLiteral("1") : QStringLiteral("0"),
                 m_env.exchangeTool, stagingRoot() + u'/' + reportName, stagingLock(stagingRoot()),
                 m_staging->manifestPath(), m_appFolder, m_currentVersion, m_staging->lockPath()},
                m_staging->lockDescriptor());
}

void Updater::installAndRelaunch()
{
    m_relaunchAfterInstall = true;
    Q_EMIT changed();
    if (m_env.quit)
        m_env.quit();
}
