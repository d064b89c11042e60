#include "fontsubstitutions.h"

#include <QFont>
#include <QGuiApplication>
#include <QStringList>
#include <QTextDocument>
#include <QTextFormat>

#include <fontconfig/fontconfig.h>

namespace
{
const QString kSansSC = QString::fromLatin1(kChineseSansFamily);
const QString kSerifSC = QString::fromLatin1(kChineseSerifFamily);

// Whether a font file carries the family name. Qt's own list of families will not do: it also
// holds the generic names ("Sans Serif", "Serif", "Monospace") with no face behind them, which
// Qt resolves only after a sort of every installed font for each script. hasFamily() would
// resolve the name too.
bool isInstalledFamily(const QString &family)
{
    FcPattern *pattern = FcPatternCreate();
    FcObjectSet *objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    if (!pattern || !objects) {
        if (pattern) FcPatternDestroy(pattern);
        if (objects) FcObjectSetDestroy(objects);
        return true; // as the desktop gives it
    }
    FcPatternAddString(pattern, FC_FAMILY,
                       reinterpret_cast<const FcChar8 *>(family.toUtf8().constData()));
    FcFontSet *fonts = FcFontList(nullptr, pattern, objects);
    const bool installed = fonts && fonts->nfont > 0;
    if (fonts) FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return installed;
}
} // namespace

void installFontSubstitutions()
{
    const QStringList serif{kSerifSC, kSansSC};
    const QStringList sans{kSansSC};
    const QStringList latinSans{QString::fromLatin1(kLatinSansFamily), kSansSC};
    QFont::insertSubstitutions(u"宋体"_qs, serif);
    QFont::insertSubstitutions(u"SimSun"_qs, serif);
    QFont::insertSubstitutions(u"新宋体"_qs, serif);
    QFont::insertSubstitutions(u"黑体"_qs, sans);
    QFont::insertSubstitutions(u"SimHei"_qs, sans);
    QFont::insertSubstitutions(u"微软雅黑"_qs, sans);
    QFont::insertSubstitutions(u"Microsoft YaHei"_qs, sans);
    QFont::insertSubstitutions(u"幼圆"_qs, sans);
    QFont::insertSubstitutions(u"楷体_GB2312"_qs, serif);
    QFont::insertSubstitutions(u"仿宋_GB2312"_qs, serif);
    QFont::insertSubstitutions(u"Arial"_qs, latinSans);
    QFont::insertSubstitutions(u"Arial Black"_qs, latinSans);
    QFont::insertSubstitutions(u"Verdana"_qs, latinSans);
    QFont::insertSubstitutions(u"Tahoma"_qs, latinSans);
    // The names a font dialog or a desktop offers as the default.
    for (const char16_t *generic :
         {u"Sans Serif", u"sans-serif", u"Serif", u"serif", u"Monospace", u"monospace"})
        ensureChineseFallback(QString::fromUtf16(generic));
    QFont session = QGuiApplication::font();
    ensureChineseFallback(session.family());
    // A session font named by an alias ("Sans Serif" without a desktop) is asked for by the faces
    // it stands for: the same faces, without the sorts of every installed font that a name that
    // is not installed costs. An installed family stays as the desktop gives it.
    if (!isInstalledFamily(session.family())) {
        session.setFamilies(shownFamilies(session.family()));
        QGuiApplication::setFont(session);
    }
}

void ensureChineseFallbacks(const QTextDocument &document)
{
    for (const QString &family : document.defaultFont().families())
        ensureChineseFallback(family);
    // A note uses a handful of formats however long it is.
    for (const QTextFormat &format : document.allFormats()) {
        if (!format.isCharFormat()) continue;
        for (const QString &family : format.toCharFormat().fontFamilies().toStringList())
            ensureChineseFallback(family);
    }
}

void ensureChineseFallback(const QString &family)
{
    if (family.isEmpty() || family.compare(kSansSC, Qt::CaseInsensitive) == 0 ||
        family.compare(kSerifSC, Qt::CaseInsensitive) == 0)
        return;
    if (!QFont::substitutes(family).isEmpty()) return;
    if (family.contains(u"Serif"_qs, Qt::CaseInsensitive) &&
        !family.contains(u"Sans"_qs, Qt::CaseInsensitive))
        QFont::insertSubstitutions(family, {kSerifSC, kSansSC});
    else
        QFont::insertSubstitution(family, kSansSC);
}

QStringList shownFamilies(const QString &family)
{
    const QStringList faces = QFont::substitutes(family);
    return faces.isEmpty() ? QStringList{family} : faces;
}

QFont substitutedFont(const QString &family, int pixelSize)
{
    QFont font;
    font.setFamilies(shownFamilies(family));
    font.setPixelSize(pixelSize);
    if (family.endsWith(u" Black"_qs)) font.setWeight(QFont::Black);
    return font;
}
