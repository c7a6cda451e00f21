#include "platform/fs.h"

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

#include "tools/testsupport/test_roots.h"

namespace {

TEST(PlatFs, DataPathConfinement) {
  struct Case {
    std::string path;
    bool safe;
  } cases[] = {
      {"Levels\\Town\\Town.rsrc", true},
      {"Misc/Shared.rsrc", true},
      {"./a/./b", true},
      {"...\\odd..name", true},
      {std::string(259, 'a'), true},
      {"", false},
      {std::string(260, 'a'), false},
      {"/etc/passwd", false},
      {"\\Windows\\x", false},
      {"C:\\Game\\x", false},
      {"c:x", false},
      {"..", false},
      {"a\\..\\..\\b", false},
      {"a/..", false},
      {std::string("a\0b", 3), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlatFs_IsSafeDataPath(c.path.data(), c.path.size()), c.safe) << '"' << c.path << '"';
  }
}

class PlatFsRooted : public RootedTest {};

TEST_F(PlatFsRooted, ResolvesComponentsWithoutCase) {
  ASSERT_TRUE(roots.WriteGameFile("Levels/Town/Town.RSRC", "x"));
  char out[kPlatFsMaxHostPath];
  ASSERT_TRUE(PlatFs_ResolveDataPath("levels\\TOWN\\town.rsrc", out, sizeof out, true));
  EXPECT_EQ(std::string(out), roots.GameRoot() + "/Levels/Town/Town.RSRC");
  EXPECT_FALSE(PlatFs_ResolveDataPath("levels\\town\\missing.rsrc", out, sizeof out, true));
  EXPECT_STREQ(out, "");

  // A file made after the folder was listed is still found.
  ASSERT_TRUE(roots.WriteGameFile("Levels/Town/Later.rsrc", "y"));
  EXPECT_TRUE(PlatFs_ResolveDataPath("LEVELS/town/LATER.RSRC", out, sizeof out, true));
  EXPECT_EQ(std::string(out), roots.GameRoot() + "/Levels/Town/Later.rsrc");

  // A cached name that was removed and made again in another case.
  ASSERT_TRUE(PlatFs_Remove((roots.GameRoot() + "/Levels/Town/Later.rsrc").c_str()));
  ASSERT_TRUE(roots.WriteGameFile("Levels/Town/LATER.rsrc", "z"));
  ASSERT_TRUE(PlatFs_ResolveDataPath("levels/town/later.RSRC", out, sizeof out, true));
  EXPECT_EQ(std::string(out), roots.GameRoot() + "/Levels/Town/LATER.rsrc");

  // For a new file the folders must exist; the name is kept as written.
  ASSERT_TRUE(PlatFs_ResolveDataPath("levels/NewFile.bin", out, sizeof out, false));
  EXPECT_EQ(std::string(out), roots.GameRoot() + "/Levels/NewFile.bin");
  EXPECT_FALSE(PlatFs_ResolveDataPath("nofolder/NewFile.bin", out, sizeof out, false));
  EXPECT_FALSE(PlatFs_ResolveDataPath("levels/town/town.rsrc/x", out, sizeof out, true)) << "a file is no folder";
  EXPECT_FALSE(PlatFs_ResolveDataPath("..\\outside", out, sizeof out, false));
}

TEST_F(PlatFsRooted, ExactSpellingWinsOverACaseTwin) {
  ASSERT_TRUE(roots.WriteGameFile("data/a.txt", "lower"));
  ASSERT_TRUE(roots.WriteGameFile("data/A.txt", "upper"));
  char out[kPlatFsMaxHostPath];
  ASSERT_TRUE(PlatFs_ResolveDataPath("data/A.txt", out, sizeof out, true));
  EXPECT_EQ(TestRoots::ReadFile(out), "upper");
  ASSERT_TRUE(PlatFs_ResolveDataPath("data/a.txt", out, sizeof out, true));
  EXPECT_EQ(TestRoots::ReadFile(out), "lower");
}

TEST_F(PlatFsRooted, InjectedWriteFailureStopsPartWay) {
  std::string path = roots.GameRoot() + "/w.bin";
  int32_t fd = PlatFs_Open(path.c_str(), kPlatFsWriteCreate);
  ASSERT_GE(fd, 0);
  PlatFs_FailNextWriteAfter(3);
  EXPECT_EQ(PlatFs_Write(fd, "abcdef", 6), -1);
  EXPECT_EQ(PlatFs_Write(fd, "gh", 2), 2) << "the failure is injected once";
  PlatFs_Close(fd);
  EXPECT_EQ(TestRoots::ReadFile(path), "abcgh");
}

TEST_F(PlatFsRooted, OpensOnlyRegularFilesAndNeverBlocksOnAFifo) {
  std::string fifo = roots.GameRoot() + "/pipe.rsrc";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string said;
  static std::string* s_said;
  s_said = &said;
  PlatFs_SetMessageSink([](const char* line) { *s_said += line; });
  // Without the type check an open for reading would wait for a writer for ever.
  EXPECT_EQ(PlatFs_Open(fifo.c_str(), kPlatFsRead), -1);
  EXPECT_EQ(PlatFs_Open(fifo.c_str(), kPlatFsWriteCreate), -1);
  EXPECT_NE(said.find("not a regular file"), std::string::npos) << said;
  EXPECT_NE(said.find("pipe.rsrc"), std::string::npos) << said;
  EXPECT_EQ(PlatFs_Open(roots.GameRoot().c_str(), kPlatFsRead), -1) << "a folder";
  PlatFs_SetMessageSink(nullptr);

  // A regular file still opens, in blocking mode, and reads.
  ASSERT_TRUE(roots.WriteGameFile("plain.bin", "abc"));
  int32_t fd = PlatFs_Open((roots.GameRoot() + "/plain.bin").c_str(), kPlatFsRead);
  ASSERT_GE(fd, 0);
  char buf[4] = {};
  EXPECT_EQ(PlatFs_Read(fd, buf, 3), 3);
  EXPECT_STREQ(buf, "abc");
  PlatFs_Close(fd);
}

}  // namespace
