// SPDX-License-Identifier: GPL-3.0-or-later
// The channel and the part of an input that fenk-convert reads.
#include "input_selection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace fenk::convert {

namespace {

// Within this share of a step a value counts as at a bound of the part, so that a
// time printed to a few decimals meets the bound it was meant to.
constexpr double kBoundShare = 1e-6;

// The first index at or after time `t` at the rate: a value lying within a millionth
// of a step before it counts as at it.
std::uint64_t indexAtOrAfter(double t, double rate_hz) {
  // Without the share taken off, rounding up would pass over the intended sample: 0.3333334 s at 3
  // Hz gives 1.0000002, which must become index 1, not 2.
  const double at = std::ceil(t * rate_hz - kBoundShare);
  // The cap comes before the cast because converting a double beyond the integer's range is
  // undefined.
  return at <= 0 ? 0 : static_cast<std::uint64_t>(std::min(at, 1e18));
}

}  // namespace

std::optional<double> timeOfText(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // strtod needs a terminating null, which a string_view does not promise.
  const std::string t(text);
  if (t.empty() || t.front() == ' ') return std::nullopt;
  char* end = nullptr;
  const double number = std::strtod(t.c_str(), &end);
  if (end == t.c_str()) return std::nullopt;
  std::string unit(end);
  while (!unit.empty() && unit.front() == ' ') unit.erase(0, 1);
  // Either sign takes two bytes in UTF-8, hence the replacement of two, so that one comparison
  // with "us" serves all spellings.
  for (const char* micro : {"\xC2\xB5", "\xCE\xBC"})  // MICRO SIGN, GREEK SMALL LETTER MU
    if (unit.rfind(micro, 0) == 0) unit.replace(0, 2, "u");
  // A bare number is in seconds; 0 marks an unknown unit, refused below. "5 ms" gives 5 * 1e-3 =
  // 0.005.
  const double scale = unit.empty() || unit == "s" ? 1
                       : unit == "ms"              ? 1e-3
                       : unit == "us"              ? 1e-6
                       : unit == "ns"              ? 1e-9
                                                   : 0;
  const double seconds = number * scale;
  if (scale == 0 || !std::isfinite(seconds) || seconds < 0 || std::isnan(number))
    return std::nullopt;
  return seconds;
}

std::string secondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g s", seconds);
  return text;
}

// A rate that is zero, negative or not finite is dropped, so the other methods need only test
// whether rate_hz_ holds a value before dividing by it.
PartTaker::PartTaker(const PartChoice& choice, std::optional<double> rate_hz)
    : choice_(choice), rate_hz_(rate_hz) {
  if (!rate_hz_ || !(*rate_hz_ > 0) || !std::isfinite(*rate_hz_)) {
    rate_hz_.reset();
    return;
  }
  first_ = indexAtOrAfter(choice.start_s, *rate_hz_);
  // The end is exclusive: start 0.5 s and length 0.25 s at 1000 Hz give indices 500 to 749. A
  // length shorter than a step still leaves one value.
  if (choice.length_s)
    end_ = std::max(first_ + 1, indexAtOrAfter(choice.start_s + *choice.length_s, *rate_hz_));
}

PartTaker::Verdict PartTaker::taken() {
  // The cut is noted only when a value beyond the limit arrives, so an input that exactly fills a
  // pair is not reported as cut.
  if (taken_ == kPairSamplesMax) {
    cut_ = true;
    stopped_ = true;
    return Verdict::Stop;
  }
  ++taken_;
  return Verdict::Take;
}

PartTaker::Verdict PartTaker::next() {
  if (stopped_) return Verdict::Stop;
  // Skipped values count too, which keeps the index equal to the position in the input.
  const std::uint64_t index = seen_++;
  if (index < first_) return Verdict::Skip;
  if (end_ && index >= *end_) {
    stopped_ = true;
    return Verdict::Stop;
  }
  const Verdict v = taken();
  if (v == Verdict::Take && rate_hz_) {
    if (taken_ == 1) firstTime_ = static_cast<double>(index) / *rate_hz_;
    lastTime_ = static_cast<double>(index) / *rate_hz_;
  }
  return v;
}

// Judges a value by its own time instead of its index; finish then treats the input as having a
// time base.
PartTaker::Verdict PartTaker::nextAt(double time_s) {
  byTime_ = true;
  if (stopped_) return Verdict::Stop;
  // On the second call, the first two times give the step, even if both values are skipped.
  if (seen_ == 1) step_ = time_s - lastSeenTime_;
  ++seen_;
  lastSeenTime_ = time_s;
  // The first value has no step yet and so no slack; times that do not rise get none either.
  const double slack = step_ && *step_ > 0 ? *step_ * kBoundShare : 0;
  if (time_s < choice_.start_s - slack) return Verdict::Skip;
  if (choice_.length_s && time_s >= choice_.start_s + *choice_.length_s - slack) {
    stopped_ = true;
    return Verdict::Stop;
  }
  const Verdict v = taken();
  if (v == Verdict::Take) {
    if (taken_ == 1) firstTime_ = time_s;
    lastTime_ = time_s;
  }
  return v;
}

// Serves values taken through next without a rate: called after a value is taken, it records the
// times that finish puts in its message, without selecting by them.
void PartTaker::noteTime(double time_s) {
  if (rate_hz_ || byTime_ || taken_ == 0) return;
  timesNoted_ = true;
  if (taken_ == 1) firstTime_ = time_s;
  lastTime_ = time_s;
}

// Call once the input has ended or a verdict was Stop. False comes with an error; true may come
// with a warning.
bool PartTaker::finish(const std::string& source, std::string& error,
                       std::vector<std::string>& warnings) {
  const bool timeBase = rate_hz_.has_value() || byTime_;
  if (choice_.timed() && !timeBase) {
    error = "it has no time base (no time column, no sample rate): --start and --length need one";
    return false;
  }
  if (taken_ == 0) {
    if (seen_ == 0) {
      error = "it holds no values";
    } else {
      // Indices start at 0, so 1000 values at 1000 Hz end at 0.999 s.
      const double last = rate_hz_ ? static_cast<double>(seen_ - 1) / *rate_hz_ : lastSeenTime_;
      error =
          "it ends at " + secondsText(last) + ", before --start " + secondsText(choice_.start_s);
    }
    return false;
  }
  if (cut_) {
    warnings.push_back(timeBase || timesNoted_
                           ? source + " holds more than a pair takes: the " +
                                 std::to_string(taken_) + " values from " +
                                 secondsText(firstTime_) + " to " + secondsText(lastTime_) +
                                 " are taken (--start TIME and --length TIME choose another part)"
                           : source + " holds more than a pair takes: its first " +
                                 std::to_string(taken_) + " values are taken");
    return true;
  }
  if (choice_.length_s && !stopped_ && timeBase) {
    // The input ended within the part: by index, before its last value; by time, more
    // than a step before its end.
    const double step = rate_hz_ ? 1 / *rate_hz_ : step_.value_or(0);
    const double end = choice_.start_s + *choice_.length_s;
    // With a step of 0.001 s and an end of 0.01 s, a last time of 0.009 s is complete, while 0.008
    // s warns.
    const bool short_ =
        rate_hz_ ? first_ + taken_ < *end_ : lastTime_ + step < end - step * kBoundShare;
    if (short_)
      warnings.push_back(source + " ends at " + secondsText(lastTime_) +
                         ", before the end of the part asked (" + secondsText(end) + "): its " +
                         std::to_string(taken_) + " values from " + secondsText(firstTime_) +
                         " are taken");
  }
  return true;
}

}  // namespace fenk::convert
