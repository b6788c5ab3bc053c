// SPDX-License-Identifier: GPL-3.0-or-later
// fenk-convert: waveform pairs to and from the formats other programs read. This
// unit reads the inputs, makes pairs of them and writes the output, never over one
// of the inputs; the command line is convert_options.h, the kinds of file
// convert_kinds.h, and fenk-convert(1) is the user's account of all three.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "audio_files.h"
#include "bounded_input.h"
#include "code_page.h"
#include "convert_kinds.h"
#include "convert_options.h"
#include "csv_files.h"
#include "output_files.h"
#include "pair_files.h"
#include "platform/command_texts.h"
#include "platform/process_start.h"
#include "platform/quit_signals.h"
#include "platform/storage/host_files.h"
#include "platform/storage/host_paths.h"
#include "plot_picture.h"
#include "session_checks.h"
#include "signal_scaling.h"
#include "sigrok_files.h"
#include "state/number_text.h"

namespace {

namespace fs = std::filesystem;
using namespace fenk;
using namespace fenk::convert;

void warn(const std::vector<std::string>& warnings) {
  for (const auto& w : warnings) std::cerr << "fenk-convert: warning: " << w << "\n";
}

// A text of the host (UTF-8) as a description fenk can show: in code page 437,
// printable, at most 60 characters; nullopt when nothing is left.
std::optional<std::string> descriptionOfText(const std::string& utf8) {
  std::string d = toCodePage437(utf8);
  for (char& c : d)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  if (d.size() > kDescriptionMax) d.resize(kDescriptionMax);
  if (d.empty()) return std::nullopt;
  return d;
}

// The input's file name as its description.
std::string descriptionOfName(const std::string& path) {
  return descriptionOfText(fs::path(path).filename().string()).value_or("fenk-convert");
}

// The title an audio file carries as its description; its file name when the title
// is blank.
std::string descriptionOfTitle(const std::string& title) {
  return descriptionOfText(title).value_or("fenk-convert");
}

// One input, read: a pair, or one channel of values to make a pair of.
struct Input {
  std::string path;
  Kind kind = Kind::Pair;
  std::optional<Pair> pair;
  std::optional<SigrokChannel> channel;
};

// The whole text of a CSV input, within its bound.
std::string csvInput(const std::string& path) {
  std::string text, error;
  if (!readBounded(path, kMaxCsvBytes, text, error)) throw FileError{path, error};
  return text;
}

Input readInput(ToolPlatform& tool, const std::string& path, Kind kind, const Options& o) {
  Input in{path, kind, std::nullopt, std::nullopt};
  std::vector<std::string> warnings;
  std::string error;
  switch (kind) {
    case Kind::Pair:
      in.pair = readPair(tool, pairName(path), error, warnings);
      break;
    case Kind::Csv: {
      in.channel.emplace();
      auto analog = readCsv(csvInput(path), o.raw, error, warnings, path, o.channel);
      if (analog && analog->values.size() > kMaxInputSamples) {
        analog.reset();
        error = tooManyValues();
      }
      if (analog)
        in.channel->analog = std::move(*analog);
      else
        in.channel.reset();
      break;
    }
    case Kind::Audio:
      if (o.inputFormat.empty()) {
        // libsndfile reads a file bounded as libsigrok's formats are, then its values.
        if (!sizeWithin(path, kMaxSigrokInputBytes, error)) throw FileError{path, error};
        auto audio = readAudio(path, o.channel, error);
        if (audio && audio->analog.values.size() > kMaxInputSamples) {
          audio.reset();
          error = tooManyValues();
        }
        if (audio) {
          in.channel.emplace();
          in.channel->analog = std::move(audio->analog);
          in.channel->title = std::move(audio->title);
        }
        break;
      }
      [[fallthrough]];
    case Kind::Session:
    case Kind::Other:
      if (kind == Kind::Session ? !checkSession(path, error)
                                : !sizeWithin(path, kMaxSigrokInputBytes, error))
        throw FileError{path, error};
      in.channel = readSigrok(path, kind == Kind::Session, o.inputFormat, o.channel, error);
      break;
    case Kind::Png:
      break;
  }
  if (in.channel && in.channel->analog.channels > 1 && !o.channel) {
    const std::string& name = in.channel->analog.channelName;
    warnings.push_back(path + " holds " + std::to_string(in.channel->analog.channels) +
                       " channels: the first" + (name.empty() ? "" : ", \"" + name + "\",") +
                       " is taken (--channel N takes another)");
  }
  warn(warnings);
  if (!in.pair && !in.channel) throw FileError{path, error};
  return in;
}

// The fenk member of a session as fenk's L reads a .DSC: at most its first
// kMaxDescriptionFileBytes, the rest as if the member ended there.
std::string ownDescriptionFile(const Input& in) {
  std::string text = *in.channel->fenkDsc;
  if (text.size() > kMaxDescriptionFileBytes) {
    text.resize(kMaxDescriptionFileBytes);
    warn({in.path + ": its fenk-1.dsc is longer than " + std::to_string(kMaxDescriptionFileBytes) +
          " bytes: read as if it ended there"});
  }
  return text;
}

// The pair an input makes: its own, or its channel quantised.
Pair pairOf(const Input& in, const Options& o) {
  std::vector<std::string> warnings;
  Pair pair;
  if (in.pair) {
    pair = *in.pair;
    if (o.description) pair.description = *o.description;
    return pair;
  }
  PairChoices choices{o.fullScale, o.description       ? *o.description
                                   : in.channel->title ? descriptionOfTitle(*in.channel->title)
                                                       : descriptionOfName(in.path)};
  const Analog& analog = in.channel->analog;
  // A session written by fenk-convert carries the pair's own settings; they hold while
  // the channel still has the pair's length and rate.
  std::optional<files::WaveformDescription> own =
      in.channel->fenkDsc ? files::parseDescriptionFile(ownDescriptionFile(in)) : std::nullopt;
  bool exact = false;
  const auto ownRate = own ? sessionRate(own->settings.timePerSample, exact) : std::nullopt;
  const bool ownHolds =
      own && ownRate && analog.rate_hz && static_cast<double>(*ownRate) == *analog.rate_hz &&
      analog.values.size() == static_cast<std::size_t>(own->settings.bufferLast) + 1;
  if (ownHolds && !choices.fullScaleVolts && own->settings.fullScaleVolts > 0)
    choices.fullScaleVolts = own->settings.fullScaleVolts;
  pair = pairOfAnalog(analog, choices, in.path, warnings);
  if (ownHolds) {
    pair.settings.timePerSample = own->settings.timePerSample;
    pair.settings.stopMode = own->settings.stopMode;
    pair.graticuleOn = own->graticuleOn;
    if (!o.description) pair.description = own->description;
  }
  warn(warnings);
  return pair;
}

// Writes `output` from the pairs: a pair through the program's own save, any other
// kind staged.
// The files a side names that exist: a pair's description and sample file, found as
// fenk finds them, or the file itself.
std::vector<std::string> filesOf(const std::string& path, Kind kind) {
  if (kind == Kind::Pair) return existingPairFiles(pairName(path));
  std::error_code ec;
  if (fs::exists(path, ec)) return {path};
  return {};
}

// Whether two paths name one file, after links: by device and inode, so that another
// name, another case or a link of the same file counts.
bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// A name beside `output` that names no file yet: the pair's name with a number in its
// last places, or the file's stem with "-N".
std::string freeNameBeside(const std::string& output, Kind out) {
  const std::string folder = platform::dirName(output);
  const auto beside = [&](const std::string& name) {
    return output.find('/') == std::string::npos ? name : platform::joinPath(folder, name);
  };
  for (int n = 1; n < 1000; ++n) {
    const std::string number = std::to_string(n);
    std::string name;
    if (out == Kind::Pair) {
      const std::string base = fs::path(pairName(output)).filename().string();
      name = base.substr(0, std::min(base.size(), 8 - number.size())) + number;
    } else {
      const fs::path p(output);
      name = p.stem().string() + "-" + number + p.extension().string();
    }
    if (filesOf(beside(name), out).empty()) return beside(name);
  }
  return "";
}

// Refuses an output that would replace one of the inputs, --force or not: a pair whose
// sample file is the WAV audio read, a link to an input, …
void refuseReplacingAnInput(const std::vector<std::string>& inputs, const std::vector<Kind>& kinds,
                            const std::string& output, Kind out) {
  for (const std::string& target : filesOf(output, out))
    for (std::size_t i = 0; i < inputs.size(); ++i)
      for (const std::string& source : filesOf(inputs[i], kinds[i])) {
        if (!sameFile(target, source)) continue;
        const std::string other = freeNameBeside(output, out);
        std::string text = out == Kind::Pair ? "the pair would replace " + target +
                                                   (target == source ? "" : ", which is " + source)
                                             : "it would replace " + source;
        text += ", an input; ";
        text += other.empty() ? "name another output" : "name another output, " + other + " say";
        throw FileError{output, text};
      }
}

int run(const Options& o) {
  if (o.files.size() < 2 || o.files.size() > 3)
    throw UsageError{o.files.size() < 2 ? "an INPUT and an OUTPUT are wanted"
                                        : "at most two inputs and one output"};
  const std::string& output = o.files.back();
  const std::vector<std::string> inputs(o.files.begin(), o.files.end() - 1);
  const Kind out = outputKind(output);
  std::vector<Kind> kinds;
  for (const auto& path : inputs) kinds.push_back(inputKind(path));

  checkKinds(inputs, kinds, output, out, o);

  refuseReplacingAnInput(inputs, kinds, output, out);

  ToolPlatform tool;
  if (!o.force && out == Kind::Pair) {
    const auto found = existingPairFiles(pairName(output));
    if (!found.empty()) {
      std::string names = found.front();
      if (found.size() > 1) names += " and " + found.back();
      throw FileError{output, "the pair would replace " + names + " (--force replaces them)"};
    }
  }
  if (!o.force && out != Kind::Pair && fs::exists(fs::symlink_status(output)))
    throw FileError{output, "exists (--force replaces it)"};

  std::vector<Input> read;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const ReadDeadline deadline(inputs[i]);
    read.push_back(readInput(tool, inputs[i], kinds[i], o));
  }

