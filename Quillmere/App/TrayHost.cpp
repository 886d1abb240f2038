/*
 * Tracks two independent kinds of tray and ORs them in `present()`. A StatusNotifier host is read
 * by a blocking Get at construction, then by asynchronous Gets when the watcher service registers,
 * or by its `StatusNotifierHostRegistered` signal. An XEmbed manager is read from the selection's
 * owner, then from MANAGER client messages caught by the native event filter. Every arrival goes
 * through `found`.
 */
#include "TrayHost.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString watcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");
constexpr int callTimeoutMs = 2000;

QDBusMessage hostRegisteredQuery()
{
    QDBusMessage get = QDBusMessage::createMethodCall(watcherService, watcherPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << watcherInterface << QStringLiteral("IsStatusNotifierHostRegistered");
    // A desktop without a watcher does not get one started for this question.
    get.setAutoStartService(false);
    return get;
}

bool saysRegistered(const QDBusMessage &reply)
{
    // An error, an empty reply or a false value reads as no host. The property arrives wrapped in
    // a QDBusVariant, so it is unwrapped before `toBool`.
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        && reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

xcb_atom_t atom(xcb_connection_t *connection, const QByteArray &name)
{
    // A failed request yields a null reply, and the atom then reads `XCB_ATOM_NONE`; a reply is
    // released with `std::free`, as xcb requires.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, false, name.size(), name.constData()), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

TrayHost::TrayHost(QObject *parent)
    : QObject(parent)
{
    followStatusNotifierWatcher();
    followXEmbedSelection();
}

TrayHost::~TrayHost()
{
    if (m_filtering)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void TrayHost::followStatusNotifierWatcher()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus, only the XEmbed path can find a host.
    if (!bus.isConnected())
        return;
    // Only the watcher's owner speaks for it.
    bus.connect(watcherService, watcherPath, watcherInterface, QStringLiteral("StatusNotifierHostRegistered"), this,
                SLOT(statusNotifierHostRegistered()));
    auto *watcher = new QDBusServiceWatcher(watcherService, bus, QDBusServiceWatcher::WatchForRegistration, this);
    // A watcher that starts later is asked again, since a host may already be registered with it.
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, &TrayHost::askStatusNotifierWatcher);
    // Launch decides on this answer, so it is awaited; a watcher that does not answer in
    // time counts as none until it says otherwise.
    m_statusNotifierHost = saysRegistered(bus.call(hostRegisteredQuery(), QDBus::Block, callTimeoutMs));
}

void TrayHost::askStatusNotifierWatcher()
{
    auto *call = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(hostRegisteredQuery(), callTimeoutMs), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this, call] {
        // Deleted later rather than at once, because the watcher is still emitting `finished`
        // while this lambda runs.
        call->deleteLater();
        if (saysRegistered(call->reply()))
            found(m_statusNotifierHost);
    });
}

void TrayHost::statusNotifierHostRegistered()
{
    found(m_statusNotifierHost);
}

// The tray manager announces itself with a MANAGER client message to the root window,
// which the root's structure events carry.
void TrayHost::followXEmbedSelection()
{
    // Only the X11 platform's own connection: the offscreen platform answers the same
    // interface without a display behind it.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    int screenNumber = 0;
    char *host = nullptr;
    int display = 0;
    // A DISPLAY that fails to parse leaves screen 0. `xcb_parse_display` allocates `host`, which
    // is freed right away since only the screen number is used.
    if (xcb_parse_display(qgetenv("DISPLAY").constData(), &host, &display, &screenNumber) == 0)
        screenNumber = 0;
    std::free(host);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Walks the roots to the display's screen; for ":0.1" that is one step. A screen number beyond
    // the roots leaves `rem` at 0, and nothing is followed.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem <= 0)
        return;
    const xcb_window_t root = screens.data->root;

    m_managerAtom = atom(connection, QByteArrayLiteral("MANAGER"));
    // The selection is per screen; for screen 1 it is `_NET_SYSTEM_TRAY_S1`.
    m_selectionAtom = atom(connection, QByteArrayLiteral("_NET_SYSTEM_TRAY_S") + QByteArray::number(screenNumber));
    if (m_managerAtom == XCB_ATOM_NONE || m_selectionAtom == XCB_ATOM_NONE)
        return;

    // Keep whatever the toolkit listens for on the root and add the structure events.
    const std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, root), nullptr), &std::free);
    if (attributes && !(attributes->your_event_mask & XCB_EVENT_MASK_STRUCTURE_NOTIFY)) {
        const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
    m_filtering = true;

    // Asked after listening, so that a manager arriving in between is not missed.
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, m_selectionAtom), nullptr),
        &std::free);
    m_xembedManager = owner && owner->owner != XCB_WINDOW_NONE;
}

bool TrayHost::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The high bit of `response_type` marks an event sent by another client, as a manager's
    // announcement is, so it is masked off before comparing.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto *client = static_cast<const xcb_client_message_event_t *>(message);
    // MANAGER messages carry 32-bit data whose second item is the selection claimed; a manager for
    // another screen's selection is ignored.
    if (client->format == 32 && client->type == m_managerAtom && client->data.data32[1] == m_selectionAtom)
        found(m_xembedManager);
    return false;
}

void TrayHost::found(bool &which)
{
    // The state is read before the flag is set, so a second host, or the same one announced again,
    // emits nothing.
    const bool before = present();
    which = true;
    if (!before)
        Q_EMIT appeared();
}
