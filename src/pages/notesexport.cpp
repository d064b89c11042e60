#include "notesexport.h"

#include "daycaption.h"
#include "weekpages.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

namespace NotesExport
{
namespace
{

QString fileName(Format format, int year)
{
    return QString::number(year) + (format == Format::Markdown ? u".md"_qs : u".html"_qs);
}

// Characters that mean something to Markdown wherever they stand. <, > and & as entities, which
// also stay text inside the HTML tags of a run.
QString escaped(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'<')
            out += u"&lt;"_qs;
        else if (c == u'>')
            out += u"&gt;"_qs;
        else if (c == u'&')
            out += u"&amp;"_qs;
        else if (QStringView(u"\\`*_[]|~").contains(c))
            out += u'\\' + QString(c);
        else
            out += c;
    }
    return out;
}

// What Markdown can say about a run of text.
struct Look {
    bool bold = false, italic = false, strike = false, underline = false;
    QString colour; // "#rrggbb", empty for the default
    bool operator==(const Look &) const = default;
};

Look lookOf(const QTextCharFormat &format)
{
    Look look;
    look.bold = format.fontWeight() >= QFont::DemiBold;
    look.italic = format.fontItalic();
    look.strike = format.fontStrikeOut();
    look.underline = format.fontUnderline();
    if (format.hasProperty(QTextFormat::ForegroundBrush)) {
        const QColor colour = format.foreground().color();
        if (colour.isValid() && colour != QColor(Qt::black)) look.colour = colour.name();
    }
    return look;
}

bool edgeSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\u3000';
}

// A run with its marks; spaces at its ends stay outside them, where Markdown wants them.
QString marked(const QString &text, const Look &look, QChar before)
{
    qsizetype start = 0, end = text.size();
    while (start < end && edgeSpace(text[start]))
        ++start;
    while (end > start && edgeSpace(text[end - 1]))
        --end;
    if (start == end) return text;
    QString core = escaped(QStringView(text).mid(start, end - start));
    // Emphasis by asterisks needs letters at both inner edges and no asterisk beside it;
    // elsewhere the HTML tags say the same.
    const bool tags = !text[start].isLetterOrNumber() || !text[end - 1].isLetterOrNumber() ||
                      before == u'*' || before == u'~';
    const auto wrap = [&](const char16_t *mark, const char16_t *open, const char16_t *close) {
        core = tags ? QString::fromUtf16(open) + core + QString::fromUtf16(close)
                    : QString::fromUtf16(mark) + core + QString::fromUtf16(mark);
    };
    if (look.strike) wrap(u"~~", u"<del>", u"</del>");
    if (look.italic) wrap(u"*", u"<em>", u"</em>");
    if (look.bold) wrap(u"**", u"<strong>", u"</strong>");
    if (look.underline) core = u"<u>"_qs + core + u"</u>"_qs;
    if (!look.colour.isEmpty())
        core = QStringLiteral("<span style=\"color:%1\">").arg(look.colour) + core + u"</span>"_qs;
    return text.left(start) + core + text.mid(end);
}

// A line's own start and end: spaces there would be dropped or make a code block (no-break
// spaces stay, and read back as spaces), and some characters would start a heading or list.
QString guarded(QString line)
{
    qsizetype lead = 0;
    while (lead < line.size() && (line[lead] == u' ' || line[lead] == u'\t'))
        ++lead;
    qsizetype trail = 0;
    while (trail < line.size() - lead &&
           (line[line.size() - 1 - trail] == u' ' || line[line.size() - 1 - trail] == u'\t'))
        ++trail;
    const auto edge = [](QStringView spaces) {
        QString out;
        for (const QChar c : spaces)
            out += c == u' ' ? QString(QChar::Nbsp) : u"&#9;"_qs;
        return out;
    };
    const QString front = edge(QStringView(line).left(lead));
    const QString back = edge(QStringView(line).right(trail));
    line = line.mid(lead, line.size() - lead - trail);
    if (!line.isEmpty() && QStringView(u"#-+=").contains(line[0])) {
        line.prepend(u'\\');
    } else {
        qsizetype digits = 0;
        while (digits < line.size() && line[digits].isDigit() && line[digits].unicode() < 128)
            ++digits;
        if (digits > 0 && digits < line.size() && (line[digits] == u'.' || line[digits] == u')'))
            line.insert(digits, u'\\');
    }
    return front + line + back;
}

