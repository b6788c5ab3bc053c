// fenk-convert: waveform pairs to and from the formats other programs read: sigrok
// sessions (.sr, through libsigrok), CSV with time and volts, and PNG pictures of the
// plot as fenk draws it; into a pair also from the formats libsigrok reads (WAV audio,
// raw analog data, …). The kind of each side comes from its name; a pair is named by
// its .DSC file or its bare name. Exit status: 0 done, 1 a file could not be read or
// written, 2 bad usage. An existing output is replaced only with --force.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "csv_files.h"
#include "pair_files.h"
#include "platform/storage/dos_names.h"
#include "plot_picture.h"
#include "signal_scaling.h"
#include "sigrok_files.h"
#include "state/number_text.h"

#if defined(__SANITIZE_ADDRESS__)
// libsigrok and GLib keep allocations for the life of the process (the user device
// instance has no public free); they are not this tool's leaks. Their code has no frame
// pointers, so only the slow unwinder finds them in a leak's stack.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libsigrok.so\nleak:libglib-2.0.so\nleak:sr_dev_inst_user_new\n";
}
extern "C" const char* __asan_default_options() {
  return "fast_unwind_on_malloc=0";
}
#endif

namespace {

namespace fs = std::filesystem;
using namespace fenk;
using namespace fenk::convert;

constexpr int kDone = 0;
constexpr int kFileFailed = 1;
constexpr int kBadUsage = 2;
constexpr std::size_t kDescriptionMax = 60;  // what fenk's description prompt takes

enum class Kind { Pair, Session, Csv, Png, Audio, Other };

struct Options {
  std::vector<std::string> files;
  bool raw = false;
  bool force = false;
  std::optional<std::int16_t> fullScale;
  std::optional<std::string> description;
  std::optional<int> scale;
  std::string inputFormat;
};

struct UsageError {
  std::string text;
};
struct FileError {
  std::string file, text;
};

void warn(const std::vector<std::string>& warnings) {
  for (const auto& w : warnings) std::cerr << "fenk-convert: warning: " << w << "\n";
}

std::string lowerExtension(const std::string& path) {
  std::string ext = fs::path(path).extension().string();
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

std::string withoutExtension(const std::string& path) {
  const std::string ext = fs::path(path).extension().string();
  return path.substr(0, path.size() - ext.size());
}

bool isRiffWave(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char head[12] = {};
  in.read(head, sizeof head);
  return in.gcount() == 12 && std::memcmp(head, "RIFF", 4) == 0 &&
         std::memcmp(head + 8, "WAVE", 4) == 0;
}

Kind inputKind(const std::string& path) {
  const std::string ext = lowerExtension(path);
  if (ext.empty() || ext == ".dsc") return Kind::Pair;
  if (ext == ".wav") return isRiffWave(path) ? Kind::Audio : Kind::Pair;
  if (ext == ".sr") return Kind::Session;
  if (ext == ".csv") return Kind::Csv;
  if (ext == ".png") throw UsageError{path + ": a PNG is written, never read"};
  return Kind::Other;
}

Kind outputKind(const std::string& path) {
  const std::string ext = lowerExtension(path);
  if (ext.empty() || ext == ".dsc") return Kind::Pair;
  if (ext == ".sr") return Kind::Session;
  if (ext == ".csv") return Kind::Csv;
  if (ext == ".png") return Kind::Png;
  if (ext == ".wav")
    throw UsageError{path +
                     ": WAV audio is read, never written; name a pair by its .DSC "
                     "file or its bare name"};
  throw UsageError{path + ": no kind of output has the extension " + ext +
                   " (.sr, .csv, .png, or a pair: NAME.DSC or NAME)"};
}

// The pair's name as fenk takes it: the path without .DSC or .WAV.
std::string pairName(const std::string& path) {
  const std::string ext = lowerExtension(path);
  return ext.empty() ? path : withoutExtension(path);
}

const char* kindName(Kind k) {
  switch (k) {
    case Kind::Pair:
      return "a pair";
    case Kind::Session:
      return "a sigrok session";
    case Kind::Csv:
      return "CSV";
    case Kind::Png:
      return "PNG";
    case Kind::Audio:
      return "WAV audio";
    case Kind::Other:
      return "a libsigrok format";
  }
  return "";
}

void printHelp() {
  std::cout <<
      R"(usage: fenk-convert [OPTIONS] INPUT [INPUT2] OUTPUT

Converts fenk's waveform pairs (NAME.DSC with NAME.WAV) to and from the formats other
programs read. The kind of each side comes from its name:

  NAME, NAME.DSC   a waveform pair (in or out); a NAME.WAV that is no RIFF file names
                   the pair too
  X.sr             a sigrok session: one analog channel per pair, in volts (in or out)
  X.csv            CSV, a header "time_s,ch1_V", then time in seconds and volts (in or out)
  X.png            the screen fenk shows with the pair loaded (out)
  X.wav            WAV audio, when it is a RIFF file (in)
  X.*              any other file libsigrok reads, found by its contents or named with
                   --input-format (in)

A pair is made from the first analog channel of its input. Two inputs are two pairs
shown as channels 1 and 2: a session or CSV with two channels (of one time per sample
and one length), or a PNG with both traces.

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
  --scale N           PNG pixels per screen pixel, 1 ... 16 (default 1: 640 x 350)
  --input-format ID[:KEY=VALUE...]
                      the libsigrok input module and its options, as sigrok-cli -I
                      (raw_analog:samplerate=48000:format=S16_LE, say)
  --force             replace an existing OUTPUT
  -h, --help          this text
  -V, --version       the version

Exit status: 0 done, 1 a file could not be read or written, 2 bad usage.
)";
  if (!haveSigrok())
    std::cout << "\nThis fenk-convert was built without libsigrok: sigrok sessions (.sr), WAV "
                 "audio\nand the other formats of libsigrok are not available.\n";
}

std::string requireValue(int& i, int argc, char** argv, const std::string& option,
                         std::optional<std::string> inlineValue) {
  if (inlineValue) return *inlineValue;
  if (i + 1 >= argc) throw UsageError{option + " needs a value"};
  return argv[++i];
}

int wholeNumber(const std::string& text, const std::string& option) {
  std::size_t used = 0;
  int v = 0;
  try {
    v = std::stoi(text, &used);
  } catch (...) {
    used = 0;
  }
  if (used == 0 || used != text.size())
    throw UsageError{option + ": \"" + text + "\" is no number"};
  return v;
}

// Parses the command line; returns false when --help or --version was answered.
bool parseOptions(int argc, char** argv, Options& o) {
  bool onlyFiles = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (onlyFiles || arg.size() < 2 || arg[0] != '-') {
      o.files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      onlyFiles = true;
      continue;
    }
    std::optional<std::string> inlineValue;
    if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      inlineValue = arg.substr(eq + 1);
      arg.resize(eq);
    }
    if (arg == "-h" || arg == "--help") {
      printHelp();
      return false;
    }
    if (arg == "-V" || arg == "--version") {
      std::cout << "fenk-convert (fenk) " << FENK_VERSION << "\n" << sigrokVersion() << "\n";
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
      for (auto step : state::voltsStepTable) known = known || step == v;
      if (!known) throw UsageError{"--full-scale is one of 1, 2, 5, 10, 20 and 50 volts"};
      o.fullScale = static_cast<std::int16_t>(v);
    } else if (arg == "--description") {
      const std::string d = requireValue(i, argc, argv, arg, inlineValue);
      if (d.empty()) throw UsageError{"--description is empty"};
      if (d.size() > kDescriptionMax)
        throw UsageError{"--description holds at most 60 characters, as fenk's does"};
      for (char c : d)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
          throw UsageError{"--description holds a control character"};
      o.description = d;
    } else if (arg == "--scale") {
      const int v = wholeNumber(requireValue(i, argc, argv, arg, inlineValue), arg);
      if (v < 1 || v > 16) throw UsageError{"--scale is a whole number 1 ... 16"};
      o.scale = v;
    } else if (arg == "--input-format") {
      o.inputFormat = requireValue(i, argc, argv, arg, inlineValue);
      if (o.inputFormat.empty() || o.inputFormat[0] == ':')
        throw UsageError{"--input-format names a libsigrok input module"};
    } else {
      throw UsageError{"unknown option " + arg};
    }
  }
  return true;
}

