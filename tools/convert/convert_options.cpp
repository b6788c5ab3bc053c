// SPDX-License-Identifier: GPL-3.0-or-later
// fenk-convert's command line.
#include "convert_options.h"

#include <iostream>

#include "code_page.h"
#include "platform/command_texts.h"
#include "sigrok_files.h"
#include "state/scope_state.h"

namespace fenk::convert {

namespace {

// Writes the text to standard output only; parseOptions then answers false and main ends with
// kDone, so a run that asks for help never reaches the check for missing files.
void printHelp() {
  std::cout <<
      R"(Usage: fenk-convert [OPTIONS] INPUT [INPUT2] OUTPUT

Converts fenk's waveform pairs (NAME.DSC with NAME.WAV) to and from the formats other
programs read. The kind of each side comes from its name:

  NAME, NAME.DSC   a waveform pair (in or out); a NAME.WAV that is no RIFF file names
                   the pair too
  X.sr             a sigrok session: one analog channel per pair, in volts (in or out;
                   in, logic channels too)
  X.csv            CSV, a header "time_s,ch1_V", then time in seconds and volts (in or out)
  X.png            the screen fenk shows with the pair loaded (out)
  X.wav            WAV audio, when it is a RIFF file (in: any sample format; out: 8-bit,
                   the description as its title)
  X.flac, X.ogg    other audio libsndfile reads (in); audio's full range is -1 ... +1 V
  X.*              any other file libsigrok reads, found by its contents or named with
                   --input-format (in)

A pair is made from the first analog channel of its input (the first logic one when it
has none, or --channel's), from its first 32767 values (or the part --start and
--length choose). Two inputs are two pairs shown as channels 1 and 2: a session or
CSV with two channels (of one time per sample and one length), or a PNG with both
traces.

Scaling: sample s of a pair with full scale F volts is (s - 128) * F / 256 volts (the
centre line is 0 V, the plot spans -F/2 ... +F/2); sample k lies at
k * timePerSample / 1000 seconds, and the sample rate is 1000 / timePerSample Hz.

Options:
  --full-scale V      full scale in volts, 1, 2, 5, 10, 20 or 50: into a pair, the
                      range the data is quantised against (default: the smallest that
                      holds the data); out of a pair, instead of the pair's own
  --description TEXT  the description of a new pair (default: the input's file name)
  --raw               CSV with fenk's counts 0 ... 255 in place of volts (out), or CSV
                      whose values are counts (in)
  --channel N|NAME    the channel of an input with several: its number from 1 among
                      the CSV columns of values, a session's analog channels (its logic
                      channels when it has none) or audio channels; or its name, of
                      either kind (D0 say: a logic channel's 0 and 1 become the ends of
                      the pair's range). Default: the first
  --start TIME        the part of the input from TIME on (seconds, or 10ms, 250us ...;
                      default 0)
  --length TIME       the part's length (default: to the input's end, at most the
                      32767 samples of the largest pair)
  --scale N           PNG pixels per screen pixel, 1 ... 16 (default 1: 640 x 350)
  --input-format ID[:KEY=VALUE...]
                      the libsigrok input module and its options, as sigrok-cli -I
                      (raw_analog:samplerate=48000:format=S16_LE, say)
  --force             replace an existing OUTPUT
  -h, --help          this text
  -V, --version       the version

Exit status: 0 done, 1 a file could not be read or written, 2 bad usage.
)";
  // The text above is the same for each build and lists X.sr among the formats, so a build without
  // libsigrok has to take that back here.
  if (!haveSigrok())
    std::cout << "\nThis fenk-convert was built without libsigrok: sigrok sessions (.sr) and the "
                 "other\nformats of libsigrok are not available.\n";
}

// Gives an option's value from "--opt=value" or from the next word. `i` is the caller's loop
// index, by reference: moving it past the word taken keeps parseOptions from reading that word
// again as a file or an option. The next word is taken whatever it looks like, so in
// "--description --raw" the description is "--raw".
std::string requireValue(int& i, int argc, char** argv, const std::string& option,
                         std::optional<std::string> inlineValue) {
  // An inline value counts even when empty: "--description=" gives "", not the next word, and the
  // caller decides whether that is allowed.
  if (inlineValue) return *inlineValue;
  if (i + 1 >= argc) throw UsageError{option + " needs a value"};
  return argv[++i];
}

// std::stoi allows blanks and a sign in front, so "-3" comes back as -3: the range is the caller's
// to check.
int wholeNumber(const std::string& text, const std::string& option) {
  std::size_t used = 0;
  int v = 0;
  try {
    v = std::stoi(text, &used);
  } catch (...) {
    // Text without digits and a number too large for an int both throw; both end as "is no number"
    // below.
    used = 0;
  }
  // stoi stops at the first character it can't use: "5V" gives 5 with `used` 1 of 2 characters,
  // and is refused.
  if (used == 0 || used != text.size())
    throw UsageError{option + ": \"" + text + "\" is no number"};
  return v;
}

}  // namespace

