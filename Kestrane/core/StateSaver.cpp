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
        (void)writer_->vault->saveState(snapshot_());  // saveState logs a failed write
        return;
    }
    if (posted_) return;
    posted_ = true;
    platform::runtime().loop().post([weak = std::weak_ptr<bool>(alive_), this] {
        auto alive = weak.lock();
        if (alive && *alive && posted_) takeSnapshot();
    });
}

void StateSaver::takeSnapshot() {
    posted_ = false;
    SavedState state = snapshot_();
    {
        std::lock_guard lock(writer_->lock);
        writer_->next = std::move(state);
        if (writer_->writing) return;  // the write under way takes it next
        writer_->writing = true;
    }
    auto& rt = platform::runtime();
    rt.loop().beginExternal();
    auto job = std::make_shared<JobEnd>();
    job->end = [writer = writer_, &rt](bool ran) {
        if (!ran) {
            std::lock_guard lock(writer->lock);
            writer->next.reset();
            writer->writing = false;
            writer->idle.notify_all();
        }
        rt.loop().finishExternal([] {});
    };
    rt.workers().submit([writer = writer_, job] {
        writer->drain();
        job->ran = true;
    });
}

void StateSaver::Writer::drain() {
    for (;;) {
        SavedState state;
        {
            std::lock_guard guard(lock);
            if (!next) {
                writing = false;
                idle.notify_all();
                return;
            }
            state = std::move(*next);
            next.reset();
        }
        (void)vault->saveState(state);  // saveState logs a failed write
    }
}

void StateSaver::finish() {
    std::optional<SavedState> open;
    if (posted_) {
        posted_ = false;
        open = snapshot_();
    }
    std::unique_lock lock(writer_->lock);
    writer_->idle.wait(lock, [this] { return !writer_->writing; });
    lock.unlock();
    if (open) (void)writer_->vault->saveState(*open);  // saveState logs a failed write
}

}  // namespace vestagon
