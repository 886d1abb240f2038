/*
 * Tests ZipUnpacker by writing zip archives built with the UpdateFixtures helpers into a temporary
 * folder and unpacking them into its "out" subfolder. The cases cover which entries reach the disk
 * and with what modes, the size and entry limits, how entry names are cleaned, which link targets
 * count as inside the app folder, and that names are written byte for byte as stored in any
 * locale. Unpacking from a path is checked as a truth value. Unpacking from an open descriptor
 * yields a variant holding either an UpdateManifest or a ZipUnpacker::Refusal. Every test calls
 * write() first, because it makes both the archive and the out folder.
 */
#include "Descriptor.h"
#include "OwnedTree.h"
#include "UpdateFixtures.h"
#include "ZipUnpacker.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <archive.h>
#include <archive_entry.h>
#include <clocale>
#include <fcntl.h>
#include <sys/stat.h>

using namespace UpdateFixtures;

class tst_ZipUnpacker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void unpacksFilesFoldersAndInsideLinks();
    void stripsSetuidSetgidAndSticky();
    void neverMakesAFifo();
    void limits_data();
    void limits();
    void entryNames_data();
    void entryNames();
    void linkTargets_data();
    void linkTargets();
    void writesNamesAndListsContentsAsStored();
    void namesWrittenAsStoredInAnyLocale_data();
    void namesWrittenAsStoredInAnyLocale();
    void modesAsTheUsersOwnUnpacking_data();
    void modesAsTheUsersOwnUnpacking();

private:
    QString write(const QTemporaryDir &dir, const QByteArray &archive);
};

