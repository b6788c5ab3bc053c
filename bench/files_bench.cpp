// Cost of the file commands against the bare system calls for the same bytes,
// measured in one run in a scratch folder: saving a 32K waveform pair (S), loading it
// back (L) and exporting it as 32 767 lines (E), each beside writing (or reading) the
// same bytes with one write (or read) per file and the same flush-to-disk steps
// (fsync of each file, rename, fsync of the folder). Prints the ratios at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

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
  bench::printTimeRatios(reporter, {{"savePair", "rawSavePair", 2},
                                    {"loadPair", "rawLoadPair", 2},
                                    {"exportLines", "rawExport", 2}});
  benchmark::Shutdown();
  std::filesystem::current_path("/");
  std::filesystem::remove_all(folder);
  return 0;
}
