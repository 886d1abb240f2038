#pragma once

#include <ColorScheme.h>

#include <QObject>
#include <QPointer>

// A desktop whose preference the test sets.
class FakeColorScheme : public ColorScheme
{
public:
    std::optional<Appearance> preference() const override { return m_preference; }

    void watch(QObject *context, std::function<void()> changed) override
    {
        m_context = context;
        m_changed = std::move(changed);
    }

    // The desktop's preference changes, and says so.
    void set(std::optional<Appearance> preference)
    {
        m_preference = preference;
        if (m_context && m_changed)
            m_changed();
    }

private:
    std::optional<Appearance> m_preference;
    QPointer<QObject> m_context;
    std::function<void()> m_changed;
};