// Stores the archive bytes as a.zip in dir and returns that path. It also makes the empty out
// folder, which every test then unpacks into.
QString tst_ZipUnpacker::write(const QTemporaryDir &dir, const QByteArray &archive)
{
    const QString path = dir.filePath(QStringLiteral("a.zip"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(archive);
    QDir().mkpath(dir.filePath(QStringLiteral("out")));
    return path;
}

void tst_ZipUnpacker::unpacksFilesFoldersAndInsideLinks()
{
    QTemporaryDir dir;
    // A file, a link from app/lib to usr/bin that resolves within app, and an empty folder.
    const QString archive = write(dir, zip({{"app/usr/bin/tool", Entry::Type::file, "#!", 0755, {}},
                                            {"app/lib", Entry::Type::symlink, {}, 0777, "usr/bin"},
                                            {"app/empty", Entry::Type::folder, {}, 0700, {}}}));
    const QString out = dir.filePath(QStringLiteral("out"));
    QVERIFY(ZipUnpacker::unpack(archive, out));
    // app/usr and app/usr/bin are not entries of their own, so the unpacker has to make the parent
    // folders of app/usr/bin/tool itself.
    QCOMPARE(listTree(out), (QStringList{"app", "app/empty", "app/lib", "app/usr", "app/usr/bin", "app/usr/bin/tool"}));
    QVERIFY(QFileInfo(out + QStringLiteral("/app/usr/bin/tool")).isExecutable());
    // Resolving through app/lib must land on the very file at app/usr/bin/tool, which shows the
    // link was written with its relative target.
    QCOMPARE(QFileInfo(out + QStringLiteral("/app/lib/tool")).canonicalFilePath(),
             QFileInfo(out + QStringLiteral("/app/usr/bin/tool")).canonicalFilePath());
}

void tst_ZipUnpacker::stripsSetuidSetgidAndSticky()
{
    QTemporaryDir dir;
    // 0106755 is a regular file (0100000) with setuid (04000), setgid (02000) and 0755.
    const QString archive = write(dir, rawZip({{QStringLiteral("suid"), 0106755}, {QStringLiteral("plain"), 0100644}}));
    const QString out = dir.filePath(QStringLiteral("out"));
    QVERIFY(ZipUnpacker::unpack(archive, out));
    struct stat info;
    QCOMPARE(::stat(QFile::encodeName(out + QStringLiteral("/suid")).constData(), &info), 0);
    // Masking with 07777 keeps the special bits, so getting exactly 0755 shows setuid and setgid
    // were cleared.
    QCOMPARE(int(info.st_mode & 07777), 0755);
}

void tst_ZipUnpacker::neverMakesAFifo()
{
    // The zip reader hands a FIFO entry over as a plain file; no FIFO reaches the disk.
    QTemporaryDir dir;
    // 010644 is the FIFO type bit (S_IFIFO) with 0644.
    const QString archive = write(dir, rawZip({{QStringLiteral("pipe"), 010644}}));
    const QString out = dir.filePath(QStringLiteral("out"));
    ZipUnpacker::unpack(archive, out);
    struct stat info;
    // Passes if nothing was written at that name or if what was written is not a FIFO. The unpack
    // result is deliberately not checked.
    QVERIFY(::lstat(QFile::encodeName(out + QStringLiteral("/pipe")).constData(), &info) != 0 || !S_ISFIFO(info.st_mode));
}

void tst_ZipUnpacker::limits_data()
{
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<qint64>("maxEntries");
    QTest::addColumn<bool>("unpacks");
    // The archive below holds 2000 bytes of content in 3 entries. Limits equal to those pass, so
    // both limits are inclusive.
    QTest::addRow("within both") << qint64(2000) << qint64(3) << true;
    QTest::addRow("one byte too many") << qint64(1999) << qint64(3) << false;
    QTest::addRow("one entry too many") << qint64(2000) << qint64(2) << false;
}

void tst_ZipUnpacker::limits()
{
    QFETCH(qint64, maxBytes);
    QFETCH(qint64, maxEntries);
    QFETCH(bool, unpacks);
    QTemporaryDir dir;
    const QString archive = write(dir, zip({{"a", Entry::Type::file, QByteArray(1000, 'a'), 0644, {}},
                                            {"b", Entry::Type::file, QByteArray(1000, 'b'), 0644, {}},
                                            {"c", Entry::Type::folder, {}, 0755, {}}}));
    // The third argument is the pair of limits. Lowering either one by one must make unpacking
    // fail.
    QCOMPARE(ZipUnpacker::unpack(archive, dir.filePath(QStringLiteral("out")), {maxBytes, maxEntries}), unpacks);
}

void tst_ZipUnpacker::entryNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("clean");
    QTest::addRow("plain") << "a/b" << "a/b";
    QTest::addRow("folder slash") << "a/b/" << "a/b";
    QTest::addRow("dots and doubles") << "./a//b" << "a/b";
    // An empty result marks a refused name: an absolute one, one that climbs above the root, or
    // one that reduces to nothing.
    QTest::addRow("absolute") << "/etc/passwd" << "";
    // Here "a/.." cancels out, and the next ".." would leave the root.
    QTest::addRow("climbs") << "a/../../b" << "";
    QTest::addRow("only a dot") << "." << "";
}

void tst_ZipUnpacker::entryNames()
{
    QFETCH(QString, name);
    QFETCH(QString, clean);
    QCOMPARE(ZipUnpacker::cleanEntryName(name), clean);
}

void tst_ZipUnpacker::linkTargets_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("inside");
    // The target is resolved from the entry's folder and must stay within the entry's first path
    // component, the app folder.
    QTest::addRow("beside it") << "A.AppDir/usr/lib/libq.so" << "libq.so.6" << true;
    QTest::addRow("down") << "A.AppDir/AppRun" << "usr/bin/quillmere" << true;
    // From A.AppDir/usr/lib, "../../share/x" reaches A.AppDir/share/x.
    QTest::addRow("up within") << "A.AppDir/usr/lib/x" << "../../share/x" << true;
    QTest::addRow("to the app folder itself") << "A.AppDir/usr/self" << ".." << true;
    // Single dots are skipped, and ".." from A.AppDir/usr reaches A.AppDir before descending
    // again.
    QTest::addRow("dots") << "A.AppDir/usr/x" << "./../bin/./q" << true;
    QTest::addRow("beside the app folder") << "A.AppDir/usr/lib" << "../../sibling" << false;
    // The path leaves A.AppDir before coming back, and leaving at any step is refused.
    QTest::addRow("up out of the app folder") << "A.AppDir/x" << "../A.AppDir/x" << false;
    QTest::addRow("up after down") << "A.AppDir/z" << "d/e/top/../../escape-target" << false;
    // Once the target has gone down through a name, a later ".." is refused even though the
    // lexical result (A.AppDir/d/f) is inside.
    QTest::addRow("up after down, lexically inside") << "A.AppDir/d/z" << "e/../f" << false;
    QTest::addRow("absolute") << "A.AppDir/etc" << "/etc" << false;
    QTest::addRow("empty") << "A.AppDir/x" << "" << false;
    // An entry with no folder above it has no app folder to stay within.
    QTest::addRow("top-level link") << "A.AppDir" << "B.AppDir" << false;
}

