#include "SecretKeychain.h"

#include <QPointer>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTimer>

// libsecret's headers use `signals` as an identifier, as GIO's do.
#include <libsecret/secret.h>

#include <cstring>
#include <deque>
#include <memory>

namespace {

constexpr int lookupDeadlineMs = 10000;
// Creating an item, or a lookup that may unlock, may wait for the user at the desktop's
// unlock prompt.
constexpr int saveDeadlineMs = 60000;
constexpr int unlockDeadlineMs = 60000;

const SecretSchema *schema()
{
    return secret_get_schema(SECRET_SCHEMA_TYPE_COMPAT_NETWORK);
}

// GVfs's own values: its items for WebDAV say "http" or "https", and NFS has none.
std::optional<QByteArray> protocolValue(ShareProtocol proto)
{
    switch (proto) {
    case ShareProtocol::smb: return QByteArrayLiteral("smb");
    case ShareProtocol::afp: return QByteArrayLiteral("afp");
    case ShareProtocol::webdav: return QByteArrayLiteral("http");
    case ShareProtocol::webdavs: return QByteArrayLiteral("https");
    case ShareProtocol::nfs: return std::nullopt;
    }
    return std::nullopt;
}

struct HashTableUnref
{
    void operator()(GHashTable *table) const { g_hash_table_unref(table); }
};
using Attributes = std::unique_ptr<GHashTable, HashTableUnref>;

void insert(GHashTable *table, const char *name, const QByteArray &value)
{
    g_hash_table_insert(table, g_strdup(name), g_strdup(value.constData()));
}

// The attributes every lookup, test and update matches on.
Attributes lookupAttributes(const ShareSpec &spec)
{
    Attributes table(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
    insert(table.get(), "user", spec.user.toUtf8());
    insert(table.get(), "server", spec.host.toUtf8());
    if (const auto protocol = protocolValue(spec.proto))
        insert(table.get(), "protocol", *protocol);
    return table;
}

// A new item also carries the port when the address names one, as GVfs's items do: GVfs
// looks its items up by port, so without it the file manager would not find ours.
Attributes newItemAttributes(const ShareSpec &spec)
{
    Attributes table = lookupAttributes(spec);
    if (spec.port)
        insert(table.get(), "port", QByteArray::number(*spec.port));
    if (spec.proto == ShareProtocol::smb || spec.proto == ShareProtocol::afp)
        insert(table.get(), "object", QByteArrayLiteral("/") + spec.path.toUtf8());
    return table;
}

// One request to the Secret Service. It answers exactly once: with its result, or with
// the failure value when the deadline passes first; nobody is told when the context has
// gone. It lives until libsecret has called back for every operation started for it.
template<typename Result>
class SecretRequest
{
public:
    SecretRequest(QObject *context, int deadlineMs, Result failure, std::function<void(const Result &)> done)
        : m_context(context)
        , m_done(std::move(done))
        , m_failure(std::move(failure))
        , m_cancellable(g_cancellable_new())
    {
        m_deadline.setSingleShot(true);
        QObject::connect(&m_deadline, &QTimer::timeout, [this] {
            g_cancellable_cancel(m_cancellable);
            answer(m_failure);
        });
        m_deadline.start(deadlineMs);
        if (context) {
            m_contextGone = QObject::connect(context, &QObject::destroyed,
                                             [cancellable = m_cancellable] { g_cancellable_cancel(cancellable); });
        }
    }

    virtual ~SecretRequest()
    {
        QObject::disconnect(m_contextGone);
        g_object_unref(m_cancellable);
    }

    SecretRequest(const SecretRequest &) = delete;
    SecretRequest &operator=(const SecretRequest &) = delete;

    GCancellable *cancellable() const { return m_cancellable; }

    // Call before starting an operation whose callback ends with finished().
    void started() { ++m_pending; }
    void finished()
    {
        if (--m_pending == 0) {
            answer(m_failure);
            delete this;
        }
    }

    void answer(const Result &result)
    {
        if (m_answered)
            return;
        m_answered = true;
        m_deadline.stop();
        if (m_context && m_done)
            QMetaObject::invokeMethod(m_context, [done = m_done, result] { done(result); });
    }

private:
    QPointer<QObject> m_context;
    std::function<void(const Result &)> m_done;
    Result m_failure;
    GCancellable *m_cancellable;
    QTimer m_deadline;
    QMetaObject::Connection m_contextGone;
    bool m_answered = false;
    int m_pending = 0;
};

using PasswordRequest = SecretRequest<PasswordLookup>;
using FlagRequest = SecretRequest<bool>;

} // namespace

// Saves run one at a time: two saves for one server and account that searched at the
// same moment would both find no item and both create one.
struct SaveQueue
{
    std::deque<std::function<void()>> waiting;
    bool busy = false;

