#pragma once

#include <QString>

#include <stdexcept>

namespace tavo {

// The one general error: a finished, user-facing sentence and nothing else.
class TavoError : public std::exception {
public:
    explicit TavoError(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}

    const QString& message() const noexcept { return message_; }
    const QString& errorDescription() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

    friend bool operator==(const TavoError& a, const TavoError& b) { return a.message_ == b.message_; }

private:
    QString message_;
    QByteArray utf8_;
};

} // namespace tavo
