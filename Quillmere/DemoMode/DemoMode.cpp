/*
 * Runs the demo when QUILLMERE_DEMO_DIR is set. `run` loads the demo store and builds three stage
 * windows, a fake menu bar, a hidden popover card and the main window, inside a 1440 × 900 stage
 * centred on the primary screen. It then primes the store and hands everything to DemoScript with
 * a running DemoTicker. `show` and `hide` animate windows in and out, and a global PointerShield
 * keeps the real pointer off the stage.
 */
#include "DemoMode.h"

#include "ApplicationAppearance.h"
#include "DemoAnchors.h"
#include "DemoKeyWindow.h"
#include "DemoScript.h"
#include "DemoTicker.h"
#include "DemoViews.h"
#include "FakeMenuBar.h"
#include "PopoverCard.h"
#include "ShareStore.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScreen>
#include <QVBoxLayout>

#include <cstdio>

namespace DemoMode {

QSet<QString> quiet;

namespace {

QList<QWidget *> stageWindows;

constexpr int cardGap = 8;
constexpr int mainInset = 36;
constexpr int mainGapBelowBar = 44;
const QSize mainSize(1260, 790);
// Tool, frameless, on top and refusing focus: the panels do not take focus from the main window.
const Qt::WindowFlags panelFlags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
    | Qt::WindowDoesNotAcceptFocus;

// The demo's pointer is its own and only logged: the desktop's pointer, wherever it rests
// on the stage, must not hover, press or show a tooltip on anything that is recorded.
class PointerShield : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::Leave:
        case QEvent::HoverEnter:
        case QEvent::HoverMove:
        case QEvent::HoverLeave:
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ToolTip:
            // Returning true swallows the event for every object, since the filter is installed on
            // the application.
            return true;
        default:
            return false;
        }
    }
};

QWidget *panel(QWidget *content, Qt::WindowFlags extraFlags = {})
{
    auto *window = new QWidget(nullptr, panelFlags | extraFlags);
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    return window;
}

// The line's figures before the stage is shown: "Finance" answering and mounted, the
// archive's volume answering again, and 40 samples of history for every server.
void prime(ShareStore &store)
{
    if (const std::optional<ShareSpec> finance = store.share(QStringLiteral("Finance"))) {
        store.demoProbe(*finance, 36);
        store.demoMounted(*finance, 2.0, 0.74);
    }
    if (const std::optional<ShareSpec> archive = store.share(QStringLiteral("Cold Archive"))) {
        store.demoProbe(*archive, 5.4);
        if (store.demoMode())
            store.apply(LinkMachine::Event::mountResponsive(), archive->id);
    }
    for (int t = 0; t < 40; ++t)
        DemoTicker::pass(store, t, nullptr);
}

} // namespace

const QList<QWidget *> &windows()
{
    return stageWindows;
}

QRect stageFor(const QRect &screen)
{
    // Centres a 1440 × 900 rectangle; for a 1920 × 1080 screen at the origin it starts at (240,
    // 90).
    return QRect(screen.x() + screen.width() / 2 - 720, screen.y() + screen.height() / 2 - 450, 1440, 900);
}

bool run()
{
    // Returns false when the variable is unset, telling the caller that no demo runs.
    if (!qEnvironmentVariableIsSet("QUILLMERE_DEMO_DIR"))
        return false;
    const QString folder = qEnvironmentVariable("QUILLMERE_DEMO_DIR");
    ShareStore &store = ShareStore::shared();
    // The light appearance is fixed before any view is built.
    ApplicationAppearance::fix(Appearance::light);
    store.loadDemo();

    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) {
        std::fputs("demo failed: There is no screen to show the demo on.\n", stdout);
        std::fflush(stdout);
        std::exit(1);
    }
    const QRect stage = stageFor(screen->geometry());
    qApp->installEventFilter(new PointerShield(qApp));

    // The bar lies flat along the top of the screen; the card floats and casts a shadow.
    auto *bar = panel(new FakeMenuBar(store), Qt::NoDropShadowWindowHint);
    bar->setGeometry(stage.x(), stage.y(), stage.width(), FakeMenuBar::height);
    bar->show();

    auto *card = panel(new PopoverCard(DemoViews::popoverContent(store)));
    const QSize cardSize = card->sizeHint();
    // The card is centred horizontally under the bar's icon, `iconInset` from the stage's right
    // edge, and sits `cardGap` below the bar.
    card->setGeometry(stage.x() + stage.width() - FakeMenuBar::iconInset - cardSize.width() / 2,
                      stage.y() + FakeMenuBar::height + cardGap, cardSize.width(), cardSize.height());
    // The card is built but not shown here, and it starts fully transparent.
    card->setWindowOpacity(0);

    auto *main = new DemoKeyWindow;
    main->setWindowTitle(QStringLiteral("Quillmere"));
    auto *mainLayout = new QVBoxLayout(main);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->addWidget(DemoViews::managerContent(store));
    main->setGeometry(stage.x() + mainInset, stage.y() + FakeMenuBar::height + mainGapBelowBar, mainSize.width(),
                      mainSize.height());

    // Order matters: `bringToFront` takes the last entry as the main window.
    stageWindows = {bar, card, main};
    prime(store);
    store.setPage(ManagerPage::shares);
    main->show();
    bringToFront();

    auto *ticker = new DemoTicker(store, qApp);
    ticker->start();
    DemoScript::start(DemoScript::Stage{main, folder, stage, &store, card, ticker});
    return true;
}

void show(QWidget *window, double from)
{
    const QPoint target = window->pos();
    // The window starts `from` pixels above its place, invisible, and drops into place while
    // fading in over 250 ms. For `from` = 12 and a target y of 100, it starts at y = 88.
    window->move(target - QPoint(0, int(from)));
    window->setWindowOpacity(0);
    window->show();
    window->raise();

    auto *group = new QParallelAnimationGroup(window);
    auto *fade = new QPropertyAnimation(window, "windowOpacity", group);
    fade->setEndValue(1.0);
    auto *drop = new QPropertyAnimation(window, "pos", group);
    drop->setEndValue(target);
    for (QPropertyAnimation *animation : {fade, drop}) {
        animation->setDuration(250);
        animation->setEasingCurve(QEasingCurve::OutCubic);
    }
    // The group is owned by the window and deletes itself when done.
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void hide(QWidget *window)
{
    auto *fade = new QPropertyAnimation(window, "windowOpacity", window);
    fade->setDuration(180);
    fade->setEndValue(0.0);
    // The window is hidden only after the fade ends, so the fade is seen. Its opacity stays 0
    // until `show` animates it up again.
    QObject::connect(fade, &QPropertyAnimation::finished, window, &QWidget::hide);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void bringToFront()
{
    // Before `run` has built the stage, there is nothing to raise.
    if (stageWindows.isEmpty())
        return;
    QWidget *main = stageWindows.last();
    main->raise();
    main->activateWindow();
}

void refreshAnchors()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (!window->isVisible())
            continue;
        const QList<QLayout *> layouts = window->findChildren<QLayout *>();
        for (QLayout *layout : layouts)
            layout->invalidate();
        if (window->layout())
            window->layout()->activate();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        DemoAnchors::refresh(window);
    }
}

} // namespace DemoMode
