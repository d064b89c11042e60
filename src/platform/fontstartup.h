#pragma once

#include <thread>

// Reads fontconfig's configuration and cache files on a thread of its own while the application
// object is made, which needs no fonts: the first font asked for then finds fontconfig ready
// instead of paying for its start on the UI thread. Its default configuration is process-wide
// and made once; a second thread initialising it at the same time would only build a copy to
// throw away, so join() comes before the first font is asked for.
class FontconfigPrewarm
{
public:
    FontconfigPrewarm();
    ~FontconfigPrewarm();
    FontconfigPrewarm(const FontconfigPrewarm &) = delete;
    FontconfigPrewarm &operator=(const FontconfigPrewarm &) = delete;

    // Waits for the thread; later calls return at once.
    void join();

private:
    std::thread m_thread;
};
