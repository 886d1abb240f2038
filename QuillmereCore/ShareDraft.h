#pragma once

#include "ShareAddress.h"
#include "ShareSpec.h"

#include <QString>
#include <QUuid>

#include <optional>

// What the share editor holds while the user types. Holds no password.
struct ShareDraft
{
    class Verdict
    {
    public:
        static Verdict ready() { return Verdict(true, {}); }
        static Verdict needs(const QString &message) { return Verdict(false, message); }

        bool isReady() const { return m_ready; }
        // The sentence telling what is missing; empty when ready.
        QString message() const { return m_message; }

        bool operator==(const Verdict &) const = default;

    private:
        Verdict(bool ready, const QString &message)
            : m_ready(ready)
            , m_message(message)
        {
        }
        bool m_ready;
        QString m_message;
    };

    QString address;
    QString name;
    bool askEveryTime = false;
    bool keepConnected = true;

    // The draft that edits an existing line; saving it unchanged gives the line back.
    static ShareDraft editing(const ShareSpec &spec);

    ShareAddress::ParseResult parsed() const;
    Verdict verdict() const;
    std::optional<ShareSpec> spec(const QUuid &id) const;

    bool operator==(const ShareDraft &) const = default;
};
