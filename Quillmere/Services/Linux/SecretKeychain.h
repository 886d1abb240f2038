#pragma once

#include "Keychain.h"

#include <memory>

struct SaveQueue;

// The keyring as the desktop's Secret Service, under the network-password schema with the
// attribute values GVfs uses, so the file manager and Quillmere share one item per server,
// account and protocol. Never anything but the Secret Service: without one, nothing is
// saved. Every call is asynchronous and has a deadline of its own.
class SecretKeychain : public Keychain
{
public:
    SecretKeychain();
    ~SecretKeychain() override;

    void lookup(const ShareSpec &spec, bool mayUnlock, QObject *context, LookupDone done) override;
    void save(const QString &password, const ShareSpec &spec, QObject *context, FlagDone done) override;
    void hasPassword(const ShareSpec &spec, QObject *context, FlagDone done) override;

private:
    std::shared_ptr<SaveQueue> m_saves;
};
