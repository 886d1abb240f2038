/*
 * Checks AppLocation::isInstalled(). A binary below a folder that holds CMakeCache.txt counts as
 * not installed, one under an ordinary prefix counts as installed, and the running test binary,
 * started from the build tree, is reported as not installed.
 */
#include "AppLocation.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestAppLocation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buildTreeIsNotInstalled()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("build/Quillmere")));
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("prefix/bin")));
        QFile cache(root.filePath(QStringLiteral("build/CMakeCache.txt")));
        // Opening the file for writing creates it; an empty cache file is enough.
        QVERIFY(cache.open(QIODevice::WriteOnly));

        QVERIFY(!AppLocation::isInstalled(root.filePath(QStringLiteral("build/Quillmere/quillmere"))));
        QVERIFY(AppLocation::isInstalled(root.filePath(QStringLiteral("prefix/bin/quillmere"))));
    }

    void testsRunFromTheBuildTree()
    {
        QVERIFY(!AppLocation::isInstalled());
    }
};

QTEST_GUILESS_MAIN(TestAppLocation)
#include "tst_AppLocation.moc"
