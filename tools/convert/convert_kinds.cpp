// SPDX-License-Identifier: GPL-3.0-or-later
// The kinds of fenk-convert's files.
#include "convert_kinds.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "convert_options.h"
#include "platform/storage/dos_names.h"
#include "sigrok_files.h"

namespace fenk::convert {

namespace {

namespace fs = std::filesystem;

// Sorts files into kinds, mostly by extension, and refuses combinations that cannot work before
// any conversion starts. inputKind and outputKind give each path its kind, and checkKinds then
// takes all of them together with the options. The two sides differ on purpose-neutral names: an
// unknown extension is left to libsigrok as an input but refused as an output, and .wav is looked
// into only as an input. Refusals are thrown as UsageError, and the first one found ends the
// check.
std::string lowerExtension(const std::string& path) {
  std::string ext = fs::path(path).extension().string();
  // Changes ASCII letters only, so the result does not depend on the locale.
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

std::string withoutExtension(const std::string& path) {
  const std::string ext = fs::path(path).extension().string();
  return path.substr(0, path.size() - ext.size());
}

// Bytes 4 to 7 hold the RIFF size and are not compared. A file that is missing or shorter than 12
// bytes gives false, so inputKind takes its .wav name for a pair.
bool isRiffWave(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char head[12] = {};
  in.read(head, sizeof head);
  return in.gcount() == 12 && std::memcmp(head, "RIFF", 4) == 0 &&
         std::memcmp(head + 8, "WAVE", 4) == 0;
}

}  // namespace

Kind inputKind(const std::string& path) {
  const std::string ext = lowerExtension(path);
  if (ext.empty() || ext == ".dsc") return Kind::Pair;
  if (ext == ".wav") return isRiffWave(path) ? Kind::Audio : Kind::Pair;
  for (const char* audio :
       {".flac", ".ogg", ".oga", ".opus", ".aif", ".aiff", ".aifc", ".au", ".snd", ".w64", ".caf"})
    if (ext == audio) return Kind::Audio;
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
  if (ext == ".wav") return Kind::Audio;
  throw UsageError{path + ": no kind of output has the extension " + ext +
                   " (.sr, .csv, .png, .wav, or a pair: NAME.DSC or NAME)"};
}

// Removes whatever extension there is, so it suits paths already known to name a pair:
// DATA/WAVE1.DSC becomes DATA/WAVE1.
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
      return "audio";
    case Kind::Other:
      return "a libsigrok format";
  }
  return "";
}

// kinds[i] must belong to inputs[i], so both lists need the same length and order.
void checkKinds(const std::vector<std::string>& inputs, const std::vector<Kind>& kinds,
                const std::string& output, Kind out, const Options& o) {
  bool anyCsv = out == Kind::Csv, anySigrok = out == Kind::Session;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const Kind k = kinds[i];
    // Audio goes to libsndfile unless --input-format is given, and only then needs libsigrok;
    // readInput makes the same choice when it reads. --raw is accepted with CSV on either side.
    anyCsv = anyCsv || k == Kind::Csv;
    anySigrok = anySigrok || k == Kind::Session || k == Kind::Other ||
                (k == Kind::Audio && !o.inputFormat.empty());
    // A PNG or a pair can be made from any readable kind, but these three outputs take pairs only,
    // so CSV to .sr needs a pair in between.
    if ((out == Kind::Session || out == Kind::Csv || out == Kind::Audio) && k != Kind::Pair)
      throw UsageError{inputs[i] + ": " + kindName(k) + " becomes a pair or a PNG; " +
                       kindName(out) + " is made from pairs"};
  }
  if (out == Kind::Pair && inputs.size() > 1) throw UsageError{"a pair is made from one input"};
  if (o.raw && !anyCsv) throw UsageError{"--raw is for CSV"};
  if (o.scale && out != Kind::Png) throw UsageError{"--scale is for PNG"};
  if (o.channel && std::all_of(kinds.begin(), kinds.end(), [](Kind k) { return k == Kind::Pair; }))
    throw UsageError{"--channel is for an input with channels (not a pair)"};
  if (!o.inputFormat.empty()) {
    bool sigrokInput = false;
    // A session does not count here although libsigrok reads it, as its format is already known.
    for (Kind k : kinds) sigrokInput = sigrokInput || k == Kind::Audio || k == Kind::Other;
    if (!sigrokInput)
      throw UsageError{
          "--input-format is for an input that libsigrok reads (not a pair, "
          ".sr or .csv)"};
  }
  if (anySigrok && !haveSigrok())
    throw UsageError{
        "this fenk-convert was built without libsigrok: no sigrok sessions or other "
        "libsigrok formats"};

  if (out == Kind::Pair) {
    const std::string base = fs::path(pairName(output)).filename().string();
    // The extension is gone by now, so a dot still left is part of the name: A.B.DSC leaves A.B
    // and is refused, WAVE1.DSC leaves WAVE1 and passes.
    if (!platform::fitsDosName(base) || base.find('.') != std::string::npos)
      throw UsageError{output +
                       ": a pair's name is 1 to 8 characters that DOS allows, as fenk's "
                       "L and S take it"};
  }
}

}  // namespace fenk::convert
