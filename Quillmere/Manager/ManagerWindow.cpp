#include "ManagerWindow.h"

#include "ManagerPages.h"
#include "ManagerSheets.h"
#include "ManagerView.h"

#include <Motion.h>
#include <SheetHost.h>
#include <ShareStore.h>
#include <StoreSettings.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QShowEvent>
#include <QSettings>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace {

const QString editorSheet = QStringLiteral("editor");
const QString welcomeSheet = QStringLiteral("welcome");
constexpr int FrameSettleMs = 500;
constexpr int OnScreenGrip = 100;

// Whether enough of a frame's top edge lies on one screen to take hold of the window and
// move it: a frame kept from a monitor that is gone does not.
bool landsOnAScreen(const QRect &frame)
{
    const QRect topEdge(frame.topLeft(), QSize(frame.width(), 1));
    const int grip = qMin(frame.width(), OnScreenGrip);
    const QList<QScreen *> screens = QGuiApplication::screens();
    return std::any_of(screens.cbegin(), screens.cend(), [&](const QScreen *screen) {
        return screen->availableGeometry().intersected(topEdge).width() >= grip;
    });
}

// Where `client` goes on `available` with `decorations` round it: no larger than the area,
// and moved inside it when it had to shrink (a frame made for a larger screen, or a
// scale factor that leaves fewer logical pixels). One that fits stays where it is.
QRect fitted(QRect client, const QMargins &decorations, const QRect &available)
{
    const QSize room = available.size().shrunkBy(decorations);
    const QSize size = client.size().boundedTo(room);
    if (size == client.size())
        return client;
    client.setSize(size);
    const QRect inside = available - decorations;
    client.moveLeft(std::clamp(client.left(), inside.left(), inside.right() + 1 - size.width()));
    client.moveTop(std::clamp(client.top(), inside.top(), inside.bottom() + 1 - size.height()));
    return client;
}

// Asked of the platform window each time: a widget's own frame geometry keeps what it
// learnt before the window manager framed the window.
QMargins decorationsOf(const QWidget *window)
{
    const QWindow *handle = window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

QPointer<ManagerWindow> &sharedWindow()
{
    static QPointer<ManagerWindow> window;
    return window;
}

} // namespace

ManagerWindow::Hooks &ManagerWindow::hooks()
{
    static Hooks hooks;
    return hooks;
}

void ManagerWindow::show(std::optional<ManagerPage> page, bool addShare, const std::optional<ShareSpec> &edit)
{
    if (!sharedWindow())
        sharedWindow() = new ManagerWindow(ShareStore::shared(), StoreSettings::standardFileName());
    sharedWindow()->present(page, addShare, edit);
}

ManagerWindow *ManagerWindow::instance()
{
    return sharedWindow();
}

