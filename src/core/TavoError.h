#pragma once

#include <QString>

#include <stdexcept>

namespace tavo {

// The one general error: a finished, user-facing sentence, and what kind of failure it is, so
// callers decide on the kind (a cancellation is no failure to show) and never on the words.
class TavoError : public std::exception {
public:
    enum class Kind {
        general,
        cancelled,   // the user or a newer request stopped the work
        unavailable, // something needed is not there or cannot be reached (a server, a device)
        input,       // what was given cannot be used (a damaged file, a wrong digest)
        io,          // reading or writing the disk failed
    };

    explicit TavoError(QString message, Kind kind = Kind::general)
        : message_(std::move(message)), utf8_(message_.toUtf8()), kind_(kind) {}

    const QString& message() const noexcept { return message_; }
    Kind kind() const noexcept { return kind_; }
    bool isCancellation() const noexcept { return kind_ == Kind::cancelled; }
    const QString& errorDescription() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

    friend bool operator==(const TavoError& a, const TavoError& b) { return a.message_ == b.message_; }

private:
    QString message_;
    QByteArray utf8_;
    Kind kind_ = Kind::general;
};

} // namespace tavo
