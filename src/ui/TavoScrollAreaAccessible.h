#pragma once

namespace tavo {

// Gives every plain scroll area (a page's scrolling document, a list's frame) an accessible
// interface that answers a screen reader's "child N" with nothing when N is past its children.
// A scroll area's children are its viewport and the scroll bars shown at the moment; a reader
// that counted them before a page change hid a bar then asks for one that is gone, and Qt's own
// interface for scroll areas reads past its list then and ends the program. Call once, after the
// application object is made (its own interfaces come first otherwise).
void installScrollAreaAccessibility();

} // namespace tavo
