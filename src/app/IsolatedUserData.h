#pragma once

#include <QTemporaryDir>

namespace tavo {

// Points the settings, data, cache and temporary folders of this process at a fresh scratch
// folder for as long as it lives, then removes it: previews and self-tests neither depend on the
// user's settings and files nor change them. Made before the application object.
class IsolatedUserData {
public:
    IsolatedUserData();
    IsolatedUserData(const IsolatedUserData&) = delete;
    IsolatedUserData& operator=(const IsolatedUserData&) = delete;

    bool isValid() const { return root_.isValid(); }

private:
    QTemporaryDir root_;
};

} // namespace tavo
