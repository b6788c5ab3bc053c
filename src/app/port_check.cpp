// SPDX-License-Identifier: GPL-3.0-or-later
// The port check: the list of ports, and the trial of each port the bus serves.
#include "app/port_check.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>

#include "adapter/port_lines.h"
#include "platform/ports/adapter_lines.h"
#include "state/scope_state.h"

namespace fenk::app {

namespace {

using platform::kParallelPorts;
using platform::kStatusReady;

// Reads after which the wait pauses between two status reads.
constexpr int kSpinReads = 100;
constexpr int kPause_us = 100;

std::string hex(int value, int digits = 2) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%0*X", digits, value);
  return buf;
}

// "888 = 0x378, LPT1" for a base of the three, "0x2BC" for another.
std::string baseText(int base) {
  if (base < 0) return "base unknown";
  if (const char* name = platform::parallelPortName(base))
    return std::to_string(base) + " = " + hex(base, 3) + ", " + name;
  return hex(base, 3) + ", none of LPT1, LPT2 and MDPA";
}

struct Answer {
  std::uint8_t first = 0, last = 0;
  long reads = 0;
  std::int64_t took_us = 0;
  bool changed = false;
};

// Reads the status line until bit 3 differs from its first read, or the wait is over.
// A line set at the first read is no adapter's answer, and is not waited on: no
// acquisition ends within one read of the cycle start.
Answer waitForBit3(state::ScopeState& s, platform::Platform& io) {
  Answer a;
  const std::int64_t start = io.clock.monotonic_us();
  a.first = a.last = io.ports.portIn(s.portStatus);
  a.reads = 1;
  if (a.first & kStatusReady) return a;
  for (;;) {
    a.took_us = io.clock.monotonic_us() - start;
    if (a.changed || a.took_us >= std::int64_t{kAnswerWait_ms} * 1000) return a;
    if (a.reads >= kSpinReads) io.keys.pause_us(kPause_us);
    a.last = io.ports.portIn(s.portStatus);
    ++a.reads;
    a.changed = ((a.last ^ a.first) & kStatusReady) != 0;
  }
}

std::string timeText(std::int64_t us) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f ms", static_cast<double>(us) / 1000.0);
  return buf;
}

// The trial of the port at `base`: one of the exit statuses.
int checkPort(int base, platform::Platform& io,
              const std::function<void(const std::string&)>& say) {
  state::ScopeState s;
  s.portBase = static_cast<std::int16_t>(base);
  adapter::addressPortRegisters(s);
  std::string error;
  if (!io.ports.claimBase(base, error)) {
    say("  " + error);
    return kPortCheckFailed;
  }
  const std::uint8_t data = io.ports.portIn(s.portBase);
  const std::uint8_t control = io.ports.portIn(s.portControl);
  say("  claimed; it holds data " + hex(data) + " and control " + hex(control));
  adapter::setIdleLines(s, io);
  const std::uint8_t idleData = io.ports.portIn(s.portBase);
  const std::uint8_t idleControl = io.ports.portIn(s.portControl);
  int status = kPortCheckAnswered;
  if (idleData != platform::kIdleData || (idleControl & 0x0F) != platform::kIdleControl) {
    say("  the idle lines read back as data " + hex(idleData) + " and control " + hex(idleControl) +
        ", not " + hex(platform::kIdleData) + " and " + hex(platform::kIdleControl) +
        ": the port does not keep what is written");
    status = kPortCheckFailed;
  } else {
    say("  idle lines set and read back: data " + hex(idleData) + ", control " + hex(idleControl));
    // One shot, the trigger from the host: the cycle start, then D3 and D5.
    adapter::raiseD1LowerD6D7(s, io);
    adapter::pulseAutofeedThenD6(s, io);
    adapter::pulseD3ThenD5(s, io);
    const Answer a = waitForBit3(s, io);
    const std::string reads = std::to_string(a.reads) + " reads, " + timeText(a.took_us);
    if (a.first & kStatusReady)
      say("  one shot: status " + hex(a.first) + " at the first read: bit 3 set at once");
    else
      say("  one shot: status " + hex(a.first) + " at the first read; bit 3 " +
          (a.changed ? "changed (" + hex(a.last) + ") after " : "did not change in ") + reads);
    adapter::lowerD1RaiseD7(s, io);
    const std::uint8_t stopped = io.ports.portIn(s.portStatus);
    if (a.first & kStatusReady) {
      say("  no adapter answered: the status line reads " + hex(a.first) + " at once");
      status = kPortCheckNoAnswer;
    } else if (!a.changed) {
      say("  no adapter answered: the status line reads " + hex(a.first) + " for " +
          std::to_string(kAnswerWait_ms / 1000) + " s");
      status = kPortCheckNoAnswer;
    } else {
      say("  the adapter answered; after the stop the status line reads " + hex(stopped) +
          ((stopped & kStatusReady) ? ", bit 3 still set" : ", bit 3 clear again"));
    }
  }
  adapter::setIdleLines(s, io);
  io.ports.portOut(s.portBase, data);
  io.ports.portOut(s.portControl, control);
  say("  registers put back: data " + hex(data) + ", control " + hex(control));
  return status;
}

}  // namespace

int runPortCheck(platform::Platform& io, const std::function<void(const std::string&)>& say) {
  const auto machine = io.ports.machinePorts();
  say(machine.empty() ? "The kernel knows no parallel port." : "Parallel ports the kernel knows:");
  for (const auto& port : machine)
    say("  " + port.device + ": " + baseText(port.base) + "; modes " +
        (port.modes.empty() ? "unknown" : port.modes));

  int result = kPortCheckAnswered;
  std::set<std::string> checked;
  for (const auto& p : kParallelPorts) {
    const std::string device = io.ports.devicePath(p.base);
    if (device.empty() || !checked.insert(device).second) continue;
    say(std::string(p.name) + " (" + std::to_string(p.base) + ") on " + device + ":");
    for (const auto& port : machine)
      if (port.device == device && port.base >= 0 && port.base != p.base)
        say("  note: " + device + " is the port at " + baseText(port.base) + ", not at " +
            std::to_string(p.base) + " (FENK_PORT=auto gives each base its own)");
    result = std::max(result, checkPort(p.base, io, say));
  }
  if (checked.empty()) {
    say("Nothing to check: no base has a port of the machine.");
    result = kPortCheckFailed;
  }
  io.ports.flushLog();
  return result;
}

}  // namespace fenk::app
