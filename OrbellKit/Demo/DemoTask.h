#pragma once

#include <coroutine>
#include <exception>
#include <optional>
#include <utility>

// A lazily started coroutine for the scripted demo: `co_await` it from another DemoTask,
// or hand it to startDetached() to run it on its own. Everything runs on the thread that
// resumes it (the main thread): a pause suspends the coroutine and a timer resumes it
// later, so the event loop keeps running in between and no nested loop is needed.
template<typename T = void>
class DemoTask;

namespace DemoTaskDetail {

struct PromiseBase
{
    std::coroutine_handle<> continuation;

    std::suspend_always initial_suspend() noexcept { return {}; }

    struct FinalAwaiter
    {
        bool await_ready() noexcept { return false; }
        template<typename Promise>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> done) noexcept
        {
            const std::coroutine_handle<> next = done.promise().continuation;
            return next ? next : std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    // The demo's code throws nothing; an exception here is a programming error.
    void unhandled_exception() noexcept { std::terminate(); }
};

template<typename T>
struct Promise : PromiseBase
{
    std::optional<T> value;
    DemoTask<T> get_return_object() noexcept;
    void return_value(T result) { value = std::move(result); }
    T take() { return std::move(*value); }
};

template<>
struct Promise<void> : PromiseBase
{
    DemoTask<void> get_return_object() noexcept;
    void return_void() noexcept {}
    void take() noexcept {}
};

} // namespace DemoTaskDetail

template<typename T>
class [[nodiscard]] DemoTask
{
public:
    using promise_type = DemoTaskDetail::Promise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    explicit DemoTask(Handle handle) noexcept
        : m_handle(handle)
    {
    }
    DemoTask(DemoTask &&other) noexcept
        : m_handle(std::exchange(other.m_handle, {}))
    {
    }
    DemoTask &operator=(DemoTask &&other) noexcept
    {
        if (this != &other) {
            if (m_handle)
                m_handle.destroy();
            m_handle = std::exchange(other.m_handle, {});
        }
        return *this;
    }
    DemoTask(const DemoTask &) = delete;
    DemoTask &operator=(const DemoTask &) = delete;
    ~DemoTask()
    {
        if (m_handle)
            m_handle.destroy();
    }

    bool await_ready() const noexcept { return !m_handle || m_handle.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> caller) noexcept
    {
        m_handle.promise().continuation = caller;
        return m_handle;
    }
    T await_resume() { return m_handle.promise().take(); }

private:
    Handle m_handle;
};

namespace DemoTaskDetail {

template<typename T>
DemoTask<T> Promise<T>::get_return_object() noexcept
{
    return DemoTask<T>(std::coroutine_handle<Promise<T>>::from_promise(*this));
}

inline DemoTask<void> Promise<void>::get_return_object() noexcept
{
    return DemoTask<void>(std::coroutine_handle<Promise<void>>::from_promise(*this));
}

// A coroutine that starts at once and frees itself when it ends.
struct Detached
{
    struct promise_type
    {
        Detached get_return_object() noexcept { return {}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::terminate(); }
    };
};

inline Detached runDetached(DemoTask<void> task)
{
    co_await task;
}

} // namespace DemoTaskDetail

// Runs `task` now, up to its first pause; it goes on by itself and frees itself when done.
inline void startDetached(DemoTask<void> task)
{
    DemoTaskDetail::runDetached(std::move(task));
}
