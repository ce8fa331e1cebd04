// The file page's request gate: one request at a time, cancellation of the active one only,
// and results of any other request ignored as stale.
#include "meetings/FileTranscriptionRequestGate.h"

#include <gtest/gtest.h>

#include <vector>

namespace tavo {
namespace {

using Completion = FileTranscriptionRequestGate::Completion;

// One step of a table: what the page calls and what the gate answers. `who` names the identity
// used: the first or second request begun, or one the gate never gave out.
struct Step {
    enum Call { begin, cancel, complete } call;
    // The identity is named here rather than stored, because it does not exist until a begin step
    // has run; identity() in the test looks it up at the moment of use.
    enum Who { none, first, second, stranger } who = none;
    // begin: whether an identity comes back; cancel: the answer; complete: the outcome.
    bool accepted = true;
    // Read for complete steps alone. The cancel rows and a refused begin still write stale here,
    // as positional initialisation has to fill this place to reach cancellingAfter.
    Completion outcome = Completion::stale;
    // Compared after the step whatever its call, so while a cancellation is pending a row has to
    // say true, even a begin that is refused.
    bool cancellingAfter = false;
};

struct Scenario {
    const char* name;
    std::vector<Step> steps;
};

TEST(FileTranscriptionRequestGateTest, FollowsEveryTransition) {
    const QUuid stranger = QUuid::createUuid();
    const std::vector<Scenario> scenarios = {
        {"a new gate refuses cancelling and completing",
         {{Step::cancel, Step::stranger, false}, {Step::complete, Step::stranger, true, Completion::stale}}},
        {"a request runs to its end",
         {{Step::begin, Step::first}, {Step::complete, Step::first, true, Completion::finished}}},
        {"a second begin is refused while one runs",
         {{Step::begin, Step::first},
          {Step::begin, Step::second, false},
          {Step::complete, Step::first, true, Completion::finished}}},
        {"cancelling marks the active request, asking again still says yes",
         {{Step::begin, Step::first},
          {Step::cancel, Step::first, true, Completion::stale, true},
          {Step::cancel, Step::first, true, Completion::stale, true},
          {Step::begin, Step::second, false, Completion::stale, true},
          {Step::complete, Step::first, true, Completion::cancelled}}},
        {"cancelling another identity changes nothing",
         {{Step::begin, Step::first},
          {Step::cancel, Step::stranger, false},
          {Step::complete, Step::stranger, true, Completion::stale},
          {Step::complete, Step::first, true, Completion::finished}}},
        {"a cancelled request's late result is stale",
         {{Step::begin, Step::first},
          {Step::cancel, Step::first, true, Completion::stale, true},
          {Step::complete, Step::first, true, Completion::cancelled},
          {Step::complete, Step::first, true, Completion::stale}}},
        {"after a completion a new request starts clean and the old result is stale",
         {{Step::begin, Step::first},
          {Step::cancel, Step::first, true, Completion::stale, true},
          {Step::complete, Step::first, true, Completion::cancelled},
          {Step::begin, Step::second},
          {Step::complete, Step::first, true, Completion::stale},
          {Step::cancel, Step::first, false},
          {Step::complete, Step::second, true, Completion::finished}}},
    };

    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        FileTranscriptionRequestGate gate;
        EXPECT_FALSE(gate.isCancelling());
        QUuid first, second;
        // Captures by reference, so it returns the values that begin steps stored earlier in the
        // same scenario. A step left at none would resolve to the stranger.
        const auto identity = [&](Step::Who who) {
            return who == Step::first ? first : who == Step::second ? second : stranger;
        };
        for (std::size_t i = 0; i < scenario.steps.size(); ++i) {
            const Step& step = scenario.steps[i];
            SCOPED_TRACE(i);
            // Copied before the call, so that a refused begin or a stale completion can be shown
            // to leave the active request as it was.
            const std::optional<QUuid> activeBefore = gate.activeRequestID();
            switch (step.call) {
            case Step::begin: {
                const auto id = gate.begin();
                EXPECT_EQ(id.has_value(), step.accepted);
                // A refused begin stores nothing: in the third scenario second stays null and the
                // active request is still first.
                if (id) {
                    (step.who == Step::first ? first : second) = *id;
                    EXPECT_EQ(gate.activeRequestID(), id);
                    // A new request must not inherit the cancellation of the one before it, which
                    // the last scenario tests by beginning second after first was cancelled and
                    // completed.
                    EXPECT_FALSE(gate.cancellationRequested());
                } else {
                    EXPECT_EQ(gate.activeRequestID(), activeBefore);
                }
                break;
            }
            case Step::cancel: EXPECT_EQ(gate.requestCancellation(identity(step.who)), step.accepted); break;
            case Step::complete: {
                const Completion outcome = gate.complete(identity(step.who));
                EXPECT_EQ(outcome, step.outcome);
                // Branches on what the gate answered, not on what the table expects: stale must
                // leave the active request alone, while finished and cancelled must both free the
                // gate for the next begin.
                if (outcome == Completion::stale) {
                    EXPECT_EQ(gate.activeRequestID(), activeBefore);
                } else {
                    EXPECT_FALSE(gate.activeRequestID().has_value());
                }
                break;
            }
            }
            EXPECT_EQ(gate.isCancelling(), step.cancellingAfter);
        }
        // Skipped when second was not begun, since a null identity would differ from first without
        // proving anything. In the last scenario both are set, and a gate that reused identities
        // would let first's late result end second.
        if (!second.isNull()) {
            EXPECT_NE(first, second);
        }
    }
}

} // namespace
} // namespace tavo
