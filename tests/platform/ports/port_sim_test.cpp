// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated adapter: register read-back, status bit 3 following the edges of the
// cycle start, the trigger pulse and the retrieval handshake, and the answer time that
// the acquisition with the settings it follows gives, held between its shortest and
// longest, on the clock it is given.
#include "platform/ports/port_sim.h"

#include <gtest/gtest.h>

#include "platform/ports/port_bus.h"
#include "platform/screen/screen_model.h"
#include "state/scope_state.h"

namespace fenk::platform {
namespace {

class StepTime final : public TimeSource {
 public:
  LocalTime now() const override { return {}; }
  std::int64_t monotonic_ms() const override { return us / 1000; }
  std::int64_t monotonic_us() const override { return us; }
  std::int64_t us = 0;
};

struct SimFixture {
  StepTime time;
  Clock clock{time};
  SimulatedAdapter sim{&clock};
  // The clock, in milliseconds.
  void at(std::int64_t ms) { time.us = ms * 1000; }

  void data(std::uint8_t v) { sim.write(kDataRegister, v); }
  // The cycle start from the idle state: D1 up, D6 and D7 down, then a D6 pulse.
  void startCycle() {
    data(0xCA);
    data(0x0A);
    data(0x4A);
    data(0x0A);
  }
  std::uint8_t status() { return sim.read(kStatusRegister); }
};

TEST(SimulatedAdapter, DataAndControlReadBackAndStatusIgnoresWrites) {
  SimFixture f;
  EXPECT_EQ(f.sim.read(kDataRegister), 0x00);
  EXPECT_EQ(f.sim.read(kControlRegister), 0x0C);
  for (int v : {0x00, 0x5A, 0xFF}) {
    f.sim.write(kDataRegister, static_cast<std::uint8_t>(v));
    EXPECT_EQ(f.sim.read(kDataRegister), v);
  }
  f.sim.write(kStatusRegister, 0xFF);
  EXPECT_EQ(f.status(), 0x77);
}

// The answers the port lab's guest gives through the ppdev driver and fenk's backend
// (tests/portlab): the four line bits and the direction bit kept, bits 4, 6 and 7
// read 0, and data lines in reverse read high.
TEST(SimulatedAdapter, ControlAndDataAnswerAsThePpdevDriver) {
  struct Case {
    std::uint8_t control, controlRead, dataRead;
  };
  for (const Case& c : {Case{0x0C, 0x0C, 0x5A}, Case{0x02, 0x02, 0x5A}, Case{0x10, 0x00, 0x5A},
                        Case{0x16, 0x06, 0x5A}, Case{0xC1, 0x01, 0x5A}, Case{0x2C, 0x2C, 0xFF},
                        Case{0x21, 0x21, 0xFF}, Case{0xFF, 0x2F, 0xFF}, Case{0x00, 0x00, 0x5A}}) {
    SCOPED_TRACE(static_cast<int>(c.control));
    SimFixture f;
    f.data(0x5A);
    f.sim.write(kControlRegister, c.control);
    EXPECT_EQ(f.sim.read(kControlRegister), c.controlRead);
    EXPECT_EQ(f.sim.read(kDataRegister), c.dataRead);
    EXPECT_EQ(f.status(), 0x77);
  }
}

TEST(SimulatedAdapter, AnswersAfterTheCycleStartAndStopsOnTheHandshake) {
  SimFixture f;
  f.sim.setTiming({3000, 0, 3000});
  f.data(0xCA);
  f.data(0x0A);  // D6 and D7 fall together: only the preparation
  EXPECT_FALSE(f.sim.armed());
  f.data(0x4A);
  f.data(0x0A);
  EXPECT_TRUE(f.sim.armed());
  EXPECT_EQ(f.status(), 0x77);
  f.at(2);
  EXPECT_EQ(f.status(), 0x77);
  f.at(3);
  EXPECT_EQ(f.status(), 0x7F);
  f.at(100);
  EXPECT_EQ(f.status(), 0x7F) << "stays set until the handshake";
  f.data(0x08);  // D1 low
  EXPECT_EQ(f.status(), 0x7F);
  f.data(0x88);  // D7 high
  EXPECT_EQ(f.status(), 0x77);
  EXPECT_FALSE(f.sim.armed());
  // The re-arm after a retrieval in START mode pulses D6 with D1 low: no cycle.
  f.data(0xC8);
  f.data(0x88);
  EXPECT_FALSE(f.sim.armed());
  EXPECT_EQ(f.sim.cycleStarts(), 1);
  EXPECT_EQ(f.sim.stops(), 1);
}

TEST(SimulatedAdapter, TriggerPulseStartsTheWaitAgain) {
  SimFixture f;
  f.sim.setTiming({5000, 0, 5000});
  f.startCycle();
  f.at(4);
  f.data(0x02);  // D3 low, held
  f.data(0x0A);
  f.data(0x0A);  // D5 low (it was)
  f.data(0x2A);  // D5 high: the trigger
  f.at(8);
  EXPECT_EQ(f.status(), 0x77);
  f.at(9);
  EXPECT_EQ(f.status(), 0x7F);
  EXPECT_EQ(f.sim.triggers(), 1);
}

TEST(SimulatedAdapter, AnswersAfterItsAcquisitionHeldBetweenShortestAndLongest) {
  struct Case {
    const char* name;
    bool told;  // settings given
    std::int16_t bufferLast;
    std::int64_t timePerSample_raw;  // tenths of a microsecond
    std::int64_t acquires_us;
    std::int64_t answers_us;
  };
  const Case cases[] = {
      {"4K at 1 µs per sample", true, 4095, 10, 4096, 4096},
      {"4K at 2 µs per sample", true, 4095, 20, 8192, 8192},
      {"32K at 1 µs per sample", true, 32766, 10, 32767, 32767},
      {"32K at 1.5 µs: the half microsecond dropped", true, 32766, 15, 49150, 49150},
      {"no settings told: the shortest, 1 ms", false, 0, 0, 0, 1000},
      {"a negative time per sample counts as none", true, 4095, -10, 0, 1000},
      {"32K at 1 ms per sample: the longest, 1 s", true, 32766, 10000, 32767000, 1000000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimFixture f;
    state::ChannelSettings settings;
    settings.bufferLast = c.bufferLast;
    settings.timePerSample = state::Fixed4::fromRaw(c.timePerSample_raw);
    if (c.told) f.sim.setSimulationSettings(&settings);
    EXPECT_EQ(f.sim.acquisitionTime_us(), c.acquires_us);
    EXPECT_EQ(f.sim.answerTime_us(), c.answers_us);
    f.time.us = 500;
    f.startCycle();
    f.time.us = 500 + c.answers_us - 1;
    EXPECT_EQ(f.status(), 0x77);
    f.time.us = 500 + c.answers_us;
    EXPECT_EQ(f.status(), 0x7F);
  }
}

TEST(SimulatedAdapter, WithoutAClockOnlyATimingOfNoTimeAnswers) {
  SimulatedAdapter sim;
  for (std::uint8_t v : {0xCA, 0x0A, 0x4A, 0x0A}) sim.write(kDataRegister, v);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(sim.read(kStatusRegister), 0x77);
  sim.setTiming({0, 0});
  EXPECT_EQ(sim.read(kStatusRegister), 0x7F);
}

TEST(SimulatedAdapter, FollowsTheSettingsAsTheyChange) {
  SimFixture f;
  state::ChannelSettings settings;
  settings.bufferLast = 4095;
  settings.timePerSample = state::Fixed4::fromRaw(20);
  f.sim.setSimulationSettings(&settings);
  f.startCycle();
  EXPECT_EQ(f.sim.answerTime_us(), 8192);
  settings.bufferLast = 8191;  // a new buffer size, after the adapter was armed
  EXPECT_EQ(f.sim.answerTime_us(), 16384);
  f.time.us = 16383;
  EXPECT_EQ(f.status(), 0x77);
  f.time.us = 16384;
  EXPECT_EQ(f.status(), 0x7F);
}

TEST(SimulatedAdapter, TheBusGivesEveryAdapterItsClockAndTheSettings) {
  ScreenModel screen;
  StepTime time;
  Clock clock{time};
  PortBus bus{screen, &clock};
  state::ChannelSettings settings;
  settings.bufferLast = 4095;
  settings.timePerSample = state::Fixed4::fromRaw(20);
  bus.setSimulationSettings(&settings);
  std::string error;
  ASSERT_TRUE(bus.configure("632=sim", "", error)) << error;  // new adapters keep them
  for (const auto& port : kParallelPorts)
    EXPECT_EQ(bus.simulatedAdapter(port.base)->answerTime_us(), 8192);
  for (int v : {0xCA, 0x0A, 0x4A, 0x0A}) bus.portOut(632, v);
  time.us = 8191;
  EXPECT_EQ(bus.portIn(633), 0x77);
  time.us = 8192;
  EXPECT_EQ(bus.portIn(633), 0x7F);
}

TEST(SimulatedAdapter, CanBeMadeToAnswerAfterSomeReads) {
  SimFixture f;
  f.sim.setTiming({0, 2});
  EXPECT_EQ(f.status(), 0x77) << "not armed";
  f.startCycle();
  EXPECT_EQ(f.status(), 0x77);
  EXPECT_EQ(f.status(), 0x77);
  EXPECT_EQ(f.status(), 0x7F);
}

TEST(SimulatedAdapter, CountsTheHostClockPulses) {
  SimFixture f;
  f.startCycle();
  for (int i = 0; i < 3; ++i) {
    f.data(0x0A);  // D2 low
    f.data(0x0E);  // D2 high
  }
  EXPECT_EQ(f.sim.clockPulses(), 3);
}

}  // namespace
}  // namespace fenk::platform