  std::vector<Pair> pairs;
  for (const auto& in : read) pairs.push_back(pairOf(in, o));
  if (o.fullScale && out != Kind::Pair)
    for (std::size_t i = 0; i < pairs.size(); ++i)
      if (read[i].pair) pairs[i].settings.fullScaleVolts = *o.fullScale;

  if ((out == Kind::Session || out == Kind::Csv || out == Kind::Audio) && pairs.size() == 2) {
    const auto& a = pairs[0].settings;
    const auto& b = pairs[1].settings;
    if (a.timePerSample != b.timePerSample)
      throw FileError{inputs[1], "its time per sample," + state::fixed4Text(b.timePerSample) +
                                     " ms, is not that of " + inputs[0] + "," +
                                     state::fixed4Text(a.timePerSample) + " ms"};
    if (a.bufferLast != b.bufferLast)
      throw FileError{inputs[1], "it holds " + std::to_string(b.bufferLast + 1) + " samples, " +
                                     inputs[0] + " " + std::to_string(a.bufferLast + 1)};
  }

  writeOutput(platform::systemHostFiles(), tool, output, out, pairs, o);
  return kDone;
}

}  // namespace

FENK_HOLD_QUIT_SIGNALS_FROM_THE_START();

int main(int argc, char** argv) {
  // A quit signal removes the staged files of the output being written.
  platform::endOnQuitSignals();
  platform::openClosedStandardStreams();
  platform::ignoreFileSizeSignal();
  try {
    Options o;
    if (!parseOptions(argc, argv, o)) return kDone;
    return run(o);
  } catch (const UsageError& e) {
    std::cerr << platform::usageErrorText("fenk-convert", e.text);
    return kBadUsage;
  } catch (const FileError& e) {
    std::cerr << "fenk-convert: " << e.file << ": " << e.text << "\n";
    return kFileFailed;
  } catch (const fs::filesystem_error& e) {
    // A name the host refuses to look at: too long, a loop of links, no permission.
    std::cerr << "fenk-convert: " << e.path1().string() << ": " << e.code().message() << "\n";
    return kFileFailed;
  } catch (const std::bad_alloc&) {
    std::cerr << "fenk-convert: not enough memory for the files given\n";
    return kFileFailed;
  }
}
