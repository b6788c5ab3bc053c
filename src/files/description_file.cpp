// SPDX-License-Identifier: GPL-3.0-or-later
// The description file's lines, written and read through the file channel or as text.
// One walk of the fields serves both: the channel and the text forms below offer the
// same writeTextLine, readTextLine and readTextField calls.
#include "files/description_file.h"

#include "files/channel_record.h"
#include "platform/storage/text_forms.h"
#include "state/number_text.h"

namespace fenk::files {

namespace {

template <class Lines>
void writeFields(Lines& out, const WaveformDescription& d) {
  out.writeTextLine(d.description);
  out.writeTextLine(d.graticuleOn);
  writeChannelRecord(out, d.settings);
}

template <class Fields>
void readFields(Fields& in, WaveformDescription& d) {
  in.readTextLine(d.description);
  in.readTextField(d.graticuleOn);
  readChannelRecord(in, d.settings);
  boundReadSettings(d.settings);
}

// The lines as the file channel writes them, collected in a string.
struct TextLines {
  std::string text;
  void writeTextLine(std::string_view line) {
    text += line;
    text += "\r\n";
  }
  void writeTextLine(std::int16_t value) { writeTextLine(state::numberText(value) + " "); }
  void writeTextLine(state::Fixed4 value) { writeTextLine(state::fixed4Text(value) + " "); }
};

// The fields of a text as the file channel reads them from an open file; `ended` is
// set by the first read that finds the end of the text.
struct TextFields {
  std::string_view text;
  std::size_t pos = 0;
  bool ended = false;

  void readTextLine(std::string& target) { take(platform::readLine(text, pos), target); }
  void readTextField(std::int16_t& target) {
    if (auto f = platform::readField(text, pos, platform::FieldKind::Number))
      target = state::numberToInt16(*f);
    else
      ended = true;
  }
  void readTextField(state::Fixed4& target) {
    if (auto f = platform::readField(text, pos, platform::FieldKind::Number))
      target = state::numberToFixed4(*f);
    else
      ended = true;
  }

 private:
  void take(std::optional<std::string> field, std::string& target) {
    if (field)
      target = std::move(*field);
    else
      ended = true;
  }
};

}  // namespace

void writeDescription(platform::FileChannel& files, const WaveformDescription& d) {
  writeFields(files, d);
}

void readDescription(platform::FileChannel& files, WaveformDescription& d) {
  readFields(files, d);
}

void boundReadSettings(state::ChannelSettings& c) {
  state::boundBufferLast(c);
  if (c.timePerSample < state::kShortestTimePerSample)
    c.timePerSample = state::kShortestTimePerSample;
}

std::string descriptionFileText(const WaveformDescription& d) {
  TextLines out;
  writeFields(out, d);
  return std::move(out.text);
}

std::optional<WaveformDescription> parseDescriptionFile(std::string_view text) {
  TextFields in{text};
  WaveformDescription d;
  readFields(in, d);
  if (in.ended) return std::nullopt;
  return d;
}

}  // namespace fenk::files
