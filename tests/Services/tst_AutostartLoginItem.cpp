/*
 * Tests AutostartLoginItem, which writes, reads and removes a desktop autostart entry. execValue()
 * is checked against an expected Exec string, and also by splitting that string back the way a
 * session does through GLib, so the quoting has to round-trip. The other tests use a temporary
 * folder to check writing an entry, removing it, which existing entries count as enabled, and the
 * error given when the folder cannot be made.
 */
#include "AutostartLoginItem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <glib.h>

namespace {

// Splits an Exec value back into arguments as a desktop session does: the string escapes
// of the key file, then the quoting rules, then "%%" back to "%".
QStringList splitExec(const QString &exec)
{
    // Wrapping the value in a minimal key file lets GLib undo the key-file escapes, such as \n and
    // \\, before the shell parsing.
    const QByteArray file = "[Desktop Entry]\nExec=" + exec.toUtf8() + "\n";
    g_autoptr(GKeyFile) keyFile = g_key_file_new();
    if (!g_key_file_load_from_data(keyFile, file.constData(), file.size(), G_KEY_FILE_NONE, nullptr))
        return {QStringLiteral("<unreadable key file>")};
    g_autofree gchar *value = g_key_file_get_string(keyFile, "Desktop Entry", "Exec", nullptr);
    g_auto(GStrv) argv = nullptr;
    // A null value or a parse failure gives one marker argument. The comparison then fails and
    // shows which step broke.
    if (!value || !g_shell_parse_argv(value, nullptr, &argv, nullptr))
        return {QStringLiteral("<unparsable>")};
    QStringList arguments;
    for (gchar **argument = argv; *argument; ++argument)
        arguments << QString::fromUtf8(*argument).replace(QStringLiteral("%%"), QStringLiteral("%"));
    return arguments;
}

void write(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    // QVERIFY returns only from this void helper. A failed open is still recorded, but the calling
    // test goes on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

} // namespace

class TestAutostartLoginItem : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void execValue_data();
    void execValue();
    void entryRoundTrip();
    void offRemovesTheEntry();
    void skippedEntries_data();
    void skippedEntries();
    void unwritableFolderIsReported();
};

void TestAutostartLoginItem::execValue_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("exec");

    QTest::addRow("plain path") << QStringList{"/usr/bin/quillmere"} << R"(/usr/bin/quillmere)";
    QTest::addRow("space") << QStringList{"/opt/My Apps/quillmere"} << R"("/opt/My Apps/quillmere")";
    QTest::addRow("double quote") << QStringList{R"(/opt/a"b/q)"} << R"("/opt/a\\"b/q")";
    QTest::addRow("backslash") << QStringList{R"(/opt/a\b/q)"} << R"("/opt/a\\\\b/q")";
    QTest::addRow("dollar") << QStringList{"/opt/$HOME/q"} << R"("/opt/\\$HOME/q")";
    QTest::addRow("backtick") << QStringList{"/opt/`id`/q"} << R"("/opt/\\`id\\`/q")";
    // Percent is left unquoted but doubled, since a lone % begins a field code such as %u in an
    // Exec value.
    QTest::addRow("percent") << QStringList{"/opt/100%u/q"} << R"(/opt/100%%u/q)";
    QTest::addRow("single quote") << QStringList{"/opt/it's/q"} << R"("/opt/it's/q")";
    QTest::addRow("semicolon and ampersand") << QStringList{"/opt/a;b&c/q"} << R"("/opt/a;b&c/q")";
    // The raw string holds backslash-n and backslash-t as key-file escapes. GLib turns them back
    // into a newline and a tab, and they survive inside the quotes.
    QTest::addRow("newline and tab") << QStringList{"/opt/a\nb\tc/q"} << R"("/opt/a\nb\tc/q")";
    // The empty argument is written as "" so it is not lost when the value is split.
    QTest::addRow("several arguments") << QStringList{"/usr/bin/quillmere", "--x", ""}
                                       << R"(/usr/bin/quillmere --x "")";
}

