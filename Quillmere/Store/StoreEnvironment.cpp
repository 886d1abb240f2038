#include "StoreEnvironment.h"

#include "CoreServices.h"
#include "StoreSettings.h"

#include <QStandardPaths>

namespace {

// Stand-ins for the desktop services until their implementations are wired in here:
// they answer at once, as a desktop without that service would.

class NoMounter : public Mounter
{
public:
    void mount(const ShareSpec &, const std::optional<QString> &, QObject *, MountDone done) override
    {
        MountOutcome outcome = MountOutcome::failed(45);
        outcome.retryable = false;
        outcome.message = QStringLiteral("Mounting isn’t available in this build.");
        done(outcome);
    }
    void unmountPlain(const QString &, QObject *, UnmountDone done) override
    {
        done(QStringLiteral("Ejecting isn’t available in this build."));
    }
    void unmountForced(const QString &, QObject *, ForcedDone done) override { done(false); }
};

class NoKeychain : public Keychain
{
public:
    void password(const ShareSpec &, QObject *, PasswordDone done) override { done(std::nullopt); }
    void save(const QString &, const ShareSpec &, QObject *, FlagDone done) override
    {
        if (done)
            done(false);
    }
    void hasPassword(const ShareSpec &, QObject *, FlagDone done) override { done(false); }
};

class NoNotifier : public Notifier
{
public:
    void requestAuthorization() override {}
    void post(const QString &, const QString &) override {}
};

class NoLoginItem : public LoginItem
{
public:
    std::optional<QString> set(bool) override
    {
        return QStringLiteral("Opening at login isn’t available in this build.");
    }
    bool isEnabled() const override { return false; }
};

class NoPasswordPrompt : public PasswordPrompt
{
public:
    void ask(const ShareSpec &, QObject *, Done done) override { done(std::nullopt); }
};

class NoSystemEvents : public SystemEvents
{
public:
    void start(QObject *, Handlers) override {}
};

class NoDesktop : public Desktop
{
public:
    void copyText(const QString &) override {}
    void openFolder(const QString &) override {}
};

} // namespace

StoreEnvironment StoreEnvironment::standard()
{
    StoreEnvironment environment;
    environment.services.clock = std::make_shared<SystemClock>();
    environment.services.mounter = std::make_shared<NoMounter>();
    environment.services.keychain = std::make_shared<NoKeychain>();
    environment.services.notifier = std::make_shared<NoNotifier>();
    environment.services.loginItem = std::make_shared<NoLoginItem>();
    environment.services.mountTable = std::make_shared<KernelMountTable>();
    environment.services.probe = std::make_shared<TcpServerProbe>();
    environment.services.staleCheck = std::make_shared<StatStaleCheck>();
    environment.services.passwordPrompt = std::make_shared<NoPasswordPrompt>();
    environment.services.systemEvents = std::make_shared<NoSystemEvents>();
    environment.services.desktop = std::make_shared<NoDesktop>();
    environment.dataFolder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Quillmere");
    environment.settingsFile = StoreSettings::standardFileName();
    return environment;
}