ManagerWindow::ManagerWindow(ShareStore &store, const QString &settingsFile, QWidget *parent)
    : QMainWindow(parent)
    , m_store(store)
    , m_settingsFile(settingsFile)
    , m_view(new ManagerView(store, this))
    , m_sheets(SheetHost::of(this))
    , m_frameDebounce(new QTimer(this))
    , m_builders{ManagerSheets::buildEditor, ManagerSheets::buildWelcome, ManagerSheets::welcomeDue}
{
    setWindowTitle(QStringLiteral("Quillmere"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setCentralWidget(m_view);
    buildMenus();
    // The client area, menu bar included: the window manager draws the frame around it.
    setMinimumSize(minimumClientSize);
    resize(defaultSize);

    m_frameDebounce->setSingleShot(true);
    m_frameDebounce->setInterval(FrameSettleMs);
    connect(m_frameDebounce, &QTimer::timeout, this, &ManagerWindow::saveFrame);

    connect(&store, &ShareStore::editorChanged, this, &ManagerWindow::editorChanged);
    connect(&store, &ShareStore::showWelcomeChanged, this, &ManagerWindow::welcomeChanged);
}

ManagerWindow::~ManagerWindow() = default;

QAction *ManagerWindow::action(const QString &title) const
{
    return m_actions.value(title);
}

void ManagerWindow::buildMenus()
{
    QMenuBar *bar = menuBar();
    const auto add = [this](QMenu *menu, const QString &title, const QKeySequence &shortcut,
                            std::function<void()> run) {
        QAction *action = menu->addAction(title);
        if (!shortcut.isEmpty())
            action->setShortcut(shortcut);
        connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
        m_actions.insert(title, action);
        return action;
    };

    QMenu *app = bar->addMenu(QStringLiteral("&Quillmere"));
    add(app, QStringLiteral("Check for Updates…"), {}, [] {
        if (hooks().checkForUpdates)
            hooks().checkForUpdates();
    });
    app->addSeparator();
    add(app, QStringLiteral("Settings…"), QKeySequence(Qt::CTRL | Qt::Key_Comma), [] {
        if (hooks().showSettings)
            hooks().showSettings();
    });
    app->addSeparator();
    add(app, QStringLiteral("Quit Quillmere"), QKeySequence(Qt::CTRL | Qt::Key_Q), [] { QApplication::quit(); });

    QMenu *file = bar->addMenu(QStringLiteral("&File"));
    // Ctrl+N lives here only: the Lines page's "Add Line" button names it in its tooltip.
    add(file, QStringLiteral("New Line…"), QKeySequence(Qt::CTRL | Qt::Key_N),
        [this] { present(ManagerPage::shares, true, std::nullopt); });
    add(file, QStringLiteral("Connect All"), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_K),
        [this] { m_store.mountAll(); });
    add(file, QStringLiteral("Check Servers Now"), QKeySequence(Qt::CTRL | Qt::Key_R), [this] {
        // The pass runs on its own; the store skips it while another one is running.
        QTimer::singleShot(0, &m_store, [store = &m_store] { store->probeAll(); });
    });

    QMenu *go = bar->addMenu(QStringLiteral("&Go"));
    const QList<ManagerPage> pages = ManagerPages::allCases();
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const ManagerPage page = pages.at(i);
        add(go, ManagerPages::title(page), QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)),
            [this, page] { present(page, false, std::nullopt); });
    }

    QMenu *help = bar->addMenu(QStringLiteral("&Help"));
    add(help, QStringLiteral("Welcome to Quillmere…"), {}, [this] {
        present(std::nullopt, false, std::nullopt);
        m_store.setShowWelcome(true);
    });
}

void ManagerWindow::present(std::optional<ManagerPage> page, bool addShare, const std::optional<ShareSpec> &edit)
{
    if (page)
        m_store.setPage(*page);
    if (addShare)
        m_store.setEditor(ShareEditorRequest::make(std::nullopt));
    if (edit)
        m_store.setEditor(ShareEditorRequest::make(*edit));
    if (!m_frameRestored) {
        m_frameRestored = true;
        restoreFrame();
        m_fitPending = true;
    }
    QMainWindow::show();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
    // The open sheet lies inside the window: the activation (and a launcher's token with
    // it) brings the sheet forward with the window, and the focus goes to the sheet.
    m_sheets->bringForward();
}

bool ManagerWindow::keepsFrame() const
{
    return !m_store.demoMode() && !qEnvironmentVariableIsSet("QUILLMERE_SNAPSHOT_DIR")
        && !qEnvironmentVariableIsSet("QUILLMERE_DEMO_DIR");
}

void ManagerWindow::restoreFrame()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    std::optional<QRect> frame;
    if (keepsFrame()) {
        if (const std::optional<QRect> saved = savedFrame(m_settingsFile); saved && landsOnAScreen(*saved)) {
            frame = saved;
            if (const QScreen *under = QGuiApplication::screenAt(saved->center()))
                screen = under;
        }
    }
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), defaultSize);
    if (!frame) {
        frame = QRect(QPoint(0, 0), defaultSize.boundedTo(available.size()));
        frame->moveCenter(available.center());
    }
    setMinimumSize(minimumClientSize.boundedTo(available.size()));
    frame->setSize(frame->size().expandedTo(minimumSize()));
    // The decorations are not known before the window manager has framed the window:
    // showEvent() fits it again once they are.
    setGeometry(fitted(*frame, {}, available));
}

