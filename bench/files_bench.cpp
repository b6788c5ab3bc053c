// Cost of the file commands against the bare system calls for the same bytes,
// measured in one run in a scratch folder: saving a 32K waveform pair (S), loading it
// back (L) and exporting it as 32 767 lines (E), each beside writing (or reading) the
// same bytes with one write (or read) per file and the same flush-to-disk steps
// (fsync of each file, rename, fsync of the folder). The save and the load are also
// measured against their lower bounds, the system calls (and for the load the stores)
// that they cannot do without, made by the plainest code. Prints the ratios at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "bench_platform.h"
#include "bench_report.h"
#include "files/ascii_export.h"
#include "files/waveform_files.h"
#include "platform/input/key_script.h"
#include "platform/platform.h"
#include "state/scope_state.h"

namespace {

using namespace fenk;

struct Bench : bench::BenchRig {
  Bench() {
    io->trap.install([](int n) {
      std::cerr << "file failure " << n << " during the benchmark\n";
      std::exit(1);
    });
    for (int k = 0; k < state::kSampleCells; ++k)
      s.ch1Samples[static_cast<std::size_t>(k)] = static_cast<std::int16_t>((k * 7) & 255);
  }
  // Keys typed at the program's waits (the polls between samples see none).
  void type(const std::string& keys) {
    std::vector<platform::ScriptStep> steps;
    for (char c : keys) {
      platform::ScriptStep step;
      step.key = std::string(1, c);
      steps.push_back(step);
    }
    io->keys.setScript(std::move(steps));
  }
};

// The bytes the commands write, made once: the description file and the sample file
// of the defaults with description "bench", and the export of the same samples.
struct Bytes {
  std::string dsc = "bench\r\n 1 \r\n 1 \r\n .001 \r\n 32766 \r\n 0 \r\n";
  std::string wav;
  std::string asc;
  Bytes() {
    for (int k = 0; k < state::kSampleCells; ++k) {
      const int v = (k * 7) & 255;
      wav += static_cast<char>(v);
      asc += " " + std::to_string(v) + "\r\n";
    }
    wav += '\0';
  }
};

const Bytes& bytes() {
  static const Bytes b;
  return b;
}

void check(bool ok, const char* what) {
  if (!ok) {
    std::perror(what);
    std::exit(1);
  }
}

void writeDurably(const std::string& temp, const std::string& data) {
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  check(fd >= 0, "open");
  check(::write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size()), "write");
  check(::fsync(fd) == 0, "fsync");
  check(::close(fd) == 0, "close");
}

void syncFolder() {
  const int fd = ::open(".", O_RDONLY | O_DIRECTORY);
  check(fd >= 0, "open folder");
  ::fsync(fd);
  ::close(fd);
}

std::string readAll(const char* name, std::size_t size) {
  std::string data(size + 1, '\0');
  const int fd = ::open(name, O_RDONLY);
  check(fd >= 0, "open");
  const ssize_t n = ::read(fd, data.data(), data.size());
  check(n >= 0, "read");
  ::close(fd);
  data.resize(static_cast<std::size_t>(n));
  return data;
}

void rawSavePair(benchmark::State& state) {
  const Bytes& b = bytes();
  for (auto _ : state) {
    writeDurably("raw.dsc.tmp", b.dsc);
    writeDurably("raw.wav.tmp", b.wav);
    check(std::rename("raw.dsc.tmp", "RAW.DSC") == 0, "rename");
    check(std::rename("raw.wav.tmp", "RAW.WAV") == 0, "rename");
    syncFolder();
  }
}
BENCHMARK(rawSavePair)->Unit(benchmark::kMicrosecond);

void savePair(benchmark::State& state) {
  Bench b;
  for (auto _ : state) {
    b.type("BENCH\rbench\rk");
    files::saveWaveform(b.s, *b.io);
  }
}
BENCHMARK(savePair)->Unit(benchmark::kMicrosecond);

