// SPDX-License-Identifier: GPL-3.0-or-later
// fenk-printview: shows what a printer would have printed from a job that fenk sent to a
// printer route (LPT1.PRN, say, or its standard input as the route's command), as PNG
// pages or one PDF. The pages are upright (the dumped screen the right way up) unless
// --as-printed keeps the paper's orientation. Read from a pipe, as a route's command,
// each job takes a numbered name of its own. See --help and fenk-printview(1).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/command_texts.h"
#include "platform/exit_status.h"
#include "platform/process_start.h"
#include "platform/quit_signals.h"
#include "platform/storage/host_files.h"
#include "printview/job_decoder.h"
#include "printview/job_io.h"
#include "printview/page_outputs.h"
#include "printview/paper.h"

namespace fenk::printview {
namespace {

// Turns a command line into a page form and an output name, reads the whole job into memory, and
// lets the decoder hand over the printed pages one at a time to a single PageWriter. run() works
// in that order and returns early on a usage or read error, before a writer exists, so those
// failures leave no output. main() prepares signals and the standard streams first, because run()
// relies on descriptors 0 to 2 being what they seem.
constexpr int kBadUsage = platform::kExitBadUsage;

// The text is fixed, so it has to be changed together with run(): the default names, the numbered
// names and the size limit, passed to readJob as kMaxJobBytes, are spelled out here by hand.
constexpr const char* kHelp =
    "Usage: fenk-printview [OPTIONS] JOBFILE [OUTPREFIX]\n"
    "       fenk-printview [OPTIONS] -            (the job from standard input)\n"
    "\n"
    "Shows what a printer would have printed from a job that fenk wrote (LPT1.PRN, say):\n"
    "the PCL raster graphics (HP LaserJet/DeskJet) and the ESC/P bit-image graphics\n"
    "(IBM/Epson) of the job, black dots on white paper, as PNG pages or as one PDF.\n"
    "\n"
    "Options:\n"
    "  --pdf              one PDF, a page for each printed page\n"
    "  --paper a4|letter|printed\n"
    "                     the PDF's pages: the sheet, with the printed image where the\n"
    "                     printer puts it, or the printed area alone (default: the\n"
    "                     locale's paper, LC_PAPER)\n"
    "  -o, --output FILE  the PDF file, or the name in front of -1.png, -2.png, ...\n"
    "                     (a .png at its end is left out); also -oFILE, --output=FILE\n"
    "  --as-printed       the paper's orientation, the screen turned a quarter turn\n"
    "                     clockwise; PNG pages keep one pixel per printer dot\n"
    "  -h, --help         show this help and exit\n"
    "  -V, --version      show the version and exit\n"
    "  --                 the next word is the job file, even when it starts with -\n"
    "\n"
    "Pages are upright by default, with square pixels: a LaserJet page one pixel per\n"
    "dot at its resolution, an Epson page (120 x 72 dots per inch) at 360 dots per\n"
    "inch, each dot 5 x 3 pixels. Every PNG page records its resolution.\n"
    "\n"
    "Where the pages go:\n"
    "  PNG         OUTPREFIX-1.png, OUTPREFIX-2.png, ... (replacing older ones)\n"
    "  --pdf       OUTPREFIX.pdf, or FILE as given with -o (replacing an older one)\n"
    "  OUTPREFIX   defaults to JOBFILE without its extension, to fenk-print for -\n"
    "  from a pipe (-) every job takes the first free number instead: NAME-0001.pdf,\n"
    "              NAME-0002.pdf, ... (NAME being FILE without .pdf), and each PNG page\n"
    "              NAME-0001.png, NAME-0002.png, ...; nothing is replaced. As a printer\n"
    "              route, print to PDF with\n"
    "              FENK_LPT1='|fenk-printview --pdf -o ~/fenk-print.pdf -' fenk\n"
    "\n"
    "A job larger than 4 MiB (64 pages of fenk's largest dump, with room to spare) is\n"
    "refused.\n"
    "\n"
    "Exit status: 0 when every page was written; 1 when nothing, or not everything, was\n"
    "written (the job cannot be read or is too large, it holds no printed page, a file\n"
    "cannot be written); 2 for bad usage.\n";

// What the parsing loop in run() gathers. The optional members tell "not given" from a value: an
// absent paper is filled in from the locale after the loop, and a second -o is refused because
// output is already set, while a repeated --paper simply replaces the earlier one.
struct Options {
  bool pdf = false;
  bool asPrinted = false;
  std::optional<Paper> paper;         // --paper; the locale's when not given
  std::optional<std::string> output;  // -o / --output
  std::vector<std::string> words;     // JOBFILE [OUTPREFIX]
};

// Returns the exit status, so that run() can report and leave in one statement.
int badUsage(const std::string& message) {
  std::cerr << platform::usageErrorText("fenk-printview", message);
  return kBadUsage;
}

// Compares without regard to ASCII case, but only s is lowered, so tail must be given in lower
// case. For "SHOT.PNG" and ".png" the comparison starts at index 8 - 4 = 4 and succeeds. The size
// check keeps that unsigned subtraction from wrapping when s is the shorter.
bool endsWith(const std::string& s, const std::string& tail) {
  if (s.size() < tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    char c = s[s.size() - tail.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != tail[i]) return false;
  }
  return true;
}

// "Shot.PNG" without ".png" is "Shot"; a name with another ending comes back unchanged.
std::string without(const std::string& s, const std::string& extension) {
  return endsWith(s, extension) ? s.substr(0, s.size() - extension.size()) : s;
}

int run(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // A pass of its own ahead of the parsing, so help is shown even when other options are wrong. It
  // looks at every word before "--", including one that would be an option's value: "-o --help"
  // shows the help.
  for (const auto& a : args) {
    if (a == "--") break;
    if (a == "-h" || a == "--help") {
      std::cout << kHelp;
      return kWritten;
    }
  }
  // Runs after the help pass, so --help wins when both are given, in either order.
  for (const auto& a : args) {
    if (a == "--") break;
    if (a == "-V" || a == "--version") {
      std::cout << platform::versionText("fenk-printview");
      return kWritten;
    }
  }

  Options options;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone "-" and an empty word count as words, not options. After "--" even "--pdf" lands
    // here.
    if (optionsEnded || a == "-" || a.empty() || a[0] != '-') {
      options.words.push_back(a);
    } else if (a == "--") {
      optionsEnded = true;
    } else if (a == "--pdf") {
      options.pdf = true;
    } else if (a == "--as-printed") {
      options.asPrinted = true;
    } else if (a == "--paper" || a.rfind("--paper=", 0) == 0) {
      std::string word;
      // "--paper" is 7 characters long, so anything longer has the "=" at index 7 and its value
      // from index 8: "--paper=a4" gives "a4".
      if (a.size() > 7) {
        word = a.substr(8);
      } else if (i + 1 < args.size()) {
        // Steps over the value so that the loop doesn't read it again as a word.
        word = args[++i];
      }
      Paper paper{};
      // A missing value needs no check of its own: word is then still empty, which parsePaper
      // refuses.
      if (!parsePaper(word, paper)) return badUsage("--paper is a4, letter or printed");
      options.paper = paper;
    } else if (a.rfind("-o", 0) == 0 || a == "--output" || a.rfind("--output=", 0) == 0) {
      if (options.output) return badUsage("the output is named twice");
      if (a.size() > 8 && a[8] == '=') {
        options.output = a.substr(9);
      } else if (a.size() > 2 && a[1] == 'o') {
        options.output = a.substr(2);  // -oFILE, as getopt reads it
      } else if (i + 1 < args.size()) {
        // The next word is taken whatever it looks like, so "-o --pdf" names a file "--pdf".
        options.output = args[++i];
      } else {
        return badUsage("option " + a + " needs a file name");
      }
      // Catches "--output=" and an empty word after -o.
      if (options.output->empty()) return badUsage("option " + a + " needs a file name");
    } else {
      return badUsage("unknown option '" + a + "'");
    }
  }
  if (options.words.empty()) return badUsage("no job file given");
  // Asked only when --paper is absent, since localePaper() switches the process's LC_PAPER for a
  // moment.
  if (!options.paper) options.paper = localePaper();
  if (options.words.size() > 2) return badUsage("too many words: '" + options.words[2] + "'");
  if (options.words.size() == 2 && options.output)
    return badUsage("give the output either with -o or as OUTPREFIX, not both");

