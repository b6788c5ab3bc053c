// SPDX-License-Identifier: GPL-3.0-or-later
// Forming and reading the hidden names of a save's files.
#include "platform/storage/staged_names.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/storage/host_files.h"
#include "platform/storage/host_paths.h"

namespace fenk::platform {

namespace {

// A process number as the program writes it into its hidden names: decimal digits
// without a leading zero, above 0; 0 for any other text.
pid_t pidOf(std::string_view digits) {
  if (digits.empty() || digits.size() > 9 || digits.front() == '0') return 0;
  pid_t pid = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

bool isCounter(std::string_view digits) {
  return digits == "0" || pidOf(digits) != 0;
}

bool isTarget(std::string_view t) {
  return !t.empty() && t.front() != '.';
}

// splitmix64's finaliser: every bit of the input reaches every bit of the output.
std::uint64_t mixed(std::uint64_t x) {
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
  return x ^ (x >> 31);
}

// What varies from call to call and run to run when the host has no random numbers.
std::uint32_t fallbackNumber() {
  static std::atomic<std::uint64_t> calls{0};
  timespec real{}, steady{};
  ::clock_gettime(CLOCK_REALTIME, &real);
  ::clock_gettime(CLOCK_MONOTONIC, &steady);
  std::uint64_t x = mixed(static_cast<std::uint64_t>(real.tv_sec) * 1000000007u +
                          static_cast<std::uint64_t>(real.tv_nsec));
  x = mixed(x ^ static_cast<std::uint64_t>(steady.tv_nsec) ^
            (static_cast<std::uint64_t>(::getpid()) << 32));
  x = mixed(x + ++calls);
  return static_cast<std::uint32_t>(x ^ (x >> 32));
}

}  // namespace

std::string journalName(std::string_view targetName) {
  return std::string(kHiddenPrefix) + std::string(targetName) + std::string(kJournalSuffix);
}

bool isJournalName(std::string_view name) {
  return name.size() > kHiddenPrefix.size() + kJournalSuffix.size() &&
         name.substr(0, kHiddenPrefix.size()) == kHiddenPrefix &&
         name.substr(name.size() - kJournalSuffix.size()) == kJournalSuffix;
}

pid_t writerOf(std::string_view name) {
  if (name.substr(0, kHiddenPrefix.size()) != kHiddenPrefix) return 0;
  name.remove_prefix(kHiddenPrefix.size());
  const std::size_t last = name.rfind('.');
  if (last == std::string_view::npos || !isCounter(name.substr(last + 1))) return 0;
  const std::string_view rest = name.substr(0, last);
  // Earlier versions wrote a journal under ".~TARGET.commit.<pid>" before it stood.
  if (rest.size() > kJournalSuffix.size() &&
      rest.substr(rest.size() - kJournalSuffix.size()) == kJournalSuffix &&
      isTarget(rest.substr(0, rest.size() - kJournalSuffix.size())))
    return pidOf(name.substr(last + 1));
  const std::size_t before = rest.rfind('.');
  if (before == std::string_view::npos) return 0;
  return isTarget(rest.substr(0, before)) ? pidOf(rest.substr(before + 1)) : 0;
}

std::uint32_t unguessableNumber(HostFiles& host) {
  std::uint32_t n = 0;
  if (host.randomBytes(&n, sizeof n) != 0) n = fallbackNumber();
  return 100000000u + n % 900000000u;
}

int createStagedFile(HostFiles& host, const std::string& folder, std::string_view targetName,
                     std::string& temp) {
  const std::string stem =
      std::string(kHiddenPrefix) + std::string(targetName) + "." + std::to_string(::getpid()) + ".";
  int fd = -EEXIST;
  for (int attempt = 0; attempt < 16 && fd == -EEXIST; ++attempt) {
    temp = joinPath(folder, stem + std::to_string(unguessableNumber(host)));
    fd = host.open(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
  }
  if (fd < 0) temp.clear();
  return fd;
}

}  // namespace fenk::platform
