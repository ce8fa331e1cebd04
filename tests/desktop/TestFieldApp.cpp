/*
 * Starts the test application as a child process and talks to it in lines of text over its
 * standard input and output. start() must come first: it takes the opening "ready" line, after
 * which the other calls go through command(), which writes one line and takes the next line that
 * arrives as its reply. Replies carry no mark of their command, so the order alone pairs them.
 * Bytes that do not yet make a full line wait in a shared buffer between reads. Text to be set
 * travels as Base64, so spaces and line breaks in it cannot split a command.
 */
#include "desktop/TestFieldApp.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QRegularExpression>

using namespace std::chrono_literals;

// The child's error output goes to the test's own, which keeps it out of the replies.
TestFieldApp::TestFieldApp() { process_.setProcessChannelMode(QProcess::ForwardedErrorChannel); }

TestFieldApp::~TestFieldApp() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.write("quit\n");
    // The application gets three seconds to quit by itself; after a kill the second wait lets the
    // process end before its QProcess is destroyed.
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

bool TestFieldApp::start() {
    const QByteArray program = qgetenv("TAVO_TEST_FIELD_APP");
    if (program.isEmpty()) {
        error_ = QStringLiteral("TAVO_TEST_FIELD_APP is not set");
        return false;
    }
    process_.start(QString::fromLocal8Bit(program), {});
    if (!process_.waitForStarted(10000)) {
        error_ = process_.errorString();
        return false;
    }
    const bool ready = tavo::test::waitUntil(
        [&] {
            // Output may come in pieces, so it is gathered until a line end shows up.
            pending_ += process_.readAllStandardOutput();
            return pending_.contains('\n');
        },
        20s);
    if (!ready) {
        error_ = QStringLiteral("the test application did not come up");
        return false;
    }
    const qsizetype newline = pending_.indexOf('\n');
    const QByteArray line = pending_.left(newline);
    pending_.remove(0, newline + 1);
    if (!line.startsWith("ready ")) {
        // A first line other than "ready ..." is passed on as the reason for the failure.
        error_ = QString::fromUtf8(line);
        return false;
    }
    // Skips the six characters of "ready ": "ready 4194307" gives 4194307.
    windowID_ = line.mid(6).toULongLong();
    return true;
}

// Sends one line and returns the next one without its line end, or an empty string when none is
// complete within 15 seconds.
QString TestFieldApp::command(const QString& line) {
    process_.write(line.toUtf8() + '\n');
    QString reply;
    tavo::test::waitUntil(
        [&] {
            pending_ += process_.readAllStandardOutput();
            const qsizetype newline = pending_.indexOf('\n');
            if (newline < 0) return false;
            reply = QString::fromUtf8(pending_.left(newline));
            pending_.remove(0, newline + 1);
            return true;
        },
        15s);
    return reply;
}

bool TestFieldApp::focus(const QString& field) {
    command(QStringLiteral("focus ") + field);
    // Focus may arrive some time after the request was answered, so the field is asked again until
    // it says yes.
    return tavo::test::waitUntil([&] { return command(QStringLiteral("focused ") + field) == QLatin1String("yes"); },
                                 10s);
}

QString TestFieldApp::value(const QString& field) { return decode(command(QStringLiteral("value ") + field).mid(6)); }

void TestFieldApp::setValue(const QString& field, const QString& text) {
    command(QStringLiteral("set %1 %2").arg(field, encode(text)));
}

void TestFieldApp::setCursor(const QString& field, int position) {
    command(QStringLiteral("cursor %1 %2").arg(field).arg(position));
}

void TestFieldApp::select(const QString& field, int start, int length) {
    command(QStringLiteral("select %1 %2 %3").arg(field).arg(start).arg(length));
}

void TestFieldApp::clearClipboard() { command(QStringLiteral("clipboard-clear")); }

void TestFieldApp::stall(int ms) { command(QStringLiteral("stall %1").arg(ms)); }

QString TestFieldApp::takeKeys() { return command(QStringLiteral("keys")).mid(5); }

void TestFieldApp::setClipboard(const QString& text, bool withImage) {
    command(QStringLiteral("clipboard-set %1 %2").arg(encode(text), withImage ? QStringLiteral("image") : QString()));
}

QString TestFieldApp::clipboard() { return command(QStringLiteral("clipboard-get")); }

QString TestFieldApp::clipboardText() {
    static const QRegularExpression text(QStringLiteral("text=(\\S+)"));
    const auto match = text.match(clipboard());
    // "-" stands for a clipboard without text and must not reach the decoder.
    if (!match.hasMatch() || match.captured(1) == QLatin1String("-")) return {};
    return decode(match.captured(1));
}

QString TestFieldApp::encode(const QString& text) { return QString::fromLatin1(text.toUtf8().toBase64()); }

QString TestFieldApp::decode(const QString& base64) {
    return QString::fromUtf8(QByteArray::fromBase64(base64.toLatin1()));
}
