#include "app/ToolOutput.h"

#include "core/TavoError.h"

namespace tavo {
namespace {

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

void ToolOutput::write(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

QString ToolOutput::formatErrorLine(const std::exception_ptr& error) {
    QString description;
    try {
        std::rethrow_exception(error);
    } catch (const TavoError& e) {
        description = QStringLiteral("TavoError(message: ") + quoted(e.message()) + QLatin1Char(')');
    } catch (const std::exception& e) {
        description = QString::fromUtf8(e.what());
    } catch (...) {
        description = QStringLiteral("Unknown error");
    }
    return QStringLiteral("Error: ") + description + QLatin1Char('\n');
}

} // namespace tavo
