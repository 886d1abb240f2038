#include "LiveKit.h"
#include "Patience.h"

#include "AutostartLoginItem.h"
#include "CoreServices.h"
#include "DBusNotifier.h"
#include "DialogPasswordPrompt.h"
#include "GioMountTableSource.h"
#include "GioMounter.h"
#include "GioStaleCheck.h"
#include "JsonFields.h"
#include "LinuxSystemEvents.h"
#include "QtDesktop.h"
#include "SecretKeychain.h"
#include "StoreSettings.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTest>
#include <QUrl>

#include <gio/gio.h>

#include <algorithm>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>


namespace Live {

// An unset variable gives an empty string, so callers test isEmpty rather than presence.
QString env(const char *name)
{
    return qEnvironmentVariable(name);
}

QString user()
{
    return env("QUILLMERE_TEST_USER");
}

QString password()
{
    return env("QUILLMERE_TEST_PASSWORD");
}

QString gvfsFolder()
{
    return env("QUILLMERE_TEST_GVFS_DIR");
}

bool haveSession()
{
    // Both the GVfs folder and a session bus address must be non-empty; an empty value counts as
    // absent.
    return !gvfsFolder().isEmpty() && !env("DBUS_SESSION_BUS_ADDRESS").isEmpty();
}

bool haveServers()
{
    return haveSession() && !env("QUILLMERE_TEST_SERVERS_DIR").isEmpty();
}

QString atClosedPort(const QString &address)
{
    // Listens on a free localhost port only to learn its number; the probe stops listening when it
    // is destroyed at return. If listen fails, serverPort() is 0 and the address gets port 0.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    QUrl url(address);
    url.setPort(probe.serverPort());
    return url.toString();
}

bool writeHome(const QString &home, const QList<ShareSpec> &lines)
{
    // Shares go under the home's .local/share folder and settings under .config, where the program
    // looks for them when HOME is this folder.
    const QString data = home + QStringLiteral("/.local/share/Quillmere");
    QJsonArray shares;
    for (const ShareSpec &spec : lines)
        shares.append(spec.toJson());
    QFile file(data + QStringLiteral("/shares.json"));
    // mkpath also succeeds when the folder exists, and WriteOnly truncates the file, so an
    // existing home can be rewritten.
    if (!QDir().mkpath(data) || !file.open(QIODevice::WriteOnly))
        return false;
    // The document holds the given shares and an empty profiles array.
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("shares"), shares},
                                         {QStringLiteral("profiles"), QJsonArray{}}})
                   .toJson());
    StoreSettings settings(home + QStringLiteral("/.config/Quillmere/Quillmere.conf"));
    settings.setDidShowWelcome(true);
    // The result reports whether the shares data reached the file.
    return file.flush();
}

ShareSpec line(const QString &address, const QString &name, bool keepConnected, const QString &account)
{
    const QUrl url(address);
    const QString scheme = url.scheme();
    ShareProtocol proto = ShareProtocol::smb;
    if (scheme == u"dav" || scheme == u"http")
        proto = ShareProtocol::webdav;
    else if (scheme == u"davs" || scheme == u"https")
        proto = ShareProtocol::webdavs;
    else if (const std::optional<ShareProtocol> known = ShareProtocol::fromScheme(scheme))
        proto = *known;
    // QUrl::port() is -1 when the address has no port; that becomes no port at all.
    const std::optional<int> port = url.port() < 0 ? std::nullopt : std::optional<int>(url.port());
    // Each call makes a fresh UUID, so two lines from one address are distinct shares. The path is
    // fully decoded, so "%20" becomes a space.
    return ShareSpec::make(QUuid::createUuid(), name, proto, url.host(), port, url.path(QUrl::FullyDecoded), account,
                           false, keepConnected);
}

std::optional<int> run(const QString &program, const QStringList &arguments, const QByteArray &input, int timeoutMs)
{
    QProcess process;
    // The child's stderr is forwarded to this process's stderr, so the server script's messages
    // appear in the test log.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    // A child that does not start within Patience::ms gives no status.
    if (!process.waitForStarted(Patience::ms))
        return std::nullopt;
    process.write(input);
    // Closing the write channel sends end-of-file, so a child reading a password from stdin stops
    // waiting after it.
    process.closeWriteChannel();
    // Waits with the event loop running, so the store keeps ticking meanwhile.
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, timeoutMs)) {
        // On timeout the child is killed and then reaped for up to 5 s before giving no status.
        process.kill();
        process.waitForFinished(5000);
        return std::nullopt;
    }
    // Standard output is drained and discarded; only the exit code is answered.
    process.readAllStandardOutput();
    // A crashed or killed child gives no status, so a caller comparing with 0 sees failure.
    if (process.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return process.exitCode();
}

