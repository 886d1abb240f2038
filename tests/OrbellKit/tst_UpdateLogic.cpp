/*
 * Table-driven tests of the update logic that needs no window. They cover decoding and encoding a
 * feed's JSON, comparing version strings, checking a minimum system version, and verifying Ed25519
 * signatures, both whole and fed in pieces. They also cover filtering the URLs a feed may point to
 * and comparing updater phases. Each *_data slot fills a QTest table, and its namesake slot
 * fetches each row and checks it against a single call. The signature rows start from one
 * published key and signature pair and derive broken variants from it byte by byte, while the
 * piecewise test signs with a fresh key pair from the fixtures.
 */
#include "SignatureCheck.h"
#include "UpdateFeed.h"
#include "UpdateFixtures.h"
#include "UpdateLogic.h"
#include "UpdaterPhase.h"

#include <QTest>

// Registers the optional types so QTest columns and QFETCH can carry them; an empty optional in a
// row means decoding must fail.
Q_DECLARE_METATYPE(std::optional<UpdateFeed>)
Q_DECLARE_METATYPE(std::optional<QString>)

class tst_UpdateLogic : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decode_data();
    void decode();
    void encodeLeavesOutAbsentFields();
    void isNewer_data();
    void isNewer();
    void systemSupports_data();
    void systemSupports();
    void verify_data();
    void verify();
    void signatureCheckTakesPieces();
    void allowedSources_data();
    void allowedSources();
    void phasesCompareTheirPayloads();
};

