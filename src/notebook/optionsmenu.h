#pragma once

#include <QMenu>

class PagesModule;
class Services;
class TMainFrm;

// The options menu under "|  选项" (popSysset) and what its items do with the notebook window's
// week, calendar and services; also the 历史版本 item of the boxes' menu.
class TOptionsMenu : public QMenu
{
    Q_OBJECT
public:
    // Both must outlive the menu; the window owns it.
    TOptionsMenu(TMainFrm &frm, Services &services);

    // The boxes' menu item: the versions of the focused box's day.
    void showVersions();

private:
    void dataOut();
    void printWeek();
    void exportPdf();
    void exportAll();
    // Loaded on first use; nullptr, told to the user, when it cannot be.
    PagesModule *pages();
    void backgroundTransparency();
    void workdayMarks(bool shown);
    void password();
    void backup();
    void anniversaries();
    void syncSettings();
    void syncNow();
    void exitProgram();

    TMainFrm &m_frm;
    Services &m_services;
};
