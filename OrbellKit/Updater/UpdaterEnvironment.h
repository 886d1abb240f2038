#pragma once

#include "AppBundle.h"
#include "UpdateLogic.h"

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// Everything the updater takes from the machine it runs on; tests pass their own.
struct UpdaterEnvironment
{
    // The running application's folder; none for a package or a build-tree install.
    std::optional<AppBundle> bundle;
    // The program's file name, expected at usr/bin/<name> in a staged update.
    QString executableName;
    // Name and version when there is no bundle to read them from.
    QString fallbackName;
    QString fallbackVersion;
    // The user's caches folder; the staging folder lives below it.
    QString cacheRoot;
    // The INI file that holds "OrbellAutoUpdate" and the "OrbellAnnounced-" flags.
    QString settingsFile;
    UpdateLogic::SystemVersion system;
    std::chrono::milliseconds firstCheckDelay{std::chrono::seconds(8)};
    std::chrono::milliseconds checkInterval{std::chrono::hours(6)};
    // The longest a check may take in all, however steadily the server drips its answer.
    std::chrono::milliseconds checkDeadline{std::chrono::minutes(1)};
    // The longest a download may take: this, plus the announced length at the slowest rate
    // still waited for.
    std::chrono::milliseconds downloadDeadline{std::chrono::minutes(1)};
    qint64 slowestDownloadRate = 64 * 1024; // bytes per second
    // The helper that swaps two folders in one step (orbell-exchange, beside the program).
    QString exchangeTool;
    // The process the install script waits for.
    qint64 processId = 0;
    // Asks the application to quit (the install then runs on the way out).
    std::function<void()> quit;
    // A developer mode (self-test, demo, snapshot) runs: no feed, no install.
    bool developerMode = false;
    // Whether the bundle may be replaced where it stands; none applies the real rule.
    std::function<bool(const QString &bundlePath)> installableAt;
    // The program runs from a copy an interrupted install kept beside its application
    // folder (`bundle` is that copy), and something else took the folder's place: the
    // folder's path. Such a copy says where both copies are and installs nothing.
    std::optional<QString> takenAppFolder;
    // Runs off the main thread between the signature check of a downloaded archive and its
    // unpacking, with the download's own staging folder; tests change what lies there
    // meanwhile.
    std::function<void(const QString &folder)> beforeUnpack;

    // The variables that switch a developer mode on; their mere presence counts.
    static bool developerModeRequested();
    // The running program on this computer.
    static UpdaterEnvironment standard();
    // Takes the application folder and the swap helper from where the program at
    // `programPath` lies. Started from a copy an interrupted install kept beside its
    // application folder, puts that copy back first; when something else stands in the
    // folder's place, runs as the kept copy.
    void placeProgram(const QString &programPath);
};
