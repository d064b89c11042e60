#pragma once

#include <QStringView>

// Characters as a reader counts them ("59 字"): every character but the line breaks, a
// character outside the Basic Multilingual Plane as one.
inline qsizetype CharacterCount(QStringView text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n' || c.isLowSurrogate()) continue;
        ++count;
    }
    return count;
}