// Works from left to right: a repeated option replaces its earlier value, and a bad option before
// --help throws before the help is reached. `o` may be partly filled when this throws or returns
// false.
bool parseOptions(int argc, char** argv, Options& o) {
  bool onlyFiles = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // A lone "-" and an empty argument count as files; their number is checked later, in run.
    if (onlyFiles || arg.size() < 2 || arg[0] != '-') {
      o.files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      onlyFiles = true;
      continue;
    }
    std::optional<std::string> inlineValue;
    // Splits at the first "=" only, so "--input-format=raw_analog:samplerate=48000" keeps
    // "raw_analog:samplerate=48000" whole. The value is copied before `arg` is cut down to the
    // bare name that the comparisons below expect.
    if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      inlineValue = arg.substr(eq + 1);
      arg.resize(eq);
    }
    if (arg == "-h" || arg == "--help") {
      printHelp();
      return false;
    }
    if (arg == "-V" || arg == "--version") {
      std::cout << platform::versionText("fenk-convert", sigrokVersion() + "\n");
      return false;
    }
    if ((arg == "--raw" || arg == "--force") && inlineValue)
      throw UsageError{arg + " takes no value"};
    if (arg == "--raw") {
      o.raw = true;
    } else if (arg == "--force") {
      o.force = true;
    } else if (arg == "--full-scale") {
      const int v = wholeNumber(requireValue(i, argc, argv, arg, inlineValue), arg);
      bool known = false;
      // Compared as an int, before the narrowing below: 65537 would otherwise turn into 1 and
      // pass.
      for (auto step : state::voltsStepTable) known = known || step == v;
      if (!known) throw UsageError{"--full-scale is one of 1, 2, 5, 10, 20 and 50 volts"};
      o.fullScale = static_cast<std::int16_t>(v);
    } else if (arg == "--description") {
      // The text is the host's (UTF-8); fenk shows a description in code page 437, so
      // it is kept in that, and its characters are counted there.
      const std::string d = requireValue(i, argc, argv, arg, inlineValue);
      if (d.empty()) throw UsageError{"--description is empty"};
      // The cast matters where char is signed: the bytes of UTF-8 letters would be negative there
      // and count as below 0x20.
      for (char c : d)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
          throw UsageError{"--description holds a control character"};
      std::string shown = toCodePage437(d);
      // A text given here is refused when too long, while one taken from a file name or title is
      // cut to fit.
      if (shown.size() > kDescriptionMax)
        throw UsageError{"--description holds at most 60 characters, as fenk's does"};
      o.description = std::move(shown);
    } else if (arg == "--channel") {
      const std::string v = requireValue(i, argc, argv, arg, inlineValue);
      ChannelChoice choice;
      if (!v.empty() && v.find_first_not_of("0123456789") == std::string::npos) {
        // More than six digits become 0 and fail the next check, so stoi can't overflow.
        const int n = v.size() > 6 ? 0 : std::stoi(v);
        if (n < 1) throw UsageError{"--channel is a whole number from 1, or a channel's name"};
        choice.number = static_cast<std::size_t>(n);
      } else if (v.empty() || v[0] == '-') {
        // A leading "-" is most likely the next option, taken as the value because the channel was
        // left out.
        throw UsageError{"--channel is a whole number from 1, or a channel's name"};
      } else {
        // Just one of number and name is set; the CSV reader goes by the name when it isn't empty.
        choice.name = v;
      }
      o.channel = std::move(choice);
    } else if (arg == "--start" || arg == "--length") {
      const std::string v = requireValue(i, argc, argv, arg, inlineValue);
      const auto t = timeOfText(v);
      // A start of 0 is the default and allowed; a length of 0 would leave no samples.
      if (!t || (arg == "--length" && *t == 0))
        throw UsageError{arg + (arg == "--start" ? " is a time from 0" : " is a time above 0") +
                         ": seconds, or with a unit s, ms, us or ns (10ms, 2s), not \"" + v + "\""};
      if (arg == "--start")
        o.part.start_s = *t;
      else
        o.part.length_s = *t;
    } else if (arg == "--scale") {
      const int v = wholeNumber(requireValue(i, argc, argv, arg, inlineValue), arg);
      if (v < 1 || v > 16) throw UsageError{"--scale is a whole number 1 ... 16"};
      o.scale = v;
    } else if (arg == "--input-format") {
      o.inputFormat = requireValue(i, argc, argv, arg, inlineValue);
      // An empty format means "not given" to readInput, so it can't be accepted as a value; a
      // leading ":" would be options without a module.
      if (o.inputFormat.empty() || o.inputFormat[0] == ':')
        throw UsageError{"--input-format names a libsigrok input module"};
    } else {
      // `arg` has lost any "=value" by now: "--foo=3" is reported as '--foo'.
      throw UsageError{"unknown option '" + arg + "'"};
    }
  }
  return true;
}

}  // namespace fenk::convert
