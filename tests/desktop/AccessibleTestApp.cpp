// A small accessible application the desktop-integration tests type into: one text field and
// one password field in a window. The test drives it with one command per line on standard
// input and reads one reply line per command on standard output (texts travel as base64 of
// UTF-8, so any character survives).
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QSocketNotifier>
#include <QVBoxLayout>
#include <QWidget>

#include <QThread>
#include <QTimer>

#include <cstdio>
#include <unistd.h>
#include <utility>

namespace {

// Base64 has no blanks or line breaks, so a text of any content stays one word of a command or
// reply line.
QByteArray encode(const QString& text) { return text.toUtf8().toBase64(); }
QString decode(const QByteArray& b64) { return QString::fromUtf8(QByteArray::fromBase64(b64)); }

// Counts the key presses each field receives, so a test can tell that keys still reach it.
class KeyCounter : public QObject {
public:
    using QObject::QObject;
    QStringList received;
    // Points at the window's stallNextKey_, so the stall command can arm it from outside; null
    // means no key ever stalls.
    int* stall = nullptr; // milliseconds to stop answering at the next key

protected:
    // Runs before the field sees the event. Returning false passes every event on, so counting a
    // key does not stop it from being typed.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // A paste arrives as Control and then V. Skipping Control saves the stall for the V,
            // and std::exchange zeroes the value first, so one key alone is delayed.
            if (stall && *stall > 0 && key->key() != Qt::Key_Control) {
                QThread::msleep(static_cast<unsigned long>(std::exchange(*stall, 0)));
            }
            // The key code is in hexadecimal: V pressed in the text field is recorded as
            // "text:56".
            received << QStringLiteral("%1:%2").arg(watched->objectName()).arg(key->key(), 0, 16);
        }
        return false;
    }
};

class TestWindow : public QWidget {
public:
    TestWindow() {
        setWindowTitle(QStringLiteral("Tavo Test Field"));
        text_.setObjectName(QStringLiteral("text"));
        text_.setAccessibleName(QStringLiteral("Text field"));
        password_.setObjectName(QStringLiteral("password"));
        password_.setAccessibleName(QStringLiteral("Password field"));
        password_.setEchoMode(QLineEdit::Password);
        auto* layout = new QVBoxLayout(this);
        // The layout makes the window the parent of both fields though they are members. That
        // works because members are destroyed before the QWidget base, and so leave its child list
        // before it deletes its children.
        layout->addWidget(&text_);
        layout->addWidget(&password_);
        keys_.stall = &stallNextKey_;
        text_.installEventFilter(&keys_);
        password_.installEventFilter(&keys_);
        resize(420, 120);
    }

