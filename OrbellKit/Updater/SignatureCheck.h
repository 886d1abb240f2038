#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <memory>

// An Ed25519 signature check over data that arrives in pieces, so that an archive never
// has to be held whole: the signature's R and the key go into the hash first, then every
// piece as it comes; `isValid` finishes the check.
class SignatureCheck
{
public:
    // `signature` and `publicKey` are Base64 (the 64-byte signature, the raw 32-byte key).
    // Malformed text makes a check that is never valid.
    SignatureCheck(const QString &signature, const QString &publicKey);
    ~SignatureCheck();
    Q_DISABLE_COPY_MOVE(SignatureCheck)

    void add(const char *data, qsizetype size);
    void add(const QByteArray &data) { add(data.constData(), data.size()); }
    // Whether the signature holds for everything added; ends the check.
    bool isValid();

private:
    struct State;
    std::unique_ptr<State> m_state;
};