void ManagerWindow::fitToScreen()
{
    m_fitPending = false;
    const QScreen *screen = this->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QMargins decorations = decorationsOf(this);
    setMinimumSize(minimumClientSize.boundedTo(available.size().shrunkBy(decorations)));
    const QRect client = fitted(geometry(), decorations, available);
    if (client != geometry())
        setGeometry(client);
}

std::optional<QRect> ManagerWindow::savedFrame(const QString &settingsFile)
{
    const QSettings settings(settingsFile, QSettings::IniFormat);
    const QStringList parts = settings.value(frameKey).toString().split(QLatin1Char(' '));
    if (parts.size() != 4)
        return std::nullopt;
    int numbers[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts.at(i).toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    if (numbers[2] <= 0 || numbers[3] <= 0)
        return std::nullopt;
    return QRect(numbers[0], numbers[1], numbers[2], numbers[3]);
}

void ManagerWindow::saveFrame()
{
    m_frameDebounce->stop();
    if (!keepsFrame() || !isVisible())
        return;
    const QRect client = geometry();
    QSettings settings(m_settingsFile, QSettings::IniFormat);
    settings.setValue(frameKey, QStringLiteral("%1 %2 %3 %4")
                                    .arg(client.x())
                                    .arg(client.y())
                                    .arg(client.width())
                                    .arg(client.height()));
}

void ManagerWindow::closeEvent(QCloseEvent *event)
{
    saveFrame();
    event->accept(); // hidden, never deleted: the next show() brings back this window
}

void ManagerWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (event->spontaneous())
        return; // the window manager's own show (a restore), not a new appearance
    fitOnceFramed();
    // Requests made while the window was hidden open now that it is shown.
    editorChanged();
    welcomeChanged();
    if (m_builders.welcomeDue && m_builders.welcomeDue(m_store)) {
        QTimer::singleShot(welcomeDelayMs, this, [this] {
            if (isVisible())
                m_store.setShowWelcome(true);
        });
    }
}

void ManagerWindow::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    if (isVisible() && keepsFrame())
        m_frameDebounce->start();
}

void ManagerWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (isVisible() && keepsFrame())
        m_frameDebounce->start();
}

void ManagerWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        fitOnceFramed();
}

// The window manager frames the window after it is shown, and tells nobody; by the time it
// activates the window the decorations are known, and the window is fitted again with them.
void ManagerWindow::fitOnceFramed()
{
    if (m_fitPending && isVisible() && !decorationsOf(this).isNull())
        fitToScreen();
}

void ManagerWindow::editorChanged()
{
    const std::optional<ShareEditorRequest> request = m_store.editor();
    if (!request) {
        m_sheets->dismiss(editorSheet);
        return;
    }
    if (!isVisible())
        return; // a sheet opens on a shown window: showEvent() presents it
    if (property("quillmere.editorRequest").toUuid() == request->id)
        return;
    const QUuid id = request->id;
    const std::optional<ShareSpec> original = request->spec;
    m_sheets->present({editorSheet,
                       [this, id, original](QWidget *window) {
                           setProperty("quillmere.editorRequest", id);
                           return m_builders.editor ? m_builders.editor(m_store, original, window) : nullptr;
                       },
                       [this] {
                           setProperty("quillmere.editorRequest", QUuid());
                           if (!m_sheets->has(editorSheet) && m_store.editor())
                               m_store.setEditor(std::nullopt);
                       }});
}

void ManagerWindow::welcomeChanged()
{
    if (!m_store.showWelcome()) {
        m_sheets->dismiss(welcomeSheet);
        return;
    }
    if (m_sheets->has(welcomeSheet) || !isVisible())
        return;
    m_sheets->present({welcomeSheet,
                       [this](QWidget *window) {
                           const int page = ManagerSheets::welcomeSnapshotPage.value_or(0);
                           return m_builders.welcome ? m_builders.welcome(m_store, page, window) : nullptr;
                       },
                       [this] {
                           if (!m_sheets->has(welcomeSheet) && m_store.showWelcome())
                               m_store.setShowWelcome(false);
                       }});
}
