#include "fontstartup.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

FontconfigPrewarm::FontconfigPrewarm()
{
    // Without a thread Qt starts fontconfig itself when the first font is asked for.
    try {
        m_thread = std::thread([] { FcInit(); });
    } catch (const std::system_error &) {
    }
}

FontconfigPrewarm::~FontconfigPrewarm()
{
    join();
}

void FontconfigPrewarm::join()
{
    if (m_thread.joinable()) m_thread.join();
}
