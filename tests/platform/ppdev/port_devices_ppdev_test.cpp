// SPDX-License-Identifier: GPL-3.0-or-later
// The machine's parallel ports as PpdevDevices reads them, on a /proc and /sys tree of
// a PC whose firmware numbers its ports against their addresses (parport0 at 0x278,
// parport1 at 0x378): the list, FENK_PORT=auto over it, printer routes on a port that
// FENK_PORT names, and who holds a printer's port.
#include "platform/ppdev/port_devices_ppdev.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/ports/port_bus.h"
#include "platform/ppdev/fake_ppdev.h"
#include "platform/screen/screen_model.h"
#include "support/test_files.h"

namespace fenk::platform {
namespace {

namespace fs = std::filesystem;

class PpdevDevicesTest : public testing::Test {
 protected:
  PpdevDevicesTest() : root(test::freshFolder("fenk-parport")) {
    addPort(0, 632, "00:03");
    addPort(1, 888, "00:04");
    // Beside the ports the kernel keeps the defaults of new ones, and lists no port.
    fs::create_directories(root / "proc/sys/dev/parport/default");
    test::spit(root / "proc/sys/dev/parport/default/timeslice", "200\n");
    auto& d = fake.devices;
    d["/dev/parport0"] = {.major = 99, .minor = 0};
    d["/dev/parport1"] = {.major = 99, .minor = 1};
    d["/dev/lp0"] = {.major = 6, .minor = 0};
    d["/dev/lp1"] = {.major = 6, .minor = 1};
    d["/dev/null"] = {.major = 1, .minor = 3};
    d["prints.prn"] = {.major = 0};
  }
  ~PpdevDevicesTest() override { fs::remove_all(root); }

  // parportN at `base`, its hardware device pnp0/`pnp`, with its ppdev and lp nodes.
  void addPort(int n, int base, const std::string& pnp) {
    const fs::path proc = root / "proc/sys/dev/parport" / ("parport" + std::to_string(n));
    fs::create_directories(proc / "devices");
    test::spit(proc / "base-addr", std::to_string(base) + "\t0\n");
    test::spit(proc / "modes", "PCSPP,TRISTATE\n");
    test::spit(proc / "devices/active", "none\n");
    const fs::path device = root / "sys/devices/pnp0" / pnp;
    fs::create_directories(device / "ppdev" / ("parport" + std::to_string(n)));
    for (const char* major : {"99", "6"}) {
      const fs::path node = root / "sys/dev/char" / (std::string(major) + ":" + std::to_string(n));
      fs::create_directories(node);
      fs::create_symlink(device, node / "device");
    }
  }
  void holder(int n, const std::string& name) {
    test::spit(root / "proc/sys/dev/parport" / ("parport" + std::to_string(n)) / "devices/active",
               name + "\n");
  }

  fs::path root;
  FakePpdev fake;
  PpdevDevices devices{fake, root.string()};
  ScreenModel screen;
  PortBus bus{screen, nullptr, &devices};
  std::string error;
};

TEST_F(PpdevDevicesTest, ListsThePortsInTheirNumberingWithBaseAndModes) {
  const auto ports = devices.ports();
  ASSERT_EQ(ports.size(), 2u);
  EXPECT_EQ(ports[0].device, "/dev/parport0");
  EXPECT_EQ(ports[0].base, 632);
  EXPECT_EQ(ports[1].device, "/dev/parport1");
  EXPECT_EQ(ports[1].base, 888);
  EXPECT_EQ(ports[1].modes, "PCSPP,TRISTATE");
}

TEST_F(PpdevDevicesTest, AutoGivesEachBaseThePortAtItsAddress) {
  ASSERT_TRUE(bus.configure("auto", "", error)) << error;
  EXPECT_EQ(bus.devicePath(888), "/dev/parport1");
  EXPECT_EQ(bus.devicePath(632), "/dev/parport0");
  EXPECT_EQ(bus.devicePath(956), "") << "no port at 0x3BC: simulated";
  EXPECT_NE(bus.simulatedAdapter(956), nullptr);

  // A machine without ports simulates all three, and says so.
  fs::remove_all(root / "proc");
  testing::internal::CaptureStderr();
  ASSERT_TRUE(bus.configure("auto", "", error)) << error;
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "fenk: FENK_PORT=auto: the machine has no parallel port at 888, 632 or 956; all "
            "three are simulated\n");
  EXPECT_EQ(bus.devicePath(888), "");
}

TEST_F(PpdevDevicesTest, PrinterRouteOnAPortThatABaseIsGivenIsRefused) {
  struct Case {
    const char* ports;
    std::array<std::string, 3> routes;
    const char* error;  // "" when the routes are accepted
  } cases[] = {
      {"auto",
       {"", "/dev/lp1", ""},
       "FENK_LPT2=/dev/lp1 prints on the parallel port that FENK_PORT gives to 888 "
       "(/dev/parport1): a dump would wait for as long as fenk holds that port"},
      {"888=/dev/parport0,632=/dev/parport1",
       {"/dev/lp0", "", ""},
       "FENK_LPT1=/dev/lp0 prints on the parallel port that FENK_PORT gives to 888 "
       "(/dev/parport0): a dump would wait for as long as fenk holds that port"},
      {"888=/dev/parport1", {"/dev/lp0", "prints.prn", "|lp -o raw"}, ""},
      {"auto", {"/dev/null", "", ""}, ""},
      {"sim", {"/dev/lp0", "/dev/lp1", ""}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ports);
    ASSERT_TRUE(bus.configure(c.ports, "", error)) << error;
    error.clear();
    EXPECT_EQ(bus.checkPrinterRoutes(c.routes, error), *c.error == '\0');
    EXPECT_EQ(error, c.error);
  }
}

TEST_F(PpdevDevicesTest, PrinterPortIsHeldWhileAnotherProgramHasIt) {
  EXPECT_FALSE(devices.printerPortHeld("/dev/lp1"));
  holder(1, "lp");
  EXPECT_FALSE(devices.printerPortHeld("/dev/lp1")) << "the printer driver itself";
  holder(1, "ppdev1");
  EXPECT_TRUE(devices.printerPortHeld("/dev/lp1"));
  EXPECT_FALSE(devices.printerPortHeld("/dev/lp0")) << "the other port is free";
  EXPECT_FALSE(devices.printerPortHeld("prints.prn"));
}

}  // namespace
}  // namespace fenk::platform
