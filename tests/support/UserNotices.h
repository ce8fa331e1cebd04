#pragma once

#include "core/NotificationCenter.h"

#include <QObject>
#include <QStringList>

namespace tavo::test {

// While it lives, every notice shown to the user is added to the list it was given.
class UserNotices {
public:
    explicit UserNotices(QStringList& heard) {
        QObject::connect(&NotificationCenter::shared(), &NotificationCenter::userNotice, &listener_,
                         [&heard](const QString& text) { heard << text; });
    }
    UserNotices(const UserNotices&) = delete;
    UserNotices& operator=(const UserNotices&) = delete;

private:
    QObject listener_;
};

} // namespace tavo::test
