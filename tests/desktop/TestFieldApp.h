#pragma once

#include <QProcess>
#include <QString>

#include <cstdint>
#include <optional>

// Runs the accessible test application (a text field and a password field) and talks to it.
// While waiting for a reply the event loop keeps running, so this process can serve the
// clipboard the application reads.
class TestFieldApp {
public:
    TestFieldApp();
    ~TestFieldApp();

    // Starts it and waits until its window is up; false with the reason in `error()`.
    bool start();
    QString error() const { return error_; }

    std::int32_t pid() const { return static_cast<std::int32_t>(process_.processId()); }
    std::uint64_t windowID() const { return windowID_; }

    // Gives the field ("text" or "password") the keyboard focus and waits until it has it.
    bool focus(const QString& field);
    QString value(const QString& field = QStringLiteral("text"));
    void setValue(const QString& field, const QString& text);
    void setCursor(const QString& field, int position);
    void select(const QString& field, int start, int length);
    // The keys the fields received since the last call ("text:41,text:42").
    QString takeKeys();
    void setClipboard(const QString& text, bool withImage);
    void clearClipboard();
    // Stops answering for `ms` now, and again at the next key it receives.
    void stall(int ms);
    // "text=<base64 or -> png=<size of the test image, or 0> formats=..."
    QString clipboard();
    QString clipboardText();

    static QString encode(const QString& text);
    static QString decode(const QString& base64);

private:
    QString command(const QString& line);

    QProcess process_;
    QByteArray pending_;
    std::uint64_t windowID_ = 0;
    QString error_;
};
