#include "ui/OwnedPage.h"

#include <QVariant>

namespace tavo {

namespace {
// The page names its owner, so that a host that knows only the widget can send it home.
constexpr const char* ownerProperty = "tavo.pageOwner";
} // namespace

OwnedPage::~OwnedPage() {
    if (!page_) return;
    page_->setProperty(ownerProperty, QVariant());
    delete page_.data();
}

void OwnedPage::adopt(QWidget* page, Home home) {
    if (page_ && page_ != page) {
        page_->setProperty(ownerProperty, QVariant());
        delete page_.data();
    }
    page_ = page;
    home_ = std::move(home);
    lent_ = false;
    if (page_) page_->setProperty(ownerProperty, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
}

void OwnedPage::putAside() {
    if (!page_ || !page_->parentWidget()) return;
    page_->hide();
    page_->setParent(nullptr);
}

QWidget* OwnedPage::lend() {
    // A page already lent stays where its host put it. Not hidden on purpose: a hidden page would
    // stay hidden inside a host that is shown.
    if (page_ && !lent_ && page_->parentWidget()) page_->setParent(nullptr);
    lent_ = page_ != nullptr;
    return page_;
}

void OwnedPage::reclaim() {
    if (!lent_) return;
    lent_ = false;
    putAside();
}

OwnedPage* OwnedPage::ownerOf(const QWidget* page) {
    return reinterpret_cast<OwnedPage*>(page->property(ownerProperty).value<quintptr>());
}

bool OwnedPage::letGo(QWidget* page, const QWidget* host) {
    if (!page || !host || !host->isAncestorOf(page)) return false;
    page->hide();
    page->setParent(nullptr);
    return true;
}

void OwnedPage::giveBack(QWidget* page, const QWidget* host) {
    if (!letGo(page, host)) return;
    OwnedPage* owner = ownerOf(page);
    if (!owner || !owner->lent_) return;
    owner->lent_ = false;
    if (owner->home_) owner->home_(page);
}

} // namespace tavo
