// SPDX-License-Identifier: GPL-3.0-or-later
// Audio files through libsndfile: WAV of every sample format (8, 16, 24 and 32 bits,
// float, µ-law, A-law), FLAC, Ogg and the others libsndfile reads, in; a pair as 8-bit
// WAV, out.
//
// Levels: audio's full range, −1 … +1 as libsndfile scales every format, stands for
// −1 V … +1 V. A pair written holds each sample as the 8-bit WAV byte of the same
// value, so that sample s becomes (s − 128) / 128 of the full range, at the pair's rate
// in whole hertz; its description goes into the file's title, in UTF-8.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "input_selection.h"
#include "pair_files.h"
#include "signal_scaling.h"

namespace fenk::convert {

// One channel of an audio file.
struct AudioChannel {
  Analog analog;                     // volts at the file's rate; channels of the file
  std::optional<std::string> title;  // the file's title, UTF-8, when it has one
};

// The channel of the audio file at `path` that `choices` names (by number from 1;
// default the first), and of it the part chosen: the frames before it passed over by
// seeking, and no frame read after it. nullopt with `error` set when libsndfile cannot
// read it, it has no such channel or the part is empty; warnings for a part cut.
std::optional<AudioChannel> readAudio(const std::string& path, const InputChoices& choices,
                                      std::string& error, std::vector<std::string>& warnings);

// The pairs (one or two, of one time per sample and one length) as the bytes of an
// 8-bit WAV file in `bytes`, one channel per pair. False with `error` set when they
// cannot be; warnings when the rate is not whole.
bool writeAudio(std::string& bytes, const std::vector<const Pair*>& pairs, std::string& error,
                std::vector<std::string>& warnings);

}  // namespace fenk::convert
