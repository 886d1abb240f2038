#include "OpenFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

// Whether a program holds something open under a mount, read from the process table: a
// table of one made-up process shows each way of holding a folder; the real table shows
// this test's own open file.
class tst_OpenFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void heldThrough_data()
    {
        QTest::addColumn<QString>("fd");   // target of the process's one open file, or empty
        QTest::addColumn<QString>("cwd");  // target of its working folder
        QTest::addColumn<QString>("maps"); // a line of its map, or empty
        QTest::addColumn<bool>("held");
        const QString elsewhere = QStringLiteral("/home/ann");
        QTest::addRow("a file open inside") << "/media/team/report.odt" << elsewhere << "" << true;
        QTest::addRow("a deleted file open inside") << "/media/team/tmp (deleted)" << elsewhere << "" << true;
        QTest::addRow("the folder itself open") << "/media/team" << elsewhere << "" << true;
        QTest::addRow("working folder inside") << "" << "/media/team/photos" << "" << true;
        QTest::addRow("a mapped file inside")
            << "" << elsewhere << "7f00a000-7f00b000 r--s 00000000 00:2a 1234   /media/team/lib.so" << true;
        QTest::addRow("a folder beside it with a longer name") << "/media/team2/report.odt" << elsewhere << "" << false;
        QTest::addRow("a socket") << "socket:[4242]" << elsewhere << "" << false;
        QTest::addRow("nothing there") << "" << elsewhere << "7f00a000-7f00b000 r-xp 00000000 08:01 99 /usr/lib/x.so"
                                       << false;
    }

    void heldThrough()
    {
        QFETCH(QString, fd);
        QFETCH(QString, cwd);
        QFETCH(QString, maps);
        QFETCH(bool, held);
        QTemporaryDir table;
        const QString process = table.filePath(QStringLiteral("4242"));
        QVERIFY(QDir().mkpath(process + QStringLiteral("/fd")));
        QVERIFY(QDir().mkpath(table.filePath(QStringLiteral("self"))));
        if (!fd.isEmpty())
            QVERIFY(QFile::link(fd, process + QStringLiteral("/fd/3")));
        QVERIFY(QFile::link(cwd, process + QStringLiteral("/cwd")));
        QFile map(process + QStringLiteral("/maps"));
        QVERIFY(map.open(QIODevice::WriteOnly));
        map.write(maps.toUtf8() + '\n');
        map.close();
        QCOMPARE(OpenFiles::under(QStringLiteral("/media/team/"), table.path()), held);
    }

    void thisProcessHoldsAFile()
    {
        QTemporaryDir mount;
        const QByteArray path = QFile::encodeName(mount.filePath(QStringLiteral("open.txt")));
        const int file = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        QVERIFY(file >= 0);
        QVERIFY(OpenFiles::under(mount.path()));
        ::close(file);
        QVERIFY(!OpenFiles::under(mount.path()));
    }
};

QTEST_GUILESS_MAIN(tst_OpenFiles)
#include "tst_OpenFiles.moc"
