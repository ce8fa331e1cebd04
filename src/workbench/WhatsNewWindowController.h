#pragma once

#include <QObject>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;

namespace tavo {

struct BundleInformation;
class TavoCardView;

// The release notes of this version as a splash window: the artwork on the left, the version,
// a headline, three feature rows and two buttons on the right.
class WhatsNewWindowController : public QObject {
    Q_OBJECT
public:
    WhatsNewWindowController();
    ~WhatsNewWindowController() override;

    // Called after the window has closed when the user presses "Run Tavo Checkup".
    std::function<void()> onExplore;

    QWidget* window() const { return window_.get(); }
    void explorePressed();
    void closePressed();

    // The release, or "New" when the build carries none.
    static QString version(const BundleInformation& information);
    static TavoCardView* featureRow(const QString& symbol, const QString& title, const QString& detail,
                                    const QColor& tint);

private:
    void buildContent();

    std::unique_ptr<QWidget> window_;
};

} // namespace tavo
