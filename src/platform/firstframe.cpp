#include "firstframe.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace
{

// A frame or two of a 60 Hz screen.
constexpr int kPresentMs = 30;

class AfterFirstPaint : public QObject
{
public:
    AfterFirstPaint(QWidget *window, std::function<void()> work, int fallbackMs)
        : QObject(window), m_work(std::move(work))
    {
        window->installEventFilter(this);
        QTimer::singleShot(fallbackMs, this, &AfterFirstPaint::run);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The window's own paint comes first in a frame; the frame, children included, is
        // handed to the screen when the paint returns. The work waits a little longer, so that
        // the window system can put the frame up before the work takes the processor.
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            QTimer::singleShot(kPresentMs, this, &AfterFirstPaint::run);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void run()
    {
        if (!m_work) return;
        const std::function<void()> work = std::move(m_work);
        m_work = nullptr;
        deleteLater();
        work();
    }

    std::function<void()> m_work;
    bool m_painted = false;
};

} // namespace

void FirstFrame::then(QWidget *window, std::function<void()> work, int fallbackMs)
{
    if (!window || !work) return;
    new AfterFirstPaint(window, std::move(work), fallbackMs);
}
