// SPDX-License-Identifier: GPL-3.0-or-later
// fenk-printview's pages, written through the staged save.
#include "printview/page_outputs.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "platform/storage/staging.h"
#include "printview/page_picture.h"

namespace fenk::printview {

namespace {

std::string summary(const PagePicture& picture, const PrintedPage& page) {
  return std::to_string(picture.width()) + " x " + std::to_string(picture.height()) + " dots, " +
         page.description();
}

// Why a file was not written: a write that the disk did not take, or a file that could
// not be made.
std::string reasonOf(int e, const std::string& reason) {
  // A reason given by the save itself goes before the text for the error number.
  if (!reason.empty()) return "cannot create: " + reason;
  if (e == ENOSPC || e == EDQUOT || e == EFBIG || e == EIO) return std::strerror(e);
  return "cannot create: " + std::string(std::strerror(e));
}

}  // namespace

PageWriter::PageWriter(platform::HostFiles& host, PageForm form, bool numbered, std::string name,
                       JobIdentity job)
    : host_(host), form_(form), numbered_(numbered), name_(std::move(name)), job_(job) {}

// Members go in reverse order, so pdf_ is destroyed before pdfBytes_, which cairo may still write
// to as the document closes.
PageWriter::~PageWriter() = default;

void PageWriter::fail(const std::string& path, const std::string& reason) {
  std::cerr << "fenk-printview: " << path << ": " << reason << "\n";
  // The mark stays set: later PNG pages are still tried, but finish() then returns kNotWritten.
  failed_ = true;
}

void PageWriter::page(PrintedPage&& page) {
  // Counted before the page is made, so names and messages number from 1 and a failed page keeps
  // its number.
  ++pages_;
  const PagePicture picture(page, form_.asPrinted ? Orientation::asPrinted : Orientation::upright);
  if (form_.pdf)
    pdfPage(picture, page);
  else
    pngPage(picture, page);
}

int PageWriter::finish() {
  if (pdf_) {
    std::string error, path;
    // The document has to be finished before put(), as its last bytes reach pdfBytes_ only then.
    if (!pdf_->finish(error)) {
      fail(name_, error);
    } else if (put(name_, numbered_ ? ".pdf" : "", pdfBytes_, path)) {
      // said once the whole file stands, under the name it took
      for (const std::string& line : pdfPageLines_) std::cout << path << line << "\n";
    }
    pdf_.reset();
  }
  // A job without a printed page counts as not written, even though no failure was reported.
  if (pages_ == 0) return kNotWritten;
  return failed_ ? kNotWritten : kWritten;
}

bool PageWriter::put(const std::string& stem, const std::string& extension,
                     const std::string& bytes, std::string& path) {
  if (numbered_) return putNumbered(stem, extension, bytes, path);
  path = stem + extension;
  return putNamed(path, bytes);
}

bool PageWriter::putNumbered(const std::string& stem, const std::string& extension,
                             const std::string& bytes, std::string& path) {
  // The search starts at 1 for each file, so a gap in the numbers is filled first. For n = 7 the
  // name gets "-0007".
  for (int n = 1; n <= 9999; ++n) {
    char number[8];
    std::snprintf(number, sizeof number, "-%04d", n);
    path = stem + number + extension;
    struct stat st {};
    // lstat does not follow links, so a link that points nowhere also counts as taken. This look
    // only skips names early; the save with FreeName decides, and its EEXIST moves on to the next
    // number.
    if (host_.lstat(path, st) == 0) continue;
    std::string reason;
    const int e =
        platform::saveWholeFile(host_, path, bytes, platform::Placement::FreeName, &reason);
    if (e == 0) return true;
    if (e == EEXIST) continue;  // taken meanwhile by another job
    fail(path, reasonOf(e, reason));
    return false;
  }
  path = stem + "-nnnn" + extension;
  fail(path, "cannot create: every number 0001 to 9999 is taken");
  return false;
}

bool PageWriter::putNamed(const std::string& path, const std::string& bytes) {
  struct stat st {};
  // stat follows links, so the job's file is recognised under another path, a symbolic link or a
  // hard link. Device and inode are compared together because an inode number is unique only
  // within its device. When stat fails, the save goes ahead and reports its own errors.
  if (host_.stat(path, st) == 0) {
    if (job_.known && st.st_dev == job_.device && st.st_ino == job_.inode) {
      fail(path, "is the job being read: it is not written over");
      return false;
    }
  }
  std::string reason;
  const int e =
      platform::saveWholeFile(host_, path, bytes, platform::Placement::ReplaceOrStream, &reason);
  if (e != 0) fail(path, reasonOf(e, reason));
  return e == 0;
}

void PageWriter::pngPage(const PagePicture& picture, const PrintedPage& page) {
  std::string bytes, error, path;
  // Numbered pages get their number in putNumbered(); otherwise the page count is used, so page 2
  // of "out" becomes "out-2.png".
  const std::string stem = numbered_ ? name_ : name_ + "-" + std::to_string(pages_);
  // Upright pages get square pixels; pages as printed keep one pixel per dot.
  if (!writePngPage(bytes, picture, !form_.asPrinted, error)) {
    fail(stem + ".png", error);
    return;
  }
  if (put(stem, ".png", bytes, path)) std::cout << path << ": " << summary(picture, page) << "\n";
}

void PageWriter::pdfPage(const PagePicture& picture, const PrintedPage& page) {
  // Once a page has failed, the later ones are skipped, since a PDF lacking a page is not to be
  // written.
  if (pdfBroken_) return;
  if (!pdf_) pdf_ = std::make_unique<PdfDocument>(pdfBytes_);
  std::string error;
  const PdfPlacement placement = placeOnPaper(
      picture, page, form_.paper, form_.asPrinted ? Orientation::asPrinted : Orientation::upright);
  if (!pdf_->addPage(picture, placement, error)) {
    fail(name_, error);
    pdfBroken_ = true;
    // With pdf_ empty, finish() writes no file, and failed_ gives the job's status.
    pdf_.reset();
    return;
  }
  // Kept without the path, because a numbered PDF has no name until finish() saves it.
  pdfPageLines_.push_back(", page " + std::to_string(pages_) + ": " + summary(picture, page));
}

}  // namespace fenk::printview
