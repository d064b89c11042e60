#pragma once

#include <QString>

// Line-based three-way merge of a note's plain text (lines joined by LF).
namespace TextMerge
{

struct Result {
    QString text;
    bool clean = false; // false: the two sides changed the same lines differently
};

// Where only one side changed a stretch of lines since `base`, its change is taken; where both
// made the same change, it is taken once. Where both changed the same stretch differently, the
// result is the local text whole, then `marker` on a line of its own, then the lines of the
// remote text the local text lacks (blank lines aside): nothing of either side is lost.
Result merge(const QString &base, const QString &local, const QString &remote,
             const QString &marker);

} // namespace TextMerge
