/*
 * Checks file access from the bottom up: the working folder taken from a command line, numbered
 * mapped-file slots, disk file objects, per-user files and the search for content files. Most
 * tests work on real files below the game and user roots that RootedTest supplies, and then
 * compare bytes, positions and folder contents. Paths are often spelled with other case or
 * backslashes than on disk, so that name matching is tested along the way. Refused calls are
 * checked for their side effects too: buffers, positions, slots and old files must stay as they
 * were.
 */
#include "app/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/user_files.h"
#include "foundation/memory/heap.h"
#include "platform/fs.h"
#include "tools/testsupport/test_roots.h"

namespace fs = std::filesystem;

namespace {

// The program name is cut off and then the folder that holds it: "C:/Game/bin/app.exe" loses
// "app.exe", then "bin", and leaves "C:/Game". Leading spaces are skipped, arguments are dropped,
// quotes protect spaces within the path, and both kinds of slash count as separators, even mixed
// in one path.
TEST(WorkingFolder, ParentOfTheProgramFolder) {
  struct Case {
    const char* commandLine;
    const char* folder;
  } cases[] = {
      {"C:/Game/bin/app.exe", "C:/Game"},
      {"  /opt/quillfen/bin/quillfen -frames=3", "/opt/quillfen"},
      {"\"C:\\Program Files\\Game\\bin\\app.exe\" -windowed", "C:\\Program Files\\Game"},
      {"C:\\Game/bin\\app.exe", "C:\\Game"},
      {"bin/app.exe", "bin"},
      {"app.exe", ".."},
      {"/app", ".."},
      {"/bin/app", "/"},
  };
  for (const Case& c : cases) {
    char out[260];
    ASSERT_TRUE(Files_WorkingFolderFromProgramPath(c.commandLine, out, sizeof out)) << c.commandLine;
    EXPECT_STREQ(out, c.folder) << c.commandLine;
  }
  // "C:/Game" needs 8 bytes with its terminator, so 4 bytes must give a failure and not a
  // shortened path.
  char tiny[4];
  EXPECT_FALSE(Files_WorkingFolderFromProgramPath("C:/Game/bin/app.exe", tiny, sizeof tiny));
}

// Slots are global and numbered, so one left open would make a later open on the same number fail.
// Closing a free slot just returns false, which lets TearDown go through all of them without
// asking which are in use.
class MappedFiles : public RootedTest {
 protected:
  void TearDown() override {
    for (int32_t i = 0; i < kMappedFileSlots; ++i) MappedFile_Close(i);
  }
  // A sparse file of `size` bytes with `marks` written at the given offsets.
  void Sparse(const std::string& rel, uint64_t size, const std::vector<std::pair<uint64_t, std::string>>& marks) {
    std::string path = roots.GameRoot() + "/" + rel;
    fs::create_directories(fs::path(path).parent_path());
    { std::ofstream f(path, std::ios::binary); }
    // Growing the file this way writes no data, so even the 4 GB file costs little disk space
    // where the file system supports holes. The gaps read as zero bytes.
    fs::resize_file(path, size);
    // Opened for reading as well as writing because a stream opened with `out` alone would
    // truncate the file and lose the size just set.
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    for (const auto& m : marks) {
      f.seekp(std::streamoff(m.first));
      f.write(m.second.data(), std::streamsize(m.second.size()));
    }
  }
};

TEST_F(MappedFiles, ReadsAcrossTheWindowBoundaryAndRefusesPastTheEnd) {
  // With windows of 32 MB this gives two full ones and a third of 10 bytes. The first mark lies 4
  // bytes before the boundary, so reading its 8 bytes takes "ABCD" from one window and "EFGH" from
  // the next.
  const uint64_t size = 64ull * 1024 * 1024 + 10;
  const uint64_t boundary = kMappedFileWindow;
  Sparse("Big/Data.bin", size, {{boundary - 4, "ABCDEFGH"}, {size - 3, "xyz"}});
  ASSERT_TRUE(MappedFile_Open(3, "big\\DATA.bin"));
  EXPECT_EQ(MappedFile_Size(3), uint32_t(size));
  // The pointer is kept for the whole test: the view fields behind it change as reads move the
  // window.
  const MappedFile* m = MappedFile_Get(3);
  EXPECT_EQ(m->viewEnd - m->viewStart, kMappedFileWindow);

  ASSERT_TRUE(MappedFile_SetPosition(3, uint32_t(boundary - 4)));
  char buf[9] = {};
  ASSERT_TRUE(MappedFile_Read(3, buf, 8));
  EXPECT_STREQ(buf, "ABCDEFGH");
  EXPECT_EQ(m->viewStart, kMappedFileWindow) << "the window moved to the next 32 MB multiple";

  // The last window is short: 64 MB .. 64 MB + 10.
  ASSERT_TRUE(MappedFile_SetPosition(3, uint32_t(size - 3)));
  char tail[4] = {};
  ASSERT_TRUE(MappedFile_Read(3, tail, 3));
  EXPECT_STREQ(tail, "xyz");
  EXPECT_EQ(m->viewEnd - m->viewStart, 10u);
  EXPECT_TRUE(MappedFile_Read(3, tail, 0)) << "nothing at the end succeeds";

  // One byte past the end fails, copies nothing and keeps the position.
  ASSERT_TRUE(MappedFile_SetPosition(3, uint32_t(size - 3)));
  // The dashes show whether a refused read touched the buffer. Three bytes are left and four are
  // asked for, so the whole read is refused rather than cut to three.
  char more[4] = {'-', '-', '-', '-'};
  EXPECT_FALSE(MappedFile_Read(3, more, 4));
  EXPECT_EQ(more[0], '-');
  EXPECT_EQ(MappedFile_Position(3), uint32_t(size - 3));
  EXPECT_FALSE(MappedFile_SetPosition(3, uint32_t(size + 1)));

  // Going back re-maps the first window.
  ASSERT_TRUE(MappedFile_SetPosition(3, 0));
  // The window is looked at after a read, not straight after the position is set.
  ASSERT_TRUE(MappedFile_Read(3, buf, 4));
  EXPECT_EQ(m->viewStart, 0u);
  EXPECT_TRUE(MappedFile_Close(3));
  EXPECT_FALSE(MappedFile_Close(3));
  EXPECT_FALSE(MappedFile_Read(3, buf, 1));
}

// Large reads are read from the file rather than copied out of the view:
// the same bytes, the same position rules, across a window boundary too.
TEST_F(MappedFiles, LargeReadsGiveTheViewsBytes) {
  const uint64_t size = 40ull * 1024 * 1024;
  const uint64_t boundary = kMappedFileWindow;
  const uint32_t len = kMappedFileDirectRead * 2;
  // Puts half of the read on each side of the boundary. The middle mark starts 2 bytes before it,
  // so "<|" ends the first window and ">" begins the second; in the buffer the mark sits at len /
  // 2 - 2.
  const uint64_t start = boundary - len / 2;
  Sparse("Big/Large.bin", size, {{start, "head"}, {boundary - 2, "<|>"}, {start + len - 4, "tail"}, {size - 4, "last"}});
  ASSERT_TRUE(MappedFile_Open(2, "big/large.bin"));
  const MappedFile* m = MappedFile_Get(2);
  ASSERT_TRUE(MappedFile_SetPosition(2, uint32_t(start)));
  // One byte more than is read, to catch a write past the requested length.
  std::vector<char> big(len + 1, '-');
  ASSERT_TRUE(MappedFile_Read(2, big.data(), len));
  EXPECT_EQ(std::string(big.data(), 4), "head");
  EXPECT_EQ(std::string(big.data() + len / 2 - 2, 3), "<|>");
  EXPECT_EQ(std::string(big.data() + len - 4, 4), "tail");
  EXPECT_EQ(big[len], '-') << "nothing past the length";
  EXPECT_EQ(MappedFile_Position(2), uint32_t(start + len));

  // A small read after it is served by the view at the new position.
  char word[5] = {};
  ASSERT_TRUE(MappedFile_SetPosition(2, uint32_t(size - 4)));
  ASSERT_TRUE(MappedFile_Read(2, word, 4));
  EXPECT_STREQ(word, "last");
  EXPECT_EQ(m->viewStart, kMappedFileWindow);

  // Past the end: refused, nothing copied, the position kept.
  const uint32_t from = uint32_t(size - len + 1);
  ASSERT_TRUE(MappedFile_SetPosition(2, from));
  // The buffer still holds bytes of the earlier read, so the marker bytes are put back before the
  // refusal is tested.
  big.assign(len + 1, '-');
  EXPECT_FALSE(MappedFile_Read(2, big.data(), len));
  EXPECT_EQ(big[0], '-');
  EXPECT_EQ(MappedFile_Position(2), from);
  // Exactly to the end succeeds.
  ASSERT_TRUE(MappedFile_SetPosition(2, from - 1));
  ASSERT_TRUE(MappedFile_Read(2, big.data(), len));
  EXPECT_EQ(std::string(big.data() + len - 4, 4), "last");
}

TEST_F(MappedFiles, OpenRefusals) {
  ASSERT_TRUE(roots.WriteGameFile("empty.bin", "", 0));
  ASSERT_TRUE(roots.WriteGameFile("small.bin", "abc"));
  // 4 GB is 2^32 bytes, one more than a 32-bit number can hold.
  Sparse("huge.bin", 4ull * 1024 * 1024 * 1024, {});
  EXPECT_FALSE(MappedFile_Open(0, "empty.bin"));
  EXPECT_FALSE(MappedFile_Open(0, "missing.bin"));
  EXPECT_FALSE(MappedFile_Open(0, "huge.bin")) << "4 GB does not fit 32-bit positions";
  // Parent steps in a path are refused.
  EXPECT_FALSE(MappedFile_Open(0, "..\\game\\small.bin"));
  // Valid slots run from 0 to kMappedFileSlots - 1, and both neighbours of that range are tried.
  EXPECT_FALSE(MappedFile_Open(-1, "small.bin"));
  EXPECT_FALSE(MappedFile_Open(kMappedFileSlots, "small.bin"));
  EXPECT_FALSE(MappedFile_IsOpen(0)) << "failed opens leave the slot free";
  ASSERT_TRUE(MappedFile_Open(0, "SMALL.BIN"));
  EXPECT_FALSE(MappedFile_Open(0, "small.bin")) << "slot in use";
}

TEST_F(MappedFiles, MemorySlot) {
  // The slot takes over the buffer and gives it back to the heap on close, so the memory must come
  // from Heap_Alloc and must not be freed here.
  uint8_t* buffer = static_cast<uint8_t*>(Heap_Alloc(6));
  memcpy(buffer, "abcdef", 6);
  ASSERT_TRUE(MappedFile_OpenMemory(5, buffer, 6));
  char out[7] = {};
  EXPECT_TRUE(MappedFile_Read(5, out, 4));
  // Two bytes are left, so asking for three fails and the position stays at 4. The next read can
  // therefore still fetch "ef".
  EXPECT_FALSE(MappedFile_Read(5, out + 4, 3));
  EXPECT_TRUE(MappedFile_Read(5, out + 4, 2));
  EXPECT_STREQ(out, "abcdef");
  // Counted after the open, so the difference below comes from the close alone.
  int64_t live = Heap_LiveBlocks();
  EXPECT_TRUE(MappedFile_Close(5));
  EXPECT_EQ(Heap_LiveBlocks(), live - 1) << "the slot frees its buffer";
}

class DiskFiles : public RootedTest {};

TEST_F(DiskFiles, ModesSizesAndPositions) {
  fs::create_directories(roots.GameRoot() + "/PhotoMode");
  DiskFile w("photomode\\00000001.bmp");
  // Constructing the object only names the file. It is not open yet, so there is nothing to close.
  EXPECT_FALSE(w.Close());
  ASSERT_TRUE(w.Open(kDiskFileWrite));
  EXPECT_FALSE(w.Open(kDiskFileWrite)) << "already open";
  // Reading from a file opened for writing gives a count of 0, and so does writing to one opened
  // for reading below.
  EXPECT_EQ(w.Read(1, nullptr), 0u);
  EXPECT_EQ(w.Write(5, "hello"), 5u);
  EXPECT_TRUE(w.Close());
  EXPECT_EQ(TestRoots::ReadFile(roots.GameRoot() + "/PhotoMode/00000001.bmp"), "hello");

  DiskFile r("PhotoMode/00000001.BMP");
  ASSERT_TRUE(r.Open(kDiskFileRead));
  char buf[8] = {};
  EXPECT_EQ(r.Write(1, "x"), 0u);
  EXPECT_EQ(r.Skip(1), 1u);
  EXPECT_EQ(r.GetSize(), 5u);
  EXPECT_EQ(r.Tell(), 1u) << "measuring keeps the position";
  // Eight bytes are asked for and four remain after the skip. Unlike a mapped slot, which refuses
  // such a read as a whole, a disk file delivers what is there and returns the count.
  EXPECT_EQ(r.Read(8, buf), 4u);
  EXPECT_STREQ(buf, "ello");
  EXPECT_TRUE(r.Seek(0));
  EXPECT_EQ(r.Read(1, buf), 1u);

  DiskFile missing("PhotoMode/00000002.bmp");
  EXPECT_FALSE(missing.Open(kDiskFileRead)) << "a free name";
  EXPECT_EQ(missing.GetSize(), 0u);
  DiskFile outside("../x.bmp");
  EXPECT_FALSE(outside.Open(kDiskFileWrite));
}

class UserFiles : public RootedTest {
 protected:
  // Builds the expected path on disk independently of the code under test, for use with the
  // standard file system calls.
  std::string Local(const std::string& rel) { return roots.UserRoot() + "/LocalAppData/" + rel; }
};

TEST_F(UserFiles, FolderRules) {
  char folder[kUserPathSize];
  ASSERT_TRUE(UserFolder_Get(folder, sizeof folder));
  EXPECT_EQ(std::string(folder), roots.UserRoot() + "/LocalAppData");

  char path[kUserPathSize];
  ASSERT_NE(UserFolder_MakePath("Quillfen\\settings.ini", path), nullptr);
  EXPECT_EQ(std::string(path), Local("Quillfen/settings.ini"));
  // A refused path gives null and also empties the output buffer, so the path left by the call
  // before it cannot be used by mistake.
  EXPECT_EQ(UserFolder_MakePath("..\\..\\etc\\passwd", path), nullptr);
  EXPECT_STREQ(path, "");
  EXPECT_EQ(UserFolder_MakePath(std::string(250, 'n').c_str(), path), nullptr) << "refused, not cut";

  // Without a name, benchmark mode uses a fixed folder below Documents. With a name, the folder
  // lies below the game root and its backslashes become slashes.
  UserFolder_SetBenchmarkMode(true, nullptr);
  ASSERT_TRUE(UserFolder_Get(folder, sizeof folder));
  EXPECT_EQ(std::string(folder), roots.UserRoot() + "/Documents/Quillfen_Benchmark");
  UserFolder_SetBenchmarkMode(true, "Bench\\Run1");
  ASSERT_TRUE(UserFolder_Get(folder, sizeof folder));
  EXPECT_EQ(std::string(folder), roots.GameRoot() + "/Bench/Run1");
  // The mode is global state and has to be off again before the default folder is tested with an
  // instance number.
  UserFolder_SetBenchmarkMode(false, nullptr);

  // The variable takes effect although the folder was already asked for several times, so the
  // result is not cached from the first call. Instance 2 gets its own subfolder "instance_2".
  setenv("QUILLFEN_INSTANCE", "2", 1);
  ASSERT_TRUE(UserFolder_Get(folder, sizeof folder));
  unsetenv("QUILLFEN_INSTANCE");
  EXPECT_EQ(std::string(folder), roots.UserRoot() + "/LocalAppData/instance_2");
}

TEST_F(UserFiles, WholeFileWriteAndRead) {
  ASSERT_TRUE(UserFile_Write(5, "abcde", "A/B/c.ini"));
  EXPECT_TRUE(fs::is_directory(Local("A/B")));
  EXPECT_EQ(TestRoots::ReadFile(Local("A/B/c.ini")), "abcde");

  char buf[16] = {};
  // 99 matches none of the expected counts, so a call that forgets to set the count is noticed.
  uint32_t n = 99;
  EXPECT_TRUE(UserFile_Read(sizeof buf, buf, "a\\b\\C.INI", &n));
  EXPECT_EQ(n, 5u) << "a short file gives its count";
  EXPECT_STREQ(buf, "abcde");
  // The file has 5 bytes but the buffer size given is 2: the read succeeds with the first 2 bytes
  // and does not report that more exist.
  EXPECT_TRUE(UserFile_Read(2, buf, "A/B/c.ini", &n));
  EXPECT_EQ(n, 2u);
  // A failure is false with a count of 0: nothing reads it as success.
  n = 99;
  EXPECT_FALSE(UserFile_Read(sizeof buf, buf, "A/B/missing.ini", &n));
  EXPECT_EQ(n, 0u);
  EXPECT_FALSE(UserFile_Read(sizeof buf, buf, "A/B", &n)) << "a folder is not a file";
  EXPECT_FALSE(UserFile_Read(sizeof buf, nullptr, "A/B/c.ini", nullptr));
  EXPECT_EQ(UserFile_Size("A/B/c.ini"), 5);

  // Null data is accepted when the size is 0, and the file becomes empty. Reading it back gives
  // true with a count of 0, so callers must use the return value, not the count, to tell an empty
  // file from a failed read.
  ASSERT_TRUE(UserFile_Write(0, nullptr, "A/B/c.ini"));
  EXPECT_TRUE(UserFile_Read(sizeof buf, buf, "A/B/c.ini", &n)) << "an empty file is read";
  EXPECT_EQ(n, 0u);
  EXPECT_FALSE(UserFile_Write(1, "x", "../escape.ini"));
  EXPECT_FALSE(UserFile_Write(1, "x", "/abs.ini"));
}

TEST_F(UserFiles, FailedWriteKeepsTheOldFile) {
  ASSERT_TRUE(UserFile_Write(9, "old bytes", "Profile/slot0.sav"));
  // Makes the next write fail after 4 of its 12 bytes, as a full disk might. The old file must
  // survive whole, which means that new contents may not be written over it directly.
  PlatFs_FailNextWriteAfter(4);
  EXPECT_FALSE(UserFile_Write(12, "new contents", "Profile/slot0.sav"));
  EXPECT_EQ(TestRoots::ReadFile(Local("Profile/slot0.sav")), "old bytes");
  // Listing the folder catches a leftover under whatever name it has, which a check for one
  // expected name would miss.
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(Local("Profile"))) names.insert(e.path().filename().string());
  EXPECT_EQ(names, std::set<std::string>{"slot0.sav"}) << "no temporary file is left";
}