// The lower bound of a save: the system calls of the save's crash-safe commit, by the
// plainest code. Both files written to hidden names and flushed, a journal naming the
// moves written, flushed and put in place, the folder flushed, the two files moved
// onto their names, the folder flushed again and the journal removed: five flushes to
// disk where the bare save makes three.
void saveBoundOnce() {
  const Bytes& b = bytes();
  static const std::string journal = ".~BOUND.DSC.0\nBOUND.DSC\n.~BOUND.WAV.1\nBOUND.WAV\n";
  writeDurably(".~BOUND.DSC.0", b.dsc);
  writeDurably(".~BOUND.WAV.1", b.wav);
  writeDurably(".~BOUND.DSC.commit.0", journal);
  check(std::rename(".~BOUND.DSC.commit.0", ".~BOUND.DSC.commit") == 0, "rename");
  syncFolder();
  check(std::rename(".~BOUND.DSC.0", "BOUND.DSC") == 0, "rename");
  check(std::rename(".~BOUND.WAV.1", "BOUND.WAV") == 0, "rename");
  syncFolder();
  check(::unlink(".~BOUND.DSC.commit") == 0, "unlink");
}

void saveBound(benchmark::State& state) {
  for (auto _ : state) saveBoundOnce();
}
BENCHMARK(saveBound)->Unit(benchmark::kMicrosecond);

// A save and its lower bound one right after the other (in turns which goes first), so
// that both meet the disk in the same state: the median of the pairs' ratios. Flushes
// to disk on a shared machine vary too much from one moment to the next for two
// benchmarks run one after the other to be compared.
void saveAgainstBound(benchmark::State& state) {
  Bench b;
  std::vector<double> ratios;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    const bool boundFirst = ratios.size() % 2 == 0;
    if (boundFirst) saveBoundOnce();
    const auto t0 = Clock::now();
    b.type("BENCH\rbench\rk");
    files::saveWaveform(b.s, *b.io);
    const auto t1 = Clock::now();
    if (!boundFirst) saveBoundOnce();
    const auto t2 = Clock::now();
    if (boundFirst) saveBoundOnce();
    const auto t3 = Clock::now();
    const auto save = t1 - t0, bound = boundFirst ? t3 - t2 : t2 - t1;
    ratios.push_back(std::chrono::duration<double>(save).count() /
                     std::chrono::duration<double>(bound).count());
  }
  std::sort(ratios.begin(), ratios.end());
  state.counters["ratio_median"] = ratios[ratios.size() / 2];
}
BENCHMARK(saveAgainstBound)->Iterations(300)->Unit(benchmark::kMicrosecond);

void rawLoadPair(benchmark::State& state) {
  const Bytes& b = bytes();
  writeDurably("RAW.DSC", b.dsc);
  writeDurably("RAW.WAV", b.wav);
  for (auto _ : state) {
    benchmark::DoNotOptimize(readAll("RAW.DSC", b.dsc.size()));
    benchmark::DoNotOptimize(readAll("RAW.WAV", b.wav.size()));
  }
}
BENCHMARK(rawLoadPair)->Unit(benchmark::kMicrosecond);

