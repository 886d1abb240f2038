/*
 * Drives the recorded tour as a chain of coroutines. start() detaches a task that awaits play(),
 * which runs a Player over the stage and ends the event loop with its status. Player::play lets
 * the stage settle, makes the recorder, then awaits the five scenes in a fixed order. Each scene
 * captions and moves the virtual pointer through the recorder, and makes the visible change itself
 * through the store, the card or DemoMode. Every scene dereferences m_recorder, so none may run
 * before play() has made it.
 */
#include "DemoScript.h"

#include "DemoMode.h"
#include "DemoTicker.h"
#include "DemoViews.h"
#include "FakeMenuBar.h"
#include "ShareDraft.h"
#include "ShareStore.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>

namespace DemoScript {

namespace {

// Two colours handed to DemoRecorder::make as they stand, together with the stage's folder and
// region.
const QList<QColor> backdrop{QColor::fromRgbF(0.2, 0.5, 0.93), QColor::fromRgbF(0.13, 0.27, 0.62)};

// Flushed at once so that the line is out before QCoreApplication::exit ends the process.
void fail(const QString &message)
{
    std::fputs((QStringLiteral("demo failed: ") + message + QLatin1Char('\n')).toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

// The card and the bar's pressed icon change together, so the icon looks pressed exactly while the
// card is shown; the card drops 10 points as it fades in.
void setCardOpen(QWidget *card, bool open)
{
    if (open)
        DemoMode::show(card, 10);
    else
        DemoMode::hide(card);
    FakeMenuBar::setHighlighted(open);
}

// One run of the script: the stage, the store and the recorder, scene by scene.
class Player
{
public:
    // Takes the clock from the recording options when they give one, and the steady clock
    // otherwise; m_recorder stays empty until play() has made it.
    explicit Player(const Stage &stage)
        : m_stage(stage)
        , m_store(*stage.store)
        , m_clock(stage.recording.clock ? stage.recording.clock : DemoClock::steady())
    {
    }

    DemoTask<int> play();

private:
    // A pause that is not part of the recorder's log.
    DemoClock::Pause pause(double seconds) { return m_clock->pause(seconds, qApp); }
    DemoTask<> click(const QString &anchor, double duration);

    DemoTask<> sceneLines();
    DemoTask<> sceneDrop();
    DemoTask<> sceneRoutes();
    DemoTask<> sceneAddLine();
    DemoTask<> sceneLog();

    Stage m_stage;
    ShareStore &m_store;
    std::shared_ptr<DemoClock> m_clock;
    std::unique_ptr<DemoRecorder> m_recorder;
};

DemoTask<> Player::click(const QString &anchor, double duration)
{
    // Anchors are laid out again first, so that the pointer aims at where the anchor is now and
    // not where it was before a window moved or appeared.
    DemoMode::refreshAnchors();
    co_await m_recorder->click(anchor, duration);
}

DemoTask<> Player::sceneLines()
{
    m_recorder->caption(QStringLiteral("Every share is a live line"));
    co_await m_recorder->moveToAnchor(QStringLiteral("board-Projects"), 1.0);
    co_await m_recorder->wait(2.6);
}

DemoTask<> Player::sceneDrop()
{
    m_recorder->caption(QStringLiteral("Drops reconnect on their own"));
    // Without a "Finance" line this scene only shows its caption and waits 1.6 s.
    if (const std::optional<ShareSpec> line = m_store.share(QStringLiteral("Finance"))) {
        co_await m_recorder->moveToAnchor(QStringLiteral("board-Finance"), 0.8);
        // Quieting the server keeps the ticker's samples out of the probes without a latency that
        // follow; the key is released only after the 41 ms probe.
        DemoMode::quiet.insert(line->serverKey());
        // Two probes without a latency come before demoDropped, then four more 0.45 s apart.
        m_store.demoProbe(*line, std::nullopt);
        co_await pause(0.45);
        m_store.demoProbe(*line, std::nullopt);
        m_store.demoDropped(*line);
        for (int i = 0; i < 4; ++i) {
            co_await pause(0.45);
            m_store.demoProbe(*line, std::nullopt);
        }
        co_await m_recorder->wait(0.6);
        m_store.demoProbe(*line, 41.0);
        DemoMode::quiet.remove(line->serverKey());
        co_await m_recorder->wait(1.7);
        m_store.demoMounted(*line, 2.0, 0.74);
        m_store.showToast(QStringLiteral("Finance is back"), QStringLiteral("arrow.triangle.2.circlepath"),
                          ToastTint::blue);
    }
    co_await m_recorder->wait(1.6);
}

DemoTask<> Player::sceneRoutes()
{
    m_recorder->caption(QStringLiteral("Switch routes, lines follow"));
    co_await click(QStringLiteral("menuBarIcon"), 0.7);
    setCardOpen(m_stage.card, true);
    co_await m_recorder->wait(0.9);
    co_await click(QStringLiteral("route-Home"), 0.7);

    const QList<Profile> routes = m_store.profiles();
    const auto home = std::find_if(routes.begin(), routes.end(),
                                   [](const Profile &route) { return route.name == QLatin1String("Home"); });
    // Without a "Home" route nothing is switched, and the scene just waits and closes the card.
    if (home != routes.end()) {
        // Taken before the switch: a line counts as mounted even if the switch changes it.
        QSet<QUuid> wasMounted;
        // A runtime entry that has a volume is what counts as mounted here.
        for (auto entry = m_store.runtime().cbegin(); entry != m_store.runtime().cend(); ++entry) {
            if (entry->volume)
                wasMounted.insert(entry.key());
        }
        m_store.activate(*home);
        co_await m_recorder->wait(0.5);
        const QList<ShareSpec> lines = m_store.shares();
        // Ejects only the lines that were mounted before and are not in Home; for example, with A
        // and B mounted and Home holding B, only A is ejected, then 0.12 s passes.
        for (const ShareSpec &line : lines) {
            if (!wasMounted.contains(line.id) || home->shareIDs.contains(line.id))
                continue;
            m_store.demoEjected(line);
            co_await pause(0.12);
        }
        co_await m_recorder->wait(1.0);
        if (const std::optional<ShareSpec> drop = m_store.share(QStringLiteral("Client Drop")))
            m_store.demoMounted(*drop, 1.0, 0.62);
    }
    co_await m_recorder->wait(1.6);

    // The card closes and the icon is released before the main window is raised, because the next
    // scene clicks inside that window.
    setCardOpen(m_stage.card, false);
    DemoMode::bringToFront();
    co_await m_recorder->wait(0.4);
}

DemoTask<> Player::sceneAddLine()
{
    m_recorder->caption(QStringLiteral("Add a line by address"));
    co_await click(QStringLiteral("addLine"), 0.7);
    // A request without a spec; the sheet host in DemoViews presents it as an editor sheet.
    m_store.setEditor(ShareEditorRequest::make(std::nullopt));
    co_await m_recorder->wait(0.8);
    co_await click(QStringLiteral("addressBar"), 0.5);
    // The recorder hands text to the editor's field through DemoViews::typeAddress, with 0.04 as
    // its pacing argument.
    co_await m_recorder->type(demoAddress, [](const QString &typed) { DemoViews::typeAddress(typed); }, 0.04);
    co_await m_recorder->wait(0.9);
    co_await click(QStringLiteral("saveConnect"), 0.6);

    // The saved line is built from demoAddress itself and is not read back from the editor; if the
    // draft gives no spec, the editor stays open and nothing is saved.
    const ShareDraft draft{demoAddress, QString(), false, true};
    if (const std::optional<ShareSpec> spec = draft.spec(QUuid::createUuid())) {
        // Dropping the request first makes the sheet host dismiss the editor before the new line
        // appears.
        m_store.setEditor(std::nullopt);
        m_store.upsert(*spec, std::nullopt);
        m_store.mount(*spec);
    }
    if (QWidget *focused = m_stage.main->focusWidget())
        focused->clearFocus();
    co_await m_recorder->wait(1.2);
    // A line named "Renders" (the share in demoAddress) is shown mounted when one exists;
    // otherwise the scene only waits.
    if (const std::optional<ShareSpec> renders = m_store.share(QStringLiteral("Renders")))
        m_store.demoMounted(*renders, 8.0, 3.1);
    co_await m_recorder->wait(1.2);
}

DemoTask<> Player::sceneLog()
{
    m_recorder->caption(QStringLiteral("Every drop and recovery, logged"));
    co_await click(QStringLiteral("page-activity"), 0.7);
    m_store.setPage(ManagerPage::activity);
    co_await m_recorder->wait(3.2);
}

DemoTask<int> Player::play()
{
    // These unlogged pauses, 1.7 s in all, come before the recorder exists; the main window is
    // raised before capture begins.
    co_await pause(1.4);
    DemoMode::bringToFront();
    co_await pause(0.3);

    // make returns either a recorder or a Failure; on a Failure nothing is recorded and the status
    // is 1.
    DemoRecorder::Made made = DemoRecorder::make(m_stage.folder, m_stage.region, 30, backdrop, m_stage.recording);
    if (const auto *failure = std::get_if<DemoRecorder::Failure>(&made)) {
        fail(failure->message);
        co_return 1;
    }
    m_recorder = std::move(std::get<std::unique_ptr<DemoRecorder>>(made));
    m_recorder->start();
    co_await m_recorder->wait(0.4);

    co_await sceneLines();
    co_await sceneDrop();
    co_await sceneRoutes();
    co_await sceneAddLine();
    co_await sceneLog();

    // Cancelling the ticker stops further passes from reaching the store while the recording is
    // finished; a stage without a ticker skips this step.
    if (m_stage.ticker)
        m_stage.ticker->cancel();
    // finish gets the demo's name and yields a Failure only when finishing did not succeed.
    if (const std::optional<DemoRecorder::Failure> failure = co_await m_recorder->finish(name)) {
        fail(failure->message);
        co_return 1;
    }
    co_return 0;
}

} // namespace

DemoTask<int> play(Stage stage)
{
    // The Player lives in this coroutine's frame, so it outlives every scene it awaits.
    Player player(stage);
    co_return co_await player.play();
}

void start(Stage stage)
{
    // The stage is a parameter of the lambda coroutine, not a capture, so it moves into the
    // coroutine frame; a capture would dangle once the temporary lambda is gone.
    startDetached([](Stage stage) -> DemoTask<> {
        const int status = co_await play(std::move(stage));
        QCoreApplication::exit(status);
    }(std::move(stage)));
}

} // namespace DemoScript
