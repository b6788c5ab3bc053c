// SPDX-License-Identifier: GPL-3.0-or-later
// The kinds of file fenk-convert reads and writes, told by their names (and a .WAV by
// its first bytes): a pair, a sigrok session, CSV, PNG, audio (WAV, FLAC, Ogg, …,
// through libsndfile) or another format libsigrok reads.
#pragma once

#include <string>
#include <vector>

#include "convert_options.h"

namespace fenk::convert {

enum class Kind { Pair, Session, Csv, Png, Audio, Other };

// The kind of an input: a name without extension, .DSC, or a .WAV that is no RIFF
// WAVE file names a pair; a RIFF .WAV, .flac, .ogg and the like are audio. Throws
// UsageError for a PNG.
Kind inputKind(const std::string& path);
// The kind of an output (a .wav is audio); throws UsageError for an unknown extension.
Kind outputKind(const std::string& path);
// The pair's name as fenk takes it: the path without .DSC or .WAV.
std::string pairName(const std::string& path);
// The kind in the words of the messages ("a sigrok session").
const char* kindName(Kind k);

// What the kinds of the inputs and the output allow, checked before anything is read:
// the pairings, the options that are for one kind only, libsigrok's formats in a build
// without it, and a pair's name as fenk's L and S take it. Throws UsageError.
void checkKinds(const std::vector<std::string>& inputs, const std::vector<Kind>& kinds,
                const std::string& output, Kind out, const Options& o);

}  // namespace fenk::convert
