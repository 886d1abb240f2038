#include "DemoScript.h"

#include "DemoMode.h"
#include "DemoRecorder.h"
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

const QList<QColor> backdrop{QColor::fromRgbF(0.2, 0.5, 0.93), QColor::fromRgbF(0.13, 0.27, 0.62)};

DemoClock::Pause pause(double seconds)
{
    return DemoClock::steady()->pause(seconds, qApp);
}

void fail(const QString &message)
{
    std::fputs((QStringLiteral("demo failed: ") + message + QLatin1Char('\n')).toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

void setCardOpen(QWidget *card, bool open)
{
    if (open)
        DemoMode::show(card, 10);
    else
        DemoMode::hide(card);
    FakeMenuBar::setHighlighted(open);
}

DemoTask<> click(DemoRecorder &recorder, const QString &anchor, double duration)
{
    DemoMode::refreshAnchors();
    co_await recorder.click(anchor, duration);
}

DemoTask<> sceneLines(DemoRecorder &recorder)
{
    recorder.caption(QStringLiteral("Every share is a live line"));
    co_await recorder.moveToAnchor(QStringLiteral("board-Projects"), 1.0);
    co_await recorder.wait(2.6);
}

DemoTask<> sceneDrop(DemoRecorder &recorder, ShareStore &store)
{
    recorder.caption(QStringLiteral("Drops reconnect on their own"));
    if (const std::optional<ShareSpec> line = store.share(QStringLiteral("Finance"))) {
        co_await recorder.moveToAnchor(QStringLiteral("board-Finance"), 0.8);
        DemoMode::quiet.insert(line->serverKey());
        store.demoProbe(*line, std::nullopt);
        co_await pause(0.45);
        store.demoProbe(*line, std::nullopt);
        store.demoDropped(*line);
        for (int i = 0; i < 4; ++i) {
            co_await pause(0.45);
            store.demoProbe(*line, std::nullopt);
        }
        co_await recorder.wait(0.6);
        store.demoProbe(*line, 41.0);
        DemoMode::quiet.remove(line->serverKey());
        co_await recorder.wait(1.7);
        store.demoMounted(*line, 2.0, 0.74);
        store.showToast(QStringLiteral("Finance is back"), QStringLiteral("arrow.triangle.2.circlepath"), ToastTint::blue);
    }
    co_await recorder.wait(1.6);
}

DemoTask<> sceneRoutes(DemoRecorder &recorder, ShareStore &store, const Stage &stage)
{
    recorder.caption(QStringLiteral("Switch routes, lines follow"));
    co_await click(recorder, QStringLiteral("menuBarIcon"), 0.7);
    setCardOpen(stage.card, true);
    co_await recorder.wait(0.9);
    co_await click(recorder, QStringLiteral("route-Home"), 0.7);

    const auto &routes = store.profiles();
    const auto home = std::find_if(routes.begin(), routes.end(),
                                   [](const Profile &route) { return route.name == QLatin1String("Home"); });
    if (home != routes.end()) {
        const Profile route = *home;
        QSet<QUuid> wasMounted;
        for (auto entry = store.runtime().cbegin(); entry != store.runtime().cend(); ++entry) {
            if (entry->volume)
                wasMounted.insert(entry.key());
        }
        store.activate(route);
        co_await recorder.wait(0.5);
        const QList<ShareSpec> lines = store.shares();
        for (const ShareSpec &line : lines) {
            if (!wasMounted.contains(line.id) || route.shareIDs.contains(line.id))
                continue;
            store.demoEjected(line);
            co_await pause(0.12);
        }
        co_await recorder.wait(1.0);
        if (const std::optional<ShareSpec> drop = store.share(QStringLiteral("Client Drop")))
            store.demoMounted(*drop, 1.0, 0.62);
    }
    co_await recorder.wait(1.6);

    setCardOpen(stage.card, false);
    DemoMode::bringToFront();
    co_await recorder.wait(0.4);
}

DemoTask<> sceneAddLine(DemoRecorder &recorder, ShareStore &store, const Stage &stage)
{
    recorder.caption(QStringLiteral("Add a line by address"));
    co_await click(recorder, QStringLiteral("addLine"), 0.7);
    store.setEditor(ShareEditorRequest::make(std::nullopt));
    co_await recorder.wait(0.8);
    co_await click(recorder, QStringLiteral("addressBar"), 0.5);
    co_await recorder.type(demoAddress, [](const QString &typed) { DemoViews::typeAddress(typed); }, 0.04);
    co_await recorder.wait(0.9);
    co_await click(recorder, QStringLiteral("saveConnect"), 0.6);

    const ShareDraft draft{demoAddress, QString(), false, true};
    if (const std::optional<ShareSpec> spec = draft.spec(QUuid::createUuid())) {
        store.setEditor(std::nullopt);
        store.upsert(*spec, std::nullopt);
        store.mount(*spec);
    }
    if (QWidget *focused = stage.main->focusWidget())
        focused->clearFocus();
    co_await recorder.wait(1.2);
    if (const std::optional<ShareSpec> renders = store.share(QStringLiteral("Renders")))
        store.demoMounted(*renders, 8.0, 3.1);
    co_await recorder.wait(1.2);
}

DemoTask<> sceneLog(DemoRecorder &recorder, ShareStore &store)
{
    recorder.caption(QStringLiteral("Every drop and recovery, logged"));
    co_await click(recorder, QStringLiteral("page-activity"), 0.7);
    store.setPage(ManagerPage::activity);
    co_await recorder.wait(3.2);
}

} // namespace

DemoTask<int> play(Stage stage)
{
    ShareStore &store = *stage.store;
    co_await pause(1.4);
    DemoMode::bringToFront();
    co_await pause(0.3);

    DemoRecorder::Made made = DemoRecorder::make(stage.folder, stage.region, 30, backdrop);
    if (const auto *failure = std::get_if<DemoRecorder::Failure>(&made)) {
        fail(failure->message);
        co_return 1;
    }
    const std::unique_ptr<DemoRecorder> recorder = std::move(std::get<std::unique_ptr<DemoRecorder>>(made));
    recorder->start();
    co_await recorder->wait(0.4);

    co_await sceneLines(*recorder);
    co_await sceneDrop(*recorder, store);
    co_await sceneRoutes(*recorder, store, stage);
    co_await sceneAddLine(*recorder, store, stage);
    co_await sceneLog(*recorder, store);

    stage.ticker->cancel();
    if (const std::optional<DemoRecorder::Failure> failure = co_await recorder->finish(name)) {
        fail(failure->message);
        co_return 1;
    }
    co_return 0;
}

void start(Stage stage)
{
    startDetached([](Stage stage) -> DemoTask<> {
        const int status = co_await play(stage);
        QCoreApplication::exit(status);
    }(stage));
}

} // namespace DemoScript