    // Answers one command line with one reply line. Missing words read as empty through value(),
    // so "set text" with no third word empties the field, and a number that does not parse counts
    // as 0.
    QByteArray handle(const QByteArray& line) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        const QByteArray command = parts.value(0);
        // Any second word other than "password" selects the text field, including none at all.
        QLineEdit* field = parts.value(1) == "password" ? &password_ : &text_;
        if (command == "focus") {
            activateWindow();
            raise();
            field->setFocus(Qt::OtherFocusReason);
            return "ok";
        }
        if (command == "focused") {
            // Both conditions count: the field must be the focus widget and its window must be the
            // active one.
            return QApplication::focusWidget() == field && isActiveWindow() ? "yes" : "no";
        }
        if (command == "value") return "value " + encode(field->text());
        if (command == "set") {
            field->setText(decode(parts.value(2)));
            return "ok";
        }
        if (command == "cursor") {
            field->setCursorPosition(parts.value(2).toInt());
            return "ok";
        }
        if (command == "select") {
            // The numbers are a start and a length, not two ends: "select text 4 7" covers
            // positions 4 to 10.
            field->setSelection(parts.value(2).toInt(), parts.value(3).toInt());
            return "ok";
        }
        if (command == "state") {
            // The order is cursor, selection start, selection length. Without a selection the
            // start is -1, as in "state 5 -1 0".
            return "state " + QByteArray::number(field->cursorPosition()) + ' ' +
                   QByteArray::number(field->selectionStart()) + ' ' + QByteArray::number(field->selectedText().size());
        }
        if (command == "keys") {
            // Reading empties the list, so each reply holds just the keys since the one before.
            const QByteArray reply = "keys " + keys_.received.join(QLatin1Char(',')).toUtf8();
            keys_.received.clear();
            return reply;
        }
        if (command == "winid") return "winid " + QByteArray::number(winId());
        // The first argument here is the text itself, not a field name.
        if (command == "clipboard-set") return setClipboard(decode(parts.value(1)), parts.value(2) == "image");
        if (command == "clipboard-get") return describeClipboard();
        if (command == "clipboard-clear") {
            QApplication::clipboard()->clear();
            return "ok";
        }
        if (command == "stall") {
            // The application stops answering for a while, as on a machine with every core busy:
            // after this reply, and again at the next key it receives (a paste keystroke).
            const int ms = parts.value(1).toInt();
            stallNextKey_ = ms;
            // The zero timer fires only once control is back in the event loop, so main has
            // already written the "ok". Sleeping on the GUI thread then blocks input and
            // accessibility requests alike.
            QTimer::singleShot(0, this, [ms] { QThread::msleep(static_cast<unsigned long>(ms)); });
            return "ok";
        }
        if (command == "quit") {
            QApplication::quit();
            return "bye";
        }
        return "error unknown command";
    }

private:
    static QByteArray setClipboard(const QString& text, bool withImage) {
        auto* data = new QMimeData;
        data->setText(text);
        if (withImage) data->setData(QStringLiteral("image/png"), testImagePng());
        // The clipboard takes ownership of data, so it must not be deleted here.
        QApplication::clipboard()->setMimeData(data);
        return "ok";
    }

    // "clipboard text=<b64> png=<bytes, or 0> formats=<comma-separated>"
    static QByteArray describeClipboard() {
        const QMimeData* data = QApplication::clipboard()->mimeData();
        if (!data) return "clipboard none";
        const QByteArray png = data->data(QStringLiteral("image/png"));
        // "-" is not in the base64 alphabet, so it cannot be mistaken for a text. The png size is
        // reported only if the bytes equal the test image exactly; a different image gives 0.
        return "clipboard text=" + (data->hasText() ? encode(data->text()) : QByteArray("-")) +
               " png=" + QByteArray::number(png == testImagePng() ? png.size() : 0) +
               " formats=" + data->formats().join(QLatin1Char(',')).toUtf8();
    }

    static QByteArray testImagePng() {
        // Encoded once and kept, so setting and checking the clipboard compare the same bytes.
        static const QByteArray png = [] {
            QImage image(4, 3, QImage::Format_RGB32);
            image.fill(QColor(200, 30, 60));
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            return bytes;
        }();
        return png;
    }

    QLineEdit text_;
    QLineEdit password_;
    KeyCounter keys_;
    int stallNextKey_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TestWindow window;
    window.show();

    // Keeps an unfinished line between reads, as one read may bring half a command or several.
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &window, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // End of input means the test has closed its end, so the application quits instead of
        // staying behind.
        if (n <= 0) {
            QApplication::quit();
            return;
        }
        pending.append(buffer, n);
        qsizetype newline;
        // After reading "focus text\nval" the loop answers the first command and leaves "val" for
        // the next read.
        while ((newline = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(newline);
            pending.remove(0, newline + 1);
            const QByteArray reply = window.handle(line);
            std::fprintf(stdout, "%s\n", reply.constData());
            // Output to a pipe is buffered in blocks; without the flush the test would wait for a
            // reply still held here.
            std::fflush(stdout);
        }
    });
    std::fprintf(stdout, "ready %lld\n", static_cast<long long>(window.winId()));
    std::fflush(stdout);
    return app.exec();
}