void loadPair(benchmark::State& state) {
  Bench b;
  b.type("BENCH\rbench\rk");
  files::saveWaveform(b.s, *b.io);
  for (auto _ : state) {
    b.type("BENCH\rk");
    files::loadWaveform(b.s, *b.io);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(loadPair)->Unit(benchmark::kMicrosecond);

// The lower bound of a load: what any load of the pair must do, by the plainest code
// and with none of the load's own machinery. The system calls the load makes for each
// file (the name and a link by it looked up, a look for the journal of an interrupted
// save, the open, one read, the close); the six description fields parsed; the active buffer
// cleared and the 32 767 samples stored; the keyboard read after every 250th sample and the keys
// waited for (the name's, ENTER, the key after the description); and the message line
// written with the load's texts (the prompt, the name as typed, the progress note, the
// description, the empty line) by the screen's printText. The
// samples and settings it leaves are checked against a load's.
class LoadBound {
 public:
  explicit LoadBound(Bench& b) : b_(b) {
    // Settings other than the file's, so that the check below sees them read.
    b_.s.graticuleOn = state::kFalse;
    b_.s.current.bufferLast = 4095;
    b_.s.current.timePerSample = state::Fixed4::fromRaw(5000);
  }

  void once() {
    auto& keys = b_.io->keys;
    b_.type("BENCH\rk");
    message("Enter filename to load : ");
    // The name's keys and ENTER waited for, each character written as it comes.
    for (std::string key = keys.waitKey(); key != "\r"; key = keys.waitKey())
      b_.io->screen.printText(key);
    message("Loading Waveform...");
    const std::size_t dscSize = readFile("BENCH.DSC", ".~BENCH.DSC.commit", O_RDONLY);
    // The description line, then five numbers, each on a line of its own.
    const char* p = data_.data();
    const char* end = p + dscSize;
    const char* eol = std::find(p, end, '\r');
    const std::string description(p, eol);
    double fields[5] = {};
    p = eol;
    for (double& f : fields) {
      while (p < end && (*p == '\r' || *p == '\n' || *p == ' ')) ++p;
      char* next = nullptr;
      f = std::strtod(p, &next);
      p = next;
    }
    state::ScopeState& s = b_.s;
    s.graticuleOn = static_cast<std::int16_t>(fields[0]);
    s.current.fullScaleVolts = static_cast<std::int16_t>(fields[1]);
    s.current.timePerSample = state::Fixed4::fromDouble(fields[2]);
    s.current.bufferLast = static_cast<std::int16_t>(fields[3]);
    s.current.stopMode = static_cast<std::int16_t>(fields[4]);
    const std::size_t wavSize = readFile("BENCH.WAV", ".~BENCH.WAV.commit", O_RDWR | O_CREAT);
    auto& samples = s.ch1Samples;
    std::fill(samples.begin(), samples.end(), 0);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data_.data());
    const std::size_t n = std::min<std::size_t>(wavSize, samples.size());
    for (std::size_t k = 0; k < n; k += 250) {
      const std::size_t to = std::min(n, k + 250);
      std::copy(bytes + k, bytes + to, samples.begin() + static_cast<std::ptrdiff_t>(k));
      if (to - k == 250) benchmark::DoNotOptimize(keys.readKey());
    }
    message("Description : " + description);
    benchmark::DoNotOptimize(keys.waitKey());
    message("");
    benchmark::ClobberMemory();
  }

  // The samples and settings are a load's.
  bool sameAsALoad() const {
    Bench load;
    load.type("BENCH\rk");
    std::fill(load.s.ch1Samples.begin(), load.s.ch1Samples.end(), 0);
    files::loadWaveform(load.s, *load.io);
    return load.s.ch1Samples == b_.s.ch1Samples && load.s.current == b_.s.current &&
           load.s.graticuleOn == b_.s.graticuleOn;
  }

 private:
  void message(const std::string& text) {
    auto& scr = b_.io->screen;
    scr.moveCursor(43, 1);
    scr.printText(blank_);
    scr.moveCursor(43, static_cast<int>(40 - text.size() / 2));
    scr.printText(text);
  }
  std::size_t readFile(const char* name, const char* journal, int flags) {
    struct stat st {};
    check(::stat(name, &st) == 0, "stat");
    check(::lstat(name, &st) == 0, "lstat");
    check(::access(journal, F_OK) != 0, "access");
    const int fd = ::open(name, flags, 0666);
    check(fd >= 0, "open");
    const ssize_t n = ::read(fd, data_.data(), data_.size());
    check(n > 0, "read");
    ::close(fd);
    return static_cast<std::size_t>(n);
  }

  Bench& b_;
  const std::string blank_ = std::string(80, ' ');
  std::string data_ = std::string(65536, '\0');
};

void loadBound(benchmark::State& state) {
  Bench b;
  b.type("BENCH\rbench\rk");
  files::saveWaveform(b.s, *b.io);
  LoadBound bound(b);
  for (auto _ : state) bound.once();
  if (!bound.sameAsALoad())
    state.SkipWithError("the bound's samples or settings differ from the load's");
}
BENCHMARK(loadBound)->Unit(benchmark::kMicrosecond);

// A load and its lower bound one right after the other, in turns which goes first:
// the median of the pairs' ratios, as for the save, so that both see the machine in
// the same state.
void loadAgainstBound(benchmark::State& state) {
  Bench b, forBound;
  b.type("BENCH\rbench\rk");
  files::saveWaveform(b.s, *b.io);
  LoadBound bound(forBound);
  std::vector<double> ratios;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    const bool boundFirst = ratios.size() % 2 == 0;
    Clock::duration load{}, lower{};
    for (int turn = 0; turn < 2; ++turn) {
      const auto t0 = Clock::now();
      if ((turn == 0) == boundFirst) {
        bound.once();
        lower = Clock::now() - t0;
      } else {
        b.type("BENCH\rk");
        files::loadWaveform(b.s, *b.io);
        benchmark::ClobberMemory();
        load = Clock::now() - t0;
      }
    }
    ratios.push_back(std::chrono::duration<double>(load).count() /
                     std::chrono::duration<double>(lower).count());
  }
  std::sort(ratios.begin(), ratios.end());
  state.counters["ratio_median"] = ratios[ratios.size() / 2];
}
BENCHMARK(loadAgainstBound)->Iterations(20000)->Unit(benchmark::kMicrosecond);