QList<int> crowd(const QString &host, int port, int count)
{
    // Raw non-blocking sockets make connect return at once instead of waiting on a server that
    // never accepts. The host must be a dotted IPv4 address, since inet_pton resolves no names.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    inet_pton(AF_INET, host.toLatin1().constData(), &address.sin_addr);
    QList<int> sockets;
    for (int i = 0; i < count; ++i) {
        // SOCK_CLOEXEC keeps these descriptors out of the children started by run.
        const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        // Stops at the first socket that cannot be made, for example when descriptors run out, so
        // fewer than count may come back.
        if (socket < 0)
            break;
        ::connect(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address);
        sockets.append(socket);
    }
    return sockets;
}

void disperse(const QList<int> &sockets)
{
    // Closing each descriptor drops its connection to the crowded server.
    for (const int socket : sockets)
        ::close(socket);
}

bool serverCommand(const QString &command, const QString &server, const QStringList &arguments)
{
    // The script's path and its folder both come from the environment. Its arguments are the
    // command, the folder, the server and then any extras.
    const std::optional<int> status = run(env("QUILLMERE_TEST_SERVERS"),
                                          QStringList{command, env("QUILLMERE_TEST_SERVERS_DIR"), server} + arguments,
                                          {}, 60000);
    // No status (failed start, timeout or crash) compares unequal to 0 and gives false.
    return status == 0;
}

bool setSmbPassword(const QString &password)
{
    // On standard input, never on a command line.
    const std::optional<int> status = run(env("QUILLMERE_TEST_SERVERS"),
                                          {QStringLiteral("password"), env("QUILLMERE_TEST_SERVERS_DIR")},
                                          password.toUtf8() + '\n', 60000);
    return status == 0;
}

void unmountEverything()
{
    // Each scheme's unmount result is ignored, so a scheme with nothing mounted does not stop the
    // others.
    for (const char *scheme : {"smb", "dav", "davs", "nfs"})
        run(QStringLiteral("gio"), {QStringLiteral("mount"), QStringLiteral("--unmount-scheme"), QString::fromLatin1(scheme)},
            {}, 60000);
}

QStringList gvfsMounts()
{
    QStringList roots;
    // The monitor reference taken here is released at the end. Each root is unreffed inside the
    // loop, and the list and its mounts are freed by g_list_free_full.
    GVolumeMonitor *monitor = g_volume_monitor_get();
    GList *mounts = g_volume_monitor_get_mounts(monitor);
    for (GList *item = mounts; item; item = item->next) {
        GFile *root = g_mount_get_root(G_MOUNT(item->data));
        // Native roots are local files; only non-native roots are listed as network mounts.
        if (!g_file_is_native(root)) {
            gchar *uri = g_file_get_uri(root);
            roots << QString::fromUtf8(uri);
            g_free(uri);
        }
        g_object_unref(root);
    }
    g_list_free_full(mounts, g_object_unref);
    g_object_unref(monitor);
    return roots;
}

// Answers the failing step with its error text, or an empty string on success. Close is checked
// separately because buffered data is flushed there and can fail.
static QString writeOnce(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("open: ") + file.errorString();
    if (file.write(content) != content.size())
        return QStringLiteral("write: ") + file.errorString();
    file.close();
    if (file.error() != QFileDevice::NoError)
        return QStringLiteral("close: ") + file.errorString();
    return QString();
}

