// SPDX-License-Identifier: GPL-3.0-or-later
// Names between code page 437 and UTF-8, through iconv.
#include "platform/storage/host_names.h"

#include <iconv.h>

#include <cerrno>

namespace fenk::platform {

namespace {

// One iconv conversion, closed when it goes.
class Conversion {
 public:
  Conversion(const char* to, const char* from) : cd_(::iconv_open(to, from)) {}
  ~Conversion() {
    if (open()) ::iconv_close(cd_);
  }
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;
  bool open() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts `in` whole. A unit of `skip` input bytes that the target cannot take
  // becomes `bad` when `bad` is not NUL; otherwise, and for input that is no text in
  // the source's code, none.
  std::optional<std::string> run(std::string_view in, std::size_t skip, char bad) {
    std::string source(in);
    char* inPtr = source.data();
    std::size_t inLeft = source.size();
    std::string out;
    char buffer[256];
    ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    while (inLeft > 0) {
      char* outPtr = buffer;
      std::size_t outLeft = sizeof buffer;
      const std::size_t r = ::iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
      out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
      if (r != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
      if (errno != EILSEQ || bad == '\0' || inLeft < skip) return std::nullopt;
      out += bad;
      inPtr += skip;
      inLeft -= skip;
    }
    return out;
  }

 private:
  iconv_t cd_;
};

// The name's characters as UTF-32LE, four bytes each; none when it is not well-formed
// UTF-8.
std::optional<std::string> characters(std::string_view utf8) {
  Conversion c("UTF-32LE", "UTF-8");
  if (!c.open()) return std::nullopt;
  return c.run(utf8, 0, '\0');
}

bool plainAscii(std::string_view t) {
  for (const char ch : t)
    if (static_cast<unsigned char>(ch) >= 0x80) return false;
  return true;
}

}  // namespace

std::optional<std::string> cp437NameOf(std::string_view hostName) {
  if (plainAscii(hostName)) return std::string(hostName);
  const std::optional<std::string> chars = characters(hostName);
  if (!chars) return std::nullopt;
  Conversion c("CP437", "UTF-32LE");
  if (!c.open()) return std::nullopt;
  return c.run(*chars, 4, '\0');
}

std::string screenNameOf(std::string_view hostName) {
  if (plainAscii(hostName)) return std::string(hostName);
  const std::optional<std::string> chars = characters(hostName);
  if (!chars) return std::string(hostName);
  Conversion c("CP437", "UTF-32LE");
  if (!c.open()) return std::string(hostName);
  return c.run(*chars, 4, '?').value_or(std::string(hostName));
}

std::string hostNameOf(std::string_view cp437Name) {
  if (plainAscii(cp437Name)) return std::string(cp437Name);
  Conversion c("UTF-8", "CP437");
  if (!c.open()) return std::string(cp437Name);
  return c.run(cp437Name, 1, '?').value_or(std::string(cp437Name));
}

}  // namespace fenk::platform