void rawExport(benchmark::State& state) {
  const Bytes& b = bytes();
  for (auto _ : state) {
    writeDurably("raw.asc.tmp", b.asc);
    check(std::rename("raw.asc.tmp", "RAW.ASC") == 0, "rename");
    syncFolder();
  }
}
BENCHMARK(rawExport)->Unit(benchmark::kMicrosecond);

void exportLines(benchmark::State& state) {
  Bench b;
  for (auto _ : state) {
    b.type("BENCH\rk");
    files::exportAscii(b.s, *b.io);
  }
}
BENCHMARK(exportLines)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // A scratch folder beside the others in /tmp (or FENK_BENCH_DIR), removed at the end.
  const char* base = std::getenv("FENK_BENCH_DIR");
  std::string folder = std::string(base ? base : "/tmp") + "/fenk-files-bench-XXXXXX";
  check(::mkdtemp(folder.data()) != nullptr, "mkdtemp");
  std::filesystem::current_path(folder);

  benchmark::Initialize(&argc, argv);
  bench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The load against its lower bound, in pairs: at most 30 % more. Against the two bare
  // reads it is shown only: the load makes twelve system calls to their six, and talks to
  // the user.
  // The save against its lower bound, in pairs: at most 30 % more. Against the bare save,
  // whose three flushes to disk are two fewer than a crash-safe commit needs, it is
  // shown only.
  bench::printTimeRatios(reporter, {{"savePair", "saveBound", {}},
                                    {"savePair", "rawSavePair", {}},
                                    {"saveBound", "rawSavePair", {}},
                                    {"loadPair", "loadBound", {}},
                                    {"loadPair", "rawLoadPair", {}},
                                    {"loadBound", "rawLoadPair", {}},
                                    {"exportLines", "rawExport", 2}});
  if (const auto r = reporter.counter("loadAgainstBound/iterations:20000", "ratio_median"))
    bench::printRatio("loadPair/loadBound", *r, 1.3);
  if (const auto r = reporter.counter("saveAgainstBound/iterations:300", "ratio_median"))
    bench::printRatio("savePair/saveBound", *r, 1.3);
  benchmark::Shutdown();
  std::filesystem::current_path("/");
  std::filesystem::remove_all(folder);
  return 0;
}
