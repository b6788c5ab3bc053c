// SPDX-License-Identifier: GPL-3.0-or-later
// Waveform pairs: the 38-byte description file and the N + 2 sample bytes, round
// trips, descriptions that reload whole, files that end early or run long, the
// keyboard polls with ESC, and saves that fail or end in ESC without touching the
// old pair.
#include "files/waveform_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include "files/files_fixture.h"
#include "platform/storage/host_files.h"
#include "support/faulty_files.h"
#include "support/test_platform.h"

namespace fenk::files {
namespace {

using test::allKeysTaken;
using test::centred;
using test::entries;
using test::kEsc;
using test::keysAtWaits;
using test::slurp;
using test::spit;
using test::TestRig;
using test::typed;

// Six lines: the description, graticuleOn, then the four fields of the channel settings in their
// order. Their bytes add up as 6 + 5 + 5 + 8 + 9 + 5 = 38. The time .001 is raw 10 in Fixed4,
// which counts ten-thousandths.
const std::string kTestDsc = "test\r\n 1 \r\n 1 \r\n .001 \r\n 32766 \r\n 0 \r\n";

// Types the name and the description, then a key for the closing message.
void save(TestRig& rig, const std::string& name, const std::string& description) {
  // The final "k" is taken only if the save reaches its closing message, so allKeysTaken after
  // this call also proves that the message waited for a key.
  keysAtWaits(rig, typed({name, "\r", description, "\r", "k"}));
  saveWaveform(rig.s, *rig.io);
}

// As with save, "k" answers the closing message. A load that ends without that wait would leave it
// over, so such cases script their keys themselves.
void load(TestRig& rig, const std::string& name) {
  keysAtWaits(rig, typed({name, "\r", "k"}));
  loadWaveform(rig.s, *rig.io);
}

// Values stay within 0 to 255 because the file holds one byte for each sample. The k / 256 term
// makes neighbouring blocks of 256 differ: cell 0 holds 0 and cell 256 holds 1, so samples shifted
// by a whole block would not compare equal.
void fillRamp(state::SampleBuffer& b, int last) {
  for (int k = 0; k <= last; ++k)
    b[static_cast<std::size_t>(k)] = static_cast<std::int16_t>((k * 7 + k / 256) & 255);
}

// Presses keys (into the buffer the polls read) when a file whose path holds `part` is opened.
void pressOnOpen(test::FaultyFiles& faulty, TestRig& rig, std::string part,
                 std::vector<std::string> keys) {
  // The callback keeps a reference to the rig, so no matching file may be opened through `faulty`
  // once the rig is gone. `done` lives inside the mutable lambda and limits the key presses to the
  // first matching open.
  faulty.plan().onOpen = [&rig, part, keys, done = false](const std::string& path) mutable {
    // The match is case-sensitive and may lie anywhere in the path, so `part` must be spelled as
    // the name is on disk, not as it was typed.
    if (done || path.find(part) == std::string::npos) return;
    done = true;
    for (const auto& k : keys) rig.io->keys.pushKey(k);
  };
}

TEST(SaveWaveform, DefaultsGiveThe38ByteDescriptionAndNPlus2SampleBytes) {
  TestRig rig;
  // Cell 32766 is the last one the default settings save, so the ramp covers the whole file.
  fillRamp(rig.s.ch1Samples, 32766);
  save(rig, "WAVE", "test");
  EXPECT_EQ(kTestDsc.size(), 38u);
  EXPECT_EQ(slurp(rig.dir / "WAVE.DSC"), kTestDsc);
  const std::string wav = slurp(rig.dir / "WAVE.WAV");
  // 32767 samples of one byte each, and one byte more: bufferLast + 2 = 32768.
  ASSERT_EQ(wav.size(), 32768u);
  EXPECT_TRUE(
      std::equal(rig.s.ch1Samples.begin(), rig.s.ch1Samples.end(), wav.begin(),
                 [](std::int16_t s, char b) { return s == static_cast<unsigned char>(b); }));
  // The extra byte is the high byte of the last sample, which is 0 because the ramp stays below
  // 256.
  EXPECT_EQ(wav.back(), '\0');
  EXPECT_EQ(rig.s.errorFlag, state::kFalse);
  EXPECT_EQ(rig.sound->events, (std::vector<std::string>{"beep"}));
  EXPECT_TRUE(allKeysTaken(rig));
  EXPECT_TRUE(rig.trapped.empty());
}

TEST(SaveWaveform, LastByteIsTheHighByteOfTheLastSample) {
  TestRig rig;
  rig.s.activeChannel = 2;
  rig.s.current.bufferLast = 4095;
  rig.s.ch2Samples[4095] = 0x1234;  // never produced by acquisition, but the byte form holds it
  // Only the low byte 0x99 of this sample may reach the file. Its high byte 0x01 gives way to the
  // low byte of the next sample, and only the last sample keeps both of its bytes, low one first.
  rig.s.ch2Samples[4094] = 0x0199;
  save(rig, "HI", "x");
  const std::string wav = slurp(rig.dir / "HI.WAV");
  ASSERT_EQ(wav.size(), 4097u);
  EXPECT_EQ(static_cast<unsigned char>(wav[4094]), 0x99);
  EXPECT_EQ(static_cast<unsigned char>(wav[4095]), 0x34);
  EXPECT_EQ(static_cast<unsigned char>(wav[4096]), 0x12);
}

TEST(SaveWaveform, RoundTripReproducesSamplesAndSettings) {
  TestRig rig;
  rig.s.activeChannel = 2;
  // Each field differs from the default, so a load that left a field alone would fail the
  // comparison below.
  rig.s.current = {20, state::Fixed4::fromRaw(2000), 8191, -1};
  rig.s.graticuleOn = 0;
  fillRamp(rig.s.ch2Samples, 8191);
  // The ramp ends at cell 8191 and the cells above it are 0, so this copy also states what the
  // cells beyond the saved part must hold after the load.
  const state::SampleBuffer saved = rig.s.ch2Samples;
  save(rig, "trip", "Round trip");

  TestRig next;
  // The name was typed in lower case, but a new pair is stored in upper case. The load below types
  // "Trip" and must still find it.
  for (const char* f : {"TRIP.DSC", "TRIP.WAV"}) spit(next.dir / f, slurp(rig.dir / f));
  next.s.activeChannel = 2;
  next.s.graticuleOn = 1;
  // Any cell the load neither fills nor clears keeps the 9 and breaks the comparison with `saved`.
  next.s.ch2Samples.assign(state::kSampleCells, 9);
  load(next, "Trip");
  EXPECT_EQ(next.s.current, rig.s.current);
  EXPECT_EQ(next.s.graticuleOn, 0);
  EXPECT_EQ(next.s.ch2Samples, saved);  // cells above 8191 cleared before the load
  EXPECT_TRUE(next.trapped.empty());
  EXPECT_TRUE(allKeysTaken(next));
}

TEST(LoadWaveform, DescriptionReloadsWholeAndSettingsComeFromTheirOwnLines) {
  // These are texts that a reader splitting at commas, honouring quotes or trimming blanks would
  // damage. With "x, 5, 7" such a reader would also take 5 and 7 for settings.
  for (const std::string description : {"a,b", "\"quoted\" tail", "  padded  ", "x, 5, 7"}) {
    SCOPED_TRACE(description);
    TestRig rig;
    rig.s.current = {5, state::Fixed4::fromRaw(500), 16383, -1};
    rig.s.graticuleOn = -1;
    save(rig, "D", description);
    EXPECT_EQ(slurp(rig.dir / "D.DSC").substr(0, description.size() + 2), description + "\r\n");
    // Settings and graticule are changed between save and load, so the values expected below can
    // only come from the file.
    rig.s.current = {};
    rig.s.graticuleOn = 0;
    load(rig, "D");
    EXPECT_EQ(rig.s.current, (state::ChannelSettings{5, state::Fixed4::fromRaw(500), 16383, -1}));
    EXPECT_EQ(rig.s.graticuleOn, -1);
    EXPECT_TRUE(rig.trapped.empty());
  }
}

// A sample file that is RIFF WAVE audio still loads byte for byte, with one line on
// standard error; another RIFF file, or one with WAVE only at its eighth byte, is a
// pair's samples like any other.
TEST(LoadWaveform, OnlyARiffWaveSampleFileIsSaidToBeAudio) {
  // The explicit length 16 is needed because the heads contain NUL bytes, at which a plain literal
  // would end.
  const struct {
    std::string head;
    bool said;
  } cases[] = {{std::string("RIFF\x24\0\0\0WAVEfmt ", 16), true},
               {std::string("RIFF\x24\0\0\0AVI LIST", 16), false},
               {std::string("JUNK\x24\0\0\0WAVEfmt ", 16), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.head.substr(0, 4) + c.head.substr(8, 4));
    TestRig rig;
    save(rig, "R", "riff");
    std::string wav = slurp(rig.dir / "R.WAV");
    // Sixteen bytes replace sixteen, so the file keeps its length and only the first samples
    // change.
    wav.replace(0, c.head.size(), c.head);
    spit(rig.dir / "R.WAV", wav);
    ::testing::internal::CaptureStderr();
    load(rig, "R");
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("is RIFF audio") != std::string::npos, c.said) << said;
    // The first byte of the head must arrive as sample 0, for example 'R' as 82: no header is
    // skipped, even in the file reported as audio.
    EXPECT_EQ(rig.s.ch1Samples[0], static_cast<unsigned char>(c.head[0]));
  }
}

TEST(LoadWaveform, ValuesFromFilesAreBroughtIntoRange) {
  // One description and sample file with the state they must load into. `trapped` lists the error
  // numbers expected on the way, one 62 for each description line that is missing: three when only
  // three of the six lines exist.
  struct Case {
    const char* label;
    std::string dsc;
    std::string wav;
    state::ChannelSettings current;
    int samplesRead;  // cells taken from the file, the rest 0
    std::vector<int> trapped;
  };
  const auto fx = [](std::int64_t raw) { return state::Fixed4::fromRaw(raw); };
  // Longer than the largest buffer of 32767 samples, so in the cases that use it the settings, not
  // the end of the file, decide how many cells are read.
  const std::string wav40k(40000, '\x05');
  const std::string full = "d\r\n 1 \r\n 1 \r\n .001 \r\n 4095 \r\n 0 \r\n";
  const std::vector<Case> cases = {
      {"small buffer raised, time 0 raised",
       "d\r\n 1 \r\n 2 \r\n 0 \r\n 1000 \r\n 0 \r\n",
       wav40k,
       {2, fx(10), 4095, 0},
       4096,
       {}},
      {"large buffer cut to 32766",
       "d\r\n 1 \r\n 2 \r\n .5 \r\n 32767 \r\n 0 \r\n",
       wav40k,
       {2, fx(5000), 32766, 0},
       32767,
       {}},
      {"fraction and exponent",
       "d\r\n 1 \r\n 2.5 \r\n 1E-3 \r\n 8.191E3 \r\n-1 \r\n",
       wav40k,
       {2, fx(10), 8191, -1},
       8192,
       {}},
      {"negative time raised",
       "d\r\n 1 \r\n 1 \r\n-5 \r\n 4095 \r\n 0",
       wav40k,
       {1, fx(10), 4095, 0},
       4096,
       {}},
      {"ends after two settings",
       "d\r\n 0 \r\n 10 \r\n",
       wav40k,
       {10, fx(10), 32766, 0},
       32767,
       {62, 62, 62}},
      {"empty description file",
       "",
       wav40k,
       {1, fx(10), 32766, 0},
       32767,
       {62, 62, 62, 62, 62, 62}},
      {"lone LF lines", "d\n 1\n 1\n .002\n 4095\n 0\n", wav40k, {1, fx(20), 4095, 0}, 4096, {}},
      {"short sample file", full, std::string(10, '\x05'), {1, fx(10), 4095, 0}, 10, {}},
      {"one-byte sample file", full, "\x05", {1, fx(10), 4095, 0}, 1, {}},
      {"empty sample file", full, "", {1, fx(10), 4095, 0}, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TestRig rig;
    spit(rig.dir / "F.DSC", c.dsc);
    spit(rig.dir / "F.WAV", c.wav);
    // 9 is neither the file's 5 nor the cleared 0, so a cell left untouched shows up in the counts
    // below.
    rig.s.ch1Samples.assign(state::kSampleCells, 9);
    load(rig, "F");
    EXPECT_EQ(rig.s.current, c.current);
    EXPECT_EQ(rig.trapped, c.trapped);
    const auto& b = rig.s.ch1Samples;
    // The two counts together account for the whole buffer. With the ten-byte file, cells 0 to 9
    // hold 5 and the rest hold 0, although bufferLast still says 4095.
    EXPECT_EQ(std::count(b.begin(), b.begin() + c.samplesRead, 5), c.samplesRead);
    EXPECT_EQ(std::count(b.begin(), b.end(), 0), state::kSampleCells - c.samplesRead);
    EXPECT_TRUE(allKeysTaken(rig));
  }
}

TEST(LoadWaveform, MissingFilesEndTheLoadAsTheirStepsSay) {
  TestRig rig;
  rig.s.ch1Samples.assign(state::kSampleCells, 9);
  const state::ChannelSettings before = rig.s.current;

  // "File not found." beeps and waits for a key; nothing changes.
  load(rig, "NONE");
  EXPECT_EQ(rig.s.current, before);
  EXPECT_EQ(rig.sound->events, (std::vector<std::string>{"beep"}));
  EXPECT_TRUE(allKeysTaken(rig));

  // A folder is no description file.
  std::filesystem::create_directory(rig.dir / "DIR.DSC");
  load(rig, "DIR");
  EXPECT_TRUE(allKeysTaken(rig));
  EXPECT_EQ(rig.s.current, before);

  // Description without samples: the settings stand, the samples stay, no key wait.
  spit(rig.dir / "ONLY.DSC", "d\r\n 0 \r\n 50 \r\n 1 \r\n 4095 \r\n-1 \r\n");
  // No closing key is scripted here, because this load must return without waiting for one.
  keysAtWaits(rig, typed({"only\r"}));
  loadWaveform(rig.s, *rig.io);
  EXPECT_EQ(rig.s.current, (state::ChannelSettings{50, state::Fixed4::fromRaw(10000), 4095, -1}));
  EXPECT_EQ(rig.s.ch1Samples[100], 9);
  EXPECT_TRUE(allKeysTaken(rig));

  // ESC at the name does nothing at all.
  keysAtWaits(rig, {kEsc});
  loadWaveform(rig.s, *rig.io);
  EXPECT_TRUE(allKeysTaken(rig));
  // The list has been collecting since the start of the test, so none of the four loads, not even
  // the one without samples, may have trapped an error.
  EXPECT_TRUE(rig.trapped.empty());
}

TEST(Polling, EscDuringTheLoadKeepsTheSamplesReadSoFar) {
  TestRig rig;
  fillRamp(rig.s.ch1Samples, 32766);
  save(rig, "P", "poll");
  // Clearing the buffer makes the cells that the interrupted load filled stand out from those it
  // never reached.
  rig.s.ch1Samples.assign(state::kSampleCells, 0);
  test::FaultyFiles faulty{test::FaultPlan{}};
  rig.io->files.useHostFiles(faulty);
  // "z" is read at the poll after sample 249 and dropped; ESC at the poll after sample 499.
  pressOnOpen(faulty, rig, "P.WAV", {"z", kEsc});
  load(rig, "P");
  EXPECT_TRUE(allKeysTaken(rig));
  // ESC during a load is not reported as an error, unlike ESC during a save.
  EXPECT_EQ(rig.s.errorFlag, state::kFalse);
  state::SampleBuffer expected(state::kSampleCells, 0);
  // Two polls at 250 samples each mean that cells 0 to 499 are filled; the rest stay 0.
  fillRamp(expected, 499);
  EXPECT_EQ(rig.s.ch1Samples, expected);
}

TEST(Polling, KeysPressedDuringTheSaveAreDroppedAtEachPoll) {
  test::FaultyFiles faulty{test::FaultPlan{}};
  TestRig rig;
  rig.io->files.useHostFiles(faulty);
  rig.s.current.bufferLast = 4095;  // 4096 samples: polls after 250, 500, … 4000 samples: 16
  // One key for each poll. If a poll were missed, a "z" would be left to answer the closing
  // message and the final "k" would remain untaken.
  pressOnOpen(faulty, rig, "Q.WAV", std::vector<std::string>(16, "z"));
  save(rig, "Q", "q");
  EXPECT_TRUE(allKeysTaken(rig));
  EXPECT_EQ(rig.s.errorFlag, state::kFalse);
  EXPECT_EQ(slurp(rig.dir / "Q.WAV").size(), 4097u);
}

// Each case starts from an old pair and makes the save fail at another stage. Whatever the stage,
// both old files must survive unchanged, with the error flag set and nothing else left in the
// folder.
TEST(SaveWaveform, EscOrAFailureKeepsTheOldPairAndReportsTheError) {
  struct Case {
    const char* label;
    std::function<void(test::FaultPlan&)> fault;
    bool esc;
  };
  // The byte limits follow the order of writing: the description takes the first 38 bytes and the
  // samples the next 32768. A limit of 38 + 32767 therefore leaves room for everything but the
  // very last byte.
  const std::vector<Case> cases = {
      {"ESC at the first poll", [](test::FaultPlan&) {}, true},
      {"disk full at byte 0", [](test::FaultPlan& p) { p.diskFullAfterBytes = 0; }, false},
      {"disk full inside the description", [](test::FaultPlan& p) { p.diskFullAfterBytes = 20; },
       false},
      {"disk full after the description", [](test::FaultPlan& p) { p.diskFullAfterBytes = 38; },
       false},
      {"disk full inside the samples", [](test::FaultPlan& p) { p.diskFullAfterBytes = 38 + 1000; },
       false},
      {"disk full at the last sample byte",
       [](test::FaultPlan& p) { p.diskFullAfterBytes = 38 + 32767; }, false},
      // Here the save still ends with "File saved OK.": the description's failure
      // is cleared before the samples are written.
      {"description cannot be created", [](test::FaultPlan& p) { p.failOpenOf = "old.dsc"; },
       false},
      {"samples cannot be created", [](test::FaultPlan& p) { p.failOpenOf = "old.wav"; }, false},
      {"write-protected old samples",
       [](test::FaultPlan& p) {
         p.failOpenOf = "old.wav";
         p.failOpenOnlyForWriting = true;
       },
       false},
      {"fsync fails", [](test::FaultPlan& p) { p.fsyncErrno = 5; }, false},
      {"rename fails", [](test::FaultPlan& p) { p.renameErrno = 5; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    test::FaultyFiles faulty{test::FaultPlan{}};
    TestRig rig;
    rig.io->files.useHostFiles(faulty);
    spit(rig.dir / "old.dsc", "old description\r\n");
    spit(rig.dir / "old.wav", "old samples");
    c.fault(faulty.plan());
    // Lower case, because the save keeps the existing names on disk although "OLD" is typed.
    if (c.esc) pressOnOpen(faulty, rig, "old.wav", {kEsc});
    save(rig, "OLD", "test");  // a description file of 38 bytes
    EXPECT_EQ(rig.s.errorFlag, state::kTrue);
    // ESC sets the error flag without a trapped error, while each of the faults must trap at least
    // one.
    EXPECT_EQ(c.esc, rig.trapped.empty());
    // The exact set of names also shows that no temporary file or journal stays behind.
    EXPECT_EQ(entries(rig.dir), (std::set<std::string>{"old.dsc", "old.wav"}));
    EXPECT_TRUE(slurp(rig.dir / "old.dsc") == "old description\r\n");
    EXPECT_TRUE(slurp(rig.dir / "old.wav") == "old samples");
    EXPECT_TRUE(allKeysTaken(rig));
  }
}

TEST(SaveWaveform, ASaveStoppedBetweenItsTwoRenamesIsFinishedWholeByTheNextLoad) {
  // The pair is committed through one journal that names both of its files: when the
  // description is in place and the samples' rename fails, the next look at the folder
  // puts the new samples beside it, so that no load sees the new description with
  // the old samples.
  test::FaultyFiles faulty{test::FaultPlan{}};
  TestRig rig;
  rig.io->files.useHostFiles(faulty);
  rig.s.current.bufferLast = 4095;
  spit(rig.dir / "PAIR.DSC", "old\r\n 1 \r\n 1 \r\n .001 \r\n 4095 \r\n 0 \r\n");
  spit(rig.dir / "PAIR.WAV", std::string(4097, '\x55'));
  fillRamp(rig.s.ch1Samples, 4095);
  const state::SampleBuffer saved = rig.s.ch1Samples;
  faulty.plan().renameErrno = EIO;
  // Limiting the fault to the samples lets the description's rename succeed, which stops the
  // commit exactly between the two.
  faulty.plan().renameOnlyOnto = "PAIR.WAV";
  save(rig, "PAIR", "new");
  EXPECT_EQ(rig.s.errorFlag, state::kTrue);
  EXPECT_EQ(rig.trapped, std::vector<int>{57});

  faulty.plan().renameErrno = 0;
  // With the memory cleared and the old file full of 0x55, the ramp can only come from the new
  // samples that the interrupted save had written.
  rig.s.ch1Samples.assign(state::kSampleCells, 0);
  load(rig, "PAIR");
  EXPECT_EQ(rig.s.ch1Samples, saved);
  EXPECT_EQ(slurp(rig.dir / "PAIR.DSC").substr(0, 5), "new\r\n");
  // Once the commit is finished, its journal must be gone as well.
  EXPECT_EQ(entries(rig.dir), (std::set<std::string>{"PAIR.DSC", "PAIR.WAV"}));
}

TEST(SaveWaveform, EscOnAFreshNameLeavesNoFiles) {
  test::FaultyFiles faulty{test::FaultPlan{}};
  TestRig rig;
  rig.io->files.useHostFiles(faulty);
  // The name is typed as "new", but a fresh pair gets upper-case names, so the match must be upper
  // case too.
  pressOnOpen(faulty, rig, "NEW.WAV", {kEsc});
  save(rig, "new", "d");
  EXPECT_EQ(rig.s.errorFlag, state::kTrue);
  EXPECT_TRUE(entries(rig.dir).empty());
}

TEST(SaveWaveform, ReplacingKeepsTheNamesOnDisk) {
  TestRig rig;
  spit(rig.dir / "noise.dsc", "old\r\n");
  // Much longer than the 4097 bytes that replace it, so a save that wrote over the old file
  // without shortening it would leave a tail.
  spit(rig.dir / "noise.wav", std::string(50000, 'x'));
  rig.s.current.bufferLast = 4095;
  save(rig, "NOISE", "test");
  EXPECT_EQ(entries(rig.dir), (std::set<std::string>{"noise.dsc", "noise.wav"}));
  EXPECT_TRUE(slurp(rig.dir / "noise.wav") == std::string(4097, '\0'));
  EXPECT_EQ(slurp(rig.dir / "noise.dsc"), "test\r\n 1 \r\n 1 \r\n .001 \r\n 4095 \r\n 0 \r\n");
}

// Three ways to give up: ESC at the name, ESC at the description, and Enter on an empty
// description. No closing key is scripted and no beep may sound, since none of them ends in a
// message.
TEST(SaveWaveform, EmptyNameOrDescriptionSavesNothing) {
  TestRig rig;
  keysAtWaits(rig, {kEsc});
  saveWaveform(rig.s, *rig.io);
  EXPECT_TRUE(allKeysTaken(rig));
  keysAtWaits(rig, typed({"A\r", "\x1b"}));
  saveWaveform(rig.s, *rig.io);
  EXPECT_TRUE(allKeysTaken(rig));
  keysAtWaits(rig, typed({"A\r\r"}));
  saveWaveform(rig.s, *rig.io);
  EXPECT_TRUE(allKeysTaken(rig));
  EXPECT_TRUE(entries(rig.dir).empty());
  EXPECT_TRUE(rig.sound->events.empty());
}

TEST(SaveWaveform, NamesWithFoldersAndWildcardsAreTakenLiterally) {
  TestRig rig;
  std::filesystem::create_directory(rig.dir / "Waves");
  spit(rig.dir / "AB.WAV", "keep");
  rig.s.current.bufferLast = 4095;
  // The backslash separates folder from name, and the folder is found whatever its case. The
  // question mark becomes part of the file name.
  save(rig, "waves\\A?", "q");
  EXPECT_EQ(entries(rig.dir / "Waves"), (std::set<std::string>{"A?.DSC", "A?.WAV"}));
  // Taken as a pattern, "A*" would match the existing AB.WAV, whose content must therefore stay as
  // it is.
  save(rig, "A*", "q");
  EXPECT_EQ(slurp(rig.dir / "AB.WAV"), "keep");
  EXPECT_TRUE(std::filesystem::exists(rig.dir / "A*.WAV"));
  EXPECT_TRUE(rig.trapped.empty());
  save(rig, "NODIR\\X", "q");  // 76 for each open, 52 for each write
  // front() on an empty vector is undefined, so the test has to stop here if nothing was trapped.
  ASSERT_FALSE(rig.trapped.empty());
  EXPECT_EQ(rig.trapped.front(), 76);
  EXPECT_EQ(rig.s.errorFlag, state::kTrue);
  EXPECT_FALSE(std::filesystem::exists(rig.dir / "NODIR"));
}

TEST(WaveformMessages, ClosingMessagesStayUntilAKeyIsPressed) {
  // `run` scripts the keys up to the closing message and no further. The wait for the missing key
  // then throws, which leaves the screen as the user would see it at that moment.
  struct Case {
    const char* label;
    std::function<void(TestRig&, test::FaultyFiles&)> run;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"saved",
       [](TestRig& rig, test::FaultyFiles&) {
         keysAtWaits(rig, typed({"OK\rtest\r"}), false);
         saveWaveform(rig.s, *rig.io);
       },
       "File saved OK. Press any key..."},
      {"ESC while saving",
       [](TestRig& rig, test::FaultyFiles& faulty) {
         pressOnOpen(faulty, rig, "ESC.WAV", {kEsc});
         keysAtWaits(rig, typed({"ESC\rtest\r"}), false);
         saveWaveform(rig.s, *rig.io);
       },
       "ERROR while saving file. Press any key..."},
      {"description file failed, samples written",
       [](TestRig& rig, test::FaultyFiles& faulty) {
         faulty.plan().failOpenOf = "BAD.DSC";
         keysAtWaits(rig, typed({"BAD\rtest\r"}), false);
         saveWaveform(rig.s, *rig.io);
       },
       "ERROR while saving file. Press any key..."},
      {"no description file",
       [](TestRig& rig, test::FaultyFiles&) {
         keysAtWaits(rig, typed({"NONE\r"}), false);
         loadWaveform(rig.s, *rig.io);
       },
       "File not found. Press any key..."},
      {"loaded",
       [](TestRig& rig, test::FaultyFiles&) {
         // The description begins with a blank of its own, which is why two blanks follow the
         // colon in the expected message.
         spit(rig.dir / "L.DSC", " a, \"b\"\r\n 1 \r\n 1 \r\n 1 \r\n 4095 \r\n 0 \r\n");
         spit(rig.dir / "L.WAV", "");
         keysAtWaits(rig, typed({"l\r"}), false);
         loadWaveform(rig.s, *rig.io);
       },
       "Description :  a, \"b\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    test::FaultyFiles faulty{test::FaultPlan{}};
    TestRig rig;
    rig.io->files.useHostFiles(faulty);
    EXPECT_THROW(c.run(rig, faulty), test::KeysExhausted);
    EXPECT_EQ(rig.rowText(43), centred(c.message));
  }
}

TEST(WaveformMessages, ADescriptionTooLongForTheMessageLineIsShownCutToFitIt) {
  // "Description : " and 64 characters fill the 78 columns the centred line can show.
  for (const std::size_t length : {64u, 65u, 10000u}) {
    SCOPED_TRACE(length);
    TestRig rig;
    std::string description;
    for (std::size_t k = 0; k < length; ++k) description += static_cast<char>('a' + k % 26);
    spit(rig.dir / "L.DSC", description + "\r\n 1 \r\n 1 \r\n 1 \r\n 4095 \r\n 0 \r\n");
    spit(rig.dir / "L.WAV", "");
    keysAtWaits(rig, typed({"l\r"}), false);
    EXPECT_THROW(loadWaveform(rig.s, *rig.io), test::KeysExhausted);
    EXPECT_EQ(rig.rowText(43), ("Description : " + description).substr(0, 78));
    EXPECT_TRUE(rig.trapped.empty());
  }
}

TEST(WaveformMessages, ProgressNoteStandsWhileTheSamplesAreWritten) {
  test::FaultyFiles faulty{test::FaultPlan{}};
  TestRig rig;
  rig.io->files.useHostFiles(faulty);
  std::string during;
  // The screen is read from inside the save, at the moment the sample file is opened, because the
  // note has been replaced by the time save returns.
  faulty.plan().onOpen = [&](const std::string& path) {
    if (path.find("NOTE.WAV") != std::string::npos) during = rig.rowText(43);
  };
  save(rig, "note", "d");
  EXPECT_EQ(during, centred("Saving Waveform..."));
  // After the key for the closing message the row is empty again.
  EXPECT_EQ(rig.rowText(43), "");
}

}  // namespace
}  // namespace fenk::files
