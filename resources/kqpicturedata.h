#pragma once

#include <QtGlobal>

// The window pictures as compiled into the program by kq_embed_pictures (a build step).
namespace KqPictureData
{

// Pixels of width x height, opaque as RGB32 or else premultiplied ARGB32, in runs: a word
// n | kLiteral followed by n pixels, or a word n followed by one pixel that repeats n times.
constexpr quint32 kLiteral = 0x80000000u;

struct Entry {
    const char *name; // the PNG's base name in resources/images
    int width, height;
    bool alpha;
    const quint32 *words;
    int wordCount;
};

extern const Entry entries[];
extern const int entryCount;

} // namespace KqPictureData
