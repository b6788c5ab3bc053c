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
#include "platform/storage/host_paths.h"
#include "platform/storage/staged_temp.h"
#include "printview/job_decoder.h"
#include "printview/job_io.h"
#include "printview/page_files.h"
#include "printview/page_picture.h"
#include "printview/paper.h"

namespace fenk::printview {
namespace {

// Exit statuses, those of every fenk command (platform/exit_status.h).
constexpr int kWritten = platform::kExitDone;       // every page was written
constexpr int kNotWritten = platform::kExitFailed;  // nothing, or not everything, was written
constexpr int kBadUsage = platform::kExitBadUsage;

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

struct Options {
  bool pdf = false;
  bool asPrinted = false;
  std::optional<Paper> paper;         // --paper; the locale's when not given
  std::optional<std::string> output;  // -o / --output
  std::vector<std::string> words;     // JOBFILE [OUTPREFIX]
};

int badUsage(const std::string& message) {
  std::cerr << platform::usageErrorText("fenk-printview", message);
  return kBadUsage;
}

bool endsWith(const std::string& s, const std::string& tail) {
  if (s.size() < tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    char c = s[s.size() - tail.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != tail[i]) return false;
  }
  return true;
}

std::string without(const std::string& s, const std::string& extension) {
  return endsWith(s, extension) ? s.substr(0, s.size() - extension.size()) : s;
}

// The file a job was read from, to be told apart from the outputs; none for a pipe.
struct JobIdentity {
  bool known = false;
  dev_t device = 0;
  ino_t inode = 0;
};

// Writes the pages of one job where the options say, as they are decoded. A named
// output that is a file, or not there yet, is written under a temporary name beside it
// and renamed over it once it is whole, so that a kill or a full disk leaves the old
// file as it was; meanwhile it holds the folder's save lock, as fenk's saves and
// fenk-convert's outputs do. A device or a pipe named as the output is written directly.
class PageWriter {
 public:
  PageWriter(const Options& options, bool numbered, std::string name, JobIdentity job)
      : options_(options), numbered_(numbered), name_(std::move(name)), job_(job) {}
  ~PageWriter() { closeFile(false); }
  PageWriter(const PageWriter&) = delete;
  PageWriter& operator=(const PageWriter&) = delete;

  void page(PrintedPage&& page) {
    ++pages_;
    const PagePicture picture(page,
                              options_.asPrinted ? Orientation::asPrinted : Orientation::upright);
    if (options_.pdf)
      pdfPage(picture, page);
    else
      pngPage(picture, page);
  }

  // Ends the PDF; the status of the whole job.
  int finish() {
    if (pdf_) {
      std::string error;
      if (!pdf_->finish(error)) fail(path_, error);
      pdf_.reset();
      if (closeFile(!failed_)) std::cout << pdfLines_;  // said once the whole file stands
    }
    if (pages_ == 0) return kNotWritten;
    return failed_ ? kNotWritten : kWritten;
  }
  int pages() const { return pages_; }

 private:
  void fail(const std::string& path, const std::string& reason) {
    std::cerr << "fenk-printview: " << path << ": " << reason << "\n";
    failed_ = true;
  }

  bool openFile(const std::string& stemOrPath, const std::string& extension) {
    std::string error;
    if (numbered_) {
      // A new file under a number of its own: no old file to keep, but a quit signal
      // removes it while it is not whole.
      file_ = createNumbered(stemOrPath, extension, path_, error);
      if (file_) platform::removeOnQuitSignals(path_);
    } else {
      path_ = stemOrPath + extension;
      if (platform::isPlantedLink(path_)) {
        fail(path_, std::string(platform::kPlantedLinkReason));
        return false;
      }
      if (!openNamed(error)) file_ = nullptr;
    }
    if (!file_ && !error.empty()) fail(path_, "cannot create: " + error);
    return file_ != nullptr;
  }

