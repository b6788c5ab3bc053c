// SPDX-License-Identifier: GPL-3.0-or-later
// fenk-portlab-probe: the port lab's tool for a parallel port in the guest. It runs a
// table of register writes and reads on a port, and answers each read three ways: as
// the ppdev driver gives it (raw ioctls), as fenk's ppdev backend gives it, and, on
// the host, as the simulated adapter gives it; the lab compares the last two. It also
// puts a port into a given state and holds a port claimed, for the failure scenarios.
//
//   fenk-portlab-probe table DEVICE   driver and fenk columns for a ppdev device
//   fenk-portlab-probe table sim      the simulated adapter's column
//   fenk-portlab-probe set DEVICE DATA CONTROL   claims, writes both, releases
//   fenk-portlab-probe hold DEVICE SECONDS [excl]   claims (PPEXCL first with excl),
//                                     says "held" on standard output, sleeps, releases
//   fenk-portlab-probe stall DEVICE SECONDS   claims, reads the status register without
//                                     pause for SECONDS, releases, and says how long the
//                                     longest read took: "longest read: N ms"
#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/ports/port_sim.h"
#include "platform/ppdev/port_ppdev.h"

namespace {

using fenk::platform::kControlRegister;
using fenk::platform::kDataRegister;
using fenk::platform::kStatusRegister;

struct Step {
  int reg;
  bool write;
  std::uint8_t value;  // the value written
};

// The table: every control bit alone and in the patterns fenk uses, data values with
// every bit, the status register read around control writes, and a status write.
std::vector<Step> table() {
  std::vector<Step> steps;
  steps.push_back({kDataRegister, false, 0});
  steps.push_back({kStatusRegister, false, 0});
  steps.push_back({kControlRegister, false, 0});
  for (int v : {0x00, 0x55, 0xAA, 0xFF, 0xCA, 0x04}) {
    steps.push_back({kDataRegister, true, static_cast<std::uint8_t>(v)});
    steps.push_back({kDataRegister, false, 0});
  }
  for (int v : {0x01, 0x02, 0x04, 0x08, 0x10, 0x40, 0x80, 0x0C, 0x16, 0x2C, 0x21, 0x20, 0x00, 0xFF,
                0x02, 0x0C}) {
    steps.push_back({kControlRegister, true, static_cast<std::uint8_t>(v)});
    steps.push_back({kControlRegister, false, 0});
    steps.push_back({kStatusRegister, false, 0});
    steps.push_back({kDataRegister, false, 0});
  }
  steps.push_back({kStatusRegister, true, 0x00});
  steps.push_back({kStatusRegister, false, 0});
  return steps;
}

const char* regName(int reg) {
  return reg == kDataRegister ? "data" : reg == kStatusRegister ? "status" : "control";
}

// The driver's own answers: the ioctls with nothing in between.
class RawPort final : public fenk::platform::PortDevice {
 public:
  explicit RawPort(int fd) : fd_(fd) {}
  std::uint8_t read(int reg) override {
    unsigned char v = 0;
    const unsigned long req = reg == kDataRegister     ? PPRDATA
                              : reg == kStatusRegister ? PPRSTATUS
                                                       : PPRCONTROL;
    if (::ioctl(fd_, req, &v) != 0) return 0xEE;
    return v;
  }
  void write(int reg, std::uint8_t value) override {
    unsigned char v = value;
    if (reg == kDataRegister) ::ioctl(fd_, PPWDATA, &v);
    if (reg == kControlRegister) ::ioctl(fd_, PPWCONTROL, &v);
  }

