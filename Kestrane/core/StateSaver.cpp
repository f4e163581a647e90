#include "Kestrane/core/StateSaver.h"

#include <utility>

#include "platform/runtime/Runtime.h"

namespace vestagon {

namespace {

/// Ends a writer's job on the worker pool, whether or not the pool ran it (a stopped pool drops new jobs).
struct JobEnd {
    std::function<void(bool ran)> end;
    bool ran = false;
    JobEnd() = default;
    JobEnd(const JobEnd&) = delete;
    JobEnd& operator=(const JobEnd&) = delete;
    ~JobEnd() {
        if (end) end(ran);
    }
};

}  // namespace

StateSaver::SharedState StateSaver::SharedState::of(SavedState whole) {
    auto events = std::make_shared<const std::vector<UnlockEvent>>(std::move(whole.events));
    whole.events.clear();
    return {std::move(whole), std::move(events)};
}

SavedState StateSaver::SharedState::whole() const {
    SavedState state = rest;
    if (events) state.events = *events;
    return state;
}

StateSaver::StateSaver(std::shared_ptr<PhotoVault> vault, Snapshot snapshot)
    : snapshot_(std::move(snapshot)), writer_(std::make_shared<Writer>()) {
    writer_->vault = std::move(vault);
}

StateSaver::~StateSaver() {
    *alive_ = false;
    std::unique_lock lock(writer_->lock);
    writer_->idle.wait(lock, [this] { return !writer_->writing; });
}

void StateSaver::request() {
    if (!platform::hasRuntime()) {
        (void)writer_->vault->saveState(snapshot_().whole());  // saveState logs a failed write
        return;
    }
    open_ = true;
    post();
}

void StateSaver::post() {
    if (posted_ || busy_) return;
    posted_ = true;
    platform::runtime().loop().post([weak = std::weak_ptr<bool>(alive_), this] {
        auto alive = weak.lock();
        if (!alive || !*alive) return;
        posted_ = false;
        hand();
    });
}

void StateSaver::hand() {
    if (!open_ || busy_) return;
    open_ = false;
    busy_ = true;
    SharedState state = snapshot_();
    {
        std::lock_guard lock(writer_->lock);
        writer_->writing = true;
    }
    auto& rt = platform::runtime();
    rt.loop().beginExternal();
    auto job = std::make_shared<JobEnd>();
    job->end = [writer = writer_, &rt, weak = std::weak_ptr<bool>(alive_), this](bool ran) {
        {
            std::lock_guard lock(writer->lock);
            writer->writing = false;
            writer->dropped = writer->dropped || !ran;
            writer->idle.notify_all();
        }
        // Back on the main actor: what came meanwhile is taken now (a dropped write waits for finish()).
        rt.loop().finishExternal([weak, this, ran] {
            auto alive = weak.lock();
            if (!alive || !*alive) return;
            busy_ = false;
            if (ran) hand();
        });
    };
    rt.workers().submit([writer = writer_, job, state = std::move(state)]() mutable {
        writer->write(std::move(state));
        job->ran = true;
    });
}

void StateSaver::Writer::write(SharedState state) {
    SavedState whole = std::move(state.rest);
    if (state.events) whole.events = *state.events;
    state.events.reset();           // the store's next change need not copy them
    (void)vault->saveState(whole);  // saveState logs a failed write
}

void StateSaver::finish() {
    std::unique_lock lock(writer_->lock);
    writer_->idle.wait(lock, [this] { return !writer_->writing; });
    // A write the stopped pool dropped is written here.
    if (std::exchange(writer_->dropped, false)) open_ = true;
    lock.unlock();
    if (!open_) return;
    open_ = false;
    (void)writer_->vault->saveState(snapshot_().whole());  // saveState logs a failed write
}

}  // namespace vestagon
