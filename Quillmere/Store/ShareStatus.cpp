/*
 * Turns a share status into what the interface shows: a label, an upper-case caption, the line's
 * style, whether it needs attention, and a plain text form carrying the payload. Only the waiting
 * and failed kinds read their payloads. The caption of a waiting share counts down to nextAttempt
 * through Fmt::countdown, which is upper-cased here.
 */
#include "ShareStatus.h"

#include "Fmt.h"

QString ShareStatus::label() const
{
    switch (kind) {
    case Kind::waiting:
        return QStringLiteral("Retrying");
    case Kind::failed:
        return QStringLiteral("Couldn’t connect");
    case Kind::connected:
        return QStringLiteral("Connected");
    case Kind::connecting:
        return QStringLiteral("Connecting…");
    case Kind::serverDown:
        return QStringLiteral("Server offline");
    case Kind::stale:
        return QStringLiteral("Not responding");
    case Kind::idle:
        return QStringLiteral("Not mounted");
    }
    return {};
}

QString ShareStatus::caption(const QDateTime &now) const
{
    switch (kind) {
    case Kind::waiting:
        // A countdown such as "in 42s" becomes "RETRY IN 42S".
        return QStringLiteral("RETRY ") + Fmt::countdown(nextAttempt, now).toUpper();
    case Kind::failed:
        return QStringLiteral("FAILED");
    case Kind::connected:
        return QStringLiteral("LIVE");
    case Kind::connecting:
        return QStringLiteral("CONNECTING");
    case Kind::serverDown:
        return QStringLiteral("SERVER DOWN");
    case Kind::stale:
        return QStringLiteral("NOT RESPONDING");
    case Kind::idle:
        return QStringLiteral("NOT MOUNTED");
    }
    return {};
}

QString ShareStatus::caption() const
{
    // Counts from the current UTC time.
    return caption(QDateTime::currentDateTimeUtc());
}

LineContinuity ShareStatus::continuity() const
{
    switch (kind) {
    // Connecting and waiting lines are drawn dashed. The three failing kinds are drawn broken, and
    // idle lines dotted.
    case Kind::connected:
        return LineContinuity::solid;
    case Kind::connecting:
    case Kind::waiting:
        return LineContinuity::dashed;
    case Kind::serverDown:
    case Kind::stale:
    case Kind::failed:
        return LineContinuity::broken;
    case Kind::idle:
        return LineContinuity::dotted;
    }
    return LineContinuity::dotted;
}

bool ShareStatus::needsAttention() const
{
    // The three broken kinds plus waiting; ShareStore::attentionCount counts shares by this test.
    return kind == Kind::waiting || kind == Kind::failed || kind == Kind::serverDown || kind == Kind::stale;
}

QString ShareStatus::text() const
{
    switch (kind) {
    case Kind::waiting:
        // The next attempt in UTC ISO form, or "waiting(none)" when there is none; failed reads
        // "failed(none)" without a message.
        return QStringLiteral("waiting(%1)")
            .arg(nextAttempt ? nextAttempt->toUTC().toString(Qt::ISODate) : QStringLiteral("none"));
    case Kind::failed:
        return QStringLiteral("failed(%1)").arg(message.value_or(QStringLiteral("none")));
    case Kind::connected:
        return QStringLiteral("connected");
    case Kind::connecting:
        return QStringLiteral("connecting");
    case Kind::serverDown:
        return QStringLiteral("serverDown");
    case Kind::stale:
        return QStringLiteral("stale");
    case Kind::idle:
        return QStringLiteral("idle");
    }
    return {};
}