TEST_F(UserFiles, WriteRemovesTemporariesLeftByADeadWriter) {
  ASSERT_TRUE(UserFile_Write(3, "old", "Profile/slot0.sav"));
  // What a crash during a write leaves: a full-size temporary named after
  // the dead process, next to one of a live process and an unrelated file.
  const std::string dead = Local("Profile/slot0.sav.tmp2147483600");  // no such process
  const std::string live = Local("Profile/slot0.sav.tmp1");            // init runs for ever
  const std::string other = Local("Profile/slot0.sav.tmpnotes");
  for (const std::string& p : {dead, live, other}) ASSERT_TRUE(TestRoots::WriteFile(p, "junk", 4));
  // The write itself does the cleaning: of the three extra files, only the one whose suffix is the
  // id of a dead process is removed.
  ASSERT_TRUE(UserFile_Write(3, "new", "Profile/slot0.sav"));
  EXPECT_EQ(TestRoots::ReadFile(Local("Profile/slot0.sav")), "new");
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(live)) << "a live writer's temporary is its own";
  EXPECT_TRUE(fs::exists(other)) << "only <name>.tmp<process id> is a temporary";
}

TEST_F(UserFiles, FoldersMadeForAFileAreFlushedInTheirParents) {
  static std::vector<std::string> flushed;
  flushed.clear();
  PlatFs_SetFlushDirObserver([](const char* path) { flushed.push_back(path); });
  // The user folder is made beforehand so that its own creation adds no entries to the flushed
  // list.
  ASSERT_TRUE(fs::create_directories(Local("")));
  ASSERT_TRUE(UserFile_Write(1, "x", "New/Deeper/f.ini"));
  PlatFs_SetFlushDirObserver(nullptr);
  // The first entry is the user folder without its trailing slash, flushed because "New" was made
  // in it. "New" follows because of "Deeper", and "New/Deeper" because of the file.
  const std::vector<std::string> want = {Local("").substr(0, Local("").size() - 1), Local("New"),
                                         Local("New/Deeper")};
  EXPECT_EQ(flushed, want) << "each new folder in its parent, then the renamed file in its folder";
}

