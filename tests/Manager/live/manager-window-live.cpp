// The manager window on a real X server with a window manager, one run of the application:
//   manager-window-live first <settings file>   shows, closes through the window manager,
//                                               reopens, moves and closes the window
//   manager-window-live second <settings file>  shows it again, as a restarted application
// Prints what it saw, one "key value" per line, and exits 1 at the first failed check.
// With QUILLMERE_LIVE_QT_BEHIND=1 the program's own resize of the window finds Qt behind the
// X server, as on a busy machine.
#include <ManagerWindow.h>
#include <ShareStore.h>
#include <StoreEnvironment.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QTextStream>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>

namespace {

QTextStream out(stdout);

// How long to wait for the X server or the window manager to act: only a failing run waits
// this long, and a busy machine may take many seconds for what an idle one does at once.
constexpr int eventLimitMs = 60000;

[[noreturn]] void fail(const QString &what)
{
    out << "failed " << what << Qt::endl;
    std::exit(1);
}

xcb_connection_t *connection()
{
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(connection(), xcb_intern_atom(connection(), 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return found;
}

// What the X server says of the window: mapped or not, and where its client area lies on
// the screen (the window manager's frame is its parent, so the position is translated).
struct ServerView
{
    bool mapped = false;
    QRect geometry;
};

ServerView serverView(QWidget *window)
{
    const auto id = xcb_window_t(window->winId());
    ServerView view;
    xcb_get_window_attributes_reply_t *attributes =
        xcb_get_window_attributes_reply(connection(), xcb_get_window_attributes(connection(), id), nullptr);
    if (attributes)
        view.mapped = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    free(attributes);
    xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(connection(), xcb_get_geometry(connection(), id), nullptr);
    if (geometry) {
        view.geometry.setSize(QSize(geometry->width, geometry->height));
        xcb_translate_coordinates_reply_t *origin = xcb_translate_coordinates_reply(
            connection(), xcb_translate_coordinates(connection(), id, geometry->root, 0, 0), nullptr);
        if (origin)
            view.geometry.moveTopLeft(QPoint(origin->dst_x, origin->dst_y));
        free(origin);
    }
    free(geometry);
    return view;
}

// Waits for the X server alone, with Qt's handling of the server's events held up meanwhile,
// as on a machine too busy to give the program the processor.
void waitForServerAlone(QWidget *window, const QSize &size, const QString &what)
{
    const QDeadlineTimer limit(eventLimitMs);
    while (serverView(window).geometry.size() != size) {
        if (limit.hasExpired())
            fail(what + QStringLiteral(" not applied"));
        QThread::msleep(10);
    }
}

// Resizes the window as a busy machine may see it happen: Qt takes in the window manager's
// last change of the window only after the program has asked for its own frame, and the
// server shows that frame before Qt hears of it. The window manager resizes the window behind
// Qt's back first, and is held (the server grabbed) until Qt has handled that resize.
void setGeometryWithQtBehind(QWidget *window, const QRect &geometry)
{
    const QSize before = geometry.size() + QSize(40, 40);
    const uint32_t values[] = {uint32_t(before.width()), uint32_t(before.height())};
    xcb_configure_window(connection(), xcb_window_t(window->winId()), XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    waitForServerAlone(window, before, QStringLiteral("the window manager's resize"));
    xcb_grab_server(connection());
    window->setGeometry(geometry);
    const bool behind = QTest::qWaitFor([&] { return window->geometry().size() == before; }, eventLimitMs);
    xcb_ungrab_server(connection());
    if (!behind)
        fail(QStringLiteral("the window manager's resize never reached the program"));
    waitForServerAlone(window, geometry.size(), QStringLiteral("resize"));
}

// The window's frame as the program knows it, read only once Qt has taken in what the
// server shows: Qt learns of a move or a resize from the server's events, which a busy
// machine may handle well after the server has done it.
QRect settledGeometry(QWidget *window, const QString &step)
{
    if (!QTest::qWaitFor([&] { return window->geometry() == serverView(window).geometry; }, eventLimitMs)) {
        const QRect qt = window->geometry();
        const QRect server = serverView(window).geometry;
        fail(QStringLiteral("%1: Qt still has %2,%3 %4x%5 where the X server shows %6,%7 %8x%9: the move or "
                            "resize never reached the program")
                 .arg(step)
                 .arg(qt.x()).arg(qt.y()).arg(qt.width()).arg(qt.height())
                 .arg(server.x()).arg(server.y()).arg(server.width()).arg(server.height()));
    }
    return window->geometry();
}

// The window manager's frame around the window: it reparented and decorated it.
bool managed(QWidget *window)
{
    const xcb_atom_t extents = atom("_NET_FRAME_EXTENTS");
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection(), xcb_get_property(connection(), 0, xcb_window_t(window->winId()), extents, XCB_ATOM_CARDINAL, 0, 4),
        nullptr);
    const bool found = reply && xcb_get_property_value_length(reply) == 16;
    free(reply);
    return found;
}

// Asks the window manager to close the window, as its close button does.
void closeThroughTheWindowManager(QWidget *window)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window->winId());
    event.type = atom("_NET_CLOSE_WINDOW");
    event.data.data32[0] = XCB_CURRENT_TIME;
    event.data.data32[1] = 2; // a pager or a user's tool asks
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
    xcb_send_event(connection(), 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(connection());
}

// Counts what became of the close requests: the window manager's WM_DELETE_WINDOW messages
// that reached the program, and the close events that reached the window.
class CloseTrail : public QObject, public QAbstractNativeEventFilter
{
public:
    explicit CloseTrail(QWidget *window)
        : m_window(window)
        , m_protocols(atom("WM_PROTOCOLS"))
        , m_delete(atom("WM_DELETE_WINDOW"))
    {
        qApp->installNativeEventFilter(this);
        window->installEventFilter(this);
    }
    ~CloseTrail() override { qApp->removeNativeEventFilter(this); }

    int deleteMessages = 0;
    int closeEvents = 0;

    bool nativeEventFilter(const QByteArray &, void *message, qintptr *) override
    {
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto *client = static_cast<const xcb_client_message_event_t *>(message);
            if (client->window == xcb_window_t(m_window->winId()) && client->type == m_protocols
                && client->data.data32[0] == m_delete)
                ++deleteMessages;
        }
        return false;
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Close)
            ++closeEvents;
        return false;
    }

private:
    QWidget *m_window;
    xcb_atom_t m_protocols;
    xcb_atom_t m_delete;
};

