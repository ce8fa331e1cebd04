#pragma once

#include "core/TavoError.h"

#include <QString>

#include <functional>

namespace tavo::test {

// The message a check failed with; empty when it passed.
inline QString failureOf(const std::function<void()>& check) {
    try {
        check();
    } catch (const TavoError& error) {
        return error.message();
    }
    return {};
}

// The whole failure line of a broken promise.
inline QString failed(const QString& promise) { return QStringLiteral("Feature diagnostic failed: ") + promise; }

} // namespace tavo::test
