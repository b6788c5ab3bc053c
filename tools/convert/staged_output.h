// An output file of fenk-convert other than a pair (a pair goes through the program's
// own save): written by its writer under a hidden temporary name beside it, then put
// in place by the platform's staged commit (platform/storage/staged_commit.h), so that
// a crash leaves either the old file or the whole new one. Its temporary name has the
// form of the program's own, so fenk clears a leftover one as it clears its own
// (docs/file-formats.md).
#pragma once

#include <string>

namespace fenk::convert {

class StagedOutput {
 public:
  explicit StagedOutput(const std::string& target);
  // Removes the temporary file unless it was committed.
  ~StagedOutput();
  StagedOutput(const StagedOutput&) = delete;
  StagedOutput& operator=(const StagedOutput&) = delete;

  // The host path to write the output to.
  const std::string& temp() const { return temp_; }

  // Flushes the temporary file and puts it under the target's name, then flushes the
  // folder: over an existing file only when `replace`, otherwise only while the name
  // is free. False with `error` set ("exists (--force replaces it)", "cannot write it:
  // …") when that fails; the temporary file is gone either way.
  bool commit(bool replace, std::string& error);

 private:
  std::string target_, temp_, folder_;
  bool committed_ = false;
};

}  // namespace fenk::convert
