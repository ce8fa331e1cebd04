#pragma once

#include "app/ReleaseFeed.h"

#include <functional>

namespace tavo {

// Shows the user the answer to a check for updates. Main thread only.
class UpdatePresenter {
public:
    virtual ~UpdatePresenter() = default;

    // `openDownloadPage` opens the release's page; `dismissed` runs once the user is done with
    // the answer, whichever way.
    virtual void present(const UpdateCheckResult& result, const QString& runningVersion,
                         std::function<void()> openDownloadPage, std::function<void()> dismissed) = 0;
};

} // namespace tavo
