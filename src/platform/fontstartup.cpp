#include "fontstartup.h"

#include "fontsubstitutions.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <system_error>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{

// Whether the file's first page, which opening a face always reads, is in the page cache: a file
// read by a recent start. Opening its face again would only take processor time from the
// application's construction on the other core.
bool inPageCache(const std::string &file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const long page = ::sysconf(_SC_PAGESIZE);
    bool cached = false;
    if (void *map = ::mmap(nullptr, std::size_t(page), PROT_READ, MAP_SHARED, fd, 0);
        map != MAP_FAILED) {
        unsigned char resident = 0;
        cached = ::mincore(map, std::size_t(page), &resident) == 0 && (resident & 1);
        ::munmap(map, std::size_t(page));
    }
    ::close(fd);
    return cached;
}

// The calling thread's disk reads after everyone else's in the best-effort class: reading ahead
// must not delay the libraries and files the application is waiting for.
void lowerReadPriority()
{
    constexpr int whoThread = 1; // IOPRIO_WHO_PROCESS, of the calling thread with id 0
    constexpr int bestEffort = 2, lowest = 7, classShift = 13;
    ::syscall(SYS_ioprio_set, whoThread, 0, (bestEffort << classShift) | lowest);
}

} // namespace

bool faceFile(const WindowFace &face, std::string *file, int *index)
{
    FcPattern *pattern = FcPatternCreate();
    if (!pattern) return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(face.family));
    FcPatternAddInteger(pattern, FC_WEIGHT, face.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;
    FcChar8 *path = nullptr;
    bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
    if (found) {
        *file = reinterpret_cast<const char *>(path);
        *index = 0;
        FcPatternGetInteger(match, FC_INDEX, 0, index);
    }
    FcPatternDestroy(match);
    return found;
}

FontPrewarm::FontPrewarm(std::span<const WindowFace> faces)
{
    try {
        m_thread = std::thread(&FontPrewarm::run, this,
                               std::vector<WindowFace>(faces.begin(), faces.end()));
    } catch (const std::system_error &) {
        // Without the thread Qt starts fontconfig itself when the first font is asked for.
        m_fontconfigReady = true;
    }
}

FontPrewarm::~FontPrewarm()
{
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
}

void FontPrewarm::waitForFontconfig()
{
    std::unique_lock lock(m_mutex);
    m_fontconfigStarted.wait(lock, [this] { return m_fontconfigReady; });
}

void FontPrewarm::run(std::vector<WindowFace> faces)
{
    FcInit();
    {
        std::lock_guard lock(m_mutex);
        m_fontconfigReady = true;
    }
    m_fontconfigStarted.notify_all();

    lowerReadPriority();
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return;
    for (const WindowFace &face : faces) {
        if (m_stop) break;
        std::string file;
        int index = 0;
        if (!faceFile(face, &file, &index) || inPageCache(file)) continue;
        FT_Face opened = nullptr;
        if (FT_New_Face(library, file.c_str(), index, &opened) != 0) continue;
        FT_Done_Face(opened);
    }
    FT_Done_FreeType(library);
}