void tst_UpdateLogic::decode_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<std::optional<UpdateFeed>>("expected");

    // The feed with only version and url set and its three optional fields empty; full adds each
    // optional field on top of a copy of it.
    const UpdateFeed minimal{QStringLiteral("1.2"), QStringLiteral("https://example.org/r"), {}, {}, {}};
    UpdateFeed full = minimal;
    full.notes = QStringLiteral("Faster <b>lines</b>");
    full.minimumSystemVersion = QStringLiteral("2.31");
    full.download = UpdateFeed::Download{QStringLiteral("https://example.org/q.zip"), 1234, QStringLiteral("c2ln")};
    // Expected value for every row whose input must be rejected as a whole.
    const std::optional<UpdateFeed> none;

    QTest::addRow("only version and url") << QByteArray(R"({"version":"1.2","url":"https://example.org/r"})")
                                          << std::optional(minimal);
    // Keys the feed does not know ("extra" at the top, "more" inside download) must be skipped,
    // not make decoding fail.
    QTest::addRow("every field, unknown keys ignored")
        << QByteArray(R"({"version":"1.2","url":"https://example.org/r","notes":"Faster <b>lines</b>",
            "minimumSystemVersion":"2.31","extra":[1],"download":{"url":"https://example.org/q.zip",
            "length":1234,"edSignature":"c2ln","more":true}})")
        << std::optional(full);
    // A JSON null counts as the field being absent, so this decodes to the same value as the
    // minimal row.
    QTest::addRow("null optionals are absent")
        << QByteArray(R"({"version":"1.2","url":"https://example.org/r","notes":null,"minimumSystemVersion":null,"download":null})")
        << std::optional(minimal);
    QTest::addRow("not an object") << QByteArray(R"(["1.2"])") << none;
    QTest::addRow("html") << QByteArray("<html>hello</html>") << none;
    QTest::addRow("version missing") << QByteArray(R"({"url":"https://example.org/r"})") << none;
    QTest::addRow("version null") << QByteArray(R"({"version":null,"url":"u"})") << none;
    QTest::addRow("version a number") << QByteArray(R"({"version":2,"url":"u"})") << none;
    QTest::addRow("notes a number") << QByteArray(R"({"version":"1.2","url":"u","notes":3})") << none;
    // Inside download, edSignature is required: a record lacking it rejects the whole feed, not
    // just the download.
    QTest::addRow("download lacks edSignature")
        << QByteArray(R"({"version":"1.2","url":"u","download":{"url":"d","length":1}})") << none;
    QTest::addRow("length a string")
        << QByteArray(R"({"version":"1.2","url":"u","download":{"url":"d","length":"1","edSignature":"s"}})") << none;
    // length must be a whole JSON number: the string "1" in the row above and the fraction 1.5
    // here both reject the feed.
    QTest::addRow("length a fraction")
        << QByteArray(R"({"version":"1.2","url":"u","download":{"url":"d","length":1.5,"edSignature":"s"}})") << none;
    QTest::addRow("download not an object") << QByteArray(R"({"version":"1.2","url":"u","download":"d"})") << none;
    // The version names a settings key and a folder.
    QTest::addRow("version climbs out") << QByteArray(R"({"version":"../../x","url":"u"})") << none;
    QTest::addRow("version with ..") << QByteArray(R"({"version":"1..2","url":"u"})") << none;
    QTest::addRow("version a path") << QByteArray(R"({"version":"1/2","url":"u"})") << none;
    // An empty version is rejected, as are an inner blank and a lone dot in the next rows.
    QTest::addRow("version empty") << QByteArray(R"({"version":"","url":"u"})") << none;
    QTest::addRow("version with a blank") << QByteArray(R"({"version":"1 2","url":"u"})") << none;
    QTest::addRow("version a dot") << QByteArray(R"({"version":".","url":"u"})") << none;
    // 65 characters is one past the accepted maximum; the next row shows that 64 still decodes.
    QTest::addRow("version too long") << QByteArray(R"({"version":")" + QByteArray(65, '1') + R"(","url":"u"})") << none;
    QTest::addRow("version at the limit")
        << QByteArray(R"({"version":")" + QByteArray(64, '1') + R"(","url":"u"})")
        << std::optional(UpdateFeed{QString(64, u'1'), QStringLiteral("u"), {}, {}, {}});
    // Plus, underscore and hyphen are accepted alongside digits and dots.
    QTest::addRow("version with + _ -")
        << QByteArray(R"({"version":"2.0-rc_1+b7","url":"u"})")
        << std::optional(UpdateFeed{QStringLiteral("2.0-rc_1+b7"), QStringLiteral("u"), {}, {}, {}});
}

void tst_UpdateLogic::decode()
{
    QFETCH(QByteArray, json);
    QFETCH(std::optional<UpdateFeed>, expected);
    const auto decoded = UpdateFeed::decode(json);
    // Presence is compared first, so a rejected row never dereferences decoded.
    QCOMPARE(decoded.has_value(), expected.has_value());
    if (expected) {
        QCOMPARE(*decoded, *expected);
        // Round trip: encoding a decoded feed and decoding that again must give the same feed
        // back.
        QCOMPARE(UpdateFeed::decode(decoded->encode()), decoded);
    }
}

void tst_UpdateLogic::encodeLeavesOutAbsentFields()
{
    const UpdateFeed feed{QStringLiteral("1.2"), QStringLiteral("u"), {}, {}, {}};
    // Absent optionals produce no keys at all, not nulls; the expected bytes are compact JSON with
    // its keys in alphabetical order.
    QCOMPARE(feed.encode(), QByteArray(R"({"url":"u","version":"1.2"})"));
}

void tst_UpdateLogic::isNewer_data()
{
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("newer");
    // Numeric runs compare by value, not as text, so 10 beats 9. A version with more pieces beats
    // its own prefix, so 1.0.0 is newer than 1.0 and the reverse row is false.
    QTest::addRow("1.10 > 1.9") << "1.10" << "1.9" << true;
    QTest::addRow("1.9 < 1.10") << "1.9" << "1.10" << false;
    QTest::addRow("equal") << "2.0" << "2.0" << false;
    QTest::addRow("1.0.1 > 1.0") << "1.0.1" << "1.0" << true;
    QTest::addRow("1.0.0 > 1.0") << "1.0.0" << "1.0" << true;
    QTest::addRow("1.0 < 1.0.0") << "1.0" << "1.0.0" << false;
    // Runs longer than any integer type still compare by value: 100000000000000000001 is greater
    // than 99999999999999999999.
    QTest::addRow("long runs by value") << "1.100000000000000000001" << "1.99999999999999999999" << true;
    // Leading zeros don't count: 01 equals 1, so neither side is newer.
    QTest::addRow("leading zeros equal") << "1.01" << "1.1" << false;
    QTest::addRow("letters by character") << "1.0b" << "1.0a" << true;
    // Letters compare by character code, so lowercase a sorts above uppercase B.
    QTest::addRow("case-sensitive") << "1.0a" << "1.0B" << true;
    QTest::addRow("older") << "0.9" << "0.10" << false;
}

void tst_UpdateLogic::isNewer()
{
    QFETCH(QString, candidate);
    QFETCH(QString, current);
    QFETCH(bool, newer);
    QCOMPARE(UpdateLogic::isNewer(candidate, current), newer);
}

void tst_UpdateLogic::systemSupports_data()
{
    QTest::addColumn<std::optional<QString>>("minimum");
    QTest::addColumn<QString>("system");
    QTest::addColumn<bool>("supported");
    // No minimum, or an empty one, means any system is supported.
    QTest::addRow("absent") << std::optional<QString>() << "2.36" << true;
    QTest::addRow("empty") << std::optional<QString>(QString()) << "2.36" << true;
    // A minimum of 14 is met by 14.0.0: pieces missing from the minimum demand nothing.
    QTest::addRow("same major") << std::optional<QString>("14") << "14.0.0" << true;
    QTest::addRow("minor above") << std::optional<QString>("14.1") << "14.0.5" << false;
    QTest::addRow("older major") << std::optional<QString>("13.9.9") << "14.0.0" << true;
    QTest::addRow("no number at all") << std::optional<QString>("abc") << "0.0.0" << true;
    // A piece that isn't a number is dropped: 15.x reads as 15, and in the next row 14.x.1 reads
    // as 14.1, which 14.0.9 does not reach.
    QTest::addRow("15.x is 15") << std::optional<QString>("15.x") << "15.0.0" << true;
    QTest::addRow("x moves pieces up") << std::optional<QString>("14.x.1") << "14.0.9" << false;
    QTest::addRow("glibc newer than this one") << std::optional<QString>("2.37") << "2.36" << false;
    QTest::addRow("glibc older") << std::optional<QString>("2.31") << "2.36" << true;
    QTest::addRow("empty pieces dropped") << std::optional<QString>("..2..36.") << "2.36" << true;
    QTest::addRow("fourth number ignored") << std::optional<QString>("2.36.0.9") << "2.36" << true;
}

void tst_UpdateLogic::systemSupports()
{
    QFETCH(std::optional<QString>, minimum);
    QFETCH(QString, system);
    QFETCH(bool, supported);
    // The system side goes through SystemVersion::parse, while the minimum stays a string.
    QCOMPARE(UpdateLogic::systemSupports(minimum, UpdateLogic::SystemVersion::parse(system)), supported);
}

void tst_UpdateLogic::verify_data()
{
    // RFC 8032, section 7.1, test 1: the empty message.
    const QByteArray key = QByteArray::fromHex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
    const QByteArray signature = QByteArray::fromHex(
        "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b");
    // Key and signature travel as base64 text, the form that verify takes.
    const QString keyText = QString::fromLatin1(key.toBase64());
    const QString signatureText = QString::fromLatin1(signature.toBase64());
    // flipped differs in the lowest bit of byte 10, inside the signature's first half; otherKey
    // differs in the lowest bit of the key's first byte.
    QByteArray flipped = signature;
    flipped[10] = char(flipped[10] ^ 1);
    QByteArray otherKey = key;
    otherKey[0] = char(otherKey[0] ^ 1);

    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("signature");
    QTest::addColumn<QString>("publicKey");
    QTest::addColumn<bool>("valid");
    QTest::addRow("RFC 8032 test 1") << QByteArray() << signatureText << keyText << true;
    // The signature covers only the empty message, so a one-byte message fails.
    QTest::addRow("other bytes") << QByteArray("x") << signatureText << keyText << false;
    QTest::addRow("one signature bit flipped") << QByteArray() << QString::fromLatin1(flipped.toBase64()) << keyText << false;
    QTest::addRow("other key") << QByteArray() << signatureText << QString::fromLatin1(otherKey.toBase64()) << false;
    // The key must decode to exactly 32 bytes and the signature to exactly 64; one byte short or
    // one over fails.
    QTest::addRow("31-byte key") << QByteArray() << signatureText << QString::fromLatin1(key.left(31).toBase64()) << false;
    QTest::addRow("33-byte key") << QByteArray() << signatureText << QString::fromLatin1((key + 'x').toBase64()) << false;
    QTest::addRow("63-byte signature") << QByteArray() << QString::fromLatin1(signature.left(63).toBase64()) << keyText << false;
    // Base64 is read strictly: a line break inside either value rejects it.
    QTest::addRow("line break in signature")
        << QByteArray() << signatureText.left(20) + u'\n' + signatureText.mid(20) << keyText << false;
    QTest::addRow("line break in key") << QByteArray() << signatureText << keyText.left(8) + u'\n' + keyText.mid(8) << false;
    // The 32-byte key is 44 base64 characters ending in one '='; chopped(1) drops that pad, and
    // verify must then reject the key.
    QTest::addRow("padding missing") << QByteArray() << signatureText << keyText.chopped(1) << false;
    // Character 5 becomes '-', which is outside the standard base64 alphabet.
    QTest::addRow("character outside the alphabet") << QByteArray() << signatureText
                                                    << keyText.left(5) + u'-' + keyText.mid(6) << false;
    QTest::addRow("empty key") << QByteArray() << signatureText << QString() << false;
    // A non-Latin first character cannot be base64 at all.
    QTest::addRow("non-Latin text") << QByteArray() << signatureText << QStringLiteral("ä") + keyText.mid(1) << false;
    // The same signature with the group order added to S: equal modulo the order, but not
    // the reduced scalar that a signature must carry.
    const QByteArray order = QByteArray::fromHex("edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");
    QByteArray unreduced = signature;
    // Adds the order to S, the signature's last 32 bytes, treating both as little-endian numbers
    // and working byte by byte with a carry; a carry out of the top byte is dropped.
    int carry = 0;
    for (int i = 0; i < 32; ++i) {
        const int sum = quint8(unreduced[32 + i]) + quint8(order[i]) + carry;
        unreduced[32 + i] = char(sum & 0xff);
        carry = sum >> 8;
    }
    QTest::addRow("S not reduced") << QByteArray() << QString::fromLatin1(unreduced.toBase64()) << keyText << false;
    QByteArray identityR = signature;
    // Replaces R, the first 32 bytes, and keeps S; verification must reject this R.
    identityR.replace(0, 32, QByteArray::fromHex("0100000000000000000000000000000000000000000000000000000000000000"));
    QTest::addRow("R of small order") << QByteArray() << QString::fromLatin1(identityR.toBase64()) << keyText << false;
}

void tst_UpdateLogic::verify()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, signature);
    QFETCH(QString, publicKey);
    QFETCH(bool, valid);
    QCOMPARE(UpdateLogic::verify(data, signature, publicKey), valid);
}

