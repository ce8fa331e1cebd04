#pragma once

#include <QImage>
#include <QLabel>
#include <QObject>
#include <QWidget>

#include <functional>
#include <memory>

namespace tavo {

struct BundleInformation;
class TavoCardView;

// The splash artwork, scaled to fit and clipped to a rounded square. It keeps the image it was
// given, so a check can compare it with the delivered artwork.
class SplashArtworkView : public QLabel {
    Q_OBJECT
public:
    explicit SplashArtworkView(const QImage& image, QWidget* parent = nullptr);
    const QImage& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};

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
