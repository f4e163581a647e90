#pragma once
// One thread that runs jobs in the order they were given: the place for a device's blocking calls, so that
// a stop asked for before a start is also done before it.
#include <functional>
#include <string>
#include <type_traits>

#include "platform/runtime/Task.h"
#include "platform/runtime/WorkerPool.h"

namespace platform {

class SerialQueue {
public:
    explicit SerialQueue(std::string label) : label_(std::move(label)) {}
    /// Runs the jobs still queued, then joins the thread.
    ~SerialQueue() = default;
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return label_; }
    /// Queues `job`; safe from any thread. A closed queue drops it.
    void async(std::function<void()> job) { thread_.submit(std::move(job)); }
    bool onQueue() const { return thread_.onWorkerThread(); }
    /// Runs the jobs queued before, joins the thread and takes no more jobs, so that none runs after the objects
    /// they use have gone. Not from the queue's own jobs.
    void close() { thread_.stop(); }

    /// Runs `work` on the queue and resumes the awaiting task on the main actor with its result; never once the
    /// queue is closed.
    template <class F>
    auto run(F work) -> Async<std::invoke_result_t<F&>> {
        using R = std::invoke_result_t<F&>;
        Future<R> done;
        auto& loop = runtime().loop();
        loop.beginExternal();
        async([work = std::move(work), done, &loop]() mutable {
            if constexpr (std::is_void_v<R>) {
                work();
                loop.finishExternal([done]() mutable { done.resolve(); });
            } else {
                loop.finishExternal([done, value = work()]() mutable { done.resolve(std::move(value)); });
            }
        });
        co_return co_await done;
    }

private:
    std::string label_;
    WorkerPool thread_{1};  // one thread: jobs run one after another, in order
};

}  // namespace platform