void tst_UpdateLogic::signatureCheckTakesPieces()
{
    // Archives are checked piece by piece as they arrive; any cut gives the one answer.
    const UpdateFixtures::KeyPair keys = UpdateFixtures::KeyPair::make();
    // Lengths of one byte, a thousand bytes, and 3 × 65536 + 17 = 196625, which spans three full
    // 65536-byte pieces and a 17-byte rest.
    for (const qsizetype length : {qsizetype(1), qsizetype(1000), qsizetype(3 * 65536 + 17)}) {
        QByteArray data(length, Qt::Uninitialized);
        // A fixed pattern that depends on the length, so every run sees the same bytes.
        for (qsizetype i = 0; i < length; ++i)
            data[i] = char((i * 131 + length) & 0xff);
        const QString signature = keys.sign(data);
        // Pieces of 1, 7 and 65536 bytes, and the whole length in one call; when the length isn't
        // a multiple of the piece, the last piece is shorter because mid returns what remains.
        for (const qsizetype piece : {qsizetype(1), qsizetype(7), qsizetype(65536), length}) {
            // A fresh check for each cut, since each SignatureCheck accumulates everything it is
            // given.
            SignatureCheck check(signature, keys.publicBase64());
            for (qsizetype at = 0; at < length; at += piece)
                check.add(data.mid(at, piece));
            QVERIFY2(check.isValid(), qPrintable(QStringLiteral("%1 in pieces of %2").arg(length).arg(piece)));
        }
        QByteArray tampered = data;
        // One bit flipped in the middle byte must fail, and so must the data missing its last
        // byte.
        tampered[length / 2] = char(tampered[length / 2] ^ 0x20);
        SignatureCheck check(signature, keys.publicBase64());
        check.add(tampered);
        QVERIFY(!check.isValid());
        SignatureCheck shorter(signature, keys.publicBase64());
        shorter.add(data.chopped(1));
        QVERIFY(!shorter.isValid());
    }
}