  // Opens the named output path_: staged beside the file it names (through a link, the
  // file the link points to) under its folder's save lock, or directly when that is a
  // device or a pipe. Refuses the job's own file. False with the reason in `error`, or
  // reported already when empty.
  bool openNamed(std::string& error) {
    struct stat st {};
    std::string target = path_;
    if (::stat(path_.c_str(), &st) == 0) {
      if (job_.known && st.st_dev == job_.device && st.st_ino == job_.inode) {
        fail(path_, "is the job being read: it is not written over");
        return false;
      }
      if (!S_ISREG(st.st_mode)) {
        file_ = std::fopen(path_.c_str(), "wb");
        if (!file_) error = std::strerror(errno);
        return file_ != nullptr;
      }
      if (char* real = ::realpath(path_.c_str(), nullptr)) {
        target = real;
        std::free(real);
      }
    }
    if (const int e = staged_.lock(platform::dirName(target))) {
      error = e == EWOULDBLOCK ? "another fenk is saving in its folder" : std::strerror(e);
      return false;
    }
    const int fd = staged_.create(target);
    if (fd < 0) {
      error = std::strerror(-fd);
      staged_.drop();
      return false;
    }
    // The new file keeps the old one's permissions.
    if (st.st_mode != 0) ::fchmod(fd, st.st_mode & 07777);
    file_ = fdopen(fd, "wb");
    if (!file_) {
      error = std::strerror(errno);
      ::close(fd);
      staged_.drop();
    }
    return file_ != nullptr;
  }

  // Closes the open file; one that was not written whole is removed (a device named as
  // the output is left alone), a staged one that was is renamed over its target. True
  // when it was written whole and stands under its name.
  bool closeFile(bool whole) {
    if (!file_) return false;
    struct stat st {};
    const bool regular = fstat(fileno(file_), &st) == 0 && S_ISREG(st.st_mode);
    const bool staged = !staged_.path().empty();
    int failure = 0;
    if (std::fflush(file_) != 0 || (staged && ::fsync(fileno(file_)) != 0)) failure = errno;
    if (std::fclose(file_) != 0 && failure == 0) failure = errno;
    const bool closed = failure == 0;
    if (whole && !closed) fail(path_, std::strerror(failure));
    file_ = nullptr;
    if (numbered_) platform::removeOnQuitSignals("");
    if (staged) {
      if (!whole || !closed) {
        staged_.drop();
        return false;
      }
      const platform::CommitFailure f = staged_.commit(true);
      if (f.number != 0 || f.hostErrno != 0) {
        fail(path_, std::strerror(f.hostErrno ? f.hostErrno : EIO));
        return false;
      }
      return true;
    }
    if ((!whole || !closed) && regular) std::remove(path_.c_str());
    return whole && closed;
  }

  static std::string summary(const PagePicture& picture, const PrintedPage& page) {
    return std::to_string(picture.width()) + " x " + std::to_string(picture.height()) + " dots, " +
           page.description();
  }

  void pngPage(const PagePicture& picture, const PrintedPage& page) {
    const std::string number = numbered_ ? "" : "-" + std::to_string(pages_);
    if (!openFile(name_ + number, ".png")) return;
    std::string error;
    const bool written = writePngPage(file_, picture, !options_.asPrinted, error);
    if (!written) fail(path_, error);
    const std::string path = path_;
    if (closeFile(written)) std::cout << path << ": " << summary(picture, page) << "\n";
  }

  void pdfPage(const PagePicture& picture, const PrintedPage& page) {
    if (pdfBroken_) return;
    if (!pdf_) {
      if (!openFile(name_, numbered_ ? ".pdf" : "")) {
        pdfBroken_ = true;
        return;
      }
      pdf_ = std::make_unique<PdfDocument>(file_);
    }
    std::string error;
    const PdfPlacement placement =
        placeOnPaper(picture, page, options_.paper.value_or(Paper::printed),
                     options_.asPrinted ? Orientation::asPrinted : Orientation::upright);
    if (!pdf_->addPage(picture, placement, error)) {
      fail(path_, error);
      pdfBroken_ = true;
      return;
    }
    pdfLines_ += path_ + ", page " + std::to_string(pages_) + ": " + summary(picture, page) + "\n";
  }

