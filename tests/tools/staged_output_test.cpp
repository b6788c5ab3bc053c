// SPDX-License-Identifier: GPL-3.0-or-later
// fenk-convert's staged output: it holds its folder's save lock, as fenk's saves do,
// from the making of its temporary file until its commit or its end, so that no fenk
// takes the live temporary file for a crash's leftover, in any pid namespace.
#include "staged_output.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/storage/folder_lock.h"
#include "platform/storage/host_files.h"
#include "support/test_files.h"
#include "support/test_platform.h"

namespace fenk::convert {
namespace {

using platform::FolderLock;
using platform::lockFolder;
using platform::systemHostFiles;
using platform::unlockFolder;

// 0 when the folder's lock can be taken at once (and gives it back), or the error.
int tryLock(const std::string& folder) {
  FolderLock probe;
  const int e = lockFolder(systemHostFiles(), folder, 0, probe);
  unlockFolder(systemHostFiles(), probe);
  return e;
}

TEST(StagedOutput, HoldsTheFolderLockWhileItsTemporaryFileStands) {
  test::TestRig rig;
  const std::string folder = rig.dir.string();
  std::string error;
  {
    StagedOutput committed((rig.dir / "out.csv").string());
    ASSERT_TRUE(committed.ok(error)) << error;
    EXPECT_EQ(tryLock(folder), EWOULDBLOCK);
    test::spit(committed.temp(), "1\n");
    ASSERT_TRUE(committed.commit(false, error)) << error;
    EXPECT_EQ(tryLock(folder), 0);
  }
  EXPECT_EQ(test::slurp(rig.dir / "out.csv"), "1\n");
  {
    StagedOutput abandoned((rig.dir / "other.csv").string());
    ASSERT_TRUE(abandoned.ok(error)) << error;
    EXPECT_EQ(tryLock(folder), EWOULDBLOCK);
  }
  EXPECT_EQ(tryLock(folder), 0);
  EXPECT_FALSE(std::filesystem::exists(rig.dir / "other.csv"));
}

}  // namespace
}  // namespace fenk::convert
