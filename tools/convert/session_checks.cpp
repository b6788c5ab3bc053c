// SPDX-License-Identifier: GPL-3.0-or-later
// The checks of a session archive before it is loaded.
#include "session_checks.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "bounded_input.h"

#ifdef FENK_HAVE_SIGROK
#include <zip.h>
#endif

namespace fenk::convert {

namespace {

// Screens a session before it is loaded: checkSession opens the archive read-only, limits its
// member count, reads the metadata member into memory and hands the text to checkSessionMetadata,
// which goes through it line by line. The first value out of bounds ends the check with a reason
// in error. An archive that cannot be opened passes here, as does one without a metadata member.
std::string_view trimmed(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t' || t.front() == '\r'))
    t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r'))
    t.remove_suffix(1);
  return t;
}

// A count of decimal digits, nullopt for anything else or above 10^12.
std::optional<std::uint64_t> count(std::string_view t) {
  // Twelve digits reach 999999999999 at most, so the sum below cannot overflow 64 bits; leading
  // zeros count towards the length.
  if (t.empty() || t.size() > 12) return std::nullopt;
  std::uint64_t n = 0;
  for (const char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return n;
}

// A sample rate as sigrok writes it: a number and an optional unit, "1 MHz", "48000".
bool isRate(std::string_view t) {
  std::size_t digits = 0;
  while (digits < t.size() && ((t[digits] >= '0' && t[digits] <= '9') || t[digits] == '.'))
    ++digits;
  if (digits == 0 || digits > 20) return false;
  // "1 MHz" gives one digit and, once trimmed, the unit MHz; "48000" leaves an empty unit, which
  // the list accepts. Letter case counts, so khz is refused.
  std::string_view unit = trimmed(t.substr(digits));
  for (const std::string_view u : {"", "Hz", "kHz", "MHz", "GHz", "k", "M", "G"})
    if (unit == u) return true;
  return false;
}

}  // namespace

bool checkSessionMetadata(const std::string& metadata, std::string& error) {
  std::string_view text = metadata;
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = trimmed(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // Counted before blank lines, comments and section headers are skipped, so that messages give
    // the line's true place in the text.
    ++lineNumber;
    const std::size_t eq = line.find('=');
    if (line.empty() || line.front() == '[' || line.front() == '#' || eq == std::string_view::npos)
      continue;
    const std::string_view key = trimmed(line.substr(0, eq));
    const std::string_view value = trimmed(line.substr(eq + 1));
    const auto where = [&] { return "its metadata, line " + std::to_string(lineNumber) + ": "; };
    if (key == "total probes" || key == "total analog") {
      const auto n = count(value);
      if (!n || *n > kMaxSessionChannels) {
        error = where() + std::string(key) + " is " + std::string(value.substr(0, 40)) +
                ", more than the " + std::to_string(kMaxSessionChannels) + " channels read";
        return false;
      }
    } else if (key == "unitsize") {
      const auto n = count(value);
      if (!n || *n < 1 || *n > 8) {
        error = where() + "a unit size of " + std::string(value.substr(0, 40)) + " bytes";
        return false;
      }
    } else if (key == "samplerate") {
      if (!isRate(value)) {
        error = where() + "no sample rate: " + std::string(value.substr(0, 40));
        return false;
      }
    } else if (key.substr(0, 5) == "probe" || key.substr(0, 6) == "analog") {
      // probe12 yields 12 and analog3 yields 3. A key whose rest is no number gives nullopt and is
      // left alone.
      const auto n = count(key.substr(key.front() == 'p' ? 5 : 6));
      if (n && *n > 2 * kMaxSessionChannels) {
        error = where() + "channel " + std::to_string(*n) + ", beyond the channels read";
        return false;
      }
    }
  }
  return true;
}

#ifdef FENK_HAVE_SIGROK

bool checkSession(const std::string& path, std::string& error) {
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
  if (!archive) return true;  // libsigrok says what it is not
  const zip_int64_t entries = zip_get_num_entries(archive, 0);
  // The sign is tested before the cast, which would turn a negative count into a huge one.
  bool ok = entries >= 0 && static_cast<std::uint64_t>(entries) <= kMaxSessionMembers;
  if (!ok) error = "it holds " + std::to_string(entries) + " members, more than a session has";
  zip_stat_t st;
  zip_stat_init(&st);
  if (ok && zip_stat(archive, "metadata", 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
    // Tested before the text is allocated at this size, so a declared size cannot claim more than
    // 64 KiB of memory.
    if (st.size > 65536) {
      error = "its metadata is larger than 65536 bytes";
      ok = false;
    } else if (zip_file_t* f = zip_fopen(archive, "metadata", 0)) {
      std::string text(static_cast<std::size_t>(st.size), '\0');
      const zip_int64_t n = zip_fread(f, text.data(), st.size);
      zip_fclose(f);
      // A short read drops the unread zero bytes from the end; a failed one, -1, leaves an empty
      // text.
      text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
      ok = checkSessionMetadata(text, error);
    }
  }
  // Closes the archive without writing anything back; the checks above set ok instead of
  // returning, so that each of them reaches this call.
  zip_discard(archive);
  return ok;
}

#else

bool checkSession(const std::string&, std::string&) {
  return true;
}

#endif

}  // namespace fenk::convert
