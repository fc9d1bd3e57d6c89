// Files a program makes for itself in a directory that every user of the firm can write (the data
// directory, the current directory of an installation): work files, the temporary copies renamed
// over a file, backup copies, the lock file. Another user, or a link left at the name, must never
// make those writes land in some other file: a file of the program's own is created afresh and
// exclusively (O_EXCL, which follows no link), and a file that takes the place of another keeps
// that file's permissions, so that the firm's other users can go on reading and writing it.
#pragma once

#include <sys/types.h>

#include <string>

namespace mx {

// Opens `path` as a new, empty file of this program (`flags` as for open(2), O_CREAT | O_EXCL
// added): whatever stands at the name first (what a crash left, a link to another file) is
// removed, never written. -1 with errno set on failure.
int CreateOwnFile(const std::string& path, int flags, mode_t mode);

// Opens the file at `path`, creating it when missing; a link at the name is followed only to a
// file that exists, never to create one elsewhere. For files that several programs share (the
// write-off lock file, the verification files). -1 with errno set on failure.
int OpenOrCreateFile(const std::string& path, int flags, mode_t mode);

// CreateOwnFile with the permission bits, and where this process may set them the owner and
// group, of the file at `model`: the file the new one will replace, or the one it copies, so that
// it is never more open, nor less, than that file (it is created unreadable to others and opened
// up after). `defaultMode` when `model` does not exist.
int CreateOwnFileLike(const std::string& path, const std::string& model, int flags,
                      mode_t defaultMode);

}  // namespace mx
