#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

struct WindowFace;

// Starts the font system on a thread of its own while the application object is made, which
// asks for no font:
// - fontconfig reads its configuration and cache files, so that the first font asked for finds it
//   ready. Its default configuration is process-wide and made once; a second thread starting it
//   at the same time would build a copy to throw away, hence waitForFontconfig() before the first
//   font is asked for.
// - then the given faces are opened once with FreeType, so that the disk reads of their files
//   happen beside the window's construction instead of inside it. Qt opens them again (its faces
//   are per thread); what carries over is the page cache, read exactly as Qt would read it.
class FontPrewarm
{
public:
    explicit FontPrewarm(std::span<const WindowFace> faces);
    // Stops after the face being read.
    ~FontPrewarm();
    FontPrewarm(const FontPrewarm &) = delete;
    FontPrewarm &operator=(const FontPrewarm &) = delete;

    void waitForFontconfig();

private:
    void run(std::vector<WindowFace> faces);

    std::mutex m_mutex;
    std::condition_variable m_fontconfigStarted;
    bool m_fontconfigReady = false;
    std::atomic<bool> m_stop{false};
    std::thread m_thread; // last: it uses the members above
};

// The file and face index fontconfig gives for a face of the table, as Qt's lookup finds it.
bool faceFile(const WindowFace &face, std::string *file, int *index);
