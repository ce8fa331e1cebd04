#pragma once

#include "platform/FocusedTextAccess.h"

#include <memory>

struct _AtspiAccessible;

namespace tavo {

class AtspiSession;
class TextOffsets;

// One accessible of another application, read and edited over AT-SPI with offsets converted
// to UTF-16 at this boundary.
class AtspiTextElement : public AccessibleTextElement {
public:
    // Takes over one reference to `accessible`.
    AtspiTextElement(std::shared_ptr<AtspiSession> session, _AtspiAccessible* accessible);
    ~AtspiTextElement() override;

    bool isSecure() override;
    std::optional<QString> value() override;
    std::optional<TextRange> selectedRange() override;
    std::optional<QString> selectedText() override;
    bool setSelectedRange(TextRange range) override;
    bool deleteText(TextRange range) override;
    bool takesBackspaceOnSelection() override;
    std::optional<QRect> boundsForRange(TextRange range) override;

private:
    struct Reading;
    std::optional<Reading> read(bool withSelection);
    std::optional<QRect> emptyFieldCaret();

    std::shared_ptr<AtspiSession> session_;
    _AtspiAccessible* accessible_;
};

} // namespace tavo