QString writeFile(const QString &path, const QByteArray &content, int timeoutMs)
{
    QString error;
    // Each poll writes the whole file again and keeps its error, so on timeout the text returned
    // is the last attempt's.
    const bool written = QTest::qWaitFor([&] { return (error = writeOnce(path, content)).isEmpty(); }, timeoutMs);
    return written ? QString() : error;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace Live

char *toString(const ShareStatus &status)
{
    // QTest::toString gives a new char array, which QTest frees after printing the failure.
    return QTest::toString(status.text());
}

char *toString(ShareStatus::Kind kind)
{
    // Makes a status from the kind only to reuse its text.
    return toString(ShareStatus::of(kind));
}

int FakeNotifications::count(const QString &summary) const
{
    // Counts exact summary matches among every notification received since the server started.
    return int(std::count_if(received.cbegin(), received.cend(),
                             [&](const Notification &notification) { return notification.summary == summary; }));
}

QStringList FakeNotifications::GetCapabilities()
{
    return {QStringLiteral("body")};
}

uint FakeNotifications::Notify(const QString &, uint, const QString &, const QString &summary, const QString &body,
                               const QStringList &, const QVariantMap &, int)
{
    // Icon, actions, hints and the replaced id are ignored, so every call adds an entry. Each id
    // is the entry's 1-based position, so the first notification gets 1.
    received.append({summary, body});
    return uint(received.size());
}

// Closing changes nothing: received keeps every notification.
void FakeNotifications::CloseNotification(uint) {}

QString FakeNotifications::GetServerInformation(QString &vendor, QString &version, QString &specVersion)
{
    vendor = QStringLiteral("Quillmere tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("fake notifications");
}

bool LiveDesktop::start()
{
    // The private bus comes up first. Its address is exported in DBUS_SYSTEM_BUS_ADDRESS, so any
    // later opening of the system bus in this process reaches it.
    if (!m_systemBus.start()) {
        m_error = m_systemBus.error();
        return false;
    }
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_systemBus.address().toUtf8());
    // A named connection owns org.freedesktop.login1, so the signals it sends come from the name
    // that logind clients watch.
    m_logind = QDBusConnection::connectToBus(m_systemBus.address(), QStringLiteral("logind"));
    if (!m_logind->isConnected() || !m_logind->registerService(QStringLiteral("org.freedesktop.login1"))) {
        m_error = QStringLiteral("could not play logind on the private system bus");
        return false;
    }

    const QString session = Live::env("DBUS_SESSION_BUS_ADDRESS");
    // The notifications object is exported with all its slots, so Notify and the others answer as
    // D-Bus methods. Registering the service name fails when another server already owns it.
    QDBusConnection server = QDBusConnection::connectToBus(session, QStringLiteral("notification server"));
    if (!server.isConnected()
        || !server.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &m_notifications,
                                  QDBusConnection::ExportAllSlots)
        || !server.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        m_error = QStringLiteral("could not own org.freedesktop.Notifications on the session bus");
        return false;
    }
    return true;
}

bool LiveDesktop::sleepAndWake()
{
    // Both signals are sent even if the first fails, because send is evaluated before sent in the
    // conjunction; the result is true only when both sends succeeded.
    bool sent = true;
    for (const bool sleeping : {true, false}) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                         QStringLiteral("org.freedesktop.login1.Manager"),
                                                         QStringLiteral("PrepareForSleep"));
        // true announces the sleep, and false the wake that follows.
        signal << sleeping;
        sent = m_logind->send(signal) && sent;
    }
    return sent;
}

// The desktop's mounter, counting the mounts it starts and the answers it gives.
class LiveStore::CountingMounter : public GioMounter
{
public:
    using GioMounter::GioMounter;
    // started counts calls and answered counts outcomes delivered; their difference is the number
    // of mounts still pending.
    int started = 0;
    int answered = 0;
    std::function<void()> onStarted;

    Cancel mount(const ShareSpec &spec, const std::optional<QString> &password, QObject *context,
                 MountDone done) override
    {
        ++started;
        // The wrapper counts the answer before the caller's callback sees the outcome.
        Cancel cancel = GioMounter::mount(spec, password, context, [this, done](const MountOutcome &outcome) {
            ++answered;
            done(outcome);
        });
        // The queued call on context runs the callback on a later turn of the event loop, after
        // mount has returned its cancel handle.
        if (onStarted)
            QMetaObject::invokeMethod(context, onStarted, Qt::QueuedConnection);
        return cancel;
    }
};

int LiveStore::mountsStarted() const
{
    return m_mounter->started;
}

int LiveStore::mountsAnswered() const
{
    return m_mounter->answered;
}

void LiveStore::onMountStarted(std::function<void()> started)
{
    m_mounter->onStarted = std::move(started);
}

LiveStore::LiveStore()
    : m_mounter(std::make_shared<CountingMounter>(std::chrono::seconds(60)))
{
    makeStore();
}

void LiveStore::relaunch()
{
    // The old store is destroyed before the new one opens the same data folder and settings file.
    m_store.reset();
    makeStore();
}