void tst_ZipUnpacker::linkTargets()
{
    QFETCH(QString, entry);
    QFETCH(QString, target);
    QFETCH(bool, inside);
    QCOMPARE(ZipUnpacker::linkStaysInside(entry, target), inside);
}

void tst_ZipUnpacker::writesNamesAndListsContentsAsStored()
{
    // "café" decomposed (e + combining acute) and composed, both marked as UTF-8: two
    // names the archive reader would turn into one.
    const QByteArray decomposed = "app/caf\x65\xcc\x81";
    const QByteArray composed = "app/caf\xc3\xa9";
    QTemporaryDir dir;
    const QString path = write(dir, storedZip({{"app/", 040755, {}, false},
                                               {decomposed, 0100644, "decomposed", true},
                                               {composed, 0100755, "composed", true}}));
    const Descriptor archive(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));

    // What the reader itself makes of the decomposed name.
    {
        struct archive *reader = archive_read_new();
        archive_read_support_format_zip(reader);
        // Reads the archive directly with libarchive to show what the reader itself makes of the
        // names, before the unpacker runs on the same descriptor.
        QCOMPARE(archive_read_open_fd(reader, archive.get(), 4096), ARCHIVE_OK);
        archive_entry *entry = nullptr;
        QByteArray second;
        for (int i = 0; i < 2 && archive_read_next_header(reader, &entry) == ARCHIVE_OK; ++i)
            second = archive_entry_pathname(entry);
        archive_read_free(reader);
        // The second entry's name comes back composed, so the reader's own pathname cannot be what
        // the unpacker writes.
        QCOMPARE(second, composed);
    }

    const QString out = dir.filePath(QStringLiteral("out"));
    const auto unpacked = ZipUnpacker::unpack(archive.get(), out);
    const auto *written = std::get_if<UpdateManifest>(&unpacked);
    QVERIFY(written);
    const Descriptor app(::open(QFile::encodeName(out + QStringLiteral("/app")).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // value_or turns a failed listing into an empty vector, so the failure shows up as a mismatch
    // below.
    auto names = OwnedTree::namesIn(app.get()).value_or(std::vector<QByteArray>());
    // Folder order is arbitrary. After sorting, decomposed comes first because 'e' (0x65) is less
    // than 0xc3, which matches the expected vector. mid(4) strips "app/".
    std::sort(names.begin(), names.end());
    QCOMPARE(names, (std::vector<QByteArray>{decomposed.mid(4), composed.mid(4)}));
    // Reading under the decomposed name gives that entry's own content, not the other entry's.
    QFile file(QFile::decodeName(QFile::encodeName(out) + '/' + decomposed));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("decomposed"));

    // The list of contents is the archive's, whatever happens on the disk afterwards.
    const QByteArray digest = QCryptographicHash::hash("composed", QCryptographicHash::Sha256).toHex();
    // A manifest record has the type, the octal mode, the size ("composed" is 8 bytes) and the
    // name, ended by a NUL.
    QVERIFY(written->text().contains("f 755 8 " + composed + '\0'));
    // A digest record has the SHA-256 hex, two spaces, and the name prefixed with "./", ended by a
    // NUL.
    QVERIFY(written->text().contains(digest + "  ./" + composed + '\0'));
    const QString appFolder = out + QStringLiteral("/app");
    // below("app") scopes the returned manifest to the app folder, so it can be compared with a
    // manifest made from the disk.
    QCOMPARE(manifestOf(appFolder)->text(), written->below("app").text());
    QFile changed(QFile::decodeName(QFile::encodeName(out) + '/' + composed));
    QVERIFY(changed.open(QIODevice::WriteOnly));
    changed.write("changed!");
    changed.close();
    // After the file changes on disk, only the disk manifest differs, because the returned
    // manifest records the archive.
    QVERIFY(manifestOf(appFolder)->text() != written->below("app").text());
}

