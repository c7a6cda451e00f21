#include "platform/sys.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tools/testsupport/test_roots.h"

namespace {

// Points the lock folder at this test's own temporary root and gives the
// process an instance name of its own, restoring both afterwards.
class PlatSysLock : public RootedTest {
 protected:
  void SetUp() override {
    Save("XDG_RUNTIME_DIR", savedRuntime_, hadRuntime_);
    Save("QUILLFEN_INSTANCE", savedInstance_, hadInstance_);
    setenv("XDG_RUNTIME_DIR", roots.UserRoot().c_str(), 1);
    setenv("QUILLFEN_INSTANCE", "locktest", 1);
  }
  void TearDown() override {
    Restore("XDG_RUNTIME_DIR", savedRuntime_, hadRuntime_);
    Restore("QUILLFEN_INSTANCE", savedInstance_, hadInstance_);
  }

 private:
  static void Save(const char* name, std::string& value, bool& had) {
    const char* v = std::getenv(name);
    had = v != nullptr;
    value = v ? v : "";
  }
  static void Restore(const char* name, const std::string& value, bool had) {
    if (had)
      setenv(name, value.c_str(), 1);
    else
      unsetenv(name);
  }
  std::string savedRuntime_, savedInstance_;
  bool hadRuntime_ = false, hadInstance_ = false;
};

}  // namespace

TEST_F(PlatSysLock, SecondTakerSeesAlreadyRunning) {
  char why[256] = "untouched";
  EXPECT_EQ(PlatSys_AcquireSingleInstance("QuillfenSingleInstanceMutex", why, sizeof why), kPlatInstanceAcquired);
  EXPECT_TRUE(std::filesystem::exists(roots.UserRoot() + "/QuillfenSingleInstanceMutex.locktest.lock"));
  // A second open of the same lock file conflicts even inside one process.
  EXPECT_EQ(PlatSys_AcquireSingleInstance("QuillfenSingleInstanceMutex", why, sizeof why),
            kPlatInstanceAlreadyRunning);
  // "Already running" names the lock file that is held.
  EXPECT_EQ(std::string(why), roots.UserRoot() + "/QuillfenSingleInstanceMutex.locktest.lock");

  // Another instance name is another lock.
  setenv("QUILLFEN_INSTANCE", "other", 1);
  EXPECT_EQ(PlatSys_AcquireSingleInstance("QuillfenSingleInstanceMutex", why, sizeof why), kPlatInstanceAcquired);
}

TEST(PlatSysProcess, AliveAnswersForThisProcessAndNotForImpossibleIds) {
  EXPECT_TRUE(PlatSys_ProcessAlive(PlatSys_ProcessId()));
  EXPECT_FALSE(PlatSys_ProcessAlive(0));
  EXPECT_FALSE(PlatSys_ProcessAlive(0x80000000u));
  EXPECT_FALSE(PlatSys_ProcessAlive(0x7FFFFFF0u));  // above any pid_max Linux allows
}

TEST_F(PlatSysLock, InstanceNameCannotLeaveTheLockFolder) {
  setenv("QUILLFEN_INSTANCE", "../../x/y", 1);
  EXPECT_EQ(PlatSys_AcquireSingleInstance("Lock", nullptr, 0), kPlatInstanceAcquired);
  EXPECT_TRUE(std::filesystem::exists(roots.UserRoot() + "/Lock.______x_y.lock"));
}

TEST_F(PlatSysLock, MissingFolderIsAnErrorWithItsReason) {
  std::string missing = roots.UserRoot() + "/no/such/folder";
  setenv("XDG_RUNTIME_DIR", missing.c_str(), 1);
  char why[512] = "";
  EXPECT_EQ(PlatSys_AcquireSingleInstance("QuillfenSingleInstanceMutex", why, sizeof why), kPlatInstanceError);
  std::string reason = why;
  EXPECT_NE(reason.find(missing), std::string::npos) << reason;
  EXPECT_NE(reason.find("No such file"), std::string::npos) << reason;
  // A tiny reason buffer is still terminated.
  char small[4] = {'#', '#', '#', '#'};
  EXPECT_EQ(PlatSys_AcquireSingleInstance("QuillfenSingleInstanceMutex", small, sizeof small), kPlatInstanceError);
  EXPECT_EQ(small[3], 0);
}

