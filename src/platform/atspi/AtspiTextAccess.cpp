#include "platform/atspi/AtspiTextAccess.h"

#include "platform/atspi/AtspiError.h"
#include "platform/atspi/AtspiSession.h"
#include "platform/atspi/AtspiTextElement.h"

#include <atspi/atspi.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace tavo {
namespace {

// How much of an application one search may look at: a huge document, or an application that
// stopped answering, must not hold up everything else waiting on the desktop queue. A search
// that ran out of time or met an error has no answer: the focused field may be among what it
// could not read.
struct SearchBudget {
    int accessibles = AtspiTextAccess::searchBudget;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + AtspiTextAccess::searchTime;
    bool answered = true;

    bool spend() {
        if (std::chrono::steady_clock::now() >= deadline) answered = false;
        return answered && --accessibles >= 0;
    }
};

struct States {
    AtspiStateSet* set;
    explicit States(AtspiAccessible* node) : set(atspi_accessible_get_state_set(node)) {}
    ~States() {
        if (set) g_object_unref(set);
    }
    States(const States&) = delete;
    States& operator=(const States&) = delete;
    bool has(AtspiStateType state) const { return set && atspi_state_set_contains(set, state); }
};

// A child that comes back as none. Inside an application it is simply not there; in the desktop's
// list of applications the list has moved under the reading (an application left and the rest
// moved up), so the target may be where it was not read.
enum class MissingChild { skipped, cutsShort };

// The children of `node` (new references). A node that cannot say how many it has (libatspi gives
// -1 for a request that went unanswered, often without an error) has not answered; `answered`
// is cleared when not all of them were read.
std::vector<AtspiAccessible*> children(AtspiAccessible* node, bool& answered,
                                       MissingChild missing = MissingChild::skipped) {
    std::vector<AtspiAccessible*> result;
    AtspiError error;
    const gint count = atspi_accessible_get_child_count(node, error.out());
    if (error.failed() || count < 0) {
        answered = false;
        return result;
    }
    for (gint i = 0; i < count; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, error.out());
        if (child) result.push_back(child);
        if (error.failed() || (!child && missing == MissingChild::cutsShort)) answered = false;
    }
    return result;
}

void release(std::vector<AtspiAccessible*>& nodes) {
    for (AtspiAccessible* node : nodes)
        g_object_unref(node);
    nodes.clear();
}

// The focused accessible at or below `node` (a new reference), or null. Hidden subtrees and
// containers that manage their own (often very many) descendants are not searched.
AtspiAccessible* findFocused(AtspiAccessible* node, int depth, SearchBudget& budget) {
    if (!budget.spend() || depth > 64) return nullptr;
    {
        const States states(node);
        if (states.has(ATSPI_STATE_FOCUSED)) return static_cast<AtspiAccessible*>(g_object_ref(node));
        if (depth > 0 && (!states.has(ATSPI_STATE_SHOWING) || states.has(ATSPI_STATE_MANAGES_DESCENDANTS))) {
            return nullptr;
        }
    }
    std::vector<AtspiAccessible*> nodes = children(node, budget.answered);
    if (depth == 0) {
        // The application's windows: the active one first.
        std::stable_partition(nodes.begin(), nodes.end(),
                              [](AtspiAccessible* window) { return States(window).has(ATSPI_STATE_ACTIVE); });
    }
    AtspiAccessible* found = nullptr;
    for (AtspiAccessible* child : nodes) {
        if ((found = findFocused(child, depth + 1, budget))) break;
    }
    release(nodes);
    return found;
}

} // namespace

AtspiTextAccess::AtspiTextAccess() : session_(AtspiSession::shared()) {}

bool AtspiTextAccess::isEnabled() {
    if (session_->enabledState() != AccessibilitySwitch::on) return false;
    auto lock = session_->lock();
    return session_->connect();
}

AccessibilitySwitch AtspiTextAccess::switchState() { return session_->enabledState(); }

bool AtspiTextAccess::enable() {
    auto lock = session_->lock();
    return session_->writeEnabled(true) && session_->connect();
}

std::shared_ptr<AccessibleTextElement> AtspiTextAccess::focusedElement(std::int32_t processIdentifier) {
    return lookUpFocusedElement(processIdentifier).element;
}

// Only a whole answer says the target has no password field. The registry's list of applications
// read in full without the target's process: an application without accessibility (xterm), as
// good as no field. A list that could not be read, or was cut short (an entry or a process that
// did not come, the time spent), may hold the target where it was not read: cannot tell.
FocusedTextAccess::Lookup AtspiTextAccess::lookUpFocusedElement(std::int32_t processIdentifier) {
    if (processIdentifier <= 0) return {};
    auto lock = session_->lock();
    // Without an answer from the accessibility bus yet, the field may well be a password one;
    // with accessibility really off there is nothing to find.
    if (!session_->connect()) return {nullptr, session_->enabledState(false) == AccessibilitySwitch::off};
    SearchBudget budget;
    AtspiAccessible* desktop = session_->desktop();
    if (!desktop) return {nullptr, false};
    bool listWhole = true;
    std::vector<AtspiAccessible*> applications = children(desktop, listWhole, MissingChild::cutsShort);
    g_object_unref(desktop);

    AtspiAccessible* focused = nullptr;
    for (AtspiAccessible* application : applications) {
        if (std::chrono::steady_clock::now() >= budget.deadline) {
            listWhole = false;
            break;
        }
        AtspiError error;
        // Answered by the bus itself, not by the application.
        const guint owner = atspi_accessible_get_process_id(application, error.out());
        if (error.failed() || owner == 0 || owner == G_MAXUINT) {
            listWhole = false;
            continue;
        }
        if (owner != static_cast<guint>(processIdentifier)) continue;
        // No cache mask here, although focus moves without us listening for it: libatspi keeps
        // no states unless a mask is set, and with one its reply handler for a toolkit's direct
        // connection asks the application back from inside that connection's dispatch, which
        // never returns.
        if ((focused = findFocused(application, 0, budget))) break;
    }
    release(applications);
    if (!focused) return {nullptr, listWhole && budget.answered};
    return {std::make_shared<AtspiTextElement>(session_, focused), true};
}

} // namespace tavo
