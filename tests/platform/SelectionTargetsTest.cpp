/*
 * Feeds lists of offered clipboard targets to SelectionTargets::toKeep and compares the choices,
 * order included, with the expected ones. Each choice is flattened to one string, so a table row
 * can state both its target and its format.
 */
#include "platform/x11/SelectionTargets.h"

#include <gtest/gtest.h>

using namespace tavo;

namespace {

// A choice with target STRING and format text/plain becomes "STRING->text/plain".
QStringList described(const std::vector<SelectionTargets::Choice>& choices) {
    QStringList result;
    for (const auto& choice : choices)
        result << choice.target + QStringLiteral("->") + choice.format;
    return result;
}

// What real owners offer, and what is worth reading to give the clipboard back.
TEST(SelectionTargetsTest, OnlyContentThatCannotBeRemadeIsRead) {
    struct Case {
        const char* owner;
        QStringList offered;
        QStringList kept;
    };
    // Where text is offered, one text target is expected and it comes first, even if listed last
    // as in the file manager row. The UTF-8 text/plain target wins over UTF8_STRING, and STRING
    // serves when it is the sole text. One image format is enough: PNG if offered, otherwise bmp
    // in the row without it. Other content keeps its offered order, and protocol targets alone
    // give an empty list.
    const Case cases[] = {
        {"an image copied in a Qt application (every format made from one image)",
         {"TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS", "application/x-qt-image", "image/png", "image/bmp",
          "image/jpeg", "image/jpg", "image/ppm", "image/tiff", "image/x-icon", "image/webp", "PIXMAP"},
         {"image/png->image/png"}},
        {"text from a GTK editor",
         {"TIMESTAMP", "TARGETS", "MULTIPLE", "SAVE_TARGETS", "UTF8_STRING", "COMPOUND_TEXT", "TEXT", "STRING",
          "text/plain;charset=utf-8", "text/plain"},
         {"text/plain;charset=utf-8->text/plain"}},
        {"rich text from a browser",
         {"TARGETS", "TIMESTAMP", "text/html", "text/_moz_htmlinfo", "UTF8_STRING", "STRING", "text/x-moz-url-priv"},
         {"UTF8_STRING->text/plain", "text/html->text/html", "text/_moz_htmlinfo->text/_moz_htmlinfo",
          "text/x-moz-url-priv->text/x-moz-url-priv"}},
        {"files from a file manager",
         {"TARGETS", "x-special/gnome-copied-files", "text/uri-list", "UTF8_STRING"},
         {"UTF8_STRING->text/plain", "x-special/gnome-copied-files->x-special/gnome-copied-files",
          "text/uri-list->text/uri-list"}},
        {"an old client with Latin-1 text only", {"TARGETS", "STRING"}, {"STRING->text/plain"}},
        {"an image without PNG", {"TARGETS", "image/bmp", "image/jpeg"}, {"image/bmp->image/bmp"}},
        {"nothing but protocol", {"TARGETS", "MULTIPLE", "TIMESTAMP", "DELETE"}, {}},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, and the owner text tells which row failed.
    for (const Case& c : cases)
        EXPECT_EQ(described(SelectionTargets::toKeep(c.offered)), c.kept) << c.owner;
}

} // namespace
