#pragma once

#include <QString>

// A desktop notification: the portal's Notification interface inside a sandbox, the
// notification server (org.freedesktop.Notifications) otherwise, on the session bus. Waits
// for the server's answer; false with a reason in the user's words when none could show it.
bool ShowDesktopNotice(const QString &summary, const QString &body, QString *error);