// The input's file name as a description fenk can show: printable, at most 60 characters.
std::string descriptionOfName(const std::string& path) {
  std::string d = fs::path(path).filename().string();
  for (char& c : d)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  if (d.size() > kDescriptionMax) d.resize(kDescriptionMax);
  return d.empty() ? "fenk-convert" : d;
}

// One input, read: a pair, or one channel of values to make a pair of.
struct Input {
  std::string path;
  Kind kind = Kind::Pair;
  std::optional<Pair> pair;
  std::optional<SigrokChannel> channel;
};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw FileError{path, std::string("cannot read it: ") + std::strerror(errno)};
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw FileError{path, "cannot read it"};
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
      auto analog = readCsv(slurp(path), o.raw, error, warnings, path);
      if (analog)
        in.channel->analog = std::move(*analog);
      else
        in.channel.reset();
      break;
    }
    case Kind::Session:
    case Kind::Audio:
    case Kind::Other:
      in.channel =
          readSigrok(path, kind == Kind::Session,
                     kind == Kind::Audio && o.inputFormat.empty() ? "wav" : o.inputFormat, error);
      break;
    case Kind::Png:
      break;
  }
  warn(warnings);
  if (!in.pair && !in.channel) throw FileError{path, error};
  return in;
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
  PairChoices choices{o.fullScale, o.description.value_or(descriptionOfName(in.path))};
  const Analog& analog = in.channel->analog;
  // A session written by fenk-convert carries the pair's own settings; they hold while
  // the channel still has the pair's length and rate.
  std::optional<files::WaveformDescription> own =
      in.channel->fenkDsc ? files::parseDescriptionFile(*in.channel->fenkDsc) : std::nullopt;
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

