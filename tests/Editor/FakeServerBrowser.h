#pragma once

#include "ServerBrowser.h"

#include <QHash>
#include <QPointer>
#include <QStringList>

#include <algorithm>

// A browser whose findings the test sets. A pick's fresh question is answered with what
// the list says once the server is resolved there, unless the test answers it otherwise.
class FakeServerBrowser : public ServerBrowser
{
public:
    int starts = 0;
    int stops = 0;
    // The ids asked about, in order.
    QStringList located;

    void start() override
    {
        ++starts;
        setBrowsing(true);
    }
    void stop() override
    {
        ++stops;
        setBrowsing(false);
    }
    void locate(const DiscoveredServer &server, QObject *context, Located done) override
    {
        located << server.id();
        m_questions << Question{server.id(), context, std::move(done)};
        settle();
    }

    void found(const QList<DiscoveredServer> &servers)
    {
        setServers(servers);
        settle();
    }
    void quiet() { setBrowsing(false); }
    // Where the server of `id` lives when asked afresh, whatever the list says; none: it
    // does not answer. Answers what is asked now and later.
    void answer(const QString &id, const std::optional<DiscoveredServer> &server)
    {
        m_answers.insert(id, server);
        settle();
    }

private:
    struct Question
    {
        QString id;
        QPointer<QObject> context;
        Located done;
    };

    void settle()
    {
        const QList<Question> asked = std::exchange(m_questions, {});
        for (const Question &question : asked) {
            const QList<DiscoveredServer> listed = servers();
            const auto row = std::find_if(listed.cbegin(), listed.cend(),
                                          [&question](const DiscoveredServer &s) { return s.id() == question.id; });
            if (m_answers.contains(question.id)) {
                if (question.context)
                    question.done(m_answers.value(question.id));
            } else if (row != listed.cend() && row->host) {
                if (question.context)
                    question.done(*row);
            } else {
                m_questions << question;
            }
        }
    }

    QList<Question> m_questions;
    QHash<QString, std::optional<DiscoveredServer>> m_answers;
};
