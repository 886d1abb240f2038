// Snapshot mode run as a developer runs it: the editor's four shots and the guide's four
// pages are written in both appearances, at the sheets' sizes, and nothing else is touched.
#include <QColor>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestSheetSnapshots : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sheetsAreRendered();
};

void TestSheetSnapshots::sheetsAreRendered()
{
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString home = scratch.filePath(QStringLiteral("home"));
    const QString shots = scratch.filePath(QStringLiteral("shots/nested"));
    QVERIFY(QDir().mkpath(home));
    QVERIFY(QDir().mkpath(scratch.filePath(QStringLiteral("runtime"))));

    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), scratch.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QUILLMERE_SNAPSHOT_DIR"), shots);
    QProcess app;
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    app.start(QStringLiteral(QUILLMERE_BINARY), {});
    // A minute on a quiet machine; a busy one may take many times as long.
    QVERIFY2(app.waitForFinished(20 * 60 * 1000), "the application did not finish its shots in 20 minutes");
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);

    const QStringList editorShots{"editor-empty", "editor", "editor-incomplete", "editor-edit"};
    const QStringList guideShots{"welcome-1", "welcome-2", "welcome-3", "welcome-4"};
    for (const QString &label : {QStringLiteral("light"), QStringLiteral("dark")}) {
        for (const QString &shot : editorShots + guideShots) {
            const QString name = shot + u'-' + label + QStringLiteral(".png");
            QImage image(shots + u'/' + name);
            QVERIFY2(!image.isNull(), qPrintable(name));
            const QSize expected = editorShots.contains(shot) ? QSize(740, 520) : QSize(580, 480);
            QCOMPARE(image.size() / image.devicePixelRatio(), expected);
            // The sheet's own panel colour at its bottom left corner.
            const QColor corner = image.pixelColor(2, image.height() - 2);
            QCOMPARE(corner.lightness() > 128, label == QLatin1String("light"));
        }
    }
    // The store was in demo mode: no file of the user's was written.
    QVERIFY(!QFile::exists(home + QStringLiteral("/.local/share/Quillmere/shares.json")));
}

QTEST_GUILESS_MAIN(TestSheetSnapshots)
#include "tst_SheetSnapshots.moc"
