#pragma once

#include <QString>

#include <memory>

// One download's folder in the staging root, made fresh and never used again: ROOT/NAME,
// with the lock ROOT/NAME.lock beside it. The instance that made it holds the lock from
// before the folder exists until it is done with it, and hands it on to its install script;
// nothing removes the folder while anyone holds the lock. Other instances, their downloads
// and their starts leave it alone.
class StagingFolder
{
public:
    // A new folder in `root`, or none when it cannot be made there.
    static std::unique_ptr<StagingFolder> make(const QString &root);
    ~StagingFolder();
    StagingFolder(const StagingFolder &) = delete;
    StagingFolder &operator=(const StagingFolder &) = delete;

    // Beside the staged application: the identity of the app folder it is meant to replace
    // (`InstallCheck::folderIdentity`); written last, once the copy is verified. The
    // install script removes it by this name.
    static inline const QString appFolderRecord = QStringLiteral("app-folder");

    QString path() const { return m_path; }
    // Where the staged application's list of contents goes.
    QString manifestPath() const;
    QString appFolderRecordPath() const { return m_path + u'/' + appFolderRecord; }
    // The open lock, for the install script to inherit (and to remove with the folder).
    int lockDescriptor() const { return m_lock; }
    QString lockPath() const { return m_lockPath; }

    // Removes the folder with everything in it, then its lock. What cannot be removed
    // stays, with its lock, for a later start to try again; no download uses it again.
    bool remove();

    // Removes, from `root`, every download's folder whose lock nobody holds. `alone` (no
    // other instance or install of any version runs): also what earlier versions left
    // there, which they guarded with the root's lock alone. `keep` is left in every case.
    static void sweep(const QString &root, bool alone, const QString &keep);
    // The download folders in `root` but `except` whose lock someone holds: an instance
    // that staged there, or its install script.
    static QStringList held(const QString &root, const QString &except);

private:
    StagingFolder(QString path, QString lockPath, int lock);

    QString m_path;
    QString m_lockPath;
    int m_lock;
};
