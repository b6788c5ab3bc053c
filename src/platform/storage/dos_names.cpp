// SPDX-License-Identifier: GPL-3.0-or-later
// DOS names on the host file system.
#include "platform/storage/dos_names.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/errors.h"
#include "platform/storage/host_names.h"
#include "platform/storage/host_paths.h"

namespace fenk::platform {

namespace {

// Maps names typed in the DOS manner onto host entries, and host names back onto DOS patterns and
// listings. A typed name is first respelled with host separators, then walked folder by folder,
// each part looked up exactly and then with case folded. Matching and listing work on the name
// text alone and never touch the disk. Case folding covers only the ASCII letters, so other bytes
// must agree exactly.
char foldCase(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool equalFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (foldCase(a[i]) != foldCase(b[i])) return false;
  return true;
}

std::string upper(std::string_view t) {
  std::string out(t);
  for (char& c : out) c = foldCase(c);
  return out;
}

// An entry can exist with both flags false, as a device or a dangling link does.
struct Entry {
  bool exists = false;
  bool regular = false;
  bool directory = false;
};

Entry look(HostFiles& host, const std::string& path) {
  struct stat st {};
  Entry e;
  if (host.stat(path, st) == 0) {
    e.exists = true;
  } else {
    struct stat lst {};
    // A dangling symbolic link still occupies the name.
    e.exists = host.lstat(path, lst) == 0;
    return e;
  }
  e.regular = S_ISREG(st.st_mode);
  e.directory = S_ISDIR(st.st_mode);
  return e;
}

// A stored name as the program's bytes, for finding and matching: a UTF-8 name's code
// page 437 form, any other name as it is.
std::string programName(std::string_view hostName) {
  return cp437NameOf(hostName).value_or(std::string(hostName));
}

// The code page 437 letters beyond ASCII that have the other case there too, each pair
// small then capital: a name typed in one case finds a name stored in the other, as
// a … z do.
constexpr std::string_view kCasePairs =
    "\x81\x9A"   // ü Ü
    "\x82\x90"   // é É
    "\x84\x8E"   // ä Ä
    "\x86\x8F"   // å Å
    "\x87\x80"   // ç Ç
    "\x91\x92"   // æ Æ
    "\x94\x99"   // ö Ö
    "\xA4\xA5";  // ñ Ñ

char foldCaseBeyondAscii(char c) {
  const std::size_t at = kCasePairs.find(c);
  return at != std::string_view::npos && at % 2 == 0 ? kCasePairs[at + 1] : foldCase(c);
}

bool equalFoldedBeyondAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (foldCaseBeyondAscii(a[i]) != foldCaseBeyondAscii(b[i])) return false;
  return true;
}

// The entry of `dir` that `part` names: exact, else one whose name, or its code page
// 437 form, equals `part` case-folded (the UTF-8 form of `part`, then the upper-cased
// name, then its UTF-8 form, then the first in byte order). A folder that cannot be
// read offers no other spelling.
std::string findPart(HostFiles& host, const std::string& dir, const std::string& part,
                     bool wantDirectory, Entry& found) {
  found = look(host, joinPath(dir, part));
  if (found.exists && (!wantDirectory || found.directory)) return part;
  std::vector<std::string> candidates;
  std::vector<std::string> names;
  if (host.readFolder(dir, names) == 0) {
    for (std::string& n : names)
      if (n != part && (equalFolded(n, part) || equalFoldedBeyondAscii(programName(n), part)))
        candidates.push_back(std::move(n));
  }
  std::sort(candidates.begin(), candidates.end());
  const std::string up = upper(part);
  const std::string preferred[] = {hostNameOf(part), up, hostNameOf(up)};
  const auto rank = [&](const std::string& c) {
    return std::find(std::begin(preferred), std::end(preferred), c) - std::begin(preferred);
  };
  std::stable_sort(candidates.begin(), candidates.end(),
                   [&](const std::string& a, const std::string& b) { return rank(a) < rank(b); });
  for (const auto& c : candidates) {
    Entry e = look(host, joinPath(dir, c));
    if (e.exists && (!wantDirectory || e.directory)) {
      found = e;
      return c;
    }
  }
  found = Entry{};
  return {};
}

constexpr std::string_view kForbidden = " \"*+,/:;<=>?[\\]|";

bool allowedInName(char c) {
  // Where char is signed, bytes from 0x80 up would be negative and fail the test against 0x20; as
  // unsigned they pass.
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x20 && u != 0x7F && kForbidden.find(c) == std::string_view::npos;
}

// The name part and the extension of a host name, split at its last point.
std::pair<std::string_view, std::string_view> nameParts(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // A point at the start begins no extension: ".profile" is all name part, while "a.tar.gz" splits
  // into "a.tar" and "gz".
  if (dot == std::string_view::npos || dot == 0) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

// One part of a name against the same part of a pattern.
bool partMatches(std::string_view part, std::string_view pattern) {
  std::size_t i = 0;
  for (const char p : pattern) {
    // Whatever follows "*" in the pattern is ignored, so "A*B" also matches "AXC".
    if (p == '*') return true;
    if (p == '?') {
      if (i < part.size()) ++i;
      continue;
    }
    if (i >= part.size() || foldCase(part[i]) != foldCase(p)) return false;
    ++i;
  }
  return i == part.size();
}

}  // namespace

std::string hostSpelling(std::string_view typed) {
  std::string t(typed);
  std::replace(t.begin(), t.end(), '\\', '/');
  // Only the two characters go, so "C:DATA.WAV" becomes the relative "DATA.WAV", and "C:" alone
  // becomes empty.
  if (t.size() >= 2 && t[1] == ':' &&
      ((t[0] >= 'A' && t[0] <= 'Z') || (t[0] >= 'a' && t[0] <= 'z')))
    t.erase(0, 2);
  return t;
}

ResolvedName resolveDosName(std::string_view typed, HostFiles& host) {
  ResolvedName r;
  if (typed.empty() || typed.find('\0') != std::string_view::npos) {
    r.failure = err::kBadFileName;
    return r;
  }
  std::string t = hostSpelling(typed);
  std::string dir = ".";
  if (!t.empty() && t.front() == '/') dir = "/";
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= t.size(); ++i) {
    if (i < t.size() && t[i] != '/') continue;
    if (i > start) parts.push_back(t.substr(start, i - start));
    start = i + 1;
  }
  // The last part must be a name of its own: not empty, not "." or "..", and not a
  // host hidden name (DOS names never begin with a point).
  if (parts.empty() || t.back() == '/' || parts.back().front() == '.') {
    r.failure = err::kBadFileName;
    return r;
  }
  for (std::size_t k = 0; k + 1 < parts.size(); ++k) {
    const std::string& p = parts[k];
    if (p == "." || p == "..") {
      dir = joinPath(dir, p);
      continue;
    }
    Entry e;
    std::string name = findPart(host, dir, p, true, e);
    if (name.empty()) {
      r.failure = err::kPathNotFound;
      return r;
    }
    dir = joinPath(dir, name);
  }
  Entry e;
  std::string name = findPart(host, dir, parts.back(), false, e);
  r.directory = dir;
  if (name.empty()) {
    r.path = joinPath(dir, hostNameOf(upper(parts.back())));
    return r;
  }
  r.path = joinPath(dir, name);
  r.exists = e.exists;
  r.isRegular = e.regular;
  r.isDirectory = e.directory;
  return r;
}