  const Options& options_;
  const bool numbered_;
  const std::string name_;  // the PDF file (its stem when numbered) or the PNG prefix
  const JobIdentity job_;
  std::FILE* file_ = nullptr;
  std::string path_;
  platform::StagedTempFile staged_;  // the named output's temporary file, while it stands
  std::unique_ptr<PdfDocument> pdf_;
  bool pdfBroken_ = false;
  std::string pdfLines_;  // one line for each page of the PDF
  bool failed_ = false;
  int pages_ = 0;
};

int run(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (const auto& a : args) {
    if (a == "--") break;
    if (a == "-h" || a == "--help") {
      std::cout << kHelp;
      return kWritten;
    }
  }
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
      if (a.size() > 7) {
        word = a.substr(8);
      } else if (i + 1 < args.size()) {
        word = args[++i];
      }
      Paper paper{};
      if (!parsePaper(word, paper)) return badUsage("--paper is a4, letter or printed");
      options.paper = paper;
    } else if (a.rfind("-o", 0) == 0 || a == "--output" || a.rfind("--output=", 0) == 0) {
      if (options.output) return badUsage("the output is named twice");
      if (a.size() > 8 && a[8] == '=') {
        options.output = a.substr(9);
      } else if (a.size() > 2 && a[1] == 'o') {
        options.output = a.substr(2);  // -oFILE, as getopt reads it
      } else if (i + 1 < args.size()) {
        options.output = args[++i];
      } else {
        return badUsage("option " + a + " needs a file name");
      }
      if (options.output->empty()) return badUsage("option " + a + " needs a file name");
    } else {
      return badUsage("unknown option '" + a + "'");
    }
  }
  if (options.words.empty()) return badUsage("no job file given");
  if (!options.paper) options.paper = localePaper();
  if (options.words.size() > 2) return badUsage("too many words: '" + options.words[2] + "'");
  if (options.words.size() == 2 && options.output)
    return badUsage("give the output either with -o or as OUTPREFIX, not both");

  const std::string& jobPath = options.words[0];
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
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) identity = {true, st.st_dev, st.st_ino};
  const bool numbered =
      fromStdin && fstat(0, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
  std::string job, error;
  const bool read = readJob(fd, kMaxJobBytes, job, error);
  if (!fromStdin) ::close(fd);
  if (!read) {
    std::cerr << "fenk-printview: " << jobName << ": " << error << "; nothing written\n";
    return kNotWritten;
  }

  // The name of the PDF file, or the prefix of the PNG pages; numbered names are made
  // from it without its extension.
  std::string name;
  if (options.output)
    name = options.pdf ? *options.output : without(*options.output, ".png");
  else if (options.words.size() == 2)
    name = options.words[1] + (options.pdf ? ".pdf" : "");
  else
    name = (fromStdin ? std::string("fenk-print")
                      : std::filesystem::path(jobPath).replace_extension().string()) +
           (options.pdf ? ".pdf" : "");
  if (numbered && options.pdf) name = without(name, ".pdf");

  PageWriter writer(options, numbered, name, identity);
  decodePrintJob(job, DecodeLimits{},
                 [&writer](PrintedPage&& page) { writer.page(std::move(page)); });
  const int status = writer.finish();
  if (writer.pages() == 0) std::cerr << "fenk-printview: no printed page in " << jobName << "\n";
  return status;
}

}  // namespace
}  // namespace fenk::printview

int main(int argc, char** argv) {
  fenk::platform::openClosedStandardStreams();
  fenk::platform::ignoreFileSizeSignal();
  return fenk::printview::run(argc, argv);
}
