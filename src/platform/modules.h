#pragma once

#include <QString>

// The parts of the program that the first window does not need (network and sync, pages, the
// password hash, the picture codecs) live in shared modules beside kqnotes-full, loaded on first
// use, so that a start maps and resolves only the libraries of the window. Each module exports
// one C function that returns its interface; a missing or broken module leaves the rest of the
// notebook working.
namespace Modules
{

// Where the modules are looked for: the folder set by setFolder(), else the program's library
// folder of an installed tree, else the executable's own folder (a build folder).
QStringList folders();
// Tests point the loader at a folder of their own, forgetting what was loaded (it stays mapped).
// An empty path restores the default.
void setFolder(const QString &folder);

// The interface of module `name` (file lib<name>.so): the pointer its function kq_<name without
// "kq">_module returns (libkqnetwork.so: kq_network_module). Loaded once and kept loaded; the
// same answer on every later call. nullptr with *error set to a sentence for the user (that
// `what` is unavailable, why, and that the rest works on) when it cannot be loaded.
void *entry(const char *name, const QString &what, QString *error = nullptr);

// Hands the loader an entry linked into the program itself (kqnotes-full, tests), so that no
// file is loaded for it.
void provide(const char *name, void *instance);

} // namespace Modules
