// SPDX-License-Identifier: GPL-3.0-or-later
// Where fenk-printview's pages go: PNG pages or one PDF, each made whole in memory and
// then written through the platform's staged save (platform/storage/staging.h), as
// every writer of fenk's is. A named output that is a file, or not there yet, is
// replaced only once the new one is complete, so a kill or a full disk leaves the old
// file as it was; a numbered output (a job from a pipe) takes the first free number
// and never replaces a file. A device or a pipe named as the output is written to
// directly. The job's own file is never written over.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/exit_status.h"
#include "platform/storage/host_files.h"
#include "printview/job_decoder.h"
#include "printview/page_files.h"
#include "printview/paper.h"

namespace fenk::printview {

// What the pages are made as.
struct PageForm {
  bool pdf = false;
  bool asPrinted = false;
  Paper paper = Paper::printed;
};

// The file a job was read from, to be told apart from the outputs; none for a pipe.
struct JobIdentity {
  bool known = false;
  dev_t device = 0;
  ino_t inode = 0;
};

inline constexpr int kWritten = platform::kExitDone;       // every page was written
inline constexpr int kNotWritten = platform::kExitFailed;  // not every page was written

// Writes the pages of one job as they are decoded, through `host`; a line on standard
// output for each page written, one on standard error for each failure.
class PageWriter {
 public:
  // `name`: the PDF file (its stem when `numbered`) or the PNG pages' prefix.
  PageWriter(platform::HostFiles& host, PageForm form, bool numbered, std::string name,
             JobIdentity job);
  ~PageWriter();
  PageWriter(const PageWriter&) = delete;
  PageWriter& operator=(const PageWriter&) = delete;

  void page(PrintedPage&& page);
  // Writes the PDF; the status of the whole job (kWritten or kNotWritten).
  int finish();
  int pages() const { return pages_; }

 private:
  void fail(const std::string& path, const std::string& reason);
  // Writes `bytes` as `stem` + `extension` (numbered: the first free number between
  // them); the path written in `path`. False when it failed (said already).
  bool put(const std::string& stem, const std::string& extension, const std::string& bytes,
           std::string& path);
  bool putNumbered(const std::string& stem, const std::string& extension, const std::string& bytes,
                   std::string& path);
  bool putNamed(const std::string& path, const std::string& bytes);
  void pngPage(const PagePicture& picture, const PrintedPage& page);
  void pdfPage(const PagePicture& picture, const PrintedPage& page);

  platform::HostFiles& host_;
  const PageForm form_;
  const bool numbered_;
  const std::string name_;
  const JobIdentity job_;
  std::string pdfBytes_;
  std::unique_ptr<PdfDocument> pdf_;
  bool pdfBroken_ = false;
  std::vector<std::string> pdfPageLines_;  // what is said of each page, after the file's name
  bool failed_ = false;
  int pages_ = 0;
};

}  // namespace fenk::printview
