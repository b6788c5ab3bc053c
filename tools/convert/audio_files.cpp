// SPDX-License-Identifier: GPL-3.0-or-later
// Audio files through libsndfile.
#include "audio_files.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "code_page.h"
#include "state/number_text.h"

namespace fenk::convert {

namespace {

// Reads one channel of a sound file into a list of values, and turns pairs into a WAV held in a
// string, both through libsndfile. In readAudio a PartTaker decides frame by frame what is kept,
// once the wanted channel is known to exist. writeAudio hands libsndfile a MemoryFile, whose
// callbacks share one string and one position. The deleter here closes the handle on leaving a
// function; only the end of writeAudio takes the handle back, because there the result of closing
// counts.
struct CloseSound {
  void operator()(SNDFILE* f) const { sf_close(f); }
};
using Sound = std::unique_ptr<SNDFILE, CloseSound>;

}  // namespace

std::optional<AudioChannel> readAudio(const std::string& path, const InputChoices& choices,
                                      std::string& error, std::vector<std::string>& warnings) {
  // Zeroed because libsndfile wants the format field 0 when it opens a file for reading.
  SF_INFO info{};
  const Sound sound(sf_open(path.c_str(), SFM_READ, &info));
  if (!sound) {
    error = std::string("libsndfile cannot read it: ") + sf_strerror(nullptr);
    return std::nullopt;
  }
  const auto channels = static_cast<std::size_t>(info.channels);
  if (choices.channel && !choices.channel->name.empty()) {
    error = "its channels have no names: --channel takes a number from 1";
    return std::nullopt;
  }
  const std::size_t wanted = choices.channel ? choices.channel->number : 1;
  if (channels == 0 || wanted > channels) {
    error =
        "it holds " + std::to_string(channels) + " channels, no channel " + std::to_string(wanted);
    return std::nullopt;
  }
  AudioChannel out;
  out.analog.channels = channels;
  out.analog.rate_hz = info.samplerate > 0 ? std::optional<double>(info.samplerate) : std::nullopt;
  PartTaker taker(choices.part, out.analog.rate_hz);
  if (choices.part.timed() && !out.analog.rate_hz) {
    error = "it has no sample rate: --start and --length need one";
    return std::nullopt;
  }
  // The frames before the part are passed over by seeking, where the file allows it.
  const std::uint64_t before = taker.before();
  // A start past the end seeks only to the end: with 5000 frames to pass in a file of 3000, `to`
  // is 3000. The taker is told only after the seek succeeded, so its count matches the file's
  // position; otherwise the frames are read and passed one by one below.
  if (before > 0 && info.seekable) {
    const auto frames = static_cast<std::uint64_t>(std::max<sf_count_t>(info.frames, 0));
    const std::uint64_t to = std::min(before, frames);
    if (sf_seek(sound.get(), static_cast<sf_count_t>(to), SEEK_SET) >= 0) taker.passOver(to);
  }
  constexpr sf_count_t kFrames = 4096;
  std::vector<double> frames(static_cast<std::size_t>(kFrames) * channels);
  while (!taker.stopped()) {
    const sf_count_t n = sf_readf_double(sound.get(), frames.data(), kFrames);
    if (n <= 0) break;
    for (sf_count_t k = 0; k < n; ++k) {
      const PartTaker::Verdict v = taker.next();
      // Leaves only the loop over this block; taker.stopped() is what ends the reading.
      if (v == PartTaker::Verdict::Stop) break;
      // Frames are interleaved: channel 2 of a stereo file has its value of frame 3 at 3 × 2 + 2 −
      // 1 = 7.
      if (v == PartTaker::Verdict::Take)
        out.analog.values.push_back(frames[static_cast<std::size_t>(k) * channels + wanted - 1]);
    }
  }
  // A read that fails ends the loop just as the end of the file does, so the error is asked for
  // here, before a shortened result could pass as whole.
  if (sf_error(sound.get()) != SF_ERR_NO_ERROR) {
    error = std::string("libsndfile cannot read it: ") + sf_strerror(sound.get());
    return std::nullopt;
  }
  if (!taker.finish(path, error, warnings)) {
    // Matches the taker's message word for word: a change of its wording must be made here too.
    if (error == "it holds no values") error = "it holds no samples";
    return std::nullopt;
  }
  // The text belongs to the open handle, so it is copied while `sound` lives.
  if (const char* title = sf_get_string(sound.get(), SF_STR_TITLE); title && *title)
    out.title = title;
  return out;
}

namespace {

// libsndfile's file, in memory: a WAV header's sizes are written last, by seeking back.
struct MemoryFile {
  // Not owned: the string must outlive the handle that writes to it.
  std::string* bytes;
  sf_count_t at = 0;
};

sf_count_t memoryLength(void* file) {
  return static_cast<sf_count_t>(static_cast<MemoryFile*>(file)->bytes->size());
}

sf_count_t memorySeek(sf_count_t offset, int whence, void* file) {
  auto* f = static_cast<MemoryFile*>(file);
  const sf_count_t from = whence == SEEK_CUR   ? f->at
                          : whence == SEEK_END ? static_cast<sf_count_t>(f->bytes->size())
                                               : 0;
  // A place before the start is refused and leaves the position as it was; one past the end is
  // allowed.
  if (from + offset < 0) return -1;
  f->at = from + offset;
  return f->at;
}

sf_count_t memoryRead(void* data, sf_count_t count, void* file) {
  auto* f = static_cast<MemoryFile*>(file);
  const auto size = static_cast<sf_count_t>(f->bytes->size());
  // Negative when the position is past the end, hence the 0: such a read gives nothing.
  const sf_count_t n = std::max<sf_count_t>(0, std::min(count, size - f->at));
  if (n > 0) std::memcpy(data, f->bytes->data() + f->at, static_cast<std::size_t>(n));
  f->at += n;
  return n;
}

sf_count_t memoryWrite(const void* data, sf_count_t count, void* file) {
  auto* f = static_cast<MemoryFile*>(file);
  const auto end = static_cast<std::size_t>(f->at + count);
  // Only ever grows: writing 4 bytes at position 4 of 44 replaces them and keeps the 44. A gap
  // left by a seek past the end fills with zero bytes.
  if (f->bytes->size() < end) f->bytes->resize(end);
  std::memcpy(f->bytes->data() + f->at, data, static_cast<std::size_t>(count));
  f->at += count;
  return count;
}

sf_count_t memoryTell(void* file) {
  return static_cast<MemoryFile*>(file)->at;
}

}  // namespace

bool writeAudio(std::string& bytes, const std::vector<const Pair*>& pairs, std::string& error,
                std::vector<std::string>& warnings) {
  // `pairs` must not be empty: the first one gives the rate, the title and the length for all.
  const state::Fixed4 step = pairs.front()->settings.timePerSample;
  bool exact = false;
  const auto rate = sessionRate(step, exact);
  // The upper limit is the largest int, the type of info.samplerate.
  if (!rate || *rate > 0x7FFFFFFF) {
    error = "its time per sample of" + state::fixed4Text(step) +
            " ms is a rate below 1 Hz, which WAV audio cannot record (CSV can)";
    return false;
  }
  if (!exact)
    warnings.push_back("1000 /" + state::fixed4Text(step) +
                       " ms is no whole number of hertz: the WAV records " + std::to_string(*rate) +
                       " Hz");
  SF_INFO info{};
  info.samplerate = static_cast<int>(*rate);
  info.channels = static_cast<int>(pairs.size());
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_U8;
  // memoryWrite never shortens the string, so old bytes would stay behind a shorter file.
  bytes.clear();
  // Declared before `sound`, so it is destroyed after it: closing still writes through it.
  MemoryFile memory{&bytes};
  SF_VIRTUAL_IO io{memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
  Sound sound(sf_open_virtual(&io, SFM_WRITE, &info, &memory));
  if (!sound) {
    error = std::string("libsndfile cannot write it: ") + sf_strerror(nullptr);
    return false;
  }
  const std::string title = fromCodePage437(pairs.front()->description);
  if (!title.empty()) sf_set_string(sound.get(), SF_STR_TITLE, title.c_str());
  // A 16-bit value (s − 128) × 256 is the 8-bit WAV byte s exactly.
  const std::size_t count = pairs.front()->samples.size();
  std::vector<short> frames(count * pairs.size());
  for (std::size_t k = 0; k < count; ++k)
    for (std::size_t c = 0; c < pairs.size(); ++c) {
      const auto& samples = pairs[c]->samples;
      // A pair shorter than the first is filled up with 128, which becomes 0, silence; a longer
      // one is cut at `count`.
      const int s = k < samples.size() ? samples[k] : 128;
      // Bytes 0 to 255 give −32768 to 32512, which a short holds.
      frames[k * pairs.size() + c] = static_cast<short>((s - 128) * 256);
    }
  const auto written = sf_writef_short(sound.get(), frames.data(), static_cast<sf_count_t>(count));
  // Copied now, as the handle cannot be asked once it is closed.
  const std::string failure = sf_strerror(sound.get());
  // Closing writes the header's sizes: its failure is the write's.
  SNDFILE* const file = sound.release();
  const int closed = sf_close(file);
  if (written != static_cast<sf_count_t>(count) || closed != 0) {
    error = "libsndfile cannot write it: " +
            (closed != 0 ? std::string(sf_error_number(closed)) : failure);
    return false;
  }
  return true;
}

}  // namespace fenk::convert