// An output file other than a pair: written under a hidden temporary name beside it,
// flushed, and renamed onto its name only when complete (without --force never over
// an existing file).
class StagedOutput {
 public:
  explicit StagedOutput(const std::string& target) : target_(target) {
    const fs::path t(target);
    temp_ = (t.parent_path() / (".~" + t.filename().string() + "." + std::to_string(getpid())))
                .string();
  }
  ~StagedOutput() {
    if (!committed_) ::unlink(temp_.c_str());
  }
  StagedOutput(const StagedOutput&) = delete;
  StagedOutput& operator=(const StagedOutput&) = delete;
  const std::string& temp() const { return temp_; }

  void commit(bool force) {
    const int fd = ::open(temp_.c_str(), O_RDONLY);
    if (fd < 0 || ::fsync(fd) != 0) {
      const int e = errno;
      if (fd >= 0) ::close(fd);
      throw FileError{target_, std::string("cannot write it: ") + std::strerror(e)};
    }
    ::close(fd);
    int r = 0;
    if (force) {
      r = std::rename(temp_.c_str(), target_.c_str());
    } else {
      // A hard link never replaces a name that exists.
      r = ::link(temp_.c_str(), target_.c_str());
      if (r != 0 && (errno == EPERM || errno == EOPNOTSUPP || errno == EXDEV)) {
        struct stat st {};
        if (::lstat(target_.c_str(), &st) == 0)
          errno = EEXIST;
        else
          r = std::rename(temp_.c_str(), target_.c_str());
      }
    }
    if (r != 0) {
      const int e = errno;
      if (e == EEXIST) throw FileError{target_, "exists (--force replaces it)"};
      throw FileError{target_, std::string("cannot write it: ") + std::strerror(e)};
    }
    committed_ = true;
    ::unlink(temp_.c_str());  // after a link; gone already after a rename
  }

 private:
  std::string target_, temp_;
  bool committed_ = false;
};

