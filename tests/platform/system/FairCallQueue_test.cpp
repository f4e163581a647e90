// The application object's fair queue on virtual time: senders taken in turn, each call answered with what
// became of its own links, and the bounds that keep memory small without letting one caller shut out another.
#include "platform/system/FairCallQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/VirtualTime.h"

namespace platform {
namespace {

using Outcome = FairCallQueue::Outcome;

class FairCallQueueTest : public testsupport::VirtualTimeTest {
protected:
    struct Batch {
        double at;
        bool activate;
        std::vector<std::string> links;
    };
    std::vector<Batch> batches;
    /// How many links of a batch the handler takes; none: all.
    std::optional<std::size_t> handlerTakes;

    FairCallQueue::Handler recorder() {
        return [this](bool activate, const std::vector<std::string>& links) {
            batches.push_back({clockSeconds(ClockKind::uptime), activate, links});
            return std::min(links.size(), handlerTakes.value_or(links.size()));
        };
    }

    /// The answers calls got, by the call's name; a second answer to one call is a fault.
    std::map<std::string, Outcome> answers;
    FairCallQueue::Answer answerAs(const std::string& call) {
        return [this, call](const Outcome& outcome) {
            EXPECT_FALSE(answers.contains(call)) << call << " was answered twice";
            answers[call] = outcome;
        };
    }

    /// Runs batch after batch until nothing is left to run.
    void drain() {
        rt.runUntilIdle();
        for (double next = rt.virtualLoop().nextTimerIn(); next >= 0; next = rt.virtualLoop().nextTimerIn()) {
            rt.advance(next);
            rt.runUntilIdle();
        }
    }

