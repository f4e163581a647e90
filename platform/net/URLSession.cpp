#include "platform/net/URLSession.h"

#include "platform/net/LiveURLSession.h"

namespace platform {

URLSessionTask::URLSessionTask(std::uint64_t identifier, URLRequest request, std::weak_ptr<URLSessionTaskHost> host,
                               State state)
    : identifier_(identifier), request_(std::move(request)), host_(std::move(host)), state_(state) {}

void URLSessionTask::setTaskDescription(std::optional<std::string> description) {
    description_ = std::move(description);
    if (auto host = host_.lock()) host->taskDescriptionChanged(*this);
}

void URLSessionTask::resume() {
    if (state_ != State::suspended) return;
    if (auto host = host_.lock()) host->resumeTask(*this);
}

void URLSessionTask::cancel() {
    if (state_ != State::suspended && state_ != State::running) return;
    if (auto host = host_.lock()) host->cancelTask(*this);
}

Async<URLTaskList> URLSession::allTasks() {
    Future<URLTaskList> list;
    getAllTasks([list](URLTaskList tasks) mutable { list.resolve(std::move(tasks)); });
    co_return co_await list;
}

Async<URLResult> URLSession::data(URLRequest request) {
    Future<URLResult> done;
    auto task = dataTask(std::move(request), [done](const URLResult& result) mutable { done.resolve(result); });
    TaskContext* context = detail::currentContextSlot();
    TaskContext::WakerId waker = 0;
    if (context && context->isCancelled()) {
        task->cancel();  // never sent
    } else {
        if (context)
            waker = context->onCancel([weak = std::weak_ptr<URLSessionTask>(task)] {
                if (auto t = weak.lock()) t->cancel();
            });
        task->resume();
    }
    URLResult result = co_await done;
    if (waker)
        if (TaskContext* now = detail::currentContextSlot()) now->removeWaker(waker);
    co_return result;
}

namespace {

struct SharedSlot {
    std::shared_ptr<URLSession> session;
    Runtime* madeUnder = nullptr;
    ObserverToken runtimeLifetime;
};

SharedSlot& sharedSlot() {
    static SharedSlot slot;
    return slot;
}

// Goes when the runtime it was registered with drops its notice observers as it ends, and ends the shared
// session made under that runtime then: a session must not outlive the run loop its transfers report to.
struct SharedSessionSentinel {
    explicit SharedSessionSentinel(URLSession* s) : session(s) {}
    SharedSessionSentinel(const SharedSessionSentinel&) = delete;
    SharedSessionSentinel& operator=(const SharedSessionSentinel&) = delete;
    URLSession* session;
    ~SharedSessionSentinel() {
        auto& slot = sharedSlot();
        if (slot.session.get() != session) return;  // replaced since
        auto ending = std::move(slot.session);
        slot.madeUnder = nullptr;
        ending.reset();
    }
};

void putShared(std::shared_ptr<URLSession> session) {
    auto& slot = sharedSlot();
    auto previous = std::exchange(slot.session, std::move(session));
    slot.madeUnder = slot.session ? &runtime() : nullptr;
    // The old sentinel goes with its token; it finds another session in the slot and leaves it.
    slot.runtimeLifetime = ObserverToken();
    if (slot.session) {
        auto sentinel = std::make_shared<SharedSessionSentinel>(slot.session.get());
        slot.runtimeLifetime = runtime().notices().addObserver("platform.net.sharedSessionLifetime",
                                                               [sentinel](const Notice&) {});
    }
    previous.reset();
}

struct ProviderState {
    TokenProvider provider;
    std::vector<std::weak_ptr<std::function<void()>>> observers;
};

ProviderState& providerState() {
    static ProviderState state;
    return state;
}

}  // namespace

std::shared_ptr<URLSession> URLSession::shared() {
    auto& slot = sharedSlot();
    // A session belongs to the runtime it was made under.
    if (!slot.session || slot.madeUnder != &runtime()) {
        auto configuration = URLSessionConfiguration::ephemeral();
        configuration.timeoutIntervalForResource = sharedResourceLimit;
        putShared(LiveURLSession::make(configuration));
    }
    return slot.session;
}

void URLSession::setShared(std::shared_ptr<URLSession> session) { putShared(std::move(session)); }

void URLSession::setTokenProvider(TokenProvider provider) {
    auto& state = providerState();
    state.provider = std::move(provider);
    auto observers = state.observers;
    for (auto& weak : observers)
        if (auto callback = weak.lock()) (*callback)();
    std::erase_if(state.observers, [](const auto& w) { return w.expired(); });
}

const TokenProvider& URLSession::tokenProvider() { return providerState().provider; }

std::shared_ptr<void> URLSession::observeTokenProvider(std::function<void()> callback) {
    auto holder = std::make_shared<std::function<void()>>(std::move(callback));
    providerState().observers.push_back(holder);
    return holder;
}

}  // namespace platform
