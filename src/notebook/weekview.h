#pragma once

#include <QDate>
#include <QString>
#include <QWidget>

#include <array>

class QLabel;
class TNoteBox;
class WeekSession;

// The week panel pnlRight: six note boxes redt1 ... redt6 in two rows of three, each under a
// caption with its date, lunar day, festival and 休/班 mark. The boxes show the session's
// documents; the panel keeps no notes of its own.
class WeekView : public QWidget
{
    Q_OBJECT
public:
    explicit WeekView(QWidget *parent = nullptr);

    // n = 0 ... 5
    TNoteBox *box(int n) const { return m_boxes.at(n); }
    const std::array<TNoteBox *, 6> &boxes() const { return m_boxes; }
    // The slot of a box of this view, or -1.
    int slotOf(const QWidget *widget) const;

    // Puts the session's documents into the boxes and names their days; today's caption
    // stands out.
    void showWeek(const WeekSession &session, const QDate &today);
    // The day whose caption stands out as today.
    QDate today() const { return m_today; }
    // Marks the caption band of the day (days since 1899-12-30) when it is in the shown week.
    void markSelectedDay(double date);
    // A second caption line for a day's names (birthdays, anniversaries); empty hides it.
    void setDayNotes(int n, const QString &names);
    QString caption(int n) const;

    // Lays out the bands, lines, captions and boxes for the panel's size.
    void arrange();

signals:
    // The focus left a box for another control of the window.
    void boxLeft(int n);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void updateCaptionLooks();
    int bandHeight(bool top) const;

    QWidget *m_bandTop = nullptr;
    QWidget *m_bandBottom = nullptr;
    QWidget *m_selectedBand = nullptr;
    std::array<QWidget *, 3> m_columns{};
    QWidget *m_rightEdge = nullptr;
    QWidget *m_bottomLine = nullptr;
    std::array<QLabel *, 6> m_captions{};
    std::array<QLabel *, 6> m_dayNotes{};
    std::array<QString, 6> m_captionTexts;
    std::array<TNoteBox *, 6> m_boxes{};
    QDate m_today;
    int m_todaySlot = -1;
    int m_focusSlot = -1;
    double m_selectedDate = 0;
};