// Writes `text` to the staged output's temporary file; failures name the output.
void writeText(const StagedOutput& staged, const std::string& output, const std::string& text) {
  errno = 0;
  std::ofstream out(staged.temp(), std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  if (!out)
    throw FileError{output, std::string("cannot write it: ") +
                                (errno ? std::strerror(errno) : "the write failed")};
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

  // What the kinds allow, before anything is read.
  bool anyCsv = out == Kind::Csv, anySigrok = out == Kind::Session;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const Kind k = kinds[i];
    anyCsv = anyCsv || k == Kind::Csv;
    anySigrok = anySigrok || k == Kind::Session || k == Kind::Audio || k == Kind::Other;
    if ((out == Kind::Session || out == Kind::Csv) && k != Kind::Pair)
      throw UsageError{inputs[i] + ": " + kindName(k) + " becomes a pair or a PNG; " +
                       kindName(out) + " is made from pairs"};
  }
  if (out == Kind::Pair && inputs.size() > 1) throw UsageError{"a pair is made from one input"};
  if (o.raw && !anyCsv) throw UsageError{"--raw is for CSV"};
  if (o.scale && out != Kind::Png) throw UsageError{"--scale is for PNG"};
  if (!o.inputFormat.empty()) {
    bool sigrokInput = false;
    for (Kind k : kinds) sigrokInput = sigrokInput || k == Kind::Audio || k == Kind::Other;
    if (!sigrokInput)
      throw UsageError{
          "--input-format is for an input that libsigrok reads (not a pair, "
          ".sr or .csv)"};
  }
  if (anySigrok && !haveSigrok())
    throw UsageError{
        "this fenk-convert was built without libsigrok: no sigrok sessions, WAV "
        "audio or other libsigrok formats"};

  if (out == Kind::Pair) {
    const std::string base = fs::path(pairName(output)).filename().string();
    if (!platform::fitsDosName(base) || base.find('.') != std::string::npos)
      throw UsageError{output +
                       ": a pair's name is 1 to 8 characters that DOS allows, as fenk's "
                       "L and S take it"};
  }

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
  for (std::size_t i = 0; i < inputs.size(); ++i)
    read.push_back(readInput(tool, inputs[i], kinds[i], o));

  std::vector<Pair> pairs;
  for (const auto& in : read) pairs.push_back(pairOf(in, o));
  if (o.fullScale && out != Kind::Pair)
    for (std::size_t i = 0; i < pairs.size(); ++i)
      if (read[i].pair) pairs[i].settings.fullScaleVolts = *o.fullScale;
  std::vector<const Pair*> list;
  for (const auto& p : pairs) list.push_back(&p);

  if ((out == Kind::Session || out == Kind::Csv) && pairs.size() == 2) {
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

  std::string error;
  std::vector<std::string> warnings;
  switch (out) {
    case Kind::Pair:
      if (!writePair(tool, pairName(output), pairs[0], error)) throw FileError{output, error};
      break;
    case Kind::Session: {
      StagedOutput staged(output);
      if (!writeSession(staged.temp(), list, error, warnings)) {
        warn(warnings);
        struct stat st {};
        const std::string folder = fs::path(staged.temp()).parent_path().string();
        if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0)
          error = std::string("cannot write it: ") + std::strerror(errno);
        throw FileError{output, error};
      }
      warn(warnings);
      staged.commit(o.force);
      break;
    }
    case Kind::Csv: {
      StagedOutput staged(output);
      writeText(staged, output, csvText(list, o.raw));
      staged.commit(o.force);
      break;
    }
    case Kind::Png: {
      StagedOutput staged(output);
      drawLoadedScreen(tool, pairs[0], pairs.size() > 1 ? &pairs[1] : nullptr);
      errno = 0;
      if (!writeScreenPng(tool, staged.temp(), o.scale.value_or(1), error))
        throw FileError{output, std::string("cannot write it: ") +
                                    (errno ? std::strerror(errno) : "the write failed")};
      staged.commit(o.force);
      break;
    }
    case Kind::Audio:
    case Kind::Other:
      break;
  }
  return kDone;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    Options o;
    if (!parseOptions(argc, argv, o)) return kDone;
    return run(o);
  } catch (const UsageError& e) {
    std::cerr << "fenk-convert: " << e.text << "\nTry 'fenk-convert --help'.\n";
    return kBadUsage;
  } catch (const FileError& e) {
    std::cerr << "fenk-convert: " << e.file << ": " << e.text << "\n";
    return kFileFailed;
  }
}
