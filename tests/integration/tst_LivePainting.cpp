#include "LiveKit.h"
#include "LiveScreen.h"
#include "StopProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

// How Quillmere's frames reach a real X server (Xvfb with a window manager): a new user's
// first start, with the welcome guide open and its reconnecting line marching.

using namespace LiveScreen;

namespace {

// How long the program may take to show a window or repaint it: a busy machine takes many
// times what an idle one does.
constexpr int launchMs = 60000;

// The welcome guide is a sheet inside the manager window.
QImage grabGuide()
{
    return grabSheet(QSize(580, 480));
}

// The program's mappings of X shared-memory images: segments the server made (memfd) or
// System V ones.
QStringList sharedImages(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(no maps)")};
    QStringList found;
    for (const QByteArray &line : maps.readAll().split('\n'))
        if (line.contains("/memfd:xorg") || line.contains("/SYSV"))
            found.append(QString::fromLatin1(line));
    return found;
}

} // namespace

class TestLivePainting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void marchingFramesGoThroughTheSocket();

private:
    QProcess m_windowManager;
    QTemporaryDir m_home;
};

void TestLivePainting::initTestCase()
{
    if (!Live::haveSession())
        QSKIP("needs tests/integration/live-run");
    if (!output(QStringLiteral("xdpyinfo"), {QStringLiteral("-queryExtensions")}).contains(u"MIT-SHM"))
        QSKIP("this X server has no shared-memory images");
    QVERIFY(startWindowManager(m_windowManager));
    QVERIFY(m_home.isValid());
}

void TestLivePainting::cleanupTestCase()
{
    stopProcess(m_windowManager);
}

// Shared-memory frames make every repaint of the same strip wait on a round trip to the
// server; the guide's line repaints one sixteen times a second for as long as it is open.
void TestLivePainting::marchingFramesGoThroughTheSocket()
{
    QProcessEnvironment environment = userEnvironment(m_home.path());
    environment.remove(QStringLiteral("QT_XCB_NO_MITSHM"));
    environment.remove(QStringLiteral("QUILLMERE_REDUCE_MOTION"));
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    QProcess app;
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(QStringLiteral(QUILLMERE_EXECUTABLE), {});
    const auto stop = qScopeGuard([&app] { stopProcess(app); });
    QVERIFY(app.waitForStarted(launchMs));

    QTRY_VERIFY_WITH_TIMEOUT(findWindow(isManagerWindow).has_value(), launchMs);
    // The guide opens over the window and its line marches on: the picture changes again
    // and again, not once as a sheet that only appeared would.
    constexpr int changesWanted = 4;
    QImage last = grabGuide();
    int grabs = 0;
    int changes = 0;
    QElapsedTimer clock;
    clock.start();
    const bool marched = QTest::qWaitFor(
        [&] {
            ++grabs;
            const QImage now = grabGuide();
            if (now != last)
                ++changes;
            last = now;
            return changes >= changesWanted;
        },
        launchMs);
    QVERIFY2(marched, qPrintable(QStringLiteral("%1 grabs of the guide (%2x%3) over %4 ms, %5 of them changed")
                                     .arg(grabs)
                                     .arg(last.width())
                                     .arg(last.height())
                                     .arg(clock.elapsed())
                                     .arg(changes)));

    const QStringList shared = sharedImages(app.processId());
    QVERIFY2(shared.isEmpty(), qPrintable(shared.join(u'\n')));
}

int main(int argc, char *argv[])
{
    return LiveScreen::exec<TestLivePainting>(Live::haveSession(), "tst_LivePainting", argc, argv);
}

#include "tst_LivePainting.moc"
