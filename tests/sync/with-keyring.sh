#!/bin/sh
# Runs a test with a Secret Service of its own: called under dbus-run-session, it starts an
# unlocked keyring in temporary folders, so the user's own keyring is never touched.
XDG_RUNTIME_DIR=$(mktemp -d) HOME=$(mktemp -d) XDG_DATA_HOME= export XDG_RUNTIME_DIR HOME XDG_DATA_HOME
if command -v gnome-keyring-daemon >/dev/null; then
    printf test | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
    # It takes its name on the bus a moment later: up to five seconds.
    for _ in $(seq 50); do
        dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
            grep -q true && break
        sleep 0.1
    done
fi
"$@"
status=$?
rm -rf "$XDG_RUNTIME_DIR" "$HOME"
exit $status
