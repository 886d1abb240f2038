// Installing a staged release when the application quits.
#include "Updater.h"

#include "UpdateStager.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>

namespace {

// Beside the application folder while an install script runs: the script's process number.
const QString installingSuffix = QStringLiteral(".orbell-installing");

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

// Whether the install script whose process number the marker holds still runs.
bool installRunning(const QString &marker)
{
    const QFileInfo info(marker);
    QFile file(marker);
    if (info.isSymLink() || !info.isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    bool ok = false;
    const qint64 pid = file.read(32).trimmed().toLongLong(&ok);
    // Zero and negative numbers would ask about whole process groups.
    if (!ok || pid <= 0 || pid != qint64(pid_t(pid)) || ::kill(pid_t(pid), 0) != 0)
        return false;
    // A process that ended but was not yet collected by its parent still answers.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray fields = stat.readAll();
    const qsizetype nameEnd = fields.lastIndexOf(')');
    return nameEnd < 0 || fields.mid(nameEnd + 1).trimmed().left(1) != "Z";
}

} // namespace

QString Updater::installScript()
{
    // Positional parameters only: no path is ever part of the script's text. At no moment
    // is DEST missing or partly written: the new version is copied complete beside it
    // (same folder, same file system) and then swapped in with one rename; the old copy
    // is removed afterwards. Whatever an interruption leaves beside DEST, the next start
    // removes (`removeInstallLeftovers`); while the script runs, its process number beside
    // DEST tells a start in the meantime to leave things alone.
    return QStringLiteral(R"sh(PID="$1"; SRC="$2"; DEST="$3"; RELAUNCH="$4"; EXCHANGE="$5"
MARK="$DEST.orbell-installing"
echo $$ > "$MARK"
i=0
while kill -0 "$PID" 2>/dev/null && [ "$i" -lt 600 ]; do
    sleep 0.1
    i=$((i + 1))
done
if kill -0 "$PID" 2>/dev/null; then
    rm -f -- "$MARK"
    exit 0
fi
NEW="$DEST.orbell-new"
OLD="$DEST.orbell-old"
rm -rf -- "$NEW" "$OLD"
if [ ! -e "$NEW" ] && cp -a -T -- "$SRC" "$NEW"; then
    "$EXCHANGE" "$NEW" "$DEST" 2>/dev/null
    case $? in
    0) ;;
    1) ;;
    *)
        # No swap in one step on this file system: move the old folder aside, the
        # complete new one into its place, and the old one back should that fail.
        if mv -T -- "$DEST" "$OLD"; then
            mv -T -- "$NEW" "$DEST" || mv -T -- "$OLD" "$DEST"
        fi
        ;;
    esac
fi
rm -rf -- "$NEW" "$OLD"
rm -rf -- "$(dirname -- "$SRC")"
rm -f -- "$MARK"
if [ "$RELAUNCH" = 1 ]; then
    setsid -f -- "$DEST/AppRun" </dev/null >/dev/null 2>&1
fi
exit 0
)sh");
}

void Updater::removeInstallLeftovers(const QString &bundlePath)
{
    // The application reopened while its install still copies: the copy is not a leftover.
    const QString marker = bundlePath + installingSuffix;
    if (installRunning(marker))
        return;
    for (const QString &suffix : {QStringLiteral(".orbell-new"), QStringLiteral(".orbell-old")}) {
        const QString leftover = bundlePath + suffix;
        const QFileInfo info(leftover);
        if (info.isSymLink())
            QFile::remove(leftover);
        else if (info.isDir())
            QDir(leftover).removeRecursively();
    }
    QFile::remove(marker);
}

void Updater::installOnQuit()
{
    if (m_installLaunched || m_env.developerMode || m_phase.kind != Phase::Kind::ready || !m_stagedApp
        || !canInstallInPlace() || !UpdateStager::isInside(*m_stagedApp, stagingRoot()))
        return;
    m_installLaunched = true;

    QProcess script;
    script.setProgram(QStringLiteral("/bin/sh"));
    script.setArguments({QStringLiteral("-c"), installScript(), QStringLiteral("orbell-update"),
                         QString::number(m_env.processId), *m_stagedApp, m_env.bundle->path(),
                         m_relaunchAfterInstall ? QStringLiteral("1") : QStringLiteral("0"), m_env.exchangeTool});
    script.setProcessEnvironment(environmentForInstall());
    script.setStandardOutputFile(QProcess::nullDevice());
    script.setStandardErrorFile(QProcess::nullDevice());
    script.startDetached();
}

void Updater::installAndRelaunch()
{
    m_relaunchAfterInstall = true;
    Q_EMIT changed();
    if (m_env.quit)
        m_env.quit();
}
