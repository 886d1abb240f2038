#pragma once

#include <functional>
#include <mutex>

// First caller wins: settles a race between a result and a timer so that a waiting
// caller is resumed exactly once. Share it between the racing parties (std::shared_ptr).
class Once
{
public:
    // Runs body (outside the lock) only for the first caller; later callers do nothing.
    void run(const std::function<void()> &body);
    bool isDone() const;

private:
    mutable std::mutex m_lock;
    bool m_done = false;
};
