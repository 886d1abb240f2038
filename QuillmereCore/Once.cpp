/*
 * The flag is set under the lock before body runs, so concurrent callers skip it.
 */
#include "Once.h"

void Once::run(const std::function<void()> &body)
{
    {
        std::lock_guard guard(m_lock);
        if (m_done)
            return;
        m_done = true;
    }
    body();
}

bool Once::isDone() const
{
    std::lock_guard guard(m_lock);
    return m_done;
}
