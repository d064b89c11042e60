#pragma once

#include <QByteArray>

// The text of Qt's PDF files maps each glyph back to the lowest code point the font gives it,
// and CJK fonts draw the Kangxi radicals with the glyphs of the ideographs: 十 comes out as ⼗
// (U+2F17), 长 as ⻓ (U+2ED3), so the text cannot be found by searching. This maps such glyphs to
// the ideographs again, rewriting the files' ToUnicode maps and the cross-reference table.
namespace PdfUnicode
{

// The corrected file; the input itself where there is nothing to correct or its structure is
// not the one Qt writes.
QByteArray fixed(const QByteArray &pdf);

} // namespace PdfUnicode