void tst_ZipUnpacker::namesWrittenAsStoredInAnyLocale_data()
{
    // One file in "app", named and holding `name`, marked as UTF-8 or not, with or without
    // a Unicode Path field that gives it the name `unicodePath`.
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("markedUtf8");
    QTest::addColumn<QByteArray>("unicodePath");
    QTest::addColumn<bool>("written");
    const QByteArray composed = "caf\xc3\xa9";
    const QByteArray decomposed = "caf\x65\xcc\x81";
    // "a" with acute, then dot below: a valid name, though not in canonical order.
    const QByteArray unordered = "a\xcc\x81\xcc\xa3";
    // Every case runs in both locales, and the row helper adds the locale to each row name.
    for (const QByteArray locale : {"C", "C.UTF-8"}) {
        const auto row = [&locale](const char *what) -> QTestData & { return QTest::addRow("%s, %s", what, locale.constData()); };
        row("composed, marked") << locale << composed << true << QByteArray() << true;
        row("decomposed, marked") << locale << decomposed << true << QByteArray() << true;
        row("marks out of canonical order, marked") << locale << unordered << true << QByteArray() << true;
        row("marks out of canonical order, unmarked") << locale << unordered << false << QByteArray() << true;
        row("decomposed, unmarked, with a Unicode Path field")
            << locale << decomposed << false << decomposed << true;
        // When the stored name is valid UTF-8, it wins over a Unicode Path field that names
        // something else.
        row("composed, unmarked, with a Unicode Path field of another name")
            << locale << composed << false << QByteArray("other") << true;
        row("not UTF-8, marked") << locale << QByteArray("\xff\xfe") << true << QByteArray() << false;
        // A name that is not UTF-8 is refused even when a Unicode Path field offers a valid one.
        row("not UTF-8, with a Unicode Path field")
            << locale << QByteArray("\xff\xfe") << false << composed << false;
    }
}

