#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

class QTextDocument;

// The faces the table below maps the windows' names onto.
inline constexpr char kChineseSansFamily[] = "Noto Sans CJK SC";
inline constexpr char kChineseSerifFamily[] = "Noto Serif CJK SC";
inline constexpr char kLatinSansFamily[] = "DejaVu Sans";

struct WindowFace {
    const char *family;
    bool bold;
};
// The faces of the table the main window's own texts are drawn in, in the order a start first
// draws them: read from disk early (FontPrewarm).
inline constexpr WindowFace kWindowFaces[] = {
    {kChineseSansFamily, false}, {kLatinSansFamily, true},    {kChineseSerifFamily, false},
    {kChineseSansFamily, true},  {kChineseSerifFamily, true},
};

// The windows name Windows fonts (宋体, 黑体, 微软雅黑, 幼圆, Arial, Arial Black, Verdana). Without
// substitutions fontconfig picks DejaVu, and Qt's glyph fallback may pick Japanese glyph forms;
// this maps each name onto the Simplified Chinese Noto CJK faces and common Latin faces, and
// gives the generic families and the application's font the Simplified Chinese face as their
// fallback, whatever the session's language. Other families get theirs when they are used
// (ensureChineseFallback): listing every installed family at start would make fontconfig
// read every font file before the first window.
// Call once after the QApplication exists.
void installFontSubstitutions();

// A family that has no substitutes yet gets the Simplified Chinese face as its fallback: for
// fonts that reach the boxes from elsewhere (the font dialog, a stored note). GUI thread only:
// the substitution table is not guarded.
void ensureChineseFallback(const QString &family);
// The same for every family a document's text is set in, before it is shown.
void ensureChineseFallbacks(const QTextDocument &document);

// The faces a family name stands for, for the windows' own texts: its substitutes when it has
// any, else the name itself. Asking Qt for a name that is not installed first costs fontconfig a
// sort of every installed font, once for each script, before the substitutes are tried; the
// faces shown are the same. Never for a font whose name is stored (a note keeps the name it was
// written in).
QStringList shownFamilies(const QString &family);

// The font for a family name of the table, by the faces it stands for and in the weight its name
// stands for: the substitutes of "Arial Black" carry no black face of that name, so the weight
// asks for their heaviest.
QFont substitutedFont(const QString &family, int pixelSize);