    void push(std::function<void()> start)
    {
        waiting.push_back(std::move(start));
        if (!busy)
            next();
    }

    void next()
    {
        busy = !waiting.empty();
        if (!busy)
            return;
        const std::function<void()> start = std::move(waiting.front());
        waiting.pop_front();
        start();
    }
};

namespace {

class SaveRequest : public FlagRequest
{
public:
    SaveRequest(QObject *context, const ShareSpec &spec, QByteArray secret, Keychain::FlagDone done,
                std::weak_ptr<SaveQueue> queue)
        : FlagRequest(context, saveDeadlineMs, false, std::move(done))
        , m_spec(spec)
        , m_secret(std::move(secret))
        , m_queue(std::move(queue))
    {
    }

    ~SaveRequest() override
    {
        std::memset(m_secret.data(), 0, m_secret.size());
        if (const auto queue = m_queue.lock())
            queue->next();
    }

    const ShareSpec &spec() const { return m_spec; }

    SecretValue *newValue() const
    {
        return secret_value_new(m_secret.constData(), m_secret.size(), "text/plain");
    }

    void updateStarted()
    {
        ++m_updatesLeft;
        started();
    }

    // The answer comes with the last update: true when every one of them succeeded.
    void updateFinished(bool succeeded)
    {
        m_updatesSucceeded = m_updatesSucceeded && succeeded;
        if (--m_updatesLeft == 0)
            answer(m_updatesSucceeded);
        finished();
    }

private:
    const ShareSpec m_spec;
    QByteArray m_secret;
    int m_updatesLeft = 0;
    bool m_updatesSucceeded = true;
    std::weak_ptr<SaveQueue> m_queue;
};

struct ItemsFree
{
    void operator()(GList *items) const { g_list_free_full(items, g_object_unref); }
};
using Items = std::unique_ptr<GList, ItemsFree>;

Items finishSearch(GAsyncResult *result)
{
    g_autoptr(GError) error = nullptr;
    return Items(secret_service_search_finish(nullptr, result, &error));
}

std::optional<QString> decode(SecretValue *value)
{
    gsize length = 0;
    const gchar *bytes = secret_value_get(value, &length);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(QByteArrayView(bytes, qsizetype(length)));
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

PasswordLookup lookupOf(const Items &items)
{
    if (!items)
        return PasswordLookup::of(PasswordLookup::Kind::none);
    // A locked item comes without its secret: the keyring would have to ask the user.
    SecretValue *value = secret_item_get_secret(SECRET_ITEM(items->data));
    if (!value)
        return PasswordLookup::of(PasswordLookup::Kind::locked);
    const std::optional<QString> password = decode(value);
    secret_value_unref(value);
    return password ? PasswordLookup::found(*password) : PasswordLookup::of(PasswordLookup::Kind::none);
}

// A search that fails (no Secret Service on the bus, a call that timed out) is a keyring
// that did not answer, never "nothing saved".
void passwordFound(GObject *, GAsyncResult *result, gpointer data)
{
    auto *request = static_cast<PasswordRequest *>(data);
    g_autoptr(GError) error = nullptr;
    const Items items(secret_service_search_finish(nullptr, result, &error));
    request->answer(error ? PasswordLookup::of(PasswordLookup::Kind::notAnswering) : lookupOf(items));
    request->finished();
}

void itemFound(GObject *, GAsyncResult *result, gpointer data)
{
    auto *request = static_cast<FlagRequest *>(data);
    // Locked items count too: the keyring holds the password even if it won't show it now.
    request->answer(finishSearch(result) != nullptr);
    request->finished();
}

void itemStored(GObject *, GAsyncResult *result, gpointer data)
{
    auto *request = static_cast<SaveRequest *>(data);
    g_autoptr(GError) error = nullptr;
    request->answer(secret_service_store_finish(nullptr, result, &error));
    request->finished();
}

void secretUpdated(GObject *source, GAsyncResult *result, gpointer data)
{
    g_autoptr(GError) error = nullptr;
    static_cast<SaveRequest *>(data)->updateFinished(secret_item_set_secret_finish(SECRET_ITEM(source), result, &error));
}

// Every item of the server, account and protocol gets the new secret; only when there is
// none is one created. An item that cannot be updated (a locked keyring) fails the save
// and no second item is made beside it.
void itemsForSaveFound(GObject *, GAsyncResult *result, gpointer data)
{
    auto *request = static_cast<SaveRequest *>(data);
    g_autoptr(GError) error = nullptr;
    const Items items(secret_service_search_finish(nullptr, result, &error));
    if (error) {
        request->answer(false);
        request->finished();
        return;
    }

    SecretValue *value = request->newValue();
    if (items) {
        for (GList *item = items.get(); item; item = item->next) {
            request->updateStarted();
            secret_item_set_secret(SECRET_ITEM(item->data), value, request->cancellable(), secretUpdated, request);
        }
    } else {
        const Attributes attributes = newItemAttributes(request->spec());
        request->started();
        secret_service_store(nullptr, schema(), attributes.get(), SECRET_COLLECTION_DEFAULT,
                             request->spec().host.toUtf8().constData(), value, request->cancellable(), itemStored,
                             request);
    }
    secret_value_unref(value);
    request->finished();
}

} // namespace

SecretKeychain::SecretKeychain()
    : m_saves(std::make_shared<SaveQueue>())
{
}

SecretKeychain::~SecretKeychain() = default;

void SecretKeychain::lookup(const ShareSpec &spec, bool mayUnlock, QObject *context, LookupDone done)
{
    if (spec.user.isEmpty()) {
        done(PasswordLookup::of(PasswordLookup::Kind::none));
        return;
    }
    auto *request = new PasswordRequest(context, mayUnlock ? unlockDeadlineMs : lookupDeadlineMs,
                                        PasswordLookup::of(PasswordLookup::Kind::notAnswering), std::move(done));
    request->started();
    const int flags = SECRET_SEARCH_LOAD_SECRETS | (mayUnlock ? SECRET_SEARCH_UNLOCK : 0);
    secret_service_search(nullptr, schema(), lookupAttributes(spec).get(), SecretSearchFlags(flags),
                          request->cancellable(), passwordFound, request);
}

void SecretKeychain::save(const QString &password, const ShareSpec &spec, QObject *context, FlagDone done)
{
    const auto refuse = [&done] {
        if (done)
            done(false);
    };
    if (spec.user.isEmpty())
        return refuse();
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    QByteArray secret = encoder.encode(password);
    if (encoder.hasError())
        return refuse();

    m_saves->push([context = QPointer<QObject>(context), spec, secret = std::move(secret), done = std::move(done),
                   queue = std::weak_ptr<SaveQueue>(m_saves)]() mutable {
        auto *request = new SaveRequest(context, spec, std::move(secret), std::move(done), queue);
        request->started();
        secret_service_search(nullptr, schema(), lookupAttributes(spec).get(), SECRET_SEARCH_ALL,
                              request->cancellable(), itemsForSaveFound, request);
    });
}

void SecretKeychain::hasPassword(const ShareSpec &spec, QObject *context, FlagDone done)
{
    if (spec.user.isEmpty()) {
        done(false);
        return;
    }
    auto *request = new FlagRequest(context, lookupDeadlineMs, false, std::move(done));
    request->started();
    secret_service_search(nullptr, schema(), lookupAttributes(spec).get(), SECRET_SEARCH_NONE,
                          request->cancellable(), itemFound, request);
}
