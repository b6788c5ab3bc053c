// SPDX-License-Identifier: GPL-3.0-or-later
// fenk-make-examples FOLDER: writes the example waveform pairs into FOLDER through the
// program's own pair writer: something to look at in an edition whose acquisitions
// return zeros. The signals are made here, from formulas and a seeded generator, so
// every build writes the same bytes.
//
//   SINE     a 2.5 kHz sine, 4 V peak to peak, 500 kHz, 8K
//   RINGING  a 1 kHz square wave whose edges ring at 50 kHz, 500 kHz, 8K (SINE's rate
//            and length, so the two make a two-channel session or CSV)
//   AMWAVE   a 20 kHz carrier, 80 % amplitude-modulated by 100 Hz, 200 kHz, 32K: the
//            envelope shows once the window is widened
//   STEP     a noisy step of 3 V (−1.5 V to +1.5 V), a first-order rise of 0.8 ms, 50 kHz, 4K
//   LOGGING  a slow logging run, 10 s per sample (the host clock at 10), 4K: a warm-up
//            drift with a slow swing and sensor noise
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iostream>
#include <numbers>
#include <string>

#include "pair_files.h"
#include "signal_scaling.h"
#include "state/number_text.h"

namespace {

using fenk::convert::Pair;

// splitmix64: a small generator whose sequence is the same everywhere.
class Noise {
 public:
  explicit Noise(std::uint64_t seed) : state_(seed) {}
  // Uniform in [0, 1).
  double uniform() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) * 0x1.0p-53;
  }
  // Normal with mean 0 and deviation 1 (Box and Muller).
  double gauss() {
    const double u = 1.0 - uniform();
    const double v = uniform();
    return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * std::numbers::pi * v);
  }

 private:
  std::uint64_t state_;
};

struct Example {
  const char* name;
  const char* description;
  std::int16_t fullScaleVolts;
  std::int64_t timeTicks;  // time per sample in ten-thousandths of a millisecond
  std::int16_t bufferLast;
  std::function<double(double t, Noise&)> volts;  // at t seconds
};

Pair makePair(const Example& e) {
  Pair pair;
  pair.description = e.description;
  pair.settings.fullScaleVolts = e.fullScaleVolts;
  pair.settings.timePerSample = fenk::state::Fixed4::fromRaw(e.timeTicks);
  pair.settings.bufferLast = e.bufferLast;
  pair.settings.stopMode = fenk::state::kFalse;
  pair.graticuleOn = 1;
  Noise noise(0xF3A7 + static_cast<std::uint64_t>(e.bufferLast));
  const double step_s = static_cast<double>(e.timeTicks) * 1e-7;
  for (int k = 0; k <= e.bufferLast; ++k) {
    const double v = e.volts(k * step_s, noise);
    const int s = fenk::state::roundHalfEven(128.0 + v * 256.0 / e.fullScaleVolts);
    pair.samples.push_back(static_cast<std::uint8_t>(std::clamp(s, 0, 255)));
  }
  return pair;
}

const double kPi = std::numbers::pi;

const Example kExamples[] = {
    {"SINE", "Sine 2.5 kHz 4 V peak to peak", 5, 20, 8191,
     [](double t, Noise&) { return 2.0 * std::sin(2 * kPi * 2500 * t); }},
    {"RINGING", "Square 1 kHz ringing at 50 kHz", 10, 20, 8191,
     [](double t, Noise&) {
       const double period = 1e-3;
       const double phase = std::fmod(t, period);
       const bool high = phase < period / 2;
       const double sinceEdge = high ? phase : phase - period / 2;
       const double level = high ? 3.0 : -3.0;
       // Each edge overshoots and rings down with a 20 us time constant.
       return level + (high ? 1.8 : -1.8) * std::exp(-sinceEdge / 20e-6) *
                          std::cos(2 * kPi * 50e3 * sinceEdge);
     }},
    {"AMWAVE", "AM 20 kHz carrier 100 Hz 80 %", 2, 50, 32766,
     [](double t, Noise&) {
       return 0.5 * (1.0 + 0.8 * std::sin(2 * kPi * 100 * t)) * std::sin(2 * kPi * 20e3 * t);
     }},
    {"STEP", "Noisy step of 3 V rising 0.8 ms", 5, 200, 4095,
     [](double t, Noise& n) {
       const double t0 = 5e-3;  // sample 250
       const double rise = t < t0 ? 0.0 : 1.0 - std::exp(-(t - t0) / 0.8e-3);
       return -1.5 + 3.0 * rise + 0.12 * n.gauss();
     }},
    {"LOGGING", "Logging run 10 s per sample", 10, 100'000'000, 4095,
     [](double t, Noise& n) {
       const double hours = t / 3600.0;
       return -2.0 + 5.0 * (1.0 - std::exp(-hours / 2.5)) + 0.6 * std::sin(2 * kPi * hours / 4.0) +
              0.03 * n.gauss();
     }},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: fenk-make-examples FOLDER\n";
    return 2;
  }
  const std::string folder = argv[1];
  fenk::convert::ToolPlatform tool;
  for (const Example& e : kExamples) {
    std::string error;
    if (!fenk::convert::writePair(tool, folder + "/" + e.name, makePair(e), error)) {
      std::cerr << "fenk-make-examples: " << folder << "/" << e.name << ": " << error << "\n";
      return 1;
    }
  }
  return 0;
}
