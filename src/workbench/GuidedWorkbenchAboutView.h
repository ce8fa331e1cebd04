#pragma once

#include <QWidget>

#include <functional>

namespace tavo {

struct BundleInformation;

// The about page: portrait, promise, version line, Checkup and update buttons, footer.
class GuidedWorkbenchAboutView : public QWidget {
    Q_OBJECT
public:
    GuidedWorkbenchAboutView();

    std::function<void()> onRunCheckup;
    std::function<void()> onCheckUpdates;

    void runCheckup();
    void checkUpdates();

    // "Version 2.4 · Build 311 · Fully local"; a missing version leaves its place empty, a missing
    // build leaves out the word ("Version 2.4 · Fully local").
    static QString versionLine(const BundleInformation& information);
};

} // namespace tavo
