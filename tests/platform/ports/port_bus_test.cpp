// SPDX-License-Identifier: GPL-3.0-or-later
// The bus's claims on ports of the machine, with a stand-in for the ports: only the
// current base's port is held, a claim refused during the run is said once and tried
// again when the base comes back, and a build without the machine's ports refuses a
// device.
#include "platform/ports/port_bus.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/screen/screen_model.h"

namespace fenk::platform {
namespace {

using Events = std::vector<std::string>;

class RecordingPort final : public PortDevice {
 public:
  RecordingPort(std::string name, Events& events, bool& refuse)
      : name_(std::move(name)), events_(events), refuse_(refuse) {}
  std::uint8_t read(int) override { return 0x5A; }
  void write(int reg, std::uint8_t) override {
    events_.push_back(name_ + " write " + std::to_string(reg));
  }
  bool claim(std::string& error) override {
    events_.push_back(name_ + " claim");
    if (refuse_) error = name_ + " is held";
    return !refuse_;
  }
  void release() override { events_.push_back(name_ + " release"); }

 private:
  std::string name_;
  Events& events_;
  bool& refuse_;
};

class RecordingPorts final : public PortDevices {
 public:
  std::unique_ptr<PortDevice> open(const std::string& path, std::string&) override {
    return std::make_unique<RecordingPort>(path, events, refuse[path]);
  }
  std::vector<PortInfo> ports() override { return {}; }
  std::string portBehind(const std::string&) override { return ""; }
  bool printerPortHeld(const std::string&) override { return false; }
  Events events;
  std::map<std::string, bool> refuse;
};

TEST(PortBus, OnlyTheCurrentBasesPortIsHeld) {
  RecordingPorts machine;
  ScreenModel screen;
  {
    PortBus bus{screen, nullptr, &machine};
    std::string error;
    ASSERT_TRUE(bus.configure("888=/a,632=/b", "", error)) << error;
    EXPECT_EQ(machine.events, (Events{"/a claim", "/a release", "/b claim", "/b release"}));
    machine.events.clear();
    bus.portOut(0x378, 1);
    bus.portIn(0x379);
    bus.portOut(0x3CE, 4);  // the graphics controller leaves the port as it is
    bus.portOut(0x37A, 2);
    bus.portOut(0x3BC, 0);  // the A key: MDPA, simulated
    bus.portOut(0x27A, 2);  // and on to LPT2
    EXPECT_EQ(machine.events, (Events{"/a claim", "/a write 0", "/a write 2", "/a release",
                                      "/b claim", "/b write 2"}));
    machine.events.clear();
  }
  EXPECT_EQ(machine.events, (Events{"/b release"}));
}

TEST(PortBus, AClaimRefusedDuringTheRunIsSaidAndTriedAgainWhenTheBaseComesBack) {
  RecordingPorts machine;
  ScreenModel screen;
  PortBus bus{screen, nullptr, &machine};
  std::string error;
  ASSERT_TRUE(bus.configure("888=/a", "", error)) << error;
  machine.refuse["/a"] = true;
  machine.events.clear();
  testing::internal::CaptureStderr();
  bus.portIn(0x378);
  bus.portIn(0x379);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "fenk: /a is held; LPT1 reaches nothing until the A key comes back to it\n");
  EXPECT_FALSE(bus.claimBase(888, error));
  EXPECT_EQ(error, "/a is held");
  machine.refuse["/a"] = false;
  bus.portIn(0x278);
  bus.portIn(0x378);
  EXPECT_EQ(machine.events, (Events{"/a claim", "/a claim", "/a claim"}));
  EXPECT_TRUE(bus.claimBase(888, error));
}

TEST(PortBus, WithoutTheMachinesPortsADeviceIsRefusedAndAutoSimulates) {
  ScreenModel screen;
  PortBus bus{screen};
  std::string error;
  EXPECT_FALSE(bus.configure("888=/dev/parport0", "", error));
  EXPECT_EQ(error,
            "FENK_PORT: \"/dev/parport0\" is a device, and this edition reaches no parallel port");
  EXPECT_NE(bus.simulatedAdapter(888), nullptr);
  EXPECT_TRUE(bus.configure("auto", "", error));
  EXPECT_NE(bus.simulatedAdapter(632), nullptr);
}

}  // namespace
}  // namespace fenk::platform
