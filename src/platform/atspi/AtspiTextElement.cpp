/*
 * Reads, selects, deletes and locates text in one accessible field through libatspi. An operation
 * takes the session's lock first and holds it to the end; those that deal in text then call read()
 * for a fresh copy of the field with a converter between the application's character offsets and
 * the UTF-16 positions callers use. Positions coming in pass through fromUtf16 and those going out
 * through toUtf16. Nothing is cached between calls, so a failed request shows up as an empty
 * optional or false, except in isSecure(), where it counts as a password field.
 */
#include "platform/atspi/AtspiTextElement.h"

#include "platform/atspi/AtspiError.h"
#include "platform/atspi/AtspiSession.h"
#include "platform/atspi/TextOffsets.h"

#include <atspi/atspi.h>

#include <algorithm>

namespace tavo {
namespace {

// A libatspi interface object, released with it.
template <typename T> struct Owned {
    T* object;
    // Takes over the caller's reference; null is allowed and makes the object test false.
    explicit Owned(T* o) : object(o) {}
    ~Owned() {
        if (object) g_object_unref(object);
    }
    // A copy would drop the same reference twice.
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    explicit operator bool() const { return object != nullptr; }
};

// Rectangles that cannot be a caret: nothing reported, or nonsense sizes.
std::optional<QRect> usable(const AtspiRect* rect) {
    if (!rect) return std::nullopt;
    constexpr int limit = 1 << 20;
    if (rect->width < 0 || rect->height <= 0 || rect->width > limit || rect->height > limit) return std::nullopt;
    if (rect->x == 0 && rect->y == 0 && rect->width == 0 && rect->height == 0) return std::nullopt;
    if (std::abs(rect->x) > limit || std::abs(rect->y) > limit) return std::nullopt;
    // A zero-width rectangle with a height is kept, since a caret may be reported that way, and
    // widened to 1 so that the QRect is not empty.
    return QRect(rect->x, rect->y, std::max(rect->width, 1), rect->height);
}

} // namespace

// One consistent view of the field. The offsets convert positions for this text only, so they must
// not be kept for a later call.
struct AtspiTextElement::Reading {
    QString text;
    TextOffsets offsets;
    std::int64_t start = 0; // selection or caret, in the application's offsets
    std::int64_t end = 0;
};

// Takes over the reference to the accessible; the destructor gives it back.
AtspiTextElement::AtspiTextElement(std::shared_ptr<AtspiSession> session, _AtspiAccessible* accessible)
    : session_(std::move(session)), accessible_(accessible) {}

// Queued instead of unreferenced here, because the last owner may let go on any thread and without
// the session's lock.
AtspiTextElement::~AtspiTextElement() { session_->releaseLater(accessible_); }

// The caller must already hold the session's lock: the mutex is not recursive, so taking it here
// would hang. Any failed request discards the whole reading. Without the selection, start and end
// stay 0 and mean nothing.
std::optional<AtspiTextElement::Reading> AtspiTextElement::read(bool withSelection) {
    Owned text(atspi_accessible_get_text_iface(accessible_));
    if (!text) return std::nullopt;
    AtspiError error;
    const gint count = atspi_text_get_character_count(text.object, error.out());
    if (error.failed()) return std::nullopt;
    gchar* raw = atspi_text_get_text(text.object, 0, -1, error.out());
    if (error.failed() || !raw) {
        g_free(raw);
        return std::nullopt;
    }
    QString value = QString::fromUtf8(raw);
    g_free(raw);
    Reading reading{value, TextOffsets(value, count)};
    if (!withSelection) return reading;

    const gint selections = atspi_text_get_n_selections(text.object, error.out());
    if (error.failed()) return std::nullopt;
    if (selections > 0) {
        AtspiRange* range = atspi_text_get_selection(text.object, 0, error.out());
        if (error.failed() || !range) {
            g_free(range);
            return std::nullopt;
        }
        // The two ends are put in order, so a range reported as 9 to 4 becomes 4 to 9 and lengths
        // computed from it are not negative.
        reading.start = std::min(range->start_offset, range->end_offset);
        reading.end = std::max(range->start_offset, range->end_offset);
        g_free(range);
    } else {
        const gint caret = atspi_text_get_caret_offset(text.object, error.out());
        if (error.failed() || caret < 0) return std::nullopt;
        // With nothing selected the caret becomes an empty range, which selectedRange() returns
        // with length 0 and selectedText() as an empty string.
        reading.start = reading.end = caret;
    }
    return reading;
}

bool AtspiTextElement::isSecure() {
    auto lock = session_->lock();
    AtspiError error;
    const AtspiRole role = atspi_accessible_get_role(accessible_, error.out());
    // An application too slow to say what the field is may have a password in it.
    return error.failed() || role == ATSPI_ROLE_PASSWORD_TEXT;
}

std::optional<QString> AtspiTextElement::value() {
    auto lock = session_->lock();
    auto reading = read(false);
    if (!reading) return std::nullopt;
    return reading->text;
}

std::optional<TextRange> AtspiTextElement::selectedRange() {
    auto lock = session_->lock();
    const auto reading = read(true);
    if (!reading) return std::nullopt;
    // Both ends are converted before subtracting, because a length in the application's offsets
    // need not be one in UTF-16: an emoji counted there as one character takes two units here.
    const std::int64_t start = reading->offsets.toUtf16(reading->start);
    return TextRange{start, reading->offsets.toUtf16(reading->end) - start};
}

std::optional<QString> AtspiTextElement::selectedText() {
    auto lock = session_->lock();
    const auto reading = read(true);
    if (!reading) return std::nullopt;
    const std::int64_t start = reading->offsets.toUtf16(reading->start);
    return reading->text.mid(start, reading->offsets.toUtf16(reading->end) - start);
}

bool AtspiTextElement::setSelectedRange(TextRange range) {
    auto lock = session_->lock();
    const auto reading = read(false);
    if (!reading) return false;
    const auto start = static_cast<gint>(reading->offsets.fromUtf16(range.location));
    const auto end = static_cast<gint>(reading->offsets.fromUtf16(range.end()));
    Owned text(atspi_accessible_get_text_iface(accessible_));
    if (!text) return false;
    AtspiError error;
    // Compared after conversion, so a range that collapses in the application's offsets also just
    // moves the caret.
    if (start == end) return atspi_text_set_caret_offset(text.object, start, error.out()) && !error.failed();
    if (atspi_text_set_selection(text.object, 0, start, end, error.out()) && !error.failed()) return true;
    // Toolkits without a selection to change want one added instead.
    return atspi_text_add_selection(text.object, start, end, error.out()) && !error.failed();
}

bool AtspiTextElement::deleteText(TextRange range) {
    auto lock = session_->lock();
    const auto reading = read(false);
    if (!reading) return false;
    Owned editable(atspi_accessible_get_editable_text_iface(accessible_));
    if (!editable) return false;
    AtspiError error;
    const auto start = static_cast<gint>(reading->offsets.fromUtf16(range.location));
    const auto end = static_cast<gint>(reading->offsets.fromUtf16(range.end()));
    return atspi_editable_text_delete_text(editable.object, start, end, error.out()) && !error.failed();
}

bool AtspiTextElement::takesBackspaceOnSelection() {
    auto lock = session_->lock();
    AtspiError error;
    const AtspiRole role = atspi_accessible_get_role(accessible_, error.out());
    // A terminal is refused before its states are looked at, so one that reports itself editable
    // still gets false. A failed request or a missing state set gives false too.
    if (error.failed() || role == ATSPI_ROLE_TERMINAL) return false;
    AtspiStateSet* states = atspi_accessible_get_state_set(accessible_);
    const bool editable = states && atspi_state_set_contains(states, ATSPI_STATE_EDITABLE);
    if (states) g_object_unref(states);
    return editable;
}

// In an empty field the caret sits at its start: the field's left edge, its full height.
std::optional<QRect> AtspiTextElement::emptyFieldCaret() {
    // Called from boundsForRange() with the lock already held, so it takes none.
    Owned component(atspi_accessible_get_component_iface(accessible_));
    if (!component) return std::nullopt;
    AtspiError error;
    AtspiRect* rect = atspi_component_get_extents(component.object, ATSPI_COORD_TYPE_SCREEN, error.out());
    std::optional<QRect> result = error.failed() ? std::nullopt : usable(rect);
    g_free(rect);
    if (result) result = QRect(result->left(), result->top(), 1, result->height());
    return result;
}

std::optional<QRect> AtspiTextElement::boundsForRange(TextRange range) {
    auto lock = session_->lock();
    const auto reading = read(false);
    if (!reading) return std::nullopt;
    Owned text(atspi_accessible_get_text_iface(accessible_));
    if (!text) return std::nullopt;
    AtspiError error;
    const auto start = static_cast<gint>(reading->offsets.fromUtf16(range.location));
    const auto end = static_cast<gint>(reading->offsets.fromUtf16(range.end()));
    std::optional<QRect> result;
    if (end > start) {
        AtspiRect* rect = atspi_text_get_range_extents(text.object, start, end, ATSPI_COORD_TYPE_SCREEN, error.out());
        if (!error.failed()) result = usable(rect);
        g_free(rect);
        return result;
    }
    // A caret: the left edge of the character after it, or the right edge of the one before.
    const gint count = atspi_text_get_character_count(text.object, error.out());
    if (error.failed()) return std::nullopt;
    if (count == 0) return emptyFieldCaret();
    // At or past the end there is no character after the caret, so the last one is measured. With
    // 5 characters and the caret at 5, character 4 is asked for.
    const bool after = start >= count;
    AtspiRect* rect =
        atspi_text_get_character_extents(text.object, after ? count - 1 : start, ATSPI_COORD_TYPE_SCREEN, error.out());
    if (!error.failed()) result = usable(rect);
    g_free(rect);
    // QRect's right() is the last column inside, left + width - 1, hence the + 1: a last character
    // at x 100 and 8 wide puts the caret at 108.
    if (result) result = QRect(after ? result->right() + 1 : result->left(), result->top(), 1, result->height());
    return result;
}

} // namespace tavo
