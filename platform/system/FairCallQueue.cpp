#include "platform/system/FairCallQueue.h"

#include <algorithm>
#include <unordered_map>

#include "platform/foundation/Logger.h"
#include "platform/runtime/Runtime.h"

namespace platform {

namespace {

Logger& log() {
    static Logger logger("app");
    return logger;
}

}  // namespace

FairCallQueue::FairCallQueue(Handler handler, Bounds bounds) : handler_(std::move(handler)), bounds_(bounds) {}

FairCallQueue::~FairCallQueue() {
    if (timer_ != 0 && hasRuntime()) runtime().loop().cancel(timer_);
    Ring ring = std::exchange(ring_, {});
    for (auto& sender : ring)
        for (auto& item : sender.items) settle(item.call, false);
}

void FairCallQueue::open(const std::string& sender, const std::vector<std::string>& links, Answer answer,
                         std::size_t unread) {
    // Only what can find room is copied: a call of a hundred thousand links costs a count, not a copy.
    std::vector<std::optional<std::string>> items;
    const std::size_t room = roomFor(sender);
    for (const auto& link : links) {
        if (items.size() < room && link.size() <= bounds_.longestLink)
            items.emplace_back(link);
        else
            ++unread;
    }
    take(sender, std::move(items), [answer = std::move(answer), unread](Outcome outcome) {
        outcome.leftOut += unread;
        if (answer) answer(outcome);
    });
    leftOutSinceBatch_ += unread;
    if (unread > 0) schedule();
}

void FairCallQueue::activate(const std::string& sender, Answer answer) {
    if (roomFor(sender) == 0) {
        ++leftOutSinceBatch_;
        schedule();
        if (answer) answer({.handed = 0, .leftOut = 1});
        return;
    }
    take(sender, {std::nullopt}, std::move(answer));
}

std::size_t FairCallQueue::roomFor(const std::string& sender) const {
    auto it = index_.find(sender);
    const std::size_t waiting = it == index_.end() ? 0 : it->second->items.size();
    return waiting >= bounds_.waitingPerSender ? 0 : bounds_.waitingPerSender - waiting;
}

void FairCallQueue::take(const std::string& sender, std::vector<std::optional<std::string>> items, Answer answer) {
    auto call = std::make_shared<Call>();
    call->answer = std::move(answer);
    for (auto& item : items) {
        auto found = index_.find(sender);
        const std::size_t mine = found == index_.end() ? 0 : found->second->items.size();
        if (waiting_ >= bounds_.waitingInAll && !makeRoomFor(mine)) {
            ++call->outcome.leftOut;
            ++leftOutSinceBatch_;
            continue;
        }
        if (found == index_.end()) {
            // A newcomer joins at the end of the round under way: it cannot jump ahead of those waiting.
            auto placed = ring_.insert(next_, Sender{sender, {}});
            found = index_.emplace(sender, placed).first;
        }
        found->second->items.push_back({call, std::move(item)});
        ++call->waiting;
        ++waiting_;
    }
    if (call->waiting == 0) {
        if (call->answer) call->answer(call->outcome);
        return;
    }
    schedule();
}

bool FairCallQueue::makeRoomFor(std::size_t waitingOfNewcomer) {
    auto longest = std::max_element(ring_.begin(), ring_.end(),
                                    [](const Sender& a, const Sender& b) { return a.items.size() < b.items.size(); });
    if (longest == ring_.end() || longest->items.size() < waitingOfNewcomer + 2) return false;
    // Its newest item goes; it keeps at least as many as the newcomer will have.
    Item dropped = std::move(longest->items.back());
    longest->items.pop_back();
    --waiting_;
    ++leftOutSinceBatch_;
    settle(dropped.call, false);
    return true;
}

void FairCallQueue::settle(const std::shared_ptr<Call>& call, bool handed) {
    ++(handed ? call->outcome.handed : call->outcome.leftOut);
    if (--call->waiting == 0 && call->answer) call->answer(call->outcome);
}

void FairCallQueue::schedule() {
    if (timer_ != 0 || (waiting_ == 0 && leftOutSinceBatch_ == 0)) return;
    auto& loop = runtime().loop();
    const double at = std::max(lastBatch_ + bounds_.batchGap, clockSeconds(ClockKind::uptime));
    timer_ = loop.schedule(ClockKind::uptime, at, [this] {
        timer_ = 0;
        handBatch();
    });
}

void FairCallQueue::handBatch() {
    lastBatch_ = clockSeconds(ClockKind::uptime);
    // One item a turn from each sender in the round, until the batch is full or nothing waits.
    struct Taken {
        std::shared_ptr<Call> call;
        std::optional<std::size_t> link;  // its place among the links; none: an activation
    };
    std::vector<Taken> taken;
    std::vector<std::string> links;
    std::unordered_map<std::string, std::size_t, KeyedStringHash> places;  // the senders choose the links
    bool activate = false;
    auto turn = next_;
    while (!ring_.empty() && links.size() + (activate ? 1 : 0) < bounds_.linksPerBatch) {
        if (turn == ring_.end()) turn = ring_.begin();
        Item item = std::move(turn->items.front());
        turn->items.pop_front();
        --waiting_;
        if (item.link) {
            auto [place, fresh] = places.try_emplace(*item.link, links.size());
            if (fresh) links.push_back(std::move(*item.link));
            taken.push_back({std::move(item.call), place->second});
        } else {
            activate = true;
            taken.push_back({std::move(item.call), std::nullopt});
        }
        if (turn->items.empty()) {
            index_.erase(turn->name);
            turn = ring_.erase(turn);
        } else {
            ++turn;
        }
    }
    next_ = turn;

    const std::size_t took = taken.empty() ? 0 : std::min(handler_(activate, links), links.size());
    std::size_t leftOut = std::exchange(leftOutSinceBatch_, 0) + links.size() - took;
    if (!taken.empty())
        log().notice("app: {} links handed over, {} activations; {} senders still wait", took, activate ? 1 : 0,
                     ring_.size());
    if (leftOut > 0) log().notice("app: {} links left out, their calls answered with an error", leftOut);
    for (const auto& t : taken) settle(t.call, !t.link || *t.link < took);
    schedule();
}

}  // namespace platform
