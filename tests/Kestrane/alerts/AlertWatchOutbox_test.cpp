// The outbox rules as one table of (outbox, call, now) → (outbox, results), and the queue's invariants
// under random calls.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <sstream>

#include "Kestrane/alerts/AlertWatchOutbox.h"

namespace vestagon {
namespace {

using platform::Date;
using platform::UUID;
using R = AlertWatchRoute;

UUID num(int n, std::uint8_t kind) {
    UUID::Bytes b{};
    b[0] = kind;
    b[15] = static_cast<std::uint8_t>(n);
    return UUID(b);
}
int numberOf(const UUID& id) { return id.bytes()[15]; }

const Date T0{1000};
Date at(double s) { return T0.adding(s); }

/// An op named by a number, built step by step: op(1, R::beat).sent(0).tries(1).
struct Op {
    AlertWatchOp v;
    Op(int n, R route, std::optional<int> event = std::nullopt) {
        v.id = num(n, 1);
        v.route = route;
        if (event) v.eventID = num(*event, 2);
        v.createdAt = T0;
    }
    Op& sent(double s) {
        v.sentAt = at(s);
        return *this;
    }
    Op& tries(std::int64_t n) {
        v.attempts = n;
        return *this;
    }
    Op& after(double s) {
        v.notBefore = at(s);
        return *this;
    }
    Op& made(double s) {
        v.createdAt = at(s);
        return *this;
    }
    Op& gone() {
        v.abandoned = true;
        return *this;
    }
    Op& asked() {
        v.cancelAsked = true;
        return *this;
    }
    Op& repeat(double s) {
        v.repeatAfter = s;
        return *this;
    }
    Op& ahead(bool a) {
        v.aheadOfItsPending = a;
        return *this;
    }
    Op& file(std::string f) {
        v.file = std::move(f);
        return *this;
    }
    operator AlertWatchOp() const { return v; }
};

std::string names(const std::vector<AlertWatchOp>& ops) {
    std::string out;
    for (const auto& op : ops) out += (out.empty() ? "" : ",") + std::to_string(numberOf(op.id));
    return "[" + out + "]";
}
std::string names(const std::vector<UUID>& ids) {
    std::string out;
    for (const auto& id : ids) out += (out.empty() ? "" : ",") + std::to_string(numberOf(id));
    return "[" + out + "]";
}
std::string text(AlertWatchResult r) {
    return r == AlertWatchResult::done ? "done" : r == AlertWatchResult::rejected ? "rejected" : "retryLater";
}

using Call = std::function<std::string(AlertWatchOutbox&)>;

Call add(AlertWatchOp op) {
    return [op](AlertWatchOutbox& o) {
        auto r = o.add(op);
        return std::string("added=") + (r.added ? "1" : "0") + " cancelled=" + names(r.cancelled) +
               " removed=" + names(r.removed);
    };
}
Call due(double s) {
    return [s](AlertWatchOutbox& o) { return names(o.due(at(s))); };
}
Call markSent(int n, double s) {
    return [n, s](AlertWatchOutbox& o) { return std::to_string(o.markSent(num(n, 1), at(s))); };
}
Call bringForward(double s) {
    return [s](AlertWatchOutbox& o) { return std::string(o.bringBeatForward(at(s)) ? "true" : "false"); };
}
Call hurry() {
    return [](AlertWatchOutbox& o) { return names(o.hurryList()); };
}
Call answer(int n, std::int64_t attempt, int status, double s, bool atOnce = false) {
    return [=](AlertWatchOutbox& o) {
        auto r = o.applyAnswer(num(n, 1), attempt, status, at(s), atOnce);
        return r ? std::to_string(numberOf(r->op.id)) + " " + text(r->result) : std::string("none");
    };
}
Call stale(double s) {
    return [s](AlertWatchOutbox& o) { return names(o.dropStaleOps(at(s))); };
}
Call toCancel(double s, bool force) {
    return [=](AlertWatchOutbox& o) { return names(o.abandonedToCancel(at(s), force)); };
}
Call relaunch(std::set<std::string> keep) {
    return [keep](AlertWatchOutbox& o) { return names(o.resetAfterRelaunch(keep)); };
}
Call wake(double s) {
    return [s](AlertWatchOutbox& o) {
        auto d = o.nextWakeDate(at(s));
        return d ? std::to_string(d->since(T0)) : std::string("none");
    };
}

// The ops a repeat appends get fresh ids; the table names them "new" and checks their fields apart.
struct Case {
    const char* name;
    std::vector<AlertWatchOp> before;
    Call call;
    std::string result;
    std::vector<AlertWatchOp> after;
};

TEST(AlertWatchOutboxTest, Rules) {
    const Case cases[] = {
        // add: plain beats
        {"a beat replaces the waiting beat and abandons the one on its way",
         {Op(1, R::beat).sent(0).tries(1), Op(2, R::beat)},
         add(Op(3, R::beat)),
         "added=1 cancelled=[1] removed=[2]",
         {Op(1, R::beat).sent(0).tries(1).gone().asked(), Op(3, R::beat)}},
        {"a beat leaves an abandoned beat on its way alone",
         {Op(1, R::beat).sent(0).tries(1).gone()},
         add(Op(2, R::beat)),
         "added=1 cancelled=[] removed=[]",
         {Op(1, R::beat).sent(0).tries(1).gone(), Op(2, R::beat)}},
        {"an op that is neither a plain beat nor an unlock's is refused",
         {},
         add(Op(1, R::extend)),
         "added=0 cancelled=[] removed=[]",
         {}},
        // add: ops of an unlock
        {"a second pending is refused",
         {Op(1, R::pending, 1)},
         add(Op(2, R::pending, 1)),
         "added=0 cancelled=[] removed=[]",
         {Op(1, R::pending, 1)}},
        {"a pending of another unlock is added",
         {Op(1, R::pending, 1)},
         add(Op(2, R::pending, 2)),
         "added=1 cancelled=[] removed=[]",
         {Op(1, R::pending, 1), Op(2, R::pending, 2)}},
        {"a second photo is refused",
         {Op(1, R::pendingPhoto, 1).sent(0).tries(1)},
         add(Op(2, R::pendingPhoto, 1)),
         "added=0 cancelled=[] removed=[]",
         {Op(1, R::pendingPhoto, 1).sent(0).tries(1)}},
        {"an extend replaces the waiting extend",
         {Op(1, R::pending, 1).sent(0).tries(1), Op(2, R::extend, 1)},
         add(Op(3, R::extend, 1)),
         "added=1 cancelled=[] removed=[2]",
         {Op(1, R::pending, 1).sent(0).tries(1), Op(3, R::extend, 1)}},
        {"an extend on its way stays",
         {Op(1, R::extend, 1).sent(0).tries(1)},
         add(Op(2, R::extend, 1)),
         "added=1 cancelled=[] removed=[]",
         {Op(1, R::extend, 1).sent(0).tries(1), Op(2, R::extend, 1)}},
        {"a cancel before the pending ever left takes the unlock out",
         {Op(1, R::pending, 1), Op(9, R::beat), Op(2, R::pendingPhoto, 1)},
         add(Op(3, R::cancel, 1)),
         "added=0 cancelled=[] removed=[1,2]",
         {Op(9, R::beat)}},
        {"a cancel after a sent pending sweeps waiting ops and abandons those on their way",
         {Op(1, R::pending, 1).tries(1).after(5), Op(2, R::pendingPhoto, 1).sent(0).tries(1), Op(3, R::extend, 1)},
         add(Op(4, R::cancel, 1)),
         "added=1 cancelled=[] removed=[3,1]",
         {Op(2, R::pendingPhoto, 1).sent(0).tries(1).gone(), Op(4, R::cancel, 1)}},
        {"nothing after a cancel, not even a release",
         {Op(1, R::cancel, 1)},
         add(Op(2, R::release, 1)),
         "added=0 cancelled=[] removed=[]",
         {Op(1, R::cancel, 1)}},
        // due
        {"no beat while one is on its way",
         {Op(1, R::beat).sent(0).tries(1), Op(2, R::beat)},
         due(0),
         "[]",
         {Op(1, R::beat).sent(0).tries(1), Op(2, R::beat)}},
        {"the newest beat once the older is abandoned",
         {Op(1, R::beat).sent(0).tries(1).gone(), Op(2, R::beat)},
         due(0),
         "[2]",
         {Op(1, R::beat).sent(0).tries(1).gone(), Op(2, R::beat)}},
        {"a photo goes ahead of its retried pending",
         {Op(1, R::pending, 1).tries(1).after(30), Op(2, R::pendingPhoto, 1), Op(3, R::extend, 1)},
         due(0),
         "[2]",
         {Op(1, R::pending, 1).tries(1).after(30), Op(2, R::pendingPhoto, 1), Op(3, R::extend, 1)}},
        {"not behind an extend",
         {Op(1, R::pending, 1).tries(1).after(30), Op(3, R::extend, 1), Op(2, R::pendingPhoto, 1)},
         due(0),
         "[]",
         {Op(1, R::pending, 1).tries(1).after(30), Op(3, R::extend, 1), Op(2, R::pendingPhoto, 1)}},
        {"not behind a pending never sent",
         {Op(1, R::pending, 1).after(30), Op(2, R::pendingPhoto, 1)},
         due(0),
         "[]",
         {Op(1, R::pending, 1).after(30), Op(2, R::pendingPhoto, 1)}},
        {"due at exactly notBefore, unlocks do not wait for each other",
         {Op(1, R::pending, 1).after(5), Op(2, R::pending, 2).after(6), Op(3, R::beat)},
         due(5),
         "[1,3]",
         {Op(1, R::pending, 1).after(5), Op(2, R::pending, 2).after(6), Op(3, R::beat)}},
        // markSent
        {"markSent counts, stamps and tells a photo ahead of its pending",
         {Op(1, R::pending, 1).sent(0).tries(1), Op(2, R::pendingPhoto, 1).tries(2).after(9)},
         markSent(2, 4),
         "3",
         {Op(1, R::pending, 1).sent(0).tries(1), Op(2, R::pendingPhoto, 1).tries(3).sent(4).ahead(true)}},
        {"markSent after the pending left",
         {Op(2, R::pendingPhoto, 1)},
         markSent(2, 4),
         "1",
         {Op(2, R::pendingPhoto, 1).tries(1).sent(4).ahead(false)}},
        {"markSent of an unknown op", {Op(1, R::beat)}, markSent(7, 4), "0", {Op(1, R::beat)}},
        // bringBeatForward, hurryList
        {"a waiting beat is brought forward",
         {Op(1, R::beat).after(50)},
         bringForward(10),
         "true",
         {Op(1, R::beat).after(10)}},
        {"a beat due sooner stays", {Op(1, R::beat).after(5)}, bringForward(10), "true", {Op(1, R::beat).after(5)}},
        {"a beat on its way is not",
         {Op(1, R::beat).sent(0).tries(1)},
         bringForward(10),
         "false",
         {Op(1, R::beat).sent(0).tries(1)}},
        {"hurry takes every waiting op, only the newest beat",
         {Op(1, R::beat), Op(2, R::pending, 1).sent(0).tries(1), Op(3, R::extend, 1).after(99), Op(4, R::beat),
          Op(5, R::release, 2).gone()},
         hurry(),
         "[3,4]",
         {Op(1, R::beat), Op(2, R::pending, 1).sent(0).tries(1), Op(3, R::extend, 1).after(99), Op(4, R::beat),
          Op(5, R::release, 2).gone()}},
        // applyAnswer
        {"a retried pending waits 2 s after its first send",
         {Op(1, R::pending, 1).sent(0).tries(1)},
         answer(1, 1, 503, 1),
         "1 retryLater",
         {Op(1, R::pending, 1).tries(1).after(3)}},
        {"60 s from the sixth send on",
         {Op(1, R::pending, 1).sent(0).tries(6)},
         answer(1, 6, 500, 1),
         "1 retryLater",
         {Op(1, R::pending, 1).tries(6).after(61)}},
        {"a first-attempt beat retries at once",
         {Op(1, R::beat).sent(0).tries(1)},
         answer(1, 1, 0, 1, true),
         "1 retryLater",
         {Op(1, R::beat).tries(1)}},
        {"an answer to an earlier attempt changes nothing",
         {Op(1, R::pending, 1).sent(0).tries(2)},
         answer(1, 1, 200, 1),
         "none",
         {Op(1, R::pending, 1).sent(0).tries(2)}},
        {"a refusal removes the op", {Op(1, R::extend, 1).sent(0).tries(1)}, answer(1, 1, 410, 1), "1 rejected", {}},
        {"a 404 to a photo ahead of its pending is retried",
         {Op(1, R::pendingPhoto, 1).sent(0).tries(1).ahead(true)},
         answer(1, 1, 404, 1),
         "1 retryLater",
         {Op(1, R::pendingPhoto, 1).tries(1).after(3).ahead(true)}},
        {"an abandoned op leaves on any answer",
         {Op(1, R::pending, 1).sent(0).tries(1).gone().repeat(10)},
         answer(1, 1, 200, 1),
         "1 done",
         {}},
        // dropStaleOps, abandonedToCancel, resetAfterRelaunch, nextWakeDate
        {"a waiting op of exactly 900 s stays",
         {Op(1, R::pending, 1), Op(2, R::beat).made(0.5), Op(3, R::beat).sent(0)},
         stale(900.5),
         "[1]",
         {Op(2, R::beat).made(0.5), Op(3, R::beat).sent(0)}},
        {"an abandoned upload is ended 3 s after its send and its cancel goes twice",
         {Op(1, R::pending, 1).sent(0.1).tries(1).gone(), Op(2, R::pending, 2).sent(0).tries(1).gone(),
          Op(3, R::cancel, 2)},
         toCancel(3, false),
         "[2]",
         {Op(1, R::pending, 1).sent(0.1).tries(1).gone(), Op(2, R::pending, 2).sent(0).tries(1).gone().asked(),
          Op(3, R::cancel, 2).repeat(10)}},
        {"with force at once, never twice",
         {Op(1, R::pending, 1).sent(0.1).tries(1).gone(), Op(2, R::pending, 2).sent(0).tries(1).gone().asked()},
         toCancel(0.2, true),
         "[1]",
         {Op(1, R::pending, 1).sent(0.1).tries(1).gone().asked(),
          Op(2, R::pending, 2).sent(0).tries(1).gone().asked()}},
        {"after a relaunch lost sends are due and abandoned ones go",
         {Op(1, R::pending, 1).sent(0).tries(1).after(5), Op(2, R::pendingPhoto, 1).sent(0).tries(2),
          Op(3, R::beat).sent(0).tries(1).gone(), Op(4, R::beat).after(7)},
         relaunch({AlertWatchOp::sendKeyOf(num(2, 1), 2)}),
         "[3]",
         {Op(1, R::pending, 1).tries(1), Op(2, R::pendingPhoto, 1).sent(0).tries(2), Op(4, R::beat).after(7)}},
        {"the next wake is the nearest wait or end of an abandoned upload",
         {Op(1, R::pending, 1).after(20), Op(2, R::pending, 2).sent(4).tries(1).gone(), Op(3, R::beat).after(1)},
         wake(2),
         "7.000000",
         {Op(1, R::pending, 1).after(20), Op(2, R::pending, 2).sent(4).tries(1).gone(), Op(3, R::beat).after(1)}},
        {"no wake when everything is due",
         {Op(1, R::pending, 1).after(1), Op(2, R::beat)},
         wake(2),
         "none",
         {Op(1, R::pending, 1).after(1), Op(2, R::beat)}},
    };
    for (const auto& c : cases) {
        AlertWatchOutbox outbox{c.before};
        EXPECT_EQ(c.call(outbox), c.result) << c.name;
        EXPECT_EQ(outbox.ops, c.after) << c.name << ": now " << platform::dump(outbox.toJson());
    }
}

TEST(AlertWatchOutboxTest, ADoneOpWithARepeatIsQueuedOnceMore) {
    AlertWatchOutbox outbox{{Op(1, R::cancel, 1).sent(0).tries(1).repeat(10)}};
    outbox.ops[0].body = platform::dataFrom("{}");
    auto answered = outbox.applyAnswer(num(1, 1), 1, 200, at(2), false);
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->result, AlertWatchResult::done);
    ASSERT_EQ(outbox.ops.size(), 1u);
    const auto& again = outbox.ops[0];
    EXPECT_NE(again.id, num(1, 1));
    EXPECT_EQ(again.route, R::cancel);
    EXPECT_EQ(again.eventID, num(1, 2));
    EXPECT_EQ(again.body, platform::dataFrom("{}"));
    EXPECT_EQ(again.createdAt, at(2));
    EXPECT_EQ(again.notBefore, at(12));
    EXPECT_EQ(again.attempts, 0);
    EXPECT_FALSE(again.repeatAfter);
    // The copy repeats nothing.
    outbox.markSent(again.id, at(12));
    outbox.applyAnswer(outbox.ops[0].id, 1, 200, at(13), false);
    EXPECT_TRUE(outbox.ops.empty());
}

TEST(AlertWatchOutboxTest, RetryDelaysStayCappedForEveryAttemptCount) {
    EXPECT_EQ(retryDelay(0), 2);
    EXPECT_EQ(retryDelay(1), 2);
    EXPECT_EQ(retryDelay(5), 32);
    EXPECT_EQ(retryDelay(6), 60);
    EXPECT_EQ(retryDelay(64), 60);
    EXPECT_EQ(retryDelay(INT64_MAX), 60);
    EXPECT_EQ(retryDelay(INT64_MIN), 2);
    const int refused[] = {400, 401, 402, 403, 404, 405, 409, 410, 413, 422};
    for (int s : refused) EXPECT_EQ(statusOutcome(s), AlertWatchResult::rejected) << s;
    const int retried[] = {0, 199, 302, 406, 408, 411, 412, 414, 421, 423, 429, 500, 503, -1};
    for (int s : retried) EXPECT_EQ(statusOutcome(s), AlertWatchResult::retryLater) << s;
}

// Random calls in random order; after each, the queue keeps its promises.
TEST(AlertWatchOutboxTest, TheQueueKeepsItsInvariantsUnderRandomCalls) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        AlertWatchOutbox outbox;
        double now = 0;
        int next = 1;
        std::set<std::pair<int, std::int64_t>> out;  // (op number, attempt) sent and not yet answered
        for (int step = 0; step < 300; ++step) {
            now += pick(4);
            switch (pick(7)) {
                case 0:
                case 1: {
                    const R routes[] = {R::beat,   R::beat,   R::pending, R::pendingPhoto,
                                        R::extend, R::cancel, R::release};
                    R route = routes[pick(7)];
                    Op op(next++ % 250, route, route == R::beat ? std::nullopt : std::optional(1 + pick(3)));
                    op.made(now);
                    if (!outbox.find(op.v.id)) outbox.add(op);
                    break;
                }
                case 2:
                case 3:
                    for (const auto& op : outbox.due(at(now))) {
                        auto attempt = outbox.markSent(op.id, at(now));
                        out.insert({numberOf(op.id), attempt});
                    }
                    break;
                case 4:
                    if (!out.empty()) {
                        auto it = std::next(out.begin(), pick(static_cast<int>(out.size())));
                        const int statuses[] = {200, 503, 0, 404, 410};
                        outbox.applyAnswer(num(it->first, 1), it->second, statuses[pick(5)], at(now), pick(2) == 0);
                        out.erase(it);
                    }
                    break;
                case 5: outbox.abandonedToCancel(at(now), pick(2) == 0); break;
                case 6:
                    if (pick(10) == 0) {
                        outbox.resetAfterRelaunch({});
                        out.clear();
                    } else {
                        outbox.dropStaleOps(at(now));
                    }
                    break;
            }
            int waitingBeats = 0;
            std::map<UUID, std::map<R, int>> perUnlock;
            std::map<UUID, int> waitingExtends;
            std::set<UUID> ids;
            std::map<UUID, bool> resolvedSeen;
            for (const auto& op : outbox.ops) {
                EXPECT_TRUE(ids.insert(op.id).second) << "one id twice";
                if (op.isPlainBeat() && op.isWaiting()) ++waitingBeats;
                if (!op.eventID) continue;
                EXPECT_FALSE(resolvedSeen[*op.eventID]) << "an op after its unlock's cancel or release";
                ++perUnlock[*op.eventID][op.route];
                // (a retried extend waits again beside a newer one; only new ones replace each other)
                if (op.route == R::extend && op.isWaiting() && op.attempts == 0) ++waitingExtends[*op.eventID];
                if (op.route == R::cancel || op.route == R::release) resolvedSeen[*op.eventID] = true;
            }
            EXPECT_LE(waitingBeats, 1);
            for (const auto& [event, routes] : perUnlock) {
                EXPECT_LE(routes.count(R::pending) ? routes.at(R::pending) : 0, 1);
                EXPECT_LE(routes.count(R::pendingPhoto) ? routes.at(R::pendingPhoto) : 0, 1);
            }
            for (const auto& [event, n] : waitingExtends) EXPECT_LE(n, 1);
            // What is due: one beat at most, never while another is out; per unlock its first op, or a
            // photo right behind its sent pending.
            auto picked = outbox.due(at(now));
            int beats = 0;
            std::map<UUID, std::vector<R>> pickedPer;
            for (const auto& op : picked) {
                EXPECT_TRUE(op.isDue(at(now)));
                if (op.isPlainBeat()) ++beats;
                if (op.eventID) pickedPer[*op.eventID].push_back(op.route);
            }
            EXPECT_LE(beats, 1);
            if (beats) {
                for (const auto& op : outbox.ops)
                    EXPECT_FALSE(op.isPlainBeat() && !op.isWaiting() && !op.abandoned) << "two beats out";
            }
            for (const auto& [event, routes] : pickedPer) {
                if (routes.size() > 1) {
                    EXPECT_EQ(routes, (std::vector<R>{R::pending, R::pendingPhoto}));
                }
            }
            if (HasFailure()) FAIL() << "seed " << seed << " step " << step << ": " << platform::dump(outbox.toJson());
        }
    }
}

}  // namespace
}  // namespace vestagon
