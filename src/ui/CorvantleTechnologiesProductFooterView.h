#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QUrl>
#include <QWidget>

namespace tavo {

class TavoLabel;

// The maker's sign-off: a centred line naming the maker and, under it, the maker's logo as a
// borderless button that opens the maker's web site. Shown at the foot of the About page and
// of the workbench sidebar, which differ in wording, type size and logo size.
class CorvantleTechnologiesProductFooterView : public QWidget {
    Q_OBJECT
public:
    enum class Placement { about, sidebar };

    // `makerUrl` defaults to the address the build was configured with; an empty or invalid
    // address leaves the logo without a link.
    explicit CorvantleTechnologiesProductFooterView(Placement placement, const QUrl& makerUrl = buildMakerUrl(),
                                                    QWidget* parent = nullptr);

    static QUrl buildMakerUrl();
    // The logo's width in a footer of `footerWidth`: 34 % of it between 220 and 285, never
    // wider than the footer less 48 (about); always 138 (sidebar).
    static qreal logoWidth(Placement placement, qreal footerWidth);
    static qreal logoHeight(qreal logoWidth) { return logoWidth * 64.0 / 300.0; }

    Placement placement() const { return placement_; }
    TavoLabel* productLabel() const { return label_; }
    QAbstractButton* logoButton() const { return logo_; }
    QUrl makerUrl() const { return makerUrl_; }
    // The logo's exact rectangle (the button is placed on the nearest whole pixels).
    QRectF logoRect() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutParts();
    void openMaker();

    Placement placement_;
    QUrl makerUrl_;
    TavoLabel* label_;
    QAbstractButton* logo_;
};

} // namespace tavo
