// DOS file names on the host: how a name the user typed finds its file, which host
// names count as 8.3 names, wildcard matching in the 8.3 sense, the printer device
// names, and the failure numbers that host errors become.
//
// A typed name may hold directory parts separated by "\" or "/", may begin with a
// drive letter and ":" (dropped: the host has one tree), and resolves one part after
// another: a part that exists exactly as typed is taken; otherwise a directory entry
// that equals it with the letters a … z and A … Z taken as equal (the exact name
// first, then the upper-cased one, then the first in byte order). A last part that
// matches nothing names a new file, upper-cased as the old system stored names.
#pragma once

#include <string>
#include <string_view>

#include "platform/storage/host_files.h"

namespace fenk::platform {

struct ResolvedName {
  int failure = 0;           // 0, 64 (bad name) or 76 (a directory part is missing)
  std::string path;          // the host path: the existing entry's, or the new name's
  std::string directory;     // the host path of the directory holding it ("." for the current one)
  bool exists = false;       // an entry of that name exists
  bool isRegular = false;    // … and is an ordinary file (symbolic links followed)
  bool isDirectory = false;  // … and is a directory
};

// Every look-up goes through `host`.
ResolvedName resolveDosName(std::string_view typed, HostFiles& host = systemHostFiles());
// The typed name as a host path, before any part is looked up: "\" as "/", the drive
// letter dropped ("C:\SCOPE\DATA.WAV" gives "/SCOPE/DATA.WAV"). For messages.
std::string hostSpelling(std::string_view typed);

// 1 … 3 for "LPT1" … "LPT3" in any case, also with a trailing ":"; 0 otherwise.
int printerNumber(std::string_view name);

// True when the host name fits 8.3: a name part of 1 … 8 and an extension of 0 … 3
// characters that DOS allows in names, at most one point, not at the start.
bool fitsDosName(std::string_view name);
// Matches an 8.3 name against a pattern with "*" and "?", as DOS matched them:
// letters in either case are equal.
bool matchesDosPattern(std::string_view name, std::string_view pattern);
// "NAME    .EXT" laid out in 12 characters: the name part padded to 8, then the
// extension with its point, or 4 spaces when there is none.
std::string dosListingName(std::string_view name);

// The failure number for a host errno (the table is in docs/file-formats.md, "Failure numbers").
int failureForErrno(int hostErrno);

}  // namespace fenk::platform
