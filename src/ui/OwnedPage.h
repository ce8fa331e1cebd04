#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace tavo {

// The one owner of a page for the page's whole life. The page lives in its owner's own window or
// is lent to a host (the workbench). A host never deletes a page and never keeps one: when it
// stops showing it, it calls OwnedPage::giveBack, which takes the page out of the host and puts
// it home again. The owner deletes the page exactly once, wherever it is then, so owner and
// host may be destroyed in either order.
class OwnedPage {
public:
    // Puts the page back into the owner's window after a loan.
    using Home = std::function<void(QWidget* page)>;

    OwnedPage() = default;
    ~OwnedPage();
    OwnedPage(const OwnedPage&) = delete;
    OwnedPage& operator=(const OwnedPage&) = delete;

    // Takes the page (a new, unshared widget) for good; `home` puts it back into the owner's
    // window after a loan (none: it waits hidden and parentless until the owner places it).
    void adopt(QWidget* page, Home home = {});
    QWidget* get() const { return page_; }
    QWidget* data() const { return page_; }
    operator QWidget*() const { return page_; }
    QWidget* operator->() const { return page_; }

    // Takes the page out of its owner's window, parentless, for a host to place (a page already
    // lent is handed out again where it is); it still belongs to this owner.
    QWidget* lend();
    bool isLent() const { return lent_; }
    // The owner shows the page itself again: a host that still has it loses it, and home does
    // not run (the owner places it).
    void reclaim();
    // The owner takes the page out of its own window (hidden and parentless) without lending it.
    void putAside();

    // For a host: it lets go of `page` that it placed somewhere under `host`. A page that has
    // already gone elsewhere is left alone; a lent one goes home; any other is left hidden and
    // parentless for whoever made it.
    static void giveBack(QWidget* page, const QWidget* host);
    // For a host about to place `page` again at once: takes it out from under `host`, hidden
    // and parentless, and keeps it lent. False when it was not there.
    static bool letGo(QWidget* page, const QWidget* host);

private:
    static OwnedPage* ownerOf(const QWidget* page);

    QPointer<QWidget> page_;
    Home home_;
    bool lent_ = false;
};

} // namespace tavo
