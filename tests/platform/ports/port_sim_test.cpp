// The simulated adapter: register read-back, and status bit 3 following the edges
// of the cycle start, the trigger pulse and the retrieval handshake.
#include "platform/ports/port_sim.h"

#include <gtest/gtest.h>

namespace fenk::platform {
namespace {

struct SimFixture {
  std::int64_t now = 0;
  SimulatedAdapter sim{[this] { return now; }};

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
    f.sim.write(kControlRegister, static_cast<std::uint8_t>(v ^ 0xFF));
    EXPECT_EQ(f.sim.read(kDataRegister), v);
    EXPECT_EQ(f.sim.read(kControlRegister), v ^ 0xFF);
  }
  f.sim.write(kStatusRegister, 0xFF);
  EXPECT_EQ(f.status(), 0x77);
}

TEST(SimulatedAdapter, AnswersAfterTheCycleStartAndStopsOnTheHandshake) {
  SimFixture f;
  f.sim.setTiming({3, 0});
  f.data(0xCA);
  f.data(0x0A);  // D6 and D7 fall together: only the preparation
  EXPECT_FALSE(f.sim.armed());
  f.data(0x4A);
  f.data(0x0A);
  EXPECT_TRUE(f.sim.armed());
  EXPECT_EQ(f.status(), 0x77);
  f.now = 2;
  EXPECT_EQ(f.status(), 0x77);
  f.now = 3;
  EXPECT_EQ(f.status(), 0x7F);
  f.now = 100;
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
  f.sim.setTiming({5, 0});
  f.startCycle();
  f.now = 4;
  f.data(0x02);  // D3 low, held
  f.data(0x0A);
  f.data(0x0A);  // D5 low (it was)
  f.data(0x2A);  // D5 high: the trigger
  f.now = 8;
  EXPECT_EQ(f.status(), 0x77);
  f.now = 9;
  EXPECT_EQ(f.status(), 0x7F);
  EXPECT_EQ(f.sim.triggers(), 1);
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