int printerNumber(std::string_view name) {
  if (!name.empty() && name.back() == ':') name.remove_suffix(1);
  // The length must be exact once one colon is dropped: "lpt2:" gives 2, but "LPT1.TXT" and
  // "LPT10" give 0.
  if (name.size() != 4 || !equalFolded(name.substr(0, 3), "LPT")) return 0;
  return name[3] >= '1' && name[3] <= '3' ? name[3] - '0' : 0;
}

bool fitsDosName(std::string_view hostName) {
  const std::string name = programName(hostName);
  const std::size_t dot = name.find('.');
  const std::string_view base = std::string_view(name).substr(0, dot);
  const std::string_view ext =
      dot == std::string::npos ? std::string_view{} : std::string_view(name).substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string_view::npos && ext.empty()) return false;
  return std::all_of(base.begin(), base.end(), allowedInName) &&
         std::all_of(ext.begin(), ext.end(), [](char c) { return c != '.' && allowedInName(c); });
}

bool isListedName(std::string_view name) {
  return !name.empty() && name.front() != '.';
}

bool matchesDosPattern(std::string_view name, std::string_view pattern) {
  const std::size_t dot = pattern.find('.');
  const std::string_view base = pattern.substr(0, dot).substr(0, 8);
  const std::string_view ext =
      dot == std::string_view::npos ? std::string_view{} : pattern.substr(dot + 1).substr(0, 3);
  const std::string shown = programName(name);
  const auto [nameBase, nameExt] = nameParts(shown);
  return partMatches(nameBase, base) && partMatches(nameExt, ext);
}

std::string dosListingName(std::string_view hostName) {
  const std::string name = screenNameOf(hostName);
  const auto [base, ext] = nameParts(name);
  std::string out(base.substr(0, 8));
  out.resize(8, ' ');
  if (!ext.empty() || name.back() == '.') out += "." + std::string(ext.substr(0, 3));
  out.resize(12, ' ');
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  return out;
}

// Takes the positive errno, so a negative host result must be negated first. Zero would fall to
// the default and become an I/O error, so success has to be ruled out before the call.
int failureForErrno(int e) {
  switch (e) {
    // Fits opening an existing file; FileChannel's createFailure turns the same error into a
    // missing path, since a file being created lacks only its folder.
    case ENOENT:
      return err::kFileNotFound;
    case ENOTDIR:
    case ELOOP:
      return err::kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return err::kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return err::kDiskFull;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
      return err::kBadFileName;
    case EISDIR:
    case EEXIST:
    case ENOTEMPTY:
    case EBUSY:
    case ETXTBSY:
    case EXDEV:
      return err::kPathFileAccess;
    case ENOMEM:
      return err::kOutOfMemory;
    case EBADF:
      return err::kBadFileNumber;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case ETIMEDOUT:
      return err::kDiskNotReady;
    case EMFILE:
    case ENFILE:
      return err::kTooManyFiles;
    case EIO:
    default:
      return err::kDeviceIoError;
  }
}

}  // namespace fenk::platform