TEST(PlatSys, ProcessFacts) {
  char path[4096];
  ASSERT_TRUE(PlatSys_ExePath(path, sizeof path));
  EXPECT_EQ(path[0], '/');
  EXPECT_NE(std::string(path).find("orvex_platform_tests"), std::string::npos) << path;
  char tiny[4] = {'#', '#', '#', '#'};
  EXPECT_FALSE(PlatSys_ExePath(tiny, sizeof tiny));  // does not fit
  EXPECT_EQ(tiny[0], 0);
  EXPECT_GT(PlatSys_ProcessId(), 0u);
}

TEST(PlatSys, MessageBoxesAreAnsweredAndRecorded) {
  PlatSys_MessageBoxReset();
  EXPECT_EQ(PlatSys_MessageBox("Error", "first", 0), kPlatMsgBoxOk);
  EXPECT_EQ(PlatSys_MessageBox(nullptr, nullptr, 0), kPlatMsgBoxOk);
  ASSERT_EQ(PlatSys_MessageBoxCount(), 2u);
  const char *caption, *text;
  ASSERT_TRUE(PlatSys_MessageBoxAt(0, &caption, &text));
  EXPECT_STREQ(caption, "Error");
  EXPECT_STREQ(text, "first");
  ASSERT_TRUE(PlatSys_MessageBoxAt(1, &caption, &text));
  EXPECT_STREQ(caption, "");
  EXPECT_FALSE(PlatSys_MessageBoxAt(2, &caption, &text));
  PlatSys_MessageBoxReset();
  EXPECT_EQ(PlatSys_MessageBoxCount(), 0u);
}

// A presenter (the desktop window's) is shown each box and answers it; one
// that could not show it leaves the box answered OK. Either way the box is
// on standard error and kept, as headless.
struct ShownBox {
  std::string caption, text;
  uint32_t flags = 0;
  int32_t answer = kPlatMsgBoxOk;
  int calls = 0;
};
ShownBox g_shownBox;
int32_t RecordingPresenter(const char* caption, const char* text, uint32_t flags) {
  g_shownBox.caption = caption;
  g_shownBox.text = text;
  g_shownBox.flags = flags;
  ++g_shownBox.calls;
  return g_shownBox.answer;
}

TEST(PlatSys, MessageBoxesGoToAPresenterWhileOneIsInstalled) {
  PlatSys_MessageBoxReset();
  g_shownBox = ShownBox{};
  PlatSys_SetMessageBoxPresenter(&RecordingPresenter);
  EXPECT_EQ(PlatSys_MessageBox("Quillfen", "device lost", kPlatMsgBoxIconError), kPlatMsgBoxOk);
  EXPECT_EQ(g_shownBox.caption, "Quillfen");
  EXPECT_EQ(g_shownBox.text, "device lost");
  EXPECT_EQ(g_shownBox.flags, kPlatMsgBoxIconError);
  g_shownBox.answer = 0;  // could not be shown
  EXPECT_EQ(PlatSys_MessageBox(nullptr, nullptr, 0), kPlatMsgBoxOk);
  EXPECT_EQ(g_shownBox.caption, "");
  EXPECT_EQ(g_shownBox.calls, 2);
  EXPECT_EQ(PlatSys_MessageBoxCount(), 2u);
  PlatSys_SetMessageBoxPresenter(nullptr);
  EXPECT_EQ(PlatSys_MessageBox("Error", "headless again", 0), kPlatMsgBoxOk);
  EXPECT_EQ(g_shownBox.calls, 2);
  PlatSys_MessageBoxReset();
}