TEST_F(UserFiles, CreatePathMakesEveryFolderButTheLast) {
  std::string target = roots.UserRoot() + "/x/y/z.txt";
  EXPECT_TRUE(Folder_CreatePath(target.c_str()));
  EXPECT_TRUE(fs::is_directory(roots.UserRoot() + "/x/y"));
  // The last part of the path is taken as a file name and is not created.
  EXPECT_FALSE(fs::exists(target));
  // An empty path has no folders to make and counts as success.
  EXPECT_TRUE(Folder_CreatePath(""));
  TestRoots::WriteFile(roots.UserRoot() + "/file", "f", 1);
  std::string under = roots.UserRoot() + "/file/sub/a.txt";
  EXPECT_FALSE(Folder_CreatePath(under.c_str())) << "a file stands where a folder should";
}

class ContentFolders : public RootedTest {};

TEST_F(ContentFolders, FindsPackFilesInEveryFolderBelow) {
  ASSERT_TRUE(roots.WriteGameFile("DLCData/x/y/pack.rsrc", "p"));
  // The extension is in capitals while the search asks for ".rsrc", so the match must ignore case.
  ASSERT_TRUE(roots.WriteGameFile("DLCData/Top.RSRC", "t"));
  ASSERT_TRUE(roots.WriteGameFile("DLCData/x/notes.txt", "n"));
  ASSERT_TRUE(roots.WriteGameFile("DLCData/x/other.mdat", "m"));
  // A link back up must not make the walk loop or find files twice.
  fs::create_directory_symlink(roots.GameRoot() + "/DLCData", roots.GameRoot() + "/DLCData/x/loop");

  std::vector<std::string> found;
  uint32_t n = ContentFolder_FindFiles(
      ".rsrc", [](const char* p, void* ctx) { static_cast<std::vector<std::string>*>(ctx)->push_back(p); }, &found);
  EXPECT_EQ(n, 2u);
  // Compared as a set because the order of the files found is not part of the check. A set would
  // hide a file reported twice, which is why the returned count is tested as well.
  std::set<std::string> got(found.begin(), found.end());
  EXPECT_EQ(got, (std::set<std::string>{"DLCData/Top.RSRC", "DLCData/x/y/pack.rsrc"}));

  std::vector<std::string> folders;
  // The start folder comes first and keeps the spelling it was given, "dlcdata", not the one on
  // disk. The link "loop" is not listed.
  Folder_CollectSubfolders(
      "dlcdata", [](const char* f, void* ctx) { static_cast<std::vector<std::string>*>(ctx)->push_back(f); },
      &folders);
  EXPECT_EQ(folders, (std::vector<std::string>{"dlcdata", "dlcdata/x", "dlcdata/x/y"})) << "breadth first";

  static std::vector<std::string> loaded;
  loaded.clear();
  // The loader receives the path of each match. Here it accepts the single ".mdat" file, so the
  // load count is 1.
  ContentFolder_SetLoader([](const char* p) {
    loaded.push_back(p);
    return true;
  });
  EXPECT_EQ(ContentFolder_LoadFiles(".mdat"), 1u);
  ContentFolder_SetLoader(nullptr);
  EXPECT_EQ(loaded, std::vector<std::string>{"DLCData/x/other.mdat"});
}

TEST_F(ContentFolders, NoContentFolder) {
  // With no content folder the search returns 0, and the null callback is never needed.
  EXPECT_EQ(ContentFolder_FindFiles(".rsrc", nullptr, nullptr), 0u);
}

}  // namespace
