#pragma once

#include "core/Installation.h"

#include <QWidget>

#include <functional>

namespace tavo {

// The support page: a support bundle, the models folder and the update check, one card each.
class GuidedWorkbenchSupportView : public QWidget {
    Q_OBJECT
public:
    // `hasReleaseFeed`: this build looks for new versions itself; without a feed its updates come
    // as `installation` says.
    explicit GuidedWorkbenchSupportView(bool hasReleaseFeed = false,
                                        Installation installation = Installation::builtFromSource);

    std::function<void()> onCreateBundle;
    std::function<void()> onOpenModels;
    std::function<void()> onCheckUpdates;

    void createBundle();
    void openModels();
    void checkUpdates();
};

} // namespace tavo
