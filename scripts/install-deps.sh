#!/usr/bin/env bash
# Installs every Debian 12 package the project needs to build, run, test and benchmark.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
packages=(
  # build
  cmake ninja-build g++ clang qt6-base-dev libqt6sql6-sqlite libjpeg62-turbo-dev libgif-dev
  qt6-translations-l10n
  libsodium-dev pkg-config ccache
  # the notes database on SQLite's C API; iCalendar; the desktop keyring
  libsqlite3-dev libical-dev qtkeychain-qt6-dev
  # sync tests: a CalDAV server, a WebDAV server and a second CalDAV client; calendar files
  python3-radicale rclone python3-caldav python3-icalendar
  # a Secret Service for the keyring test, on a private session bus
  gnome-keyring
  # PDF checks
  poppler-utils
  # fonts of the windows; fontconfig and FreeType, to start them early on a thread of their own
  fonts-noto-cjk libfontconfig-dev libfreetype-dev
  # tests, screenshots, the wallpaper installer tests
  xvfb xauth x11-apps libglib2.0-bin gsettings-desktop-schemas
  # benchmarks; the sqlite3 shell that kqnotes search is timed against
  libbenchmark-dev sqlite3
  # the Plasma wallpaper installer test talks to a stand-in over a private session bus
  dbus-daemon
  # the desktop entry and AppStream checks; the Debian package (dpkg-shlibdeps, file)
  desktop-file-utils appstream dpkg-dev file
)
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${packages[@]}"
