// Installing a staged release when the application quits.
#include "Updater.h"

#include "UpdateStager.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace {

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

} // namespace

QString Updater::installScript()
{
    // Positional parameters only: no path is ever part of the script's text.
    return QStringLiteral(R"sh(PID="$1"; SRC="$2"; DEST="$3"; RELAUNCH="$4"
i=0
while kill -0 "$PID" 2>/dev/null && [ "$i" -lt 600 ]; do
    sleep 0.1
    i=$((i + 1))
done
if kill -0 "$PID" 2>/dev/null; then
    exit 0
fi
OLD="$DEST.orbell-old"
rm -rf -- "$OLD"
if mv -- "$DEST" "$OLD"; then
    if cp -a -- "$SRC" "$DEST"; then
        rm -rf -- "$OLD"
    else
        rm -rf -- "$DEST"
        mv -- "$OLD" "$DEST"
    fi
fi
rm -rf -- "$(dirname -- "$SRC")"
if [ "$RELAUNCH" = 1 ]; then
    setsid -f -- "$DEST/AppRun" </dev/null >/dev/null 2>&1
fi
exit 0
)sh");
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
                         m_relaunchAfterInstall ? QStringLiteral("1") : QStringLiteral("0")});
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