void expectShown(ManagerWindow *window, const QString &step)
{
    if (!QTest::qWaitFor([&] { return serverView(window).mapped && managed(window); }, eventLimitMs))
        fail(step + QStringLiteral(" not mapped"));
    const QSize size = serverView(window).geometry.size();
    out << step << " " << size.width() << "x" << size.height() << Qt::endl;
}

void expectClosed(ManagerWindow *window, const QString &step)
{
    // A window manager busy taking the window on may drop the first request, as it would
    // a click that came too early: ask again, as a user would click again, each time after
    // a longer wait, so that a slow machine is not sent a stream of requests that could
    // still arrive after the window is back.
    const CloseTrail trail(window);
    bool closed = false;
    int asked = 0;
    QDeadlineTimer limit(eventLimitMs);
    for (int wait = 1000; !closed && !limit.hasExpired(); wait = std::min(wait * 2, 15000)) {
        closeThroughTheWindowManager(window);
        ++asked;
        closed = QTest::qWaitFor([&] { return !window->isVisible() && !serverView(window).mapped; },
                                 int(std::min<qint64>(wait, limit.remainingTime())));
    }
    if (!closed) {
        const QWidget *modal = QApplication::activeModalWidget();
        fail(QStringLiteral("%1 still shown: asked %2 times, %3 WM_DELETE_WINDOW received, %4 close events, "
                            "visible %5, mapped %6, modal window %7")
                 .arg(step)
                 .arg(asked)
                 .arg(trail.deleteMessages)
                 .arg(trail.closeEvents)
                 .arg(window->isVisible() ? "yes" : "no", serverView(window).mapped ? "yes" : "no",
                      modal ? QString::fromLatin1(modal->metaObject()->className()) : QStringLiteral("none")));
    }
    out << step << " hidden" << Qt::endl;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList args = app.arguments();
    if (args.size() != 3 || !connection())
        fail(QStringLiteral("usage: first|second <settings file>, on xcb"));
    const QString settings = args.at(2);

    StoreEnvironment environment = StoreEnvironment::standard();
    environment.settingsFile = settings;
    ShareStore store(environment);
    // A first run's welcome guide opens as a window-modal sheet soon after the window
    // appears, and a window under a modal sheet refuses the window manager's close: only a
    // quiet machine would close it before the guide comes. This user has seen the guide.
    store.settings().setDidShowWelcome(true);
    ManagerWindow window(store, settings);

    window.present(ManagerPage::shares, false, std::nullopt);
    expectShown(&window, QStringLiteral("shown"));
    const QRect first = settledGeometry(&window, QStringLiteral("shown"));
    out << "geometry " << first.x() << " " << first.y() << " " << first.width() << " " << first.height() << Qt::endl;
    if (args.at(1) == QLatin1String("second"))
        return 0;

    QWidget *view = window.centralWidget();
    store.setPage(ManagerPage::profiles);
    expectClosed(&window, QStringLiteral("closed"));
    window.present(std::nullopt, false, std::nullopt);
    expectShown(&window, QStringLiteral("reopened"));
    out << "same " << (window.centralWidget() == view && store.page() == ManagerPage::profiles ? "yes" : "no") << Qt::endl;

    const QRect frame(QPoint(150, 120), QSize(960, 600));
    if (qEnvironmentVariableIntValue("QUILLMERE_LIVE_QT_BEHIND") == 1)
        setGeometryWithQtBehind(&window, frame);
    else
        window.setGeometry(frame);
    if (!QTest::qWaitFor([&] { return serverView(&window).geometry.size() == frame.size(); }, eventLimitMs))
        fail(QStringLiteral("resize not applied"));
    const QRect moved = settledGeometry(&window, QStringLiteral("moved"));
    out << "moved " << moved.x() << " " << moved.y() << " " << moved.width() << " " << moved.height() << Qt::endl;
    expectClosed(&window, QStringLiteral("closed-again"));
    return 0;
}
