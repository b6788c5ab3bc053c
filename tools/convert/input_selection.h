// SPDX-License-Identifier: GPL-3.0-or-later
// What of an input fenk-convert reads: the channel (--channel, by number or by name)
// and the part (--start and --length, times from the input's first value).
//
// A pair holds at most kPairSamplesMax samples, so no reader keeps more values than
// that, and each stops reading once its part is complete: an input of any length
// costs the memory of one part. The part holds the values at and after --start and
// before --start + --length; without --length it runs to the input's end, and is cut
// to the first kPairSamplesMax values, with a warning that says what was taken and how
// to choose another part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fenk::convert {

// The most samples a pair holds: its largest buffer.
inline constexpr std::size_t kPairSamplesMax = 32767;

// --channel: a number from 1 among the channels of the kind a pair is made of (the
// analog ones when there are any, else the logic ones), or a channel's name.
struct ChannelChoice {
  std::size_t number = 0;  // 0 when the channel is named
  std::string name;
};

// --start and --length, in seconds.
struct PartChoice {
  double start_s = 0;
  std::optional<double> length_s;
  // Whether the part needs a time base: a start or a length was given.
  bool timed() const { return start_s > 0 || length_s.has_value(); }
};

// What the command line chose of every input.
struct InputChoices {
  std::optional<ChannelChoice> channel;
  PartChoice part;
};

// A time as --start and --length take it: seconds, or a number with a unit s, ms, us
// (or µs) or ns, with or without a blank between ("10ms", "2 s", "1.5"). nullopt for
// any other text, a negative time or one that is not finite.
std::optional<double> timeOfText(std::string_view text);

// A time in seconds for messages, to six significant digits: "0.743016 s".
std::string secondsText(double seconds);

// Which values of an input make the part, decided value by value in the input's
// order: by their index at a rate known before the first value, or by their times
// (a CSV time column) when no rate is. Then what was taken becomes warnings, or an
// error when the part is empty.
class PartTaker {
 public:
  enum class Verdict {
    Skip,  // before the part
    Take,  // in it
    Stop,  // after it: no later value is wanted, and reading can stop
  };

  // `rate_hz` nullopt: values by their times (nextAt), or, without times, from the
  // first value on (the part must then be untimed).
  PartTaker(const PartChoice& choice, std::optional<double> rate_hz);

  // The verdict on the next value by its index.
  Verdict next();
  // The verdict on the next value by its time, in seconds from the first value's.
  Verdict nextAt(double time_s);
  // For the messages of a taker without a rate that decides by index: the time of the
  // value just taken, in seconds from the first value's.
  void noteTime(double time_s);
  // The verdict Stop has been given: the rest of the input is not wanted.
  bool stopped() const { return stopped_; }
  // By index: how many of the next values lie before the part, so that a reader may
  // pass over them unread (passOver) rather than ask for each.
  std::uint64_t before() const { return seen_ < first_ ? first_ - seen_ : 0; }
  void passOver(std::uint64_t count) { seen_ += count; }

  // After the reading: warnings for a part cut to what a pair takes, or shorter than
  // --length asked; false with `error` when nothing was taken. `source` names the
  // input in the messages.
  bool finish(const std::string& source, std::string& error, std::vector<std::string>& warnings);

 private:
  Verdict taken();

  PartChoice choice_;
  std::optional<double> rate_hz_;
  std::uint64_t first_ = 0;           // by index: the first value of the part
  std::optional<std::uint64_t> end_;  // by index: the first value after it
  std::uint64_t seen_ = 0;            // values given a verdict
  std::size_t taken_ = 0;
  double firstTime_ = 0, lastTime_ = 0;  // of the values taken, from the first value
  double lastSeenTime_ = 0;              // by time: of the last value seen
  std::optional<double> step_;           // by time: the step between the first two
  bool byTime_ = false;                  // nextAt decided
  bool timesNoted_ = false;              // noteTime told the times
  bool stopped_ = false;
  bool cut_ = false;  // a value of the part came after kPairSamplesMax were taken
};

}  // namespace fenk::convert
