// SPDX-License-Identifier: GPL-3.0-or-later
// DOS file names on the host: how a name the user typed finds its file, which host
// names a listing shows and how, wildcard matching in the DOS sense, the printer device
// names, and the failure numbers that host errors become.
//
// A typed name may hold directory parts separated by "\" or "/", may begin with a
// drive letter and ":" (dropped: the host has one tree), and resolves one part after
// another: a part that exists exactly as typed is taken; otherwise a directory entry
// that equals it with the letters a … z and A … Z taken as equal (the exact name
// first, then the upper-cased one, then the first in byte order). A last part that
// matches nothing names a new file, upper-cased as the old system stored names.
//
// Typed names are code page 437 and the host's are UTF-8 (host_names.h): a typed é
// also finds the entry stored as the UTF-8 é, and the code page 437 letters that have
// both cases there (ü Ü, é É, ä Ä, å Å, ç Ç, æ Æ, ö Ö, ñ Ñ) are equal as a … z are, in
// the UTF-8 names; a new file's name is stored in UTF-8. Names are matched, fitted to
// 8.3 and shown by their code page 437 form.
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

// The listing's view of host names. A name is split into its name part and its
// extension at its last point; the listing shows every name that does not begin with
// a point (those are the host's hidden names, the program's temporary files among
// them), whatever bytes it holds: the names a save accepted (`*`, `?`, `:`, blanks,
// control codes) and names longer than 8.3 alike.
bool isListedName(std::string_view name);
// Matches a host name against a pattern with "*" and "?", as DOS matched them: each
// part of the pattern (cut to 8 and 3 characters, split at its first point) against
// the name's part in full; "*" matches the rest of a part, "?" one character or none
// at the part's end, letters in either case are equal.
bool matchesDosPattern(std::string_view name, std::string_view pattern);
// "NAME    .EXT" laid out in 12 characters: the name part cut or padded to 8, then the
// extension with its point cut to 4, or 4 spaces when there is none, counted in the
// characters of the name's screen form (screenNameOf). A control code (a byte below
// 0x20) shows as "?", so that the name stays in its column.
std::string dosListingName(std::string_view name);

// The failure number for a host errno (the table is in docs/file-formats.md, "Failure numbers").
int failureForErrno(int hostErrno);

}  // namespace fenk::platform
