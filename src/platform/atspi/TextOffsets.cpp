/*
 * Converts between an application's text offsets and UTF-16 indexes, after the constructor has
 * settled once which unit the application counts in.
 */
#include "platform/atspi/TextOffsets.h"

#include <algorithm>

namespace tavo {

TextOffsets::TextOffsets(QString text, std::int64_t reportedCharacterCount) : text_(std::move(text)) {
    // For "a" plus one emoji, size is 3 and code points 2: a reported 3 means UTF-16 units.
    // Without surrogate pairs both counts agree, and the flag stays false harmlessly.
    utf16_ = reportedCharacterCount == text_.size() && codePointCount(text_) != reportedCharacterCount;
}

std::int64_t TextOffsets::codePointCount(const QString& text) {
    std::int64_t count = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++count) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
    }
    return count;
}

std::int64_t TextOffsets::toUtf16(std::int64_t offset) const {
    if (offset <= 0) return 0;
    if (utf16_) return std::min<std::int64_t>(offset, text_.size());
    qsizetype i = 0;
    for (std::int64_t seen = 0; seen < offset && i < text_.size(); ++seen, ++i) {
        if (text_.at(i).isHighSurrogate() && i + 1 < text_.size() && text_.at(i + 1).isLowSurrogate()) ++i;
    }
    return i;
}

std::int64_t TextOffsets::fromUtf16(std::int64_t index) const {
    index = std::clamp<std::int64_t>(index, 0, text_.size());
    if (utf16_) return index;
    // An index inside a surrogate pair leaves a lone half, counted as one character.
    return codePointCount(text_.left(index));
}

} // namespace tavo
