// SPDX-License-Identifier: GPL-3.0-or-later
// The machine's parallel ports, from /proc and /sys.
#include "platform/ppdev/port_devices_ppdev.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/ppdev/port_ppdev.h"

namespace fenk::platform {

namespace {

namespace fs = std::filesystem;

// Finds the machine's parallel ports by reading kernel entries under /proc and /sys, and opens
// them through PpdevPort. The root is put before those kernel paths but not before the /dev paths
// handed out. portBehind reduces a device path to the folder of its port, and printerPortHeld
// starts from that folder to find the port's number and then its holder. Nothing is cached, and an
// entry that cannot be read gives an empty text or −1 rather than an error.
constexpr unsigned kLpMajor = 6;
constexpr unsigned kPpdevMajor = 99;

// The first line of a small file, "" when it cannot be read.
std::string firstLine(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// N of a folder named parportN, or −1.
int parportNumber(const std::string& name) {
  // One to three digits may follow the prefix, so n cannot overflow: "parport12" gives 1, then 12.
  if (name.rfind("parport", 0) != 0 || name.size() == 7 || name.size() > 10) return -1;
  int n = 0;
  for (char c : name.substr(7)) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

// The decimal number a text starts with (at most six digits), or −1.
int leadingNumber(const std::string& text) {
  int n = -1;
  // Stops at the first other character, so "888 1912" gives 888; an empty text leaves −1.
  for (std::size_t i = 0; i < text.size() && i < 6 && text[i] >= '0' && text[i] <= '9'; ++i)
    n = (n < 0 ? 0 : n * 10) + (text[i] - '0');
  return n;
}

}  // namespace

PpdevDevices::PpdevDevices(PpdevCalls& calls, std::string root)
    : calls_(calls), root_(std::move(root)) {}

std::unique_ptr<PortDevice> PpdevDevices::open(const std::string& path, std::string& error) {
  return PpdevPort::open(path, calls_, error);
}

std::vector<PortInfo> PpdevDevices::ports() {
  std::vector<std::pair<int, PortInfo>> found;
  std::error_code ec;
  const fs::path folder = root_ + "/proc/sys/dev/parport";
  // With ec, a missing folder gives an empty list instead of an exception.
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const int n = parportNumber(entry.path().filename().string());
    if (n < 0) continue;
    PortInfo port;
    port.device = "/dev/parport" + std::to_string(n);
    port.base = leadingNumber(firstLine(entry.path() / "base-addr"));
    port.modes = firstLine(entry.path() / "modes");
    found.emplace_back(n, std::move(port));
  }
  // Directory order is unspecified; sorting by number puts parport10 after parport2.
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<PortInfo> out;
  for (auto& [n, port] : found) out.push_back(std::move(port));
  return out;
}

std::string PpdevDevices::portBehind(const std::string& path) {
  unsigned major = 0, minor = 0;
  if (calls_.deviceNumber(path, major, minor) != 0) return "";
  if (major != kLpMajor && major != kPpdevMajor) return "";
  std::error_code ec;
  const fs::path link =
      root_ + "/sys/dev/char/" + std::to_string(major) + ":" + std::to_string(minor) + "/device";
  // Resolving the links gives nodes of the same port one comparable text.
  const fs::path port = fs::canonical(link, ec);
  return ec ? "" : port.string();
}

bool PpdevDevices::printerPortHeld(const std::string& path) {
  const std::string port = portBehind(path);
  if (port.empty()) return false;
  // The port's number, from its ppdev node beside the printer's.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(fs::path(port) / "ppdev", ec)) {
    const int n = parportNumber(entry.path().filename().string());
    if (n < 0) continue;
    const std::string holder =
        firstLine(root_ + "/proc/sys/dev/parport/parport" + std::to_string(n) + "/devices/active");
    // The printer driver's own hold, "lp", does not count as another program's.
    return !holder.empty() && holder != "none" && holder != "lp";
  }
  return false;
}

}  // namespace fenk::platform
