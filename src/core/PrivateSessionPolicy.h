#pragma once

#include <QString>

#include <optional>

namespace tavo {

struct AppContextSnapshot;

// What a dictation may leave behind. The four flags are always equal (all true for an ordinary
// target, all false for a private one); they stay apart so that each reader names the
// permission it depends on. Never stored: derived from a snapshot each time it is read.
struct PrivateSessionPolicy {
    bool allowsHistory = true;          // history records and the context-vocabulary step
    bool allowsLearning = true;         // correction learning after an insertion
    bool allowsConfidenceReview = true; // the background second opinion
    bool allowsFootprints = true;       // usage statistics (recorded as private otherwise)

    static PrivateSessionPolicy everything() { return {true, true, true, true}; }
    static PrivateSessionPolicy nothing() { return {false, false, false, false}; }

    // The policy of a snapshot, with the private-application list as it is right now.
    static PrivateSessionPolicy of(const AppContextSnapshot& snapshot);

    // True when the application is on the user's private list (read now, compared ignoring case).
    // An absent identifier is never private through the list.
    static bool isPrivateApplication(const std::optional<QString>& bundleIdentifier);

    friend bool operator==(const PrivateSessionPolicy&, const PrivateSessionPolicy&) = default;
};

} // namespace tavo
