/*
 * Turns a caught exception into the text a command-line mode prints, and writes text to a stream.
 * `errorLine` wraps `errorDescription`, which escapes a TavoError's message so that its line
 * breaks cannot split the line.
 */
#include "core/ErrorLine.h"

#include "core/TavoError.h"

namespace tavo {
namespace {

// For example, a"b becomes "a\"b", with the outer quotes included.
QString quoted(const QString& text) {
    QString result = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': result += QStringLiteral("\\\""); break;
        case '\\': result += QStringLiteral("\\\\"); break;
        case '\n': result += QStringLiteral("\\n"); break;
        case '\r': result += QStringLiteral("\\r"); break;
        case '\t': result += QStringLiteral("\\t"); break;
        case '\0': result += QStringLiteral("\\0"); break;
        default: result += c;
        }
    }
    return result + QLatin1Char('"');
}

} // namespace

QString errorDescription(const std::exception_ptr& error) {
    // Rethrowing is how the type behind the pointer is found. The pointer must not be null, as
    // rethrowing null is undefined.
    try {
        std::rethrow_exception(error);
    } catch (const TavoError& e) {
        return QStringLiteral("TavoError(message: ") + quoted(e.message()) + QLatin1Char(')');
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

QString errorLine(const std::exception_ptr& error) {
    return QStringLiteral("Error: ") + errorDescription(error) + QLatin1Char('\n');
}

void writeText(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    // The length is passed explicitly, so a zero character inside the text does not cut it short.
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace tavo