QString htmlEscaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// The inside of the document's body and the body's own style, from Qt's HTML.
QString htmlBodyOf(const QTextDocument &doc)
{
    const QString html = doc.toHtml();
    const qsizetype body = html.indexOf(u"<body");
    const qsizetype open = body < 0 ? -1 : html.indexOf(u'>', body);
    const qsizetype close = html.lastIndexOf(u"</body>");
    if (open < 0 || close < open) return htmlEscaped(doc.toPlainText());
    QString style;
    const qsizetype styleAt = html.indexOf(u"style=\"", body);
    if (styleAt >= 0 && styleAt < open) {
        const qsizetype end = html.indexOf(u'"', styleAt + 7);
        style = html.mid(styleAt + 7, end - styleAt - 7);
    }
    return QStringLiteral("<div class=\"note\" style=\"%1\">").arg(style) +
           html.mid(open + 1, close - open - 1).trimmed() + u"</div>"_qs;
}

const char *const kHtmlStyle =
    "body{max-width:56em;margin:2em auto;padding:0 1em;font-family:sans-serif}"
    "h2{font-size:1.1em;border-bottom:1px solid #ccc;padding-bottom:.2em;margin-top:2em}"
    "div.note{white-space:normal}";

QString htmlPage(const QString &title, const QString &body)
{
    return QStringLiteral(
               "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"
               "<title>%1</title>\n<style>%2</style>\n</head>\n<body>\n<h1>%1</h1>\n")
               .arg(htmlEscaped(title), QString::fromLatin1(kHtmlStyle)) +
           body + u"</body>\n</html>\n"_qs;
}

QString yearTitle(int year)
{
    return QStringLiteral("%1年记事").arg(year);
}

} // namespace

QString heading(const QDate &day)
{
    const DayCaption caption = DayCaptionOf(daycount::DayOfJulianDay(day.toJulianDay()));
    QString text = QStringLiteral("%1-%2-%3 ")
                       .arg(caption.year, 4, 10, QLatin1Char('0'))
                       .arg(caption.month, 2, 10, QLatin1Char('0'))
                       .arg(caption.day, 2, 10, QLatin1Char('0'));
    text +=
        day.dayOfWeek() == Qt::Saturday ? u"周六/日"_qs : QString::fromStdString(caption.weekday);
    const std::string lunar = LunarCaptionText(caption);
    if (!lunar.empty()) text += u' ' + QString::fromStdString(lunar);
    return text;
}

QString markdownOf(const QTextDocument &doc)
{
    QStringList lines;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QString line;
        Look look;
        QString run;
        const auto flush = [&] {
            if (!run.isEmpty()) line += marked(run, look, line.isEmpty() ? QChar() : line.back());
            run.clear();
        };
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const Look next = lookOf(fragment.charFormat());
            if (!(next == look)) {
                flush();
                look = next;
            }
            for (const QChar c : fragment.text()) {
                if (c == QChar::LineSeparator) {
                    flush();
                    lines.append(guarded(line));
                    line.clear();
                } else {
                    run += c == QChar::Nbsp ? QChar(u' ') : c;
                }
            }
        }
        flush();
        lines.append(guarded(line));
    }
    while (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    while (!lines.isEmpty() && lines.front().isEmpty())
        lines.removeFirst();
    // A backslash at a line's end is a hard break; an empty line would end the paragraph.
    return lines.join(u"\\\n"_qs);
}

int Rendered::days() const
{
    int total = 0;
    for (const Year &y : years)
        total += y.days;
    return total;
}

