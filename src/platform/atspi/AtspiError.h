#pragma once

#include <glib.h>

namespace tavo {

// The GError out-parameter of one libatspi call, freed with it.
class AtspiError {
public:
    AtspiError() = default;
    ~AtspiError() {
        if (error_) g_error_free(error_);
    }
    AtspiError(const AtspiError&) = delete;
    AtspiError& operator=(const AtspiError&) = delete;

    GError** out() {
        if (error_) g_clear_error(&error_);
        return &error_;
    }
    bool failed() const { return error_ != nullptr; }

private:
    GError* error_ = nullptr;
};

} // namespace tavo