void LiveStore::makeStore()
{
    // Every service but the mounter is made anew for each store.
    StoreEnvironment environment;
    StoreServices &services = environment.services;
    services.clock = std::make_shared<SystemClock>();
    services.mounter = m_mounter;
    services.keychain = std::make_shared<SecretKeychain>();
    services.notifier = std::make_shared<DBusNotifier>();
    services.loginItem = std::make_shared<AutostartLoginItem>(
        QStringLiteral("quillmere"), QStringList{QStringLiteral("quillmere")}, m_folder.filePath(QStringLiteral("autostart")));
    services.mountTable = std::make_shared<GioMountTableSource>();
    services.probe = std::make_shared<TcpServerProbe>();
    services.staleCheck = std::make_shared<GioStaleCheck>();
    services.passwordPrompt = std::make_shared<DialogPasswordPrompt>();
    services.systemEvents = std::make_shared<LinuxSystemEvents>();
    services.desktop = std::make_shared<QtDesktop>();
    environment.dataFolder = m_folder.filePath(QStringLiteral("data"));
    environment.settingsFile = m_folder.filePath(QStringLiteral("Quillmere.conf"));

    m_store = std::make_unique<ShareStore>(std::move(environment));
    m_store->settings().setProbeInterval(5);
    m_store->settings().setFailuresToMarkDown(2);
    // Taking the current time here means a changed signal counts only once a probe has actually
    // happened since the store was made.
    m_lastProbe = m_store->lastProbe();
    // A pass is counted when changed arrives with a new lastProbe. Several changes during one pass
    // therefore count once, and the count is not reset on relaunch.
    QObject::connect(m_store.get(), &ShareStore::changed, m_store.get(), [this] {
        if (m_store->lastProbe() != m_lastProbe) {
            m_lastProbe = m_store->lastProbe();
            ++m_probePasses;
        }
    });
}

LiveStore::~LiveStore() = default;

QList<ActivityEvent> LiveStore::entries(ActivityEvent::Kind kind, const std::optional<QString> &shareName) const
{
    QList<ActivityEvent> found;
    for (const ActivityEvent &event : m_store->events()) {
        // The share name must match exactly, so nullopt selects only events with no share.
        // Prepending reverses the store's order.
        if (event.kind == kind && event.shareName == shareName)
            found.prepend(event);
    }
    return found;
}

int LiveStore::count(ActivityEvent::Kind kind, const std::optional<QString> &shareName, const QString &message) const
{
    const QList<ActivityEvent> found = entries(kind, shareName);
    // Messages must match in full, not by prefix.
    return int(std::count_if(found.cbegin(), found.cend(),
                             [&](const ActivityEvent &event) { return event.message == message; }));
}

std::optional<ActivityEvent> LiveStore::first(ActivityEvent::Kind kind, const std::optional<QString> &shareName,
                                              const QString &messagePrefix) const
{
    // Answers the earliest match in the entries' order, or none.
    for (const ActivityEvent &event : entries(kind, shareName)) {
        if (event.message.startsWith(messagePrefix))
            return event;
    }
    return std::nullopt;
}

bool LiveStore::saveWithPassword(const ShareSpec &spec, const QString &password)
{
    m_store->upsert(spec, password);
    // Polls the keyring for up to 15 s for an item on the line's host whose user attribute and
    // secret both match.
    return QTest::qWaitFor(
        [&] {
            const QList<KeyringItem> items = keyringItems(spec.host);
            return std::any_of(items.cbegin(), items.cend(), [&](const KeyringItem &item) {
                return item.attributes.value(QStringLiteral("user")) == spec.user && item.secret == password;
            });
        },
        15000);
}

std::optional<MountedVolume> LiveStore::volume(const ShareSpec &spec) const
{
    const auto found = m_store->runtime().constFind(spec.id);
    // None when the share has no runtime entry, or when its entry holds no volume.
    return found == m_store->runtime().constEnd() ? std::nullopt : found->volume;
}

bool LiveStore::connectedSharesHas(const ShareSpec &spec) const
{
    // Connected shares are stored by the UUID text that JsonFields produces.
    return m_store->settings().connectedShares().contains(JsonFields::uuidText(spec.id));
}

void showRecord(LiveDesktop &desktop, LiveStore &live)
{
    // std::as_const keeps the loop from detaching the notification list.
    for (const FakeNotifications::Notification &notice : std::as_const(desktop.notifications().received))
        qInfo("notice: %s | %s", qPrintable(notice.summary), qPrintable(notice.body));
    // Walks the store's events from back to front.
    for (auto event = live->events().crbegin(); event != live->events().crend(); ++event)
        qInfo("log: %s %s: %s", qPrintable(event->date.toString(Qt::ISODateWithMs)),
              qPrintable(event->shareName.value_or(QStringLiteral("-"))), qPrintable(event->message));
}
