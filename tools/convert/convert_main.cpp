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
#include "input_selection.h"
#include "output_files.h"
#include "pair_files.h"
#include "platform/command_texts.h"
#include "platform/process_start.h"
#include "platform/quit_signals.h"
#include "platform/storage/dos_names.h"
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

// The warning for an input of several channels of which the first was taken.
std::string firstChannelTaken(const std::string& path, const Analog& a) {
  const std::string name = a.channelName.empty() ? "" : ", \"" + a.channelName + "\",";
  if (a.logicBeside > 0)
    return path + " holds " + std::to_string(a.channels) + " analog and " +
           std::to_string(a.logicBeside) + " logic channels: the first analog one" + name +
           " is taken (--channel takes another)";
  return path + " holds " + std::to_string(a.channels) + (a.logic ? " logic" : "") +
         " channels: the first" + name + " is taken (--channel takes another)";
}

Input readInput(ToolPlatform& tool, const std::string& path, Kind kind, const Options& o) {
  Input in{path, kind, std::nullopt, std::nullopt};
  std::vector<std::string> warnings;
  std::string error;
  const InputChoices choices{o.channel, o.part};
  switch (kind) {
    case Kind::Pair:
      in.pair = readPair(tool, pairName(path), error, warnings);
      break;
    case Kind::Csv: {
      auto analog = readCsvFile(path, CsvChoices{o.raw, choices}, error, warnings);
      if (analog) {
        in.channel.emplace();
        in.channel->analog = std::move(*analog);
      }
      break;
    }
    case Kind::Audio:
      if (o.inputFormat.empty()) {
        auto audio = readAudio(path, choices, error, warnings);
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
      if (kind == Kind::Session && !checkSession(path, error)) throw FileError{path, error};
      in.channel = readSigrok(path, kind == Kind::Session, o.inputFormat, choices, error, warnings);
      break;
    case Kind::Png:
      break;
  }
  if (in.channel && !o.channel &&
      (in.channel->analog.channels > 1 || in.channel->analog.logicBeside > 0))
    warnings.insert(warnings.begin(), firstChannelTaken(path, in.channel->analog));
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

// The part of a pair that --start and --length choose, as a pair of the same
// settings: the samples of the part, its buffer the first that holds them. With
// `padded` (an output that is a pair or shows one) the rest of the buffer is 0 V, as in
// any pair made; otherwise the part's samples stand alone.
Pair partOfPair(const Pair& whole, const std::string& source, const PartChoice& part, bool padded) {
  const double rate_hz = 1000.0 / (static_cast<double>(whole.settings.timePerSample.raw()) / 1e4);
  PartTaker taker(part, rate_hz);
  Pair pair = whole;
  pair.samples.clear();
  for (std::uint8_t s : whole.samples) {
    const PartTaker::Verdict v = taker.next();
    if (v == PartTaker::Verdict::Stop) break;
    if (v == PartTaker::Verdict::Take) pair.samples.push_back(s);
  }
  std::vector<std::string> warnings;
  std::string error;
  if (!taker.finish(source, error, warnings)) throw FileError{source, error};
  warn(warnings);
  for (std::int16_t last : state::bufferSizeTable)
    if (static_cast<std::size_t>(last) + 1 >= pair.samples.size()) {
      pair.settings.bufferLast = last;
      break;
    }
  if (padded) pair.samples.resize(static_cast<std::size_t>(pair.settings.bufferLast) + 1, 128);
  return pair;
}

// The pair an input makes: its own (or its part), or its channel quantised.
Pair pairOf(const Input& in, const Options& o, Kind out) {
  std::vector<std::string> warnings;
  Pair pair;
  if (in.pair) {
    pair = o.part.timed() && in.pair->settings.timePerSample.raw() > 0
               ? partOfPair(*in.pair, in.path, o.part, out == Kind::Pair || out == Kind::Png)
               : *in.pair;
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

// The warning for an output named as the sample file of a pair, NAME.WAV beside
// NAME.DSC in any case: fenk's L NAME finds it, and loads its RIFF header and all as
// samples, once the pair's own sample file is gone (a name that differs from it only
// in case) or at once (when the pair has none). "" for another output.
std::string pairSampleFileNote(const std::string& output, Kind out) {
  if (out != Kind::Audio) return "";
  const fs::path path(output);
  const std::string stem = path.stem().string();
  if (!platform::fitsDosName(stem) || stem.find('.') != std::string::npos) return "";
  const std::string name = (path.parent_path() / stem).string();
  const platform::ResolvedName dsc = platform::resolveDosName(name + ".DSC");
  if (dsc.failure != 0 || !dsc.exists) return "";
  std::string pair = stem;
  for (char& c : pair)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  const platform::ResolvedName wav = platform::resolveDosName(name + ".WAV");
  if (wav.exists && wav.path != output && !sameFile(wav.path, output))
    return output + " differs only in case from " + wav.path + ", the sample file of the pair " +
           pair + ": once " + wav.path + " is gone, fenk's L " + pair + " loads " + output +
           ", RIFF header and all, as its samples";
  return output + " is named as the sample file of the pair " + pair + " (beside " + dsc.path +
         "): fenk's L " + pair + " loads it, RIFF header and all, as its samples";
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
  for (const auto& in : read) pairs.push_back(pairOf(in, o, out));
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
    if (pairs[0].samples.size() != pairs[1].samples.size())
      throw FileError{inputs[1], "it holds " + std::to_string(pairs[1].samples.size()) +
                                     " samples, " + inputs[0] + " " +
                                     std::to_string(pairs[0].samples.size())};
  }

  const std::string pairFileNote = pairSampleFileNote(output, out);
  writeOutput(platform::systemHostFiles(), tool, output, out, pairs, o);
  if (!pairFileNote.empty()) warn({pairFileNote});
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