void tst_UpdateLogic::allowedSources_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("plainLoopback"); // the feed itself is plain http on this computer
    QTest::addColumn<bool>("allowed");
    QTest::addRow("https") << "https://updates.example.org/feed.json" << false << true;
    QTest::addRow("https on loopback") << "https://127.0.0.1:8443/q.zip" << false << true;
    // Plain http is refused away from the loopback host even when the flag is set.
    QTest::addRow("http elsewhere") << "http://updates.example.org/feed.json" << true << false;
    // With the flag, http passes for any 127.x address, for localhost and for ::1.
    QTest::addRow("http on loopback") << "http://127.0.0.1:8080/feed.json" << true << true;
    QTest::addRow("http on 127.1.2.3") << "http://127.1.2.3/feed.json" << true << true;
    QTest::addRow("http on localhost") << "http://localhost/feed.json" << true << true;
    QTest::addRow("http on ::1") << "http://[::1]/feed.json" << true << true;
    // Without the flag, http to loopback is refused, whatever the path.
    QTest::addRow("http on loopback, feed elsewhere") << "http://127.0.0.1:8080/admin/erase?all=1" << false << false;
    QTest::addRow("http on localhost, feed elsewhere") << "http://localhost/x" << false << false;
    // Only http and https count; file, ftp, a missing host and a relative URL all fail even with
    // the flag.
    QTest::addRow("file") << "file:///etc/passwd" << true << false;
    QTest::addRow("ftp") << "ftp://example.org/q.zip" << true << false;
    QTest::addRow("no host") << "https:///feed.json" << true << false;
    QTest::addRow("relative") << "feed.json" << true << false;
}

void tst_UpdateLogic::allowedSources()
{
    QFETCH(QString, url);
    QFETCH(bool, plainLoopback);
    QFETCH(bool, allowed);
    QCOMPARE(UpdateLogic::isAllowedSource(QUrl(url), plainLoopback), allowed);
}

void tst_UpdateLogic::phasesCompareTheirPayloads()
{
    const UpdateFeed feed{QStringLiteral("2.0"), QStringLiteral("u"), {}, {}, {}};
    // Phases of one kind with different payloads, a progress or a message, compare unequal;
    // identical payloads compare equal.
    QVERIFY(UpdaterPhase::downloading(feed, 0.5) != UpdaterPhase::downloading(feed, 0.6));
    QVERIFY(UpdaterPhase::failed(QStringLiteral("a")) != UpdaterPhase::failed(QStringLiteral("b")));
    QCOMPARE(UpdaterPhase::ready(feed), UpdaterPhase::ready(feed));
}

QTEST_GUILESS_MAIN(tst_UpdateLogic)
#include "tst_UpdateLogic.moc"
