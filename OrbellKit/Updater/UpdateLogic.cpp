/*
 * Implements the updater's release rules as functions without state: version ordering,
 * minimum-system checks, signature checks and which URLs may be fetched. Versions are compared in
 * one walk over both strings. ASCII digit runs compare as numbers and other characters by UTF-16
 * code unit, while system versions are reduced to three integers.
 */
#include "UpdateLogic.h"

#include "SignatureCheck.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QStringList>

#include <gnu/libc-version.h>

#include <array>

namespace UpdateLogic {

namespace {

// Compares two runs of decimal digits by their value, whatever their length.
int compareDigits(QStringView a, QStringView b)
{
    // Leading zeros are dropped while keeping at least one digit, so “007” equals “7” and “000”
    // becomes “0”.
    while (a.size() > 1 && a.front() == u'0')
        a = a.mid(1);
    while (b.size() > 1 && b.front() == u'0')
        b = b.mid(1);
    // Once leading zeros are gone, the longer run is the larger number.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

qsizetype digitRunEnd(const QString &text, qsizetype from)
{
    while (from < text.size() && isAsciiDigit(text.at(from)))
        ++from;
    return from;
}

int compareVersions(const QString &a, const QString &b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        // Example, “1.10” against “1.9”: the runs 1 and 1 match and the dots match, then 10 beats
        // 9 by length, so the result is 1.
        if (isAsciiDigit(a.at(i)) && isAsciiDigit(b.at(j))) {
            const qsizetype endA = digitRunEnd(a, i);
            const qsizetype endB = digitRunEnd(b, j);
            const int order = compareDigits(QStringView(a).mid(i, endA - i),
                                            QStringView(b).mid(j, endB - j));
            if (order != 0)
                return order;
            i = endA;
            j = endB;
            continue;
        }
        // Other characters compare by code unit, so “1.0a” orders before “1.0b”.
        if (a.at(i) != b.at(j))
            return a.at(i) < b.at(j) ? -1 : 1;
        ++i;
        ++j;
    }
    // When one string runs out first, the longer one wins: “1.0.1” is newer than “1.0”, while
    // “1.0” and “1.00” are equal.
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

std::optional<int> parsePiece(const QString &piece)
{
    static const QRegularExpression number(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    if (!number.match(piece).hasMatch())
        return std::nullopt;
    bool ok = false;
    // toInt also fails on overflow, so a piece too large for int is skipped just like a word.
    const int value = piece.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

std::array<int, 3> triple(const QString &dotted)
{
    std::array<int, 3> numbers{0, 0, 0};
    size_t filled = 0;
    // Empty pieces and non-numbers are skipped without taking a slot, so “2..36” and “2.x.36” both
    // give 2.36.0; any piece beyond the third is ignored.
    for (const QString &piece : dotted.split(u'.', Qt::SkipEmptyParts)) {
        if (filled == numbers.size())
            break;
        if (const auto value = parsePiece(piece))
            numbers[filled++] = *value;
    }
    return numbers;
}

} // namespace

SystemVersion SystemVersion::parse(const QString &dotted)
{
    const auto numbers = triple(dotted);
    return {numbers[0], numbers[1], numbers[2]};
}

SystemVersion SystemVersion::running()
{
    return parse(QString::fromLatin1(gnu_get_libc_version()));
}

bool isNewer(const QString &candidate, const QString &current)
{
    return compareVersions(candidate, current) > 0;
}

bool systemSupports(const std::optional<QString> &minimum, const SystemVersion &system)
{
    if (!minimum || minimum->isEmpty())
        return true;
    const auto required = triple(*minimum);
    const std::array<int, 3> running{system.major, system.minor, system.patch};
    // The first differing part decides, and equal triples pass. Minimum “2.35” against 2.36.0: 2
    // equals 2, then 35 < 36, so the system is supported.
    for (size_t i = 0; i < required.size(); ++i) {
        if (required[i] != running[i])
            return required[i] < running[i];
    }
    return true;
}

bool verify(const QByteArray &data, const QString &signature, const QString &publicKey)
{
    SignatureCheck check(signature, publicKey);
    check.add(data);
    return check.isValid();
}

bool isPlainLoopback(const QUrl &url)
{
    if (!url.isValid() || url.scheme() != u"http")
        return false;
    const QString host = url.host();
    return host == u"localhost" || QHostAddress(host).isLoopback();
}

bool isAllowedSource(const QUrl &url, bool plainLoopback)
{
    // A URL without a host is refused even over https.
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == u"https")
        return true;
    return plainLoopback && isPlainLoopback(url);
}

} // namespace UpdateLogic