void TestAutostartLoginItem::execValue()
{
    QFETCH(QStringList, arguments);
    const QString exec = AutostartLoginItem::execValue(arguments);
    QTEST(exec, "exec");
    QCOMPARE(splitExec(exec), arguments);
}

void TestAutostartLoginItem::entryRoundTrip()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/config/autostart";
    // One argument that mixes spaces, double quotes, a dollar sign and a percent sign, all of
    // which the written file must escape.
    const QStringList command{dir.path() + "/My \"Apps\"/quillmere $1 100%"};
    AutostartLoginItem item("org.example.Quillmere", command, folder);
    QVERIFY(!item.isEnabled());

    // set() returns nullopt on success, or an error message.
    QCOMPARE(item.set(true), std::nullopt);

    QCOMPARE(item.entryPath(), folder + "/org.example.Quillmere.desktop");
    QVERIFY(item.isEnabled());
    g_autoptr(GKeyFile) keyFile = g_key_file_new();
    QVERIFY(g_key_file_load_from_file(keyFile, QFile::encodeName(item.entryPath()).constData(), G_KEY_FILE_NONE, nullptr));
    g_autofree gchar *type = g_key_file_get_string(keyFile, "Desktop Entry", "Type", nullptr);
    QCOMPARE(type, "Application");
    // get_value returns the still-escaped text, which splitExec unescapes itself. get_string would
    // unescape it a second time.
    g_autofree gchar *exec = g_key_file_get_value(keyFile, "Desktop Entry", "Exec", nullptr);
    QCOMPARE(splitExec(QString::fromUtf8(exec)), command);

    // A second set(true) must succeed and leave exactly one file. Any other file, hidden or not,
    // fails the check.
    QCOMPARE(item.set(true), std::nullopt);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"org.example.Quillmere.desktop"});
}

void TestAutostartLoginItem::offRemovesTheEntry()
{
    QTemporaryDir dir;
    AutostartLoginItem item("quillmere", {"/usr/bin/quillmere"}, dir.path());
    // Turning off an item that has no entry still succeeds.
    QCOMPARE(item.set(false), std::nullopt);
    QCOMPARE(item.set(true), std::nullopt);

    QCOMPARE(item.set(false), std::nullopt);

    QVERIFY(!QFile::exists(item.entryPath()));
    QVERIFY(!item.isEnabled());
}

void TestAutostartLoginItem::skippedEntries_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("enabled");

    QTest::addRow("plain") << QByteArray("[Desktop Entry]\nType=Application\nExec=q\n") << true;
    QTest::addRow("hidden") << QByteArray("[Desktop Entry]\nExec=q\nHidden=true\n") << false;
    QTest::addRow("switched off in the session settings")
        << QByteArray("[Desktop Entry]\nExec=q\nX-GNOME-Autostart-enabled=false\n") << false;
    // Hidden only counts in the [Desktop Entry] group, so an action group's Hidden leaves the
    // entry enabled.
    QTest::addRow("hidden in another group") << QByteArray("[Desktop Entry]\nExec=q\n[Desktop Action x]\nHidden=true\n")
                                             << true;
}

void TestAutostartLoginItem::skippedEntries()
{
    QFETCH(QByteArray, contents);
    QTemporaryDir dir;
    AutostartLoginItem item("quillmere", {"q"}, dir.path());
    // The file is written directly, without set(), so isEnabled() is judged from its contents
    // alone.
    write(item.entryPath(), contents);
    QTEST(item.isEnabled(), "enabled");
}

void TestAutostartLoginItem::unwritableFolderIsReported()
{
    QTemporaryDir dir;
    // A regular file where the autostart folder should be means the folder cannot be created.
    write(dir.path() + "/autostart", "a file where the folder should be");
    AutostartLoginItem item("quillmere", {"q"}, dir.path() + "/autostart");

    const std::optional<QString> error = item.set(true);

    QVERIFY(error.has_value());
    // The message must name the folder. qPrintable shows it when the check fails.
    QVERIFY2(error->contains(dir.path() + "/autostart"), qPrintable(*error));
    QVERIFY(!item.isEnabled());
}

QTEST_GUILESS_MAIN(TestAutostartLoginItem)
#include "tst_AutostartLoginItem.moc"
