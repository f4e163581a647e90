#pragma once
// The application object's calls (Open and Activate) between their arrival on the bus and their handler, taken
// so that no caller crowds out another: anyone on the session bus may call, as often and over as many
// connections as it likes, and the owner's own link must still get through and be answered truthfully.
//
//     platform::FairCallQueue queue([](bool activate, const std::vector<std::string>& links) {
//         return handled(activate, links);                 // how many links, from the first, were taken
//     });
//     queue.open(":1.42", {"vestagon://turn-on"}, [](const platform::FairCallQueue::Outcome& outcome) {
//         reply(outcome.leftOut == 0);                     // once, when that call's links are all settled
//     });
//
// The handler gets a batch at most once each `batchGap` seconds of uptime: it activates once and holds each
// distinct link once, at most `linksPerBatch` of them, taken round robin over the senders that have something
// waiting, one item a turn, from where the last batch stopped; a sender new to the round joins at its end.
// What waits is bounded, per sender and in all: a sender's items past its room are left out; when the whole
// queue is full, a newcomer's item takes the place of the newest item of the sender that waits with the most
// (when that one has at least two more). So only a caller that keeps more senders waiting than the queue has
// places (new connections faster than the batches take them) can keep another out, and that one is told so.
// A link longer than `longestLink` bytes is left out unread.
//
// Each call is answered once, when the last of its items has been handed over or left out, with what became
// of its own items. A sender is forgotten once nothing of it waits. Main actor only; links are never logged.
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/foundation/KeyedStringHash.h"
#include "platform/runtime/RunLoop.h"

namespace platform {

class FairCallQueue {
public:
    struct Bounds {
        std::size_t linksPerBatch = 16;
        /// Seconds of uptime from one batch to the next.
        double batchGap = 0.2;
        std::size_t waitingPerSender = 16;
        /// Also the round the owner's link may wait behind: 256 places are 16 batches, 3.2 s.
        std::size_t waitingInAll = 256;
        std::size_t longestLink = 8192;
    };
    /// What became of one call's items (its links, or its activation).
    struct Outcome {
        std::size_t handed = 0;
        std::size_t leftOut = 0;
    };
    using Answer = std::function<void(const Outcome&)>;
    /// Takes one batch: whether an activation is among it, and its distinct links in the order taken. Returns
    /// how many of the links, from the first, it took; the rest are left out.
    using Handler = std::function<std::size_t(bool activate, const std::vector<std::string>& links)>;

    explicit FairCallQueue(Handler handler) : FairCallQueue(std::move(handler), Bounds()) {}
    FairCallQueue(Handler handler, Bounds bounds);
    /// What still waits is answered as left out.
    ~FairCallQueue();
    FairCallQueue(const FairCallQueue&) = delete;
    FairCallQueue& operator=(const FairCallQueue&) = delete;

    /// Queues an Open call's links, and counts `unread` more of the call's links as left out (those past the
    /// sender's room, which the caller need not copy). `answer` (may be empty) is called once with their
    /// outcome, perhaps at once.
    void open(const std::string& sender, const std::vector<std::string>& links, Answer answer, std::size_t unread = 0);
    /// Queues an Activate call as one item.
    void activate(const std::string& sender, Answer answer);
    /// How many more items `sender` may have waiting: none means a call of it would be left out whole.
    std::size_t roomFor(const std::string& sender) const;
    /// The senders with something waiting.
    std::size_t senders() const { return ring_.size(); }

private:
    struct Call {
        Answer answer;
        std::size_t waiting = 0;
        Outcome outcome;
    };
    struct Item {
        std::shared_ptr<Call> call;
        std::optional<std::string> link;  // none: an activation
    };
    struct Sender {
        std::string name;
        std::list<Item> items;
    };
    using Ring = std::list<Sender>;

    void take(const std::string& sender, std::vector<std::optional<std::string>> items, Answer answer);
    bool makeRoomFor(std::size_t waitingOfNewcomer);
    void settle(const std::shared_ptr<Call>& call, bool handed);
    void schedule();
    void handBatch();

    Handler handler_;
    Bounds bounds_;
    Ring ring_;
    std::unordered_map<std::string, Ring::iterator, KeyedStringHash> index_;  // by sender
    Ring::iterator next_ = ring_.end();  // the sender the next batch starts with; end: the first
    std::size_t waiting_ = 0;
    std::size_t leftOutSinceBatch_ = 0;
    double lastBatch_ = -1e300;
    TimerId timer_ = 0;
};

}  // namespace platform