  const std::string& jobPath = options.words[0];
  // This holds after "--" too; a file really called "-" has to be given as "./-".
  const bool fromStdin = jobPath == "-";
  const std::string jobName = fromStdin ? "standard input" : jobPath;

  int fd = 0;
  JobIdentity identity;
  if (!fromStdin) {
    fd = ::open(jobPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      std::cerr << "fenk-printview: cannot read " << jobPath << ": " << std::strerror(errno)
                << "\n";
      return kNotWritten;
    }
  }
  struct stat st {};
  // Device and inode identify the file under any name or link. Descriptor 0 is looked at as well,
  // so a job redirected with "< LPT1.PRN" gets an identity, while a pipe or terminal leaves it at
  // its default.
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) identity = {true, st.st_dev, st.st_ino};
  // Being read from "-" isn't enough: standard input redirected from a file, or a terminal, keeps
  // the plain names.
  const bool numbered =
      fromStdin && fstat(0, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
  std::string job, error;
  const bool read = readJob(fd, kMaxJobBytes, job, error);
  // Descriptor 0 wasn't opened here and is left open.
  if (!fromStdin) ::close(fd);
  if (!read) {
    std::cerr << "fenk-printview: " << jobName << ": " << error << "; nothing written\n";
    return kNotWritten;
  }

  // The name of the PDF file, or the prefix of the PNG pages; numbered names are made
  // from it without its extension.
  std::string name;
  // With PNG pages "-o shot.png" gives "shot"; with --pdf the -o name stays as typed. OUTPREFIX is
  // never stripped: "out" becomes "out.pdf" or stays "out". Otherwise replace_extension() drops
  // the job's extension but keeps its folder, so "jobs/LPT1.PRN" gives "jobs/LPT1.pdf" or
  // "jobs/LPT1".
  if (options.output)
    name = options.pdf ? *options.output : without(*options.output, ".png");
  else if (options.words.size() == 2)
    name = options.words[1] + (options.pdf ? ".pdf" : "");
  else
    name = (fromStdin ? std::string("fenk-print")
                      : std::filesystem::path(jobPath).replace_extension().string()) +
           (options.pdf ? ".pdf" : "");
  // The number goes between name and extension, so "fenk-print.pdf" is cut to "fenk-print" here; a
  // name without .pdf passes unchanged.
  if (numbered && options.pdf) name = without(name, ".pdf");

  const PageForm form{options.pdf, options.asPrinted, options.paper.value_or(Paper::printed)};
  PageWriter writer(platform::systemHostFiles(), form, numbered, name, identity);
  // The callback holds writer by reference and moves each page into it, so no list of pages builds
  // up here.
  decodePrintJob(job, DecodeLimits{},
                 [&writer](PrintedPage&& page) { writer.page(std::move(page)); });
  const int status = writer.finish();
  // Only adds the reason on standard error; the exit status is the one finish() gave.
  if (writer.pages() == 0) std::cerr << "fenk-printview: no printed page in " << jobName << "\n";
  return status;
}

}  // namespace
}  // namespace fenk::printview

FENK_HOLD_QUIT_SIGNALS_FROM_THE_START();

int main(int argc, char** argv) {
  // A quit signal removes the staged file of the page being written.
  fenk::platform::endOnQuitSignals();
  // Must come before run() opens the job: open() returns the lowest free descriptor, so with 0, 1
  // or 2 closed the job file could take the place of a standard stream.
  fenk::platform::openClosedStandardStreams();
  // By default a write beyond the process's file size limit ends it with SIGXFSZ; with the signal
  // ignored the write fails with EFBIG instead, which the caller can handle.
  fenk::platform::ignoreFileSizeSignal();
  // run() returns its status instead of calling exit(), so its PageWriter is destroyed before the
  // process ends.
  return fenk::printview::run(argc, argv);
}
