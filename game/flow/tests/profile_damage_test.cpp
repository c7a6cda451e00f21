// Damaged profile slots: whatever stands where a slot file should be and
// cannot be read is named on the console and kept (moved to "<name>.bad"
// before the slot is written), never written over; resealed images with
// values out of their range load with the reset values, each named once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/console.h"
#include "app/settings/display_settings.h"
#include "app/user_files.h"
#include "foundation/streams/memory_stream.h"
#include "game/flow/game_flow.h"
#include "game/flow/profile/profile.h"
#include "game/flow/profile/profile_store.h"
#include "game/flow/profile/stats_block.h"
#include "game/flow/tests/flow_test_support.h"
#include "platform/fs.h"
#include "tools/profile_slot_writer.h"

namespace fs = std::filesystem;

namespace {

class ProfileDamageTest : public GameFlowTestBase {
 protected:
  void SetUp() override {
    GameFlowTestBase::SetUp();
    Profile_InitDefaults();
    Profile_Reset(Profile_Get());
    ProfileStore_Init(kCheckpointSlotSize);
    ClearLines();
  }
  static std::string SlotPath(int slot) {
    char p[kProfilePathSize];
    ProfilePath_Slot(p, slot);
    return p;
  }
  std::string Host(const std::string& rel) const { return roots.UserRoot() + "/LocalAppData/" + rel; }
  static void Drain() {
    for (int i = 0; i < 50 && ProfileOp_Pending() > 0; ++i) ProfileOp_Update();
  }
  static void ClearLines() { Console_Execute(u"Clear", 0, 0, nullptr, nullptr, kConsoleSourceProgram); }
  static int Count(const std::string& line) {
    int n = 0;
    for (const std::string& l : Lines()) n += l == line ? 1 : 0;
    return n;
  }
  static std::string Said() {
    std::string all;
    for (const std::string& l : Lines()) all += l + "\n";
    return all;
  }
  // A statistics block as the profile stores it.
  static std::vector<uint8_t> StatsBytes(const StatsBlock& block) {
    MemoryStream* ms = MemoryStream_Create(4096);
    {
      MemoryStreamWriter w(ms);
      EXPECT_TRUE(Stats_WriteBlock(block, GameFlow_StartupKey(), w));
    }
    std::vector<uint8_t> out(ms->data, ms->data + ms->BytesWritten());
    MemoryStream_Destroy(ms);
    return out;
  }
  // A sealed slot-0 image of the record.
  static std::vector<uint8_t> Sealed(const ProfileRecordSpec& spec) {
    std::vector<uint8_t> img(kProfileSlotImageSize, 0);
    const std::vector<uint8_t> record = ProfileRecordWriter_Build(spec);
    std::memcpy(img.data(), record.data(), record.size() < 4092 ? record.size() : 4092);
    ProfileImage_Seal(img.data(), kProfileSlotImageSize);
    return img;
  }
};

// ---- what stands in a slot file's place

enum class SlotDamage { kModeZero, kEmpty, kFifo, kDeviceLink, kFolder, kFolderAsideTaken };

struct UnreadSlotCase {
  const char* name;
  int slot;
  SlotDamage damage;
  const char* what;  // as the console names it
};

class UnreadSlotTest : public ProfileDamageTest, public ::testing::WithParamInterface<UnreadSlotCase> {};

const std::string kOldBytes = "an older profile that this run cannot read";

TEST_P(UnreadSlotTest, IsNamedKeptAndSetAsideBeforeTheSlotIsWritten) {
  const UnreadSlotCase& c = GetParam();
  const std::string rel = SlotPath(c.slot);
  const std::string path = Host(rel);
  const std::string bad = path + ".bad";
  ASSERT_TRUE(Folder_CreatePath(path.c_str()));
  fs::file_type type = fs::file_type::regular;
  switch (c.damage) {
    case SlotDamage::kModeZero: {
      ASSERT_TRUE(TestRoots::WriteFile(path, kOldBytes.data(), kOldBytes.size()));
      ASSERT_TRUE(TestRoots::MakeUnreadable(path));
      break;
    }
    case SlotDamage::kEmpty:
      ASSERT_TRUE(TestRoots::WriteFile(path, "", 0));
      break;
    case SlotDamage::kFifo:
      ASSERT_TRUE(PlatFs_MakeFifo(path.c_str()));
      type = fs::file_type::fifo;
      break;
    case SlotDamage::kDeviceLink:
      ASSERT_TRUE(fs::exists("/dev/null")) << "the device-link row links to /dev/null";
      fs::create_symlink("/dev/null", path);
      type = fs::file_type::symlink;
      break;
    case SlotDamage::kFolderAsideTaken:
      fs::create_directories(bad + "/kept");
      [[fallthrough]];
    case SlotDamage::kFolder:
      fs::create_directories(path + "/inside");
      type = fs::file_type::directory;
      break;
  }

  // The scan loads it first and names it; it is not made afresh (the scan's
  // fresh checkpoint of an absent slot 1 saves the profile behind it, which
  // sets slot 0 aside first).
  ProfileStore_ScanSlots();
  Drain();
  EXPECT_EQ(ProfileStore_Get().noProfileFile, c.slot == 0 ? 0 : 1);
  EXPECT_EQ(Count("Profile: " + rel + " is " + c.what + "; not read, set aside as .bad before a write"), 1) << Said();

  // A save of the slot moves it aside first, or writes nothing.
  ProfileOp_RequestByKey(uint32_t(c.slot));
  Drain();
  // An earlier copy (a folder in the first name) stays; this one takes the
  // next name.
  const bool taken = c.damage == SlotDamage::kFolderAsideTaken;
  const std::string keptRel = rel + (taken ? ".bad2" : ".bad");
  EXPECT_EQ(Count("Profile: the unread " + rel + " is kept as " + keptRel), 1) << Said();
  EXPECT_EQ(fs::symlink_status(Host(keptRel)).type(), type);
  if (taken) {
    EXPECT_TRUE(fs::exists(Host(keptRel) + "/inside"));
    EXPECT_TRUE(fs::exists(bad + "/kept"));
  }
  if (c.damage == SlotDamage::kModeZero) {
    TestRoots::MakeReadable(bad);
    EXPECT_EQ(TestRoots::ReadFile(bad), kOldBytes);
  }
  EXPECT_EQ(fs::symlink_status(path).type(), fs::file_type::regular);
  EXPECT_EQ(fs::file_size(path), c.slot == 0 ? kProfileSlotImageSize : kCheckpointSlotSize);
}

const UnreadSlotCase kUnreadSlotCases[] = {
    {"ModeZero", 0, SlotDamage::kModeZero, "a file that cannot be read"},
    {"Empty", 0, SlotDamage::kEmpty, "empty"},
    {"Fifo", 0, SlotDamage::kFifo, "a FIFO"},
    {"LinkToADevice", 0, SlotDamage::kDeviceLink, "a link to a device"},
    {"Folder", 0, SlotDamage::kFolder, "a folder"},
    {"FolderWhoseAsideIsTaken", 0, SlotDamage::kFolderAsideTaken, "a folder"},
    {"CheckpointModeZero", 1, SlotDamage::kModeZero, "a file that cannot be read"},
    {"CheckpointFifo", 1, SlotDamage::kFifo, "a FIFO"},
    {"CheckpointEmpty", 1, SlotDamage::kEmpty, "empty"},
};

INSTANTIATE_TEST_SUITE_P(Slots, UnreadSlotTest, ::testing::ValuesIn(kUnreadSlotCases),
                         [](const ::testing::TestParamInfo<UnreadSlotCase>& info) { return info.param.name; });

// ---- files that are read but rejected (short, or failing their check)

enum class RejectedKind { kShort, kFailedCheck };

struct RejectedSlotCase {
  const char* name;
  int slot;
  RejectedKind kind;
  bool asideTaken;  // "<name>.bad" is a folder already
};

class RejectedSlotTest : public ProfileDamageTest, public ::testing::WithParamInterface<RejectedSlotCase> {};

TEST_P(RejectedSlotTest, TheOriginalBytesOutliveTheNextSaveAndEachStepIsNamed) {
  const RejectedSlotCase& c = GetParam();
  const std::string rel = SlotPath(c.slot);
  const std::string path = Host(rel);
  const std::string bad = path + ".bad";
  const uint32_t full = c.slot == 0 ? kProfileSlotImageSize : kCheckpointSlotSize;
  std::string bytes(c.kind == RejectedKind::kShort ? 100 : full, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(0xA5 ^ (i * 7));
  ASSERT_TRUE(Folder_CreatePath(path.c_str()));
  ASSERT_TRUE(TestRoots::WriteFile(path, bytes.data(), bytes.size()));
  if (c.asideTaken) fs::create_directories(bad + "/kept");

  ProfileStore_ScanSlots();
  Drain();
  ProfileOp_RequestByKey(uint32_t(c.slot));
  Drain();

  std::string loadLine;
  if (c.slot == 0) {
    loadLine = c.kind == RejectedKind::kShort ? "Profile: " + rel + " is short (100 bytes); the profile is reset"
                                               : "Profile: " + rel + " failed its check; the profile is reset";
  } else {
    loadLine = c.kind == RejectedKind::kShort
                   ? "Profile: " + rel + " is short (100 of " + std::to_string(full) +
                         " bytes); set aside as .bad before a write"
                   : "Profile: the checkpoint of slot 1 failed its check; set aside as .bad before a write";
  }
  EXPECT_EQ(Count(loadLine), 1) << Said();
  // A folder in the first set-aside name is an earlier copy: it stays, and
  // the rejected file takes the next name.
  const std::string keptRel = rel + (c.asideTaken ? ".bad2" : ".bad");
  const std::string kept = c.slot == 0 ? "Profile: the rejected profile is kept as " + keptRel
                                       : "Profile: the unread " + rel + " is kept as " + keptRel;
  EXPECT_EQ(Count(kept), 1) << Said();
  EXPECT_TRUE(TestRoots::ReadFile(Host(keptRel)) == bytes) << "the rejected file is not kept as " << keptRel;
  EXPECT_EQ(fs::file_size(path), full);
  if (c.asideTaken) {
    EXPECT_TRUE(fs::exists(bad + "/kept"));
  }
}

const RejectedSlotCase kRejectedSlotCases[] = {
    {"ProfileShort", 0, RejectedKind::kShort, false},
    {"ProfileFailedCheck", 0, RejectedKind::kFailedCheck, false},
    {"ProfileShortAsideTaken", 0, RejectedKind::kShort, true},
    {"ProfileFailedCheckAsideTaken", 0, RejectedKind::kFailedCheck, true},
    {"CheckpointShort", 1, RejectedKind::kShort, false},
    {"CheckpointFailedCheck", 1, RejectedKind::kFailedCheck, false},
    {"CheckpointShortAsideTaken", 1, RejectedKind::kShort, true},
    {"CheckpointFailedCheckAsideTaken", 1, RejectedKind::kFailedCheck, true},
};

INSTANTIATE_TEST_SUITE_P(Slots, RejectedSlotTest, ::testing::ValuesIn(kRejectedSlotCases),
                         [](const ::testing::TestParamInfo<RejectedSlotCase>& info) { return info.param.name; });

TEST_F(ProfileDamageTest, OnlyATrulyAbsentSlotIsMadeAfresh) {
  ProfileStore_ScanSlots();
  Drain();
  EXPECT_EQ(ProfileStore_Get().noProfileFile, 1);
  EXPECT_EQ(fs::file_size(Host(SlotPath(0))), kProfileSlotImageSize);
  EXPECT_FALSE(fs::exists(Host(SlotPath(0)) + ".bad"));
  for (const std::string& l : Lines()) EXPECT_EQ(l.find("set aside"), std::string::npos) << l;
}

// ---- resealed images: values out of range, bytes behind the image

TEST_F(ProfileDamageTest, ResealedValuesOutOfRangeTakeTheirResetValuesOnce) {
  const float nan = std::nanf("");
  const float inf = INFINITY;
  struct Case {
    float volume, brightness;
    const char* line;
    int lines;  // how often it is printed (the writer stores one volume four times)
    float wantVolume, wantBrightness;
  } cases[] = {
      {nan, 0.75f, "Profile: stored volume 1 nan is outside 0 to 1; 1 is used", 1, 1.0f, 0.75f},
      {nan, 0.75f, "Profile: stored volume 4 nan is outside 0 to 1; 1 is used", 1, 1.0f, 0.75f},
      {-1e38f, 0.75f, "Profile: stored volume 2 -1e+38 is outside 0 to 1; 1 is used", 1, 1.0f, 0.75f},
      {1.5f, 0.75f, "Profile: stored volume 3 1.5 is outside 0 to 1; 1 is used", 1, 1.0f, 0.75f},
      {0.25f, inf, "Profile: stored brightness inf is outside 0 to 1; 0.5 is used", 1, 0.25f, 0.5f},
      {0.25f, -inf, "Profile: stored brightness -inf is outside 0 to 1; 0.5 is used", 1, 0.25f, 0.5f},
      {0.25f, nan, "Profile: stored brightness nan is outside 0 to 1; 0.5 is used", 1, 0.25f, 0.5f},
  };
  for (const Case& c : cases) {
    ProfileRecordSpec spec;
    spec.volume = c.volume;
    spec.brightness = c.brightness;
    const std::vector<uint8_t> img = Sealed(spec);
    ASSERT_TRUE(UserFile_Write(kProfileSlotImageSize, img.data(), SlotPath(0).c_str()));
    ClearLines();
    ProfileOp_QueueLoad(ProfileOp_FindRequest(0));
    Drain();
    EXPECT_EQ(Count(c.line), c.lines) << c.line << "\n" << Said();
    EXPECT_EQ(Profile_Get().progress.settingsPreset, spec.settingsPreset) << "the rest of the record is read";
    for (float v : Profile_Get().volumes) EXPECT_EQ(v, c.wantVolume) << c.line;
    EXPECT_EQ(g_displaySettings.brightness, c.wantBrightness) << c.line;

    // What is written back holds the reset values: it reloads without a word.
    ProfileOp_RequestByKey(0);
    Drain();
    ClearLines();
    ProfileOp_QueueLoad(ProfileOp_FindRequest(0));
    Drain();
    for (const std::string& l : Lines()) EXPECT_EQ(l.find("is outside"), std::string::npos) << l;
    EXPECT_EQ(Profile_Get().volumes[0], c.wantVolume);
  }
}

TEST_F(ProfileDamageTest, NonFinitePhotoModeWordsAndBytesBehindTheImageAreNamed) {
  ProfileRecordSpec spec;
  spec.photoWord = 0x7FC00000;  // words 1 and 2 (0x7FC00001) are NaN; the integer words are kept
  StatsBlock single{};
  single.values[0] = std::nanf("");
  single.values[1] = INFINITY;
  single.values[2] = 2.5f;
  const std::vector<uint8_t> dropped(12, 0);  // a block of version 0: read past
  spec.statsBlocks = {StatsBytes(single), dropped, dropped};
  std::vector<uint8_t> img = Sealed(spec);
  img.insert(img.end(), 10, 0x11);
  ASSERT_TRUE(UserFile_Write(uint32_t(img.size()), img.data(), SlotPath(0).c_str()));
  ProfileOp_QueueLoad(ProfileOp_FindRequest(0));
  Drain();
  EXPECT_EQ(Count("Profile: " + SlotPath(0) + " holds 10 bytes after its 4096-byte image; they are not read"), 1)
      << Said();
  EXPECT_EQ(Count("Profile: 2 stored photo-mode values are not finite; their start values are used"), 1) << Said();
  EXPECT_EQ(Profile_Get().photoMode[0], Profile_PhotoModeStartWord(0));
  EXPECT_EQ(Profile_Get().photoMode[1], Profile_PhotoModeStartWord(1));
  EXPECT_EQ(Profile_Get().photoMode[5], 3u);  // an integer word, stored as 3
  EXPECT_EQ(Profile_Get().progress.settingsPreset, spec.settingsPreset);
  // The statistics block's values: not finite ones start again from 0.
  EXPECT_EQ(Count("Statistics: stored value 0 is not a finite number; 0 is used"), 1) << Said();
  EXPECT_EQ(Count("Statistics: stored value 1 is not a finite number; 0 is used"), 1) << Said();
  const StatsBlock& read = Stats_ProfileBlock(kStatsSinglePlayer);
  EXPECT_EQ(read.values[0], 0.0f);
  EXPECT_EQ(read.values[1], 0.0f);
  EXPECT_EQ(read.values[2], 2.5f);
  EXPECT_TRUE(std::isfinite(Stats_ProfileBlock(kStatsAllKinds).values[1]));
}

}  // namespace
