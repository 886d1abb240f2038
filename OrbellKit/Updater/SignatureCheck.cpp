/*
 * Verifies Ed25519 signatures over streamed data by building the message hash itself. The
 * constructor strictly decodes the signature and key and seeds SHA-512 with R and the key. `add`
 * feeds each piece in turn, and `isValid` finalizes the hash and checks the group equation.
 * Malformed input leaves `usable` false, so `add` ignores data and `isValid` returns false.
 */
#include "SignatureCheck.h"

#include <sodium.h>

#include <cstring>
#include <optional>

namespace {

// Base64 with padding and nothing else: no line breaks, no spaces, no other alphabet.
std::optional<QByteArray> strictBase64(const QString &text)
{
    // Empty text decodes to no bytes, which the size checks in the constructor then reject.
    if (text.isEmpty())
        return QByteArray();
    const QByteArray encoded = text.toLatin1();
    // Characters outside Latin-1 become '?' in toLatin1, so the round trip differs and the text is
    // refused.
    if (QString::fromLatin1(encoded) != text)
        return std::nullopt;
    // Base64 output is never longer than its input, so the input size is a large enough buffer.
    QByteArray decoded(encoded.size(), Qt::Uninitialized);
    size_t length = 0;
    // No ignore set is passed, so any space or line break makes decoding fail.
    if (sodium_base642bin(reinterpret_cast<unsigned char *>(decoded.data()), decoded.size(),
                          encoded.constData(), encoded.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    decoded.truncate(qsizetype(length));
    return decoded;
}

const unsigned char *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

} // namespace

struct SignatureCheck::State
{
    bool usable = false;
    std::array<unsigned char, crypto_sign_BYTES> signature{};
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key{};
    crypto_hash_sha512_state hash;
};

SignatureCheck::SignatureCheck(const QString &signature, const QString &publicKey)
    : m_state(std::make_unique<State>())
{
    const auto signatureBytes = strictBase64(signature);
    const auto keyBytes = strictBase64(publicKey);
    if (sodium_init() < 0 || !signatureBytes || !keyBytes || keyBytes->size() != crypto_sign_PUBLICKEYBYTES
        || signatureBytes->size() != crypto_sign_BYTES)
        return;
    std::memcpy(m_state->signature.data(), bytes(*signatureBytes), m_state->signature.size());
    std::memcpy(m_state->key.data(), bytes(*keyBytes), m_state->key.size());
    // The message hash of Ed25519 is SHA-512 over R, the key and the message.
    crypto_hash_sha512_init(&m_state->hash);
    // The first 32 bytes of the signature are R.
    crypto_hash_sha512_update(&m_state->hash, m_state->signature.data(), 32);
    crypto_hash_sha512_update(&m_state->hash, m_state->key.data(), m_state->key.size());
    m_state->usable = true;
}

SignatureCheck::~SignatureCheck() = default;

void SignatureCheck::add(const char *data, qsizetype size)
{
    if (m_state && m_state->usable && size > 0)
        crypto_hash_sha512_update(&m_state->hash, reinterpret_cast<const unsigned char *>(data),
                                  static_cast<unsigned long long>(size));
}

bool SignatureCheck::isValid()
{
    if (!m_state || !m_state->usable)
        return false;
    // This is cleared before any test, so the check is one-shot: a second call returns false
    // because the hash state is finalized below.
    m_state->usable = false;
    const unsigned char *r = m_state->signature.data();
    const unsigned char *s = r + 32;

    unsigned char digest[crypto_hash_sha512_BYTES];
    crypto_hash_sha512_final(&m_state->hash, digest);
    unsigned char h[crypto_core_ed25519_SCALARBYTES];
    // The 64-byte digest is reduced modulo the group order to give the scalar h.
    crypto_core_ed25519_scalar_reduce(h, digest);

    // S must be a reduced scalar, R a point of the prime-order group (as the one-shot check
    // demands), and then [S]B - [h]A must be R.
    unsigned char wide[crypto_core_ed25519_NONREDUCEDSCALARBYTES] = {};
    // S is zero-extended to 64 bytes. It reduces to itself only when it is already below the group
    // order.
    std::memcpy(wide, s, 32);
    unsigned char reduced[crypto_core_ed25519_SCALARBYTES];
    crypto_core_ed25519_scalar_reduce(reduced, wide);
    if (std::memcmp(reduced, s, 32) != 0 || !crypto_core_ed25519_is_valid_point(r))
        return false;
    unsigned char sB[crypto_core_ed25519_BYTES];
    unsigned char hA[crypto_core_ed25519_BYTES];
    unsigned char expected[crypto_core_ed25519_BYTES];
    if (crypto_scalarmult_ed25519_base_noclamp(sB, s) != 0
        || crypto_scalarmult_ed25519_noclamp(hA, h, m_state->key.data()) != 0
        || crypto_core_ed25519_sub(expected, sB, hA) != 0)
        return false;
    // The comparison runs in constant time.
    return crypto_verify_32(expected, r) == 0;
}
