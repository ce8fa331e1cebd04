#pragma once

#include "app/UpdatePresenter.h"

#include <QMessageBox>
#include <QPointer>

namespace tavo {

// The answer to a check for updates in a small window of its own, one at a time. It blocks
// nothing: dictation goes on while it is open.
class UpdateAlert : public UpdatePresenter {
public:
    ~UpdateAlert() override;

    void present(const UpdateCheckResult& result, const QString& runningVersion, std::function<void()> openDownloadPage,
                 std::function<void()> dismissed) override;

    QMessageBox* window() const { return box_; }

private:
    QPointer<QMessageBox> box_;
};

} // namespace tavo
