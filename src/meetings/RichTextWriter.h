#pragma once

#include <QByteArray>
#include <QString>

namespace tavo::RichTextWriter {

// A whole RTF document of plain text in one font and black: "\", "{" and "}" escaped, line
// breaks as paragraphs, tabs as tabs, everything outside ASCII as "\uN?" per UTF-16 unit (a
// "?" for readers that know no Unicode). Other control characters are left out.
QByteArray document(const QString& text, const QString& fontFamily, double pointSize);

} // namespace tavo::RichTextWriter
