#pragma once

#include <QFont>
#include <QString>

// The windows name Windows fonts (宋体, 黑体, 微软雅黑, 幼圆, Arial, Arial Black, Verdana). Without
// substitutions fontconfig picks DejaVu, and Qt's glyph fallback may pick Japanese glyph forms;
// this maps each name onto the Simplified Chinese Noto CJK faces and common Latin faces, and
// gives every other installed family (the generic ones included) the Simplified Chinese face as
// its fallback, whatever the session's language.
// Call once after the QApplication exists.
void installFontSubstitutions();

// A family that has no substitutes yet gets the Simplified Chinese face as its fallback: for
// fonts that reach the boxes from elsewhere (the font dialog, a stored note).
void ensureChineseFallback(const QString &family);

// The font for a family name of the table, in the weight its name stands for: the substitutes of
// "Arial Black" carry no black face of that name, so the weight asks for their heaviest.
QFont substitutedFont(const QString &family, int pixelSize);