    static std::vector<std::string> linksOf(const std::string& prefix, int n) {
        std::vector<std::string> links;
        for (int i = 0; i < n; ++i) links.push_back(prefix + std::to_string(i));
        return links;
    }
};

TEST_F(FairCallQueueTest, EachSenderIsTakenInTurnSoTheOwnersLinkWaitsOneRoundAtMost) {
    FairCallQueue queue(recorder());
    const double start = clockSeconds(ClockKind::uptime);
    // Forty connections of one flooder send sixteen links each, more than the queue has places, before the
    // owner's one link comes; then each sends sixteen more.
    for (int round = 0; round < 2; ++round) {
        for (int c = 0; c < 40; ++c) {
            const auto name = std::to_string(round) + "-" + std::to_string(c);
            queue.open(":1." + std::to_string(100 + c), linksOf("vestagon://open?" + name + "-", 16), answerAs(name));
        }
        if (round == 0) queue.open(":1.7", {"vestagon://turn-on"}, answerAs("owner"));
    }

    // One turn per sender: 41 senders are one round of three batches of sixteen.
    drain();
    std::size_t owner = batches.size();
    for (std::size_t b = 0; b < batches.size(); ++b)
        if (std::count(batches[b].links.begin(), batches[b].links.end(), "vestagon://turn-on")) owner = b;
    EXPECT_LT(owner, 3u) << "the owner's link came in batch " << owner + 1;
    EXPECT_EQ(answers["owner"].handed, 1u);
    EXPECT_EQ(answers["owner"].leftOut, 0u);
    // Every flooding call is told what became of its own sixteen links, and what is told handed was handed.
    std::size_t handedInBatches = 0, toldHanded = 0;
    for (const auto& batch : batches) handedInBatches += batch.links.size();
    for (const auto& [name, outcome] : answers) {
        EXPECT_EQ(outcome.handed + outcome.leftOut, name == "owner" ? 1u : 16u) << name;
        toldHanded += outcome.handed;
    }
    EXPECT_EQ(answers.size(), 81u);
    EXPECT_EQ(toldHanded, handedInBatches);
    // Every batch is bounded and comes 0.2 s after the one before; the first comes at once.
    EXPECT_DOUBLE_EQ(batches.front().at, start);
    for (std::size_t b = 0; b < batches.size(); ++b) {
        EXPECT_LE(batches[b].links.size(), 16u);
        if (b > 0) {
            EXPECT_GE(batches[b].at - batches[b - 1].at, 0.2 - 1e-9) << b;
        }
    }
    EXPECT_EQ(queue.senders(), 0u) << "senders are forgotten once nothing of theirs waits";
}

TEST_F(FairCallQueueTest, EachCallIsAnsweredOnceItsOwnLinksAreSettledAndAnErrorCountsWhatWasLeftOut) {
    struct Call {
        const char* name;
        const char* sender;
        std::vector<std::string> links;  // {} with activate: an Activate call
        bool activate = false;
    };
    struct Case {
        const char* name;
        std::vector<Call> calls;
        std::optional<std::size_t> handlerTakes;
        std::map<std::string, std::pair<std::size_t, std::size_t>> outcomes;  // handed, left out
        std::vector<std::string> handed;                                      // every link the handler got
    };
    const std::string tooLong(8193, 'x');
    const Case cases[] = {
        {"a call of three links", {{"a", ":1.1", {"l0", "l1", "l2"}}}, {}, {{"a", {3, 0}}}, {"l0", "l1", "l2"}},
        {"a call past its sender's room: what fits is taken, the rest left out",
         {{"a", ":1.1", linksOf("a", 10)}, {"b", ":1.1", linksOf("b", 10)}},
         {},
         {{"a", {10, 0}}, {"b", {6, 4}}},
         {"a0", "a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9", "b0", "b1", "b2", "b3", "b4", "b5"}},
        {"a link longer than any of the program's", {{"a", ":1.1", {"l0", tooLong}}}, {}, {{"a", {1, 1}}}, {"l0"}},
        {"links the handler did not take",
         {{"a", ":1.1", {"l0"}}, {"b", ":1.2", {"l1"}}, {"c", ":1.3", {"l2"}}},
         2,
         {{"a", {1, 0}}, {"b", {1, 0}}, {"c", {0, 1}}},
         {"l0", "l1", "l2"}},
        {"the same link from two senders: handed once, both answered",
         {{"a", ":1.1", {"l0"}}, {"b", ":1.2", {"l0"}}},
         {},
         {{"a", {1, 0}}, {"b", {1, 0}}},
         {"l0"}},
        {"activations: once a batch, each call answered",
         {{"a", ":1.1", {}, true}, {"b", ":1.2", {}, true}},
         {},
         {{"a", {1, 0}}, {"b", {1, 0}}},
         {}},
        {"a call of no links is done at once", {{"a", ":1.1", {}}}, {}, {{"a", {0, 0}}}, {}},
    };
    for (const auto& c : cases) {
        batches.clear();
        answers.clear();
        handlerTakes = c.handlerTakes;
        {
            FairCallQueue queue(recorder());
            for (const auto& call : c.calls) {
                if (call.activate)
                    queue.activate(call.sender, answerAs(call.name));
                else
                    queue.open(call.sender, call.links, answerAs(call.name));
            }
            // Nothing waiting is answered before its batch.
            for (const auto& [name, outcome] : answers) EXPECT_EQ(outcome.handed, 0u) << c.name << ": " << name;
            drain();
        }
        std::map<std::string, std::pair<std::size_t, std::size_t>> got;
        for (const auto& [name, outcome] : answers) got[name] = {outcome.handed, outcome.leftOut};
        EXPECT_EQ(got, c.outcomes) << c.name;
        std::vector<std::string> handed;
        int activations = 0;
        for (const auto& batch : batches) {
            handed.insert(handed.end(), batch.links.begin(), batch.links.end());
            activations += batch.activate;
        }
        EXPECT_EQ(handed, c.handed) << c.name;
        EXPECT_LE(activations, 1) << c.name;
    }
}

TEST_F(FairCallQueueTest, AFullQueueGivesANewcomerThePlaceOfTheNewestLinkOfWhoeverWaitsWithTheMost) {
    FairCallQueue queue(recorder(), {.linksPerBatch = 2, .batchGap = 0.2, .waitingPerSender = 4, .waitingInAll = 8});
    // Two connections of a flooder fill the queue.
    queue.open(":1.1", {"a0", "a1", "a2", "a3"}, answerAs("a"));
    queue.open(":1.2", {"b0", "b1", "b2", "b3"}, answerAs("b"));
    // Each newcomer takes the newest place of the longest sender's, while that one has two more than it.
    for (int n = 0; n < 6; ++n) {
        const auto name = "n" + std::to_string(n);
        queue.open(":2." + std::to_string(n), {name}, answerAs(name));
    }
    ASSERT_TRUE(answers.empty()) << "the newcomers wait, and the flooder's calls still have links waiting";
    // Now eight senders wait with one link each: the next newcomer is refused at once, and told so.
    queue.open(":2.9", {"n9"}, answerAs("refused"));
    ASSERT_TRUE(answers.contains("refused"));
    EXPECT_EQ(answers["refused"].leftOut, 1u);
    EXPECT_EQ(answers["refused"].handed, 0u);

    drain();
    EXPECT_EQ(answers["a"].handed, 1u);
    EXPECT_EQ(answers["a"].leftOut, 3u);
    EXPECT_EQ(answers["b"].handed, 1u);
    EXPECT_EQ(answers["b"].leftOut, 3u);
    std::vector<std::string> handed;
    for (const auto& batch : batches) handed.insert(handed.end(), batch.links.begin(), batch.links.end());
    EXPECT_EQ(handed, (std::vector<std::string>{"a0", "b0", "n0", "n1", "n2", "n3", "n4", "n5"}));
    for (int n = 0; n < 6; ++n) EXPECT_EQ(answers["n" + std::to_string(n)].leftOut, 0u) << n;
    EXPECT_EQ(queue.senders(), 0u);
}

TEST_F(FairCallQueueTest, ThousandsOfSendersAreHeardAndThosePastTheQueuesPlacesAreToldTheyWereLeftOut) {
    FairCallQueue queue(recorder());
    const std::size_t places = FairCallQueue::Bounds().waitingInAll;
    // 3,000 connections at once, one link each: the queue's places are taken, the rest refused at once.
    for (int s = 0; s < 3000; ++s)
        queue.open(":3." + std::to_string(s), {"vestagon://open?" + std::to_string(s)}, answerAs(std::to_string(s)));
    EXPECT_EQ(answers.size(), 3000u - places);
    for (const auto& [name, outcome] : answers) EXPECT_EQ(outcome.leftOut, 1u) << name;
    drain();
    std::size_t handed = 0;
    for (const auto& [name, outcome] : answers) handed += outcome.handed;
    EXPECT_EQ(handed, places);
    EXPECT_EQ(queue.senders(), 0u);

    // Forgotten once handled: thousands more, one after another, are each heard.
    for (int s = 0; s < 3000; ++s) {
        queue.open(":4." + std::to_string(s), {"vestagon://turn-on"}, answerAs("later " + std::to_string(s)));
        drain();
        ASSERT_EQ(answers["later " + std::to_string(s)].handed, 1u) << s;
    }
}

TEST_F(FairCallQueueTest, WhatStillWaitsWhenTheQueueGoesIsAnsweredAsLeftOut) {
    {
        FairCallQueue queue(recorder());
        queue.open(":1.1", {"l0", "l1"}, answerAs("a"));
        EXPECT_TRUE(answers.empty());
    }
    EXPECT_EQ(answers["a"].leftOut, 2u);
    drain();
    EXPECT_TRUE(batches.empty());
}

}  // namespace
}  // namespace platform