Rendered render(sqlite3 *db, Format format, const QDate &from, const QDate &to,
                const Progress &progress)
{
    Rendered rendered;
    // Progress by month: a year of long notes takes a few hundred milliseconds.
    const auto monthOf = [&](const QDate &day) {
        return (day.year() - from.year()) * 12 + day.month() - from.month();
    };
    const int total = monthOf(to) + 1;
    int reported = 0;
    const auto report = [&](int done) {
        if (!progress || done <= reported) return true;
        reported = done;
        return progress(done, total);
    };
    // Only the years with rows: a stray key far off must not make thousands of empty steps.
    const std::optional<QList<int>> years = PageNotes::years(db, from, to, &rendered.error);
    if (!years) return rendered;
    for (const int year : *years) {
        const PageNotes::Read read = PageNotes::read(db, std::max(from, QDate(year, 1, 1)),
                                                     std::min(to, QDate(year, 12, 31)));
        if (!read.ok()) {
            rendered.error = read.error;
            return rendered;
        }
        Year out{year, 0, {}};
        for (const PageNotes::Note &note : read.notes) {
            if (!report(monthOf(note.day))) {
                rendered.cancelled = true;
                return rendered;
            }
            const std::unique_ptr<QTextDocument> doc =
                WeekPages::noteDocument(note.content, note.plain);
            if (PageNotes::isBlank(doc->toPlainText())) continue;
            ++out.days;
            const QString title = heading(note.day);
            if (format == Format::Markdown)
                out.text += u"## "_qs + title + u"\n\n"_qs + markdownOf(*doc) + u"\n\n"_qs;
            else
                out.text += QStringLiteral("<h2 id=\"d%1\">%2</h2>\n")
                                .arg(note.day.toString(QStringLiteral("yyyyMMdd")), title) +
                            htmlBodyOf(*doc) + u'\n';
        }
        if (out.days > 0) {
            out.text = format == Format::Markdown
                           ? u"# "_qs + yearTitle(year) + u"\n\n"_qs + out.text
                           : htmlPage(yearTitle(year), out.text);
            rendered.years.append(std::move(out));
        }
        if (!report(monthOf(std::min(to, QDate(year, 12, 31))) + 1)) {
            rendered.cancelled = true;
            return rendered;
        }
    }
    report(total);
    return rendered;
}

QStringList fileNames(Format format, const Rendered &rendered)
{
    QStringList names;
    for (const Year &y : rendered.years)
        names.append(fileName(format, y.year));
    if (format == Format::Html && !names.isEmpty()) names.append(u"index.html"_qs);
    return names;
}

QStringList existing(const QString &folder, const QStringList &names)
{
    QStringList found;
    const QDir dir(folder);
    for (const QString &name : names)
        if (QFileInfo::exists(dir.filePath(name))) found.append(name);
    return found;
}

QString save(const QString &folder, Format format, const Rendered &rendered)
{
    QDir dir(folder);
    if (!dir.mkpath(u"."_qs)) return QStringLiteral("无法创建文件夹 %1").arg(folder);
    const auto write = [&](const QString &name, const QString &text) -> QString {
        QSaveFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
            return QStringLiteral("无法写入 %1：%2").arg(dir.filePath(name), file.errorString());
        return {};
    };
    QString index;
    for (const Year &y : rendered.years) {
        if (QString error = write(fileName(format, y.year), y.text); !error.isEmpty()) return error;
        index += QStringLiteral("<li><a href=\"%1\">%2年</a>（%3 天）</li>\n")
                     .arg(fileName(format, y.year))
                     .arg(y.year)
                     .arg(y.days);
    }
    if (format == Format::Html && !rendered.years.isEmpty())
        return write(u"index.html"_qs, htmlPage(u"记事"_qs, u"<ul>\n"_qs + index + u"</ul>\n"_qs));
    return {};
}

} // namespace NotesExport
