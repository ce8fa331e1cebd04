/*
 * Replaces the app's confirmation prompt with a fixed yes or no, so tests can run confirmed
 * actions unattended and check the wording.
 */
#pragma once

#include "ui/TavoHooks.h"

#include <QString>

#include <vector>

namespace tavo::test {

// Answers every confirmation with `answer` and keeps what was asked, for the life of the object.
class ScriptedConfirmation {
public:
    struct Question {
        QString message;
        QString detail;
        QString confirmTitle;
    };

    explicit ScriptedConfirmation(bool answer) : answer_(answer) {
        TavoHooks::setConfirmation([this](const QString& message, const QString& detail, const QString& title) {
            questions_.push_back({message, detail, title});
            return answer_;
        });
    }
    // An empty function takes the lambda's place, because the lambda holds `this` and must not
    // outlive the object.
    ~ScriptedConfirmation() { TavoHooks::setConfirmation({}); }
    // The installed lambda points at this one object, so a copy would record nothing.
    ScriptedConfirmation(const ScriptedConfirmation&) = delete;
    ScriptedConfirmation& operator=(const ScriptedConfirmation&) = delete;

    void setAnswer(bool answer) { answer_ = answer; }
    const std::vector<Question>& questions() const { return questions_; }

private:
    bool answer_;
    std::vector<Question> questions_;
};

} // namespace tavo::test
