#pragma once

#include <QString>

#include <cstdint>

namespace tavo {

// Offsets into a field's text as an application reports them over AT-SPI. The protocol counts
// characters (code points), but some toolkits send UTF-16 units; the two differ only around
// characters outside the Basic Multilingual Plane (emoji). Which one an application uses shows
// in the character count it reports for the text.
class TextOffsets {
public:
    TextOffsets(QString text, std::int64_t reportedCharacterCount);

    bool countsUtf16Units() const { return utf16_; }
    // Application offset -> UTF-16 index into the text, clamped to its ends.
    std::int64_t toUtf16(std::int64_t offset) const;
    // UTF-16 index -> application offset.
    std::int64_t fromUtf16(std::int64_t index) const;

    static std::int64_t codePointCount(const QString& text);

private:
    QString text_;
    bool utf16_ = false;
};

} // namespace tavo
