/*
 * Post-processes a finished PDF so that extracted text gives CJK ideographs instead of the radical
 * characters that share their glyphs. fixed uses the cross-reference table to cut the file into
 * its objects in file order and finds the ToUnicode CMap streams. Each stream goes to fixedCMap,
 * which parses it with parseCMap into a glyph-to-text map, replaces radicals through ideographOf
 * and writes the map out again as bfchar sections. The objects are then joined again, their
 * offsets recomputed and a new xref table and startxref written. Any unexpected structure returns
 * the input unchanged.
 */
#include "pdfunicode.h"

#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <optional>

namespace PdfUnicode
{
namespace
{

// The ideograph a CJK radical (U+2E80 ... U+2FDF) stands for; 0 for other characters.
char32_t ideographOf(char16_t c)
{
    struct Pair {
        char16_t radical;
        char32_t ideograph;
    };
    static constexpr Pair kPairs[] = {
#include "radicals.inc"
    };
    // This is a binary search, so the table must be sorted by radical. A character that is not in
    // the table yields 0.
    const auto *found = std::lower_bound(std::begin(kPairs), std::end(kPairs), c,
                                         [](const Pair &p, char16_t c) { return p.radical < c; });
    return found != std::end(kPairs) && found->radical == c ? found->ideograph : 0;
}

QString hexToText(const QByteArray &hex)
{
    QString text;
    // Reads four hex digits per UTF-16 code unit, so "0041" gives 'A'. A trailing group of fewer
    // than four digits is dropped, and a surrogate pair comes through as its two units.
    for (qsizetype i = 0; i + 4 <= hex.size(); i += 4)
        text += QChar(char16_t(hex.mid(i, 4).toUInt(nullptr, 16)));
    return text;
}

QByteArray textToHex(const QString &text)
{
    QByteArray hex;
    // This is the inverse of hexToText: each UTF-16 unit becomes four upper-case hex digits, so
    // 'A' becomes "0041".
    for (const QChar c : text)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex;
}

// Glyph -> text of a ToUnicode CMap as Qt writes it (bfrange with a start value or an array,
// bfchar); false when something else is found.
bool parseCMap(const QByteArray &cmap, QMap<uint, QString> &map)
{
    // The tokens are hex strings in angle brackets, captured without the brackets, and the
    // brackets of bfrange arrays. Entry counts stand before each "begin…" keyword and so lie
    // outside the text that is scanned.
    static const QRegularExpression hexToken(QStringLiteral("<([0-9A-Fa-f]*)>|\\[|\\]"));
    const QString text = QString::fromLatin1(cmap);
    // All bfrange sections are read before any bfchar section, and QMap::insert replaces, so a
    // bfchar entry overrides a range entry for the same glyph.
    for (const char *kind : {"bfrange", "bfchar"}) {
        const QString begin = QStringLiteral("begin") + QLatin1String(kind);
        const QString end = QStringLiteral("end") + QLatin1String(kind);
        // Setting at = stop makes the next search start after the section just read, so each
        // section is read once.
        for (qsizetype at = text.indexOf(begin); at >= 0; at = text.indexOf(begin, at)) {
            const qsizetype stop = text.indexOf(end, at);
            // An unterminated section makes the whole parse fail.
            if (stop < 0) return false;
            QStringList tokens;
            for (auto it =
                     hexToken.globalMatch(text.mid(at + begin.size(), stop - at - begin.size()));
                 it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                tokens.append(m.captured(0).startsWith(u'<') ? m.captured(1) : m.captured(0));
            }
            at = stop;
            qsizetype i = 0;
            while (i < tokens.size()) {
                bool ok = false;
                const uint from = tokens[i].toUInt(&ok, 16);
                if (!ok) return false;
                // A bfchar entry is a pair of tokens: the glyph and its text.
                if (qstrcmp(kind, "bfchar") == 0) {
                    if (i + 1 >= tokens.size()) return false;
                    map.insert(from, hexToText(tokens[i + 1].toLatin1()));
                    i += 2;
                    continue;
                }
                // A bfrange entry needs at least three tokens: the first glyph, the last glyph and
                // a destination.
                if (i + 2 >= tokens.size()) return false;
                const uint to = tokens[i + 1].toUInt(&ok, 16);
                if (!ok || to < from) return false;
                // In the array form there is one destination per glyph from `from` to `to`, and
                // the array must close exactly after the last one.
                if (tokens[i + 2] == QLatin1String("[")) {
                    qsizetype j = i + 3;
                    for (uint g = from; g <= to; ++g, ++j) {
                        if (j >= tokens.size() || tokens[j] == QLatin1String("]")) return false;
                        map.insert(g, hexToText(tokens[j].toLatin1()));
                    }
                    if (j >= tokens.size() || tokens[j] != QLatin1String("]")) return false;
                    i = j + 1;
                } else {
                    // In the start-value form each further glyph increments the last UTF-16 unit.
                    // <0003> <0005> <0041> maps glyphs 3, 4 and 5 to "A", "B" and "C".
                    const QString first = hexToText(tokens[i + 2].toLatin1());
                    // An empty destination has no last unit to increment, so it is rejected.
                    if (first.isEmpty()) return false;
                    for (uint g = from; g <= to; ++g) {
                        QString value = first;
                        value.back() = QChar(char16_t(first.back().unicode() + (g - from)));
                        map.insert(g, value);
                    }
                    i += 3;
                }
            }
        }
    }
    return true;
}

// The CMap again, with its mappings as bfchar entries, when a radical was among them.
std::optional<QByteArray> fixedCMap(const QByteArray &cmap)
{
    QMap<uint, QString> map;
    // A parse failure returns nullopt, so fixed keeps the original object.
    if (!parseCMap(cmap, map)) return std::nullopt;
    bool changed = false;
    for (QString &value : map) {
        QString mapped;
        for (const QChar c : value) {
            // Each UTF-16 unit is checked on its own. fromUcs4 accepts the char32_t result
            // whatever plane it lies in.
            const char32_t ideograph = ideographOf(c.unicode());
            mapped += ideograph ? QString::fromUcs4(&ideograph, 1) : QString(c);
        }
        if (mapped != value) {
            value = mapped;
            changed = true;
        }
    }
    // An unchanged map returns nullopt, so fixed does not rewrite the object.
    if (!changed) return std::nullopt;
    // Keeps everything up to and including the codespace range and everything from endcmap on. All
    // the original bfrange and bfchar sections in between are replaced.
    const qsizetype head = cmap.indexOf("endcodespacerange");
    const qsizetype tail = cmap.indexOf("endcmap");
    if (head < 0 || tail < head) return std::nullopt;
    QByteArray out = cmap.left(head + qsizetype(qstrlen("endcodespacerange"))) + '\n';
    QList<uint> glyphs = map.keys();
    // Each section holds at most 100 entries, so 250 glyphs give sections of 100, 100 and 50. The
    // glyphs come out in ascending order because QMap keys are sorted.
    for (qsizetype i = 0; i < glyphs.size(); i += 100) {
        const qsizetype n = std::min<qsizetype>(100, glyphs.size() - i);
        out += QByteArray::number(n) + " beginbfchar\n";
        for (qsizetype j = i; j < i + n; ++j)
            out += '<' + QByteArray::number(glyphs[j], 16).rightJustified(4, '0').toUpper() +
                   "> <" + textToHex(map.value(glyphs[j])) + ">\n";
        out += "endbfchar\n";
    }
    return out + cmap.mid(tail);
}

} // namespace

QByteArray fixed(const QByteArray &pdf)
{
    // The cross-reference table: "xref", "0 N", N lines "OOOOOOOOOO GGGGG n|f".
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    if (startxref < 0) return pdf;
    bool ok = false;
    // The offset is on the line after "startxref" (9 characters). The next 24 bytes are enough to
    // hold it.
    const qsizetype xref =
        pdf.mid(startxref + 9, 24).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
    // The offset must lie before startxref and point at an "xref" keyword. Anything else returns
    // the input.
    if (!ok || xref <= 0 || xref >= startxref || !pdf.mid(xref).startsWith("xref")) return pdf;
    const qsizetype trailer = pdf.indexOf("trailer", xref);
    if (trailer < 0) return pdf;
    const QList<QByteArray> lines = pdf.mid(xref, trailer - xref).split('\n');
    if (lines.size() < 2) return pdf;
    const QList<QByteArray> header = lines[1].trimmed().split(' ');
    // Only a single subsection starting at object 0 is handled. lines[0] is "xref", lines[1] is
    // the subsection header and lines[2] onward are the entries.
    if (header.size() != 2 || header[0] != "0") return pdf;
    const int count = header[1].toInt(&ok);
    if (!ok || lines.size() < count + 2) return pdf;
    struct Entry {
        int object;
        qsizetype offset;
    };
    QList<Entry> used;
    for (int object = 0; object < count; ++object) {
        const QList<QByteArray> fields = lines[object + 2].trimmed().split(' ');
        if (fields.size() != 3) return pdf;
        // Only entries marked "n" (in use) are collected. Free entries stay at -1 in the offsets
        // list below and are written out free again.
        if (fields[2] == "n") used.append({object, qsizetype(fields[0].toLongLong())});
    }
    // Sorting by offset puts the objects in file order. Each object then runs to the next object's
    // offset, and the last one runs to the xref table.
    std::sort(used.begin(), used.end(),
              [](const Entry &a, const Entry &b) { return a.offset < b.offset; });
    // The bytes before the first object are copied as they are.
    if (used.isEmpty() || used.front().offset <= 0) return pdf;

    QList<QByteArray> parts;
    bool changed = false;
    for (qsizetype i = 0; i < used.size(); ++i) {
        const qsizetype end = i + 1 < used.size() ? used[i + 1].offset : xref;
        if (end < used[i].offset) return pdf;
        QByteArray part = pdf.mid(used[i].offset, end - used[i].offset);
        // Only CMap streams contain this resource lookup. Every other object is copied byte for
        // byte.
        if (part.contains("/CIDInit /ProcSet findresource")) {
            const qsizetype stream = part.indexOf("stream\n");
            const qsizetype endstream = part.lastIndexOf("endstream");
            if (stream < 0 || endstream < stream) return pdf;
            // The stream data starts after "stream\n" (7 bytes) and ends before the last
            // "endstream" of the object.
            const QByteArray cmap = part.mid(stream + 7, endstream - stream - 7);
            if (const std::optional<QByteArray> repaired = fixedCMap(cmap)) {
                // The object is rebuilt whole, with a dictionary holding only /Length. Its size
                // changes, so every later offset shifts.
                part = QByteArray::number(used[i].object) + " 0 obj\n<< /Length " +
                       QByteArray::number(repaired->size()) + " >>\nstream\n" + *repaired +
                       "\nendstream\nendobj\n";
                changed = true;
            }
        }
        parts.append(part);
    }
    if (!changed) return pdf;

    // Objects keep their numbers and their order in the file. Only their offsets change.
    QByteArray out = pdf.left(used.front().offset);
    QList<qsizetype> offsets(count, -1);
    for (qsizetype i = 0; i < used.size(); ++i) {
        offsets[used[i].object] = out.size();
        out += parts[i];
    }
    const qsizetype newXref = out.size();
    out += "xref\n0 " + QByteArray::number(count) + "\n";
    // The object count stays the same, and free entries take the standard free form.
    for (int object = 0; object < count; ++object)
        out += offsets[object] < 0
                   ? QByteArray("0000000000 65535 f \n")
                   : QByteArray::number(offsets[object]).rightJustified(10, '0') + " 00000 n \n";
    // The trailer dictionary is kept as it was, because no object number changed. Only the
    // startxref offset is new.
    out += pdf.mid(trailer, startxref - trailer);
    out += "startxref\n" + QByteArray::number(newXref) + "\n%%EOF\n";
    return out;
}

} // namespace PdfUnicode