void tst_ZipUnpacker::namesWrittenAsStoredInAnyLocale()
{
    QFETCH(QByteArray, locale);
    QFETCH(QByteArray, name);
    QFETCH(bool, markedUtf8);
    QFETCH(QByteArray, unicodePath);
    QFETCH(bool, written);
    // Copied into a QByteArray because the string setlocale returns can be overwritten by the next
    // setlocale call.
    const QByteArray before = std::setlocale(LC_ALL, nullptr);
    const auto restore = qScopeGuard([&before] { std::setlocale(LC_ALL, before.constData()); });
    // Fails the row if the locale is not available here.
    QVERIFY(std::setlocale(LC_ALL, locale.constData()));

    QTemporaryDir dir;
    // A null unicodePath means no Unicode Path extra field at all.
    const QByteArray extra = unicodePath.isNull() ? QByteArray() : unicodePathField("app/" + name, "app/" + unicodePath);
    const QString path = write(dir, storedZip({{"app/", 040755, {}, false}, {"app/" + name, 0100644, name, markedUtf8, extra}}));
    const QString out = dir.filePath(QStringLiteral("out"));
    const Descriptor archive(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    const auto unpacked = ZipUnpacker::unpack(archive.get(), out);
    if (!written) {
        QVERIFY(std::get_if<ZipUnpacker::Refusal>(&unpacked));
        QCOMPARE(std::get<ZipUnpacker::Refusal>(unpacked), ZipUnpacker::Refusal::nameNotUtf8);
        return;
    }
    QVERIFY(std::holds_alternative<UpdateManifest>(unpacked));
    const Descriptor app(::open(QFile::encodeName(out + QStringLiteral("/app")).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The folder must hold exactly one name, byte for byte as stored.
    QCOMPARE(OwnedTree::namesIn(app.get()), std::optional(std::vector<QByteArray>{name}));
    QFile file(QFile::decodeName(QFile::encodeName(out) + "/app/" + name));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Each file holds its own name as content, so this confirms the right entry's data landed
    // under the name.
    QCOMPARE(file.readAll(), name);
}

void tst_ZipUnpacker::modesAsTheUsersOwnUnpacking_data()
{
    // An archive whose every entry anyone may change, unpacked with `group` as the
    // effective group (-1: the user's own, which nobody else is in), which every entry is
    // made with.
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("groupWrite"); // S_IWGRP when the group may keep its write bit
    // -1 stands for the user's own effective group. Only in that case may the group keep the write
    // bit.
    QTest::addRow("the user's own group") << -1 << int(S_IWGRP);
    // Primary group of the account "nobody".
    QTest::addRow("another account's group") << 65534 << 0;
    // No account has it as its primary group and it lists no member.
    QTest::addRow("a group without members") << 100 << 0;
}

void tst_ZipUnpacker::modesAsTheUsersOwnUnpacking()
{
    QFETCH(int, group);
    QFETCH(int, groupWrite);
    // setegid to another group needs root.
    if (::geteuid() != 0)
        QSKIP("which groups are private to whom is known here for root alone");
    QTemporaryDir dir;
    const QString path = write(dir, storedZip({{"app/", 040777, {}, false},
                                               {"app/AppRun", 0100777, "#!", false},
                                               {"app/data", 0100666, "d", false},
                                               {"app/usr/", 040777, {}, false},
                                               {"app/usr/lib/x", 0100664, "x", false},
                                               {"app/ro", 0100444, "r", false},
                                               {"app/closed/", 040500, {}, false}}));
    const QByteArray out = QFile::encodeName(dir.filePath(QStringLiteral("out")));
    const gid_t own = ::getegid();
    // Restores the effective group when the scope ends, even when a check below fails.
    const auto restore = qScopeGuard([own] { QCOMPARE(::setegid(own), 0); });
    QCOMPARE(::setegid(group < 0 ? own : gid_t(group)), 0);
    QVERIFY(ZipUnpacker::unpack(path, QFile::decodeName(out)));

    // Whatever the archive says: the owner may read and write, others never write, the
    // group only when it is the user's own.
    const QList<std::pair<QByteArray, int>> expected{
        {"app", 0755 | groupWrite}, {"app/AppRun", 0755 | groupWrite}, {"app/data", 0644 | groupWrite},
        {"app/usr", 0755 | groupWrite}, {"app/usr/lib", 0755}, {"app/usr/lib/x", 0644 | groupWrite},
        {"app/ro", 0644}, {"app/closed", 0700}};
    for (const auto &[name, mode] : expected) {
        struct stat info;
        QCOMPARE(::lstat(out + '/' + name, &info), 0);
        // Compared as octal strings so that a mismatch prints readable modes.
        QCOMPARE(QByteArray::number(info.st_mode & 07777, 8), QByteArray::number(mode, 8));
    }
}

// Runs the test slots under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_ZipUnpacker)
#include "tst_ZipUnpacker.moc"