 private:
  int fd_;
};

int claimed(const char* path, bool exclusive) {
  const int fd = ::open(path, O_RDWR);
  if (fd < 0) {
    std::fprintf(stderr, "probe: cannot open %s: %s\n", path, std::strerror(errno));
    std::exit(1);
  }
  if (exclusive && ::ioctl(fd, PPEXCL) != 0) {
    std::fprintf(stderr, "probe: PPEXCL on %s: %s\n", path, std::strerror(errno));
    std::exit(1);
  }
  if (::ioctl(fd, PPCLAIM) != 0) {
    std::fprintf(stderr, "probe: cannot claim %s: %s\n", path, std::strerror(errno));
    std::exit(1);
  }
  return fd;
}

void release(int fd) {
  ::ioctl(fd, PPRELEASE);
  ::close(fd);
}

// The answers of one device to the table, from the same starting state (data 0x00,
// control 0x0C): the value of each read, "-" for a write.
std::vector<std::string> answers(fenk::platform::PortDevice& device) {
  device.write(kDataRegister, 0x00);
  device.write(kControlRegister, 0x0C);
  std::vector<std::string> column;
  for (const Step& s : table()) {
    char cell[16] = "-";
    if (s.write)
      device.write(s.reg, s.value);
    else
      std::snprintf(cell, sizeof cell, "0x%02X", device.read(s.reg));
    column.push_back(cell);
  }
  return column;
}

// One line per step, with a column per device.
void print(const std::vector<std::vector<std::string>>& columns) {
  const auto steps = table();
  for (std::size_t i = 0; i < steps.size(); ++i) {
    char what[32];
    if (steps[i].write)
      std::snprintf(what, sizeof what, "write %s 0x%02X", regName(steps[i].reg), steps[i].value);
    else
      std::snprintf(what, sizeof what, "read %s", regName(steps[i].reg));
    std::printf("%-20s", what);
    for (const auto& column : columns) std::printf(" %s", column[i].c_str());
    std::printf("\n");
  }
}

int number(const char* text) {
  return static_cast<int>(std::strtol(text, nullptr, 0));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "table" && argc == 3) {
    if (std::string(argv[2]) == "sim") {
      fenk::platform::SimulatedAdapter sim;
      print({answers(sim)});
      return 0;
    }
    // The raw column first, then fenk's backend on the same device; the claim of the
    // raw one is given up before the backend claims.
    const int fd = claimed(argv[2], false);
    RawPort raw(fd);
    const auto driver = answers(raw);
    release(fd);
    std::string error;
    auto port = fenk::platform::PpdevPort::open(argv[2], fenk::platform::systemPpdevCalls(), error);
    if (!port || !port->claim(error)) {
      std::fprintf(stderr, "probe: %s\n", error.c_str());
      return 1;
    }
    print({driver, answers(*port)});
    return 0;
  }
  if (command == "set" && argc == 5) {
    const int fd = claimed(argv[2], false);
    RawPort raw(fd);
    raw.write(kDataRegister, static_cast<std::uint8_t>(number(argv[3])));
    raw.write(kControlRegister, static_cast<std::uint8_t>(number(argv[4])));
    release(fd);
    return 0;
  }
  if (command == "hold" && (argc == 4 || argc == 5)) {
    const int fd = claimed(argv[2], argc == 5 && std::string(argv[4]) == "excl");
    std::printf("held\n");
    std::fflush(stdout);
    ::sleep(static_cast<unsigned>(number(argv[3])));
    release(fd);
    return 0;
  }
  if (command == "stall" && argc == 4) {
    const int fd = claimed(argv[2], false);
    const auto now_ms = [] {
      timespec t{};
      clock_gettime(CLOCK_MONOTONIC, &t);
      return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
    };
    const double end = now_ms() + 1000.0 * number(argv[3]);
    double longest = 0;
    for (double before = now_ms(); before < end;) {
      unsigned char status = 0;
      ::ioctl(fd, PPRSTATUS, &status);
      const double after = now_ms();
      longest = std::max(longest, after - before);
      before = after;
    }
    release(fd);
    std::printf("longest read: %.0f ms\n", longest);
    return 0;
  }
  std::fprintf(stderr,
               "usage: fenk-portlab-probe table DEVICE|sim | set DEVICE DATA CONTROL | "
               "hold DEVICE SECONDS [excl] | stall DEVICE SECONDS\n");
  return 2;
}
