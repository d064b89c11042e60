#include "textmerge.h"

#include <QSet>
#include <QStringList>

#include <vector>

namespace TextMerge
{

namespace
{

// For each line of `a`, the line of `b` it is matched with in a longest common subsequence,
// -1 where none. Common head and tail are matched first so the table covers only the middle.
std::vector<int> matchLines(const QStringList &a, const QStringList &b)
{
    std::vector<int> match(a.size(), -1);
    qsizetype head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) {
        match[head] = int(head);
        ++head;
    }
    qsizetype tailA = a.size(), tailB = b.size();
    while (tailA > head && tailB > head && a[tailA - 1] == b[tailB - 1]) {
        --tailA;
        --tailB;
        match[tailA] = int(tailB);
    }
    const qsizetype n = tailA - head, m = tailB - head;
    if (n == 0 || m == 0) return match;
    std::vector<std::vector<int>> lcs(n + 1, std::vector<int>(m + 1, 0));
    for (qsizetype i = n - 1; i >= 0; --i)
        for (qsizetype j = m - 1; j >= 0; --j)
            lcs[i][j] = a[head + i] == b[head + j] ? lcs[i + 1][j + 1] + 1
                                                   : std::max(lcs[i + 1][j], lcs[i][j + 1]);
    for (qsizetype i = 0, j = 0; i < n && j < m;) {
        if (a[head + i] == b[head + j]) {
            match[head + i] = int(head + j);
            ++i;
            ++j;
        } else if (lcs[i + 1][j] >= lcs[i][j + 1]) {
            ++i;
        } else {
            ++j;
        }
    }
    return match;
}

QStringList slice(const QStringList &lines, qsizetype from, qsizetype to)
{
    return lines.mid(from, to - from);
}

} // namespace

Result merge(const QString &base, const QString &local, const QString &remote,
             const QString &marker)
{
    if (local == remote) return {local, true};
    if (local == base) return {remote, true};
    if (remote == base) return {local, true};
    const QStringList o = base.split(u'\n'), a = local.split(u'\n'), b = remote.split(u'\n');
    const std::vector<int> ma = matchLines(o, a), mb = matchLines(o, b);

    QStringList out;
    bool clean = true;
    qsizetype io = 0, ia = 0, ib = 0;
    const auto chunk = [&](qsizetype eo, qsizetype ea, qsizetype eb) {
        const QStringList co = slice(o, io, eo), ca = slice(a, ia, ea), cb = slice(b, ib, eb);
        if (ca == co)
            out += cb;
        else if (cb == co || ca == cb)
            out += ca;
        else
            clean = false;
    };
    // Stable lines: base lines matched on both sides; between them, chunks decided alone.
    for (qsizetype i = 0; i < o.size(); ++i) {
        if (ma[i] < 0 || mb[i] < 0 || ma[i] < ia || mb[i] < ib) continue;
        chunk(i, ma[i], mb[i]);
        out += o[i];
        io = i + 1;
        ia = ma[i] + 1;
        ib = mb[i] + 1;
    }
    chunk(o.size(), a.size(), b.size());
    if (clean) return {out.join(u'\n'), true};

    QSet<QString> have;
    for (const QString &line : a)
        have.insert(line.trimmed());
    QStringList text = a;
    while (!text.isEmpty() && text.last().trimmed().isEmpty())
        text.removeLast();
    text += marker;
    for (const QString &line : b)
        if (!line.trimmed().isEmpty() && !have.contains(line.trimmed())) text += line;
    return {text.join(u'\n'), false};
}

} // namespace TextMerge
