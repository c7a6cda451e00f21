/*
 * Exercises saving and loading of the player profile and the checkpoint slot, from queued requests
 * down to single fields of the stored record. The tests share global state: the current profile,
 * the store with its request queue, and the installed services, so the fixture sets the profile
 * and store up afresh before each test. Requests go in through the ProfileOp calls,
 * ProfileOp_Update moves the queue on, and results are read back from ProfileStore_Get or from the
 * files written. Tests of the record format skip the queue and hand a built image straight to
 * ProfileSlot_Read. The last tests cover console commands, a refused checkpoint during a restore,
 * and the camera shake switch.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/console.h"
#include "app/console_registry.h"
#include "app/user_files.h"
#include "foundation/streams/memory_stream.h"
#include "game/flow/checkpoint.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/profile/checkpoint_slot.h"
#include "game/flow/profile/profile.h"
#include "game/flow/profile/profile_commands.h"
#include "game/flow/profile/profile_save_file.h"
#include "game/flow/profile/profile_store.h"
#include "game/flow/tests/flow_test_support.h"
#include "resources/saves/saved_state.h"
#include "resources/saves/saved_state_services.h"
#include "tools/profile_slot_writer.h"

class ProfileStoreTest : public GameFlowTestBase {
 protected:
  // The defaults must come before the reset, because Profile_Reset keeps some fields, such as the
  // difficulty and the second statistics block, and would carry them over from an earlier test.
  // The store comes last and starts with an empty queue.
  void SetUp() override {
    GameFlowTestBase::SetUp();
    Profile_InitDefaults();
    Profile_Reset(Profile_Get());
    ProfileStore_Init(kCheckpointSlotSize);
  }
  // The path is built in a local buffer and copied into the returned string, so nothing points at
  // the buffer after the return. It is relative: on disk it lies below LocalAppData in the test's
  // user root.
  static std::string SlotPath(int slot) {
    char p[kProfilePathSize];
    ProfilePath_Slot(p, slot);
    return p;
  }
  // Stops after 50 updates, so an operation that never ends fails the expectations that follow
  // instead of hanging the test.
  static void Drain() {
    for (int i = 0; i < 50 && ProfileOp_Pending() > 0; ++i) ProfileOp_Update();
  }
  // Lays a record out as a slot 0 image: up to 4092 bytes of record, zeros up to byte 4092, then
  // four bytes of check word. A record of 300 bytes leaves 3792 zero bytes, which the check covers
  // too; of a record of 5000 bytes only the first 4092 are kept. With bare set the plain hash is
  // stored, otherwise the word from ProfileImage_CheckWord.
  static std::vector<uint8_t> Image(const std::vector<uint8_t>& record, bool bare) {
    std::vector<uint8_t> img(kProfileSlotImageSize, 0);
    std::memcpy(img.data(), record.data(), record.size() < 4092 ? record.size() : 4092);
    uint32_t w = ProfileImage_Hash(img.data(), 4092);
    if (!bare) w = ProfileImage_CheckWord(img.data(), 4092);
    std::memcpy(img.data() + 4092, &w, 4);
    return img;
  }
  // The flag starts at 0, so a line that no command answers counts as failed.
  static bool RunCommand(const char16_t* line) {
    uint8_t ok = 0;
    Console_Execute(line, 0, 0, &ok, nullptr, kConsoleSourceProgram);
    return ok != 0;
  }
};

TEST_F(ProfileStoreTest, PathsAndTwoSavesInOneFrame) {
  EXPECT_EQ(SlotPath(0), "Quillfen DAZ/PC_ProfileSaves/slot0.sav");
  ProfileStore_Get().profileWritable = 1;
  // A finished operation stays at the head of the queue until the next update takes it off. That
  // is why the state is already SaveDone here, yet two requests are pending once the second one is
  // added.
  ProfileOp_RequestByKey(0);  // starts at once
  EXPECT_EQ(ProfileStore_Get().state, kProfileOpSaveDone);
  ProfileOp_RequestByKey(0);  // waits
  EXPECT_EQ(ProfileOp_Pending(), 2u);
  // This update only removes the finished save and leaves the state idle; the second save is still
  // waiting and runs in the drain.
  ProfileOp_Update();  // first removed
  EXPECT_EQ(ProfileOp_Pending(), 1u);
  EXPECT_EQ(ProfileStore_Get().state, kProfileOpIdle);
  Drain();
  EXPECT_EQ(UserFile_Size(SlotPath(0).c_str()), int64_t(kProfileSlotImageSize));
}

TEST_F(ProfileStoreTest, CoopIgnoresCheckpointSlotAndSlotOneQueuesSlotZero) {
  // In co-op a request for slot 1 is dropped without entering the queue, while slot 0 is still
  // accepted.
  GameType_SetSinglePlayer(false);
  ProfileOp_RequestByKey(1);
  EXPECT_EQ(ProfileOp_Pending(), 0u);
  ProfileOp_RequestByKey(0);
  EXPECT_EQ(ProfileOp_Pending(), 1u);
  Drain();
  GameType_SetSinglePlayer(true);
  ProfileStore_Get().profileWritable = 1;
  ProfileOp_RequestByKey(1);  // written at once, slot 0 queued behind it
  EXPECT_EQ(ProfileOp_Pending(), 2u);
  // The slot number is recorded by the write itself, so it reads 1 while the save of slot 0 is
  // still queued.
  EXPECT_EQ(Profile_Get().lastSavedSlot, 1);
  Drain();
  EXPECT_EQ(UserFile_Size(SlotPath(1).c_str()), int64_t(kCheckpointSlotSize));
  EXPECT_EQ(UserFile_Size(SlotPath(0).c_str()), int64_t(kProfileSlotImageSize));
}

TEST_F(ProfileStoreTest, LoadRefusedByLastErrorAndSavesAfterSwitchOffCancel) {
  // A request with an error left on it is not loaded again until lastError is back at 0. It is
  // cleared below so that the second half tests the switch-off alone.
  ProfileRequest* r = ProfileOp_FindRequest(0);
  r->lastError = 2;
  ProfileOp_QueueLoad(r);
  EXPECT_EQ(ProfileOp_Pending(), 0u);
  r->lastError = 0;
  ProfileOp_SwitchOff();
  // Once switched off, a save is not queued at all; the caller learns of it only through the
  // canceled result.
  ProfileOp_RequestByKey(0);
  EXPECT_EQ(ProfileOp_Pending(), 0u);
  EXPECT_EQ(ProfileStore_Get().result, kProfileResultCanceled);
}

TEST_F(ProfileStoreTest, ScanWritesMissingSlotsAndReadsExistingOnesFirst) {
  // With no files on disk the scan reports a missing profile and queues the writes that create the
  // slots.
  ProfileStore_ScanSlots();
  EXPECT_EQ(ProfileStore_Get().noProfileFile, 1);
  Drain();
  const std::string first = TestRoots::ReadFile(roots.UserRoot() + "/LocalAppData/" + SlotPath(0));
  ASSERT_EQ(first.size(), kProfileSlotImageSize);
  // Second start: slot 0 exists; it is read before anything writes it.
  ProfileStore_Init(kCheckpointSlotSize);
  // A marker that was never saved. If the scan wrote slot 0 before reading it, 0x4242 would end up
  // in the file and the final check for 0 would fail.
  Profile_Get().progress.currentLevel = 0x4242;
  ProfileStore_ScanSlots();
  EXPECT_EQ(ProfileStore_Get().noProfileFile, 0);
  // The load is already complete when the scan returns; the drain only clears the queue and runs
  // what stands behind it.
  EXPECT_EQ(ProfileStore_Get().state, kProfileOpLoadDone);
  Drain();
  EXPECT_EQ(Profile_Get().progress.currentLevel, 0u);  // the stored value came back
  EXPECT_EQ(ProfileStore_Get().profileWritable, 1);
}

TEST_F(ProfileStoreTest, CorruptSlotZeroIsKeptAsBadAndProfileResets) {
  // The size is right and only the content is wrong, so it is the check word that rejects this
  // file, not its length.
  std::vector<uint8_t> junk(kProfileSlotImageSize, 0x5A);
  ASSERT_TRUE(UserFile_Write(uint32_t(junk.size()), junk.data(), SlotPath(0).c_str()));
  Profile_Get().progress.settingsPreset = 2;
  ProfileOp_QueueLoad(ProfileOp_FindRequest(0));
  Drain();
  EXPECT_EQ(Profile_Get().progress.settingsPreset, 2u);
  ProfileOp_RequestByKey(0);
  Drain();
  // The damaged bytes must survive the next save under the .bad name, while slot 0 itself holds a
  // new image with a valid check word.
  const std::string bad = SlotPath(0) + ".bad";
  EXPECT_EQ(UserFile_Size(bad.c_str()), int64_t(kProfileSlotImageSize));
  std::vector<uint8_t> now(kProfileSlotImageSize);
  uint32_t got = 0;
  ASSERT_TRUE(UserFile_Read(kProfileSlotImageSize, now.data(), SlotPath(0).c_str(), &got));
  EXPECT_TRUE(ProfileImage_CheckOk(now.data(), kProfileSlotImageSize));
}

TEST_F(ProfileStoreTest, ShortOrDamagedSlotOneFails) {
  // A file of 100 bytes is too short for the slot, and the request fails at once, before any
  // update.
  std::vector<uint8_t> shortFile(100, 1);
  ASSERT_TRUE(UserFile_Write(100, shortFile.data(), SlotPath(1).c_str()));
  ProfileOp_QueueLoadHeader(ProfileOp_FindRequest(1));
  EXPECT_EQ(ProfileStore_Get().result, kProfileResultFailed);
  Drain();
  CheckpointSlotSpec spec;
  spec.size = kCheckpointSlotSize;
  // This file has the full size, so the read succeeds and the failure comes one step later, when
  // the update applies the data. The error detail tells the two cases apart.
  std::vector<uint8_t> cp = CheckpointSlotWriter_Build(spec);  // no check word
  ASSERT_TRUE(UserFile_Write(uint32_t(cp.size()), cp.data(), SlotPath(1).c_str()));
  ProfileOp_QueueLoadHeader(ProfileOp_FindRequest(1));
  ProfileOp_Update();
  EXPECT_EQ(ProfileStore_Get().result, kProfileResultFailed);
  EXPECT_EQ(ProfileStore_Get().errorDetail, kProfileErrorApplyFailed);
  // Sealed, the header read takes the level id.
  ProfileImage_Seal(cp.data(), uint32_t(cp.size()));
  ASSERT_TRUE(UserFile_Write(uint32_t(cp.size()), cp.data(), SlotPath(1).c_str()));
  // An error left from the failed attempt would block the retry, so it is cleared first.
  ProfileOp_FindRequest(1)->lastError = 0;
  ProfileOp_QueueLoadHeader(ProfileOp_FindRequest(1));
  Drain();
  EXPECT_EQ(ProfileOp_FindRequest(1)->savedLevel, spec.levelId);
}

TEST_F(ProfileStoreTest, ImageRoundTripAndBothCheckWordForms) {
  // The reference is to the global profile, so after the defaults and the read it shows the loaded
  // values. Each field set below stands for a different part of the record: progress, options,
  // volumes, photo mode and loadout.
  Profile& p = Profile_Get();
  p.progress.currentLevel = 0x1234;
  p.progress.difficulty.id = 0;
  p.progress.newWeapons[0] = 0x99;
  p.options.sensitivity2 = 0.8f;
  p.volumes[2] = 0.3f;
  p.photoMode[1] = 77;
  p.progress.hasCustomLoadout = 1;
  p.progress.loadoutItems[0] = 5;
  p.progress.loadoutItemCounts[0] = 2;
  p.progress.keepScopeZoomLevel = 0;
  p.progress.bulletCamFrequency = 3;
  std::vector<uint8_t> img(kProfileSlotImageSize);
  ProfileSlot_Write(img.data());
  // Wipes the values just written, so that the checks below can pass only if the image brings them
  // back.
  Profile_InitDefaults();
  ASSERT_TRUE(ProfileSlot_Read(img.data()));
  EXPECT_EQ(p.progress.currentLevel, 0x1234u);
  EXPECT_EQ(p.progress.difficulty.id, 0u);
  EXPECT_EQ(p.progress.newWeapons[0], 0x99u);
  EXPECT_FLOAT_EQ(p.options.sensitivity2, 0.8f);
  EXPECT_FLOAT_EQ(p.volumes[2], 0.3f);
  EXPECT_EQ(p.photoMode[1], 77u);
  EXPECT_EQ(p.progress.loadoutItems[0], 5u);
  EXPECT_EQ(p.progress.loadoutItemCounts[0], 2u);
  // This field was not changed before the write; its start value of 1 has to come through the
  // image as well.
  EXPECT_EQ(p.progress.adversarialBulletCam, 1);
  EXPECT_EQ(p.progress.keepScopeZoomLevel, 0);
  EXPECT_EQ(p.progress.bulletCamFrequency, 3);
  // The bare hash is accepted too; a flipped byte is not.
  std::vector<uint8_t> rec(img.begin(), img.begin() + 4092);
  EXPECT_TRUE(ProfileSlot_Read(Image(rec, true).data()));
  // Byte 10 lies within the 4092 bytes the check word covers, so a single changed bit is enough
  // for a refusal.
  img[10] ^= 1;
  EXPECT_FALSE(ProfileSlot_Read(img.data()));
}

// One row: the version written for each block of the record, then the values the profile must hold
// after the read.
struct ProfileOldVersionCase {
  uint32_t record, progress, options, volumes, display;
  uint32_t wantLevel, wantPreset;
  uint8_t wantShake;
  float wantVolume;
};

TEST_F(ProfileStoreTest, OldVersionTable) {
  // Each block is judged by its own version. In the third row progress 49 is not read, so the
  // level stays 0 and the preset 2, yet the options and volumes blocks are still taken: shake
  // becomes 0 and the volume 0.25. In the second row the volume stays at 1.0.
  const ProfileOldVersionCase cases[] = {
      {100000, 47, 15, 2, 5, 0x1000, 5, 0, 0.25f},
      {100005, 25, 12, 1, 2, 0x1000, 2, 1, 1.0f},  // preset kept, shake kept at reset
      {100009, 49, 15, 2, 5, 0, 2, 0, 0.25f},      // progress 49: nothing read
  };
  for (const ProfileOldVersionCase& c : cases) {
    SCOPED_TRACE(c.record);
    // Both calls are needed in each pass, or values read for one row would pass as kept values in
    // the next.
    Profile_InitDefaults();
    Profile_Reset(Profile_Get());
    ProfileRecordSpec spec;
    spec.recordVersion = c.record;
    spec.progressVersion = c.progress;
    spec.optionsVersion = c.options;
    spec.volumesVersion = c.volumes;
    spec.displayVersion = c.display;
    spec.bindingsVersion = 7;
    ASSERT_TRUE(ProfileSlot_Read(Image(ProfileRecordWriter_Build(spec), false).data()));
    const Profile& p = Profile_Get();
    EXPECT_EQ(p.progress.currentLevel, c.wantLevel);
    EXPECT_EQ(p.progress.settingsPreset, c.wantPreset);
    EXPECT_EQ(p.options.cameraShake, c.wantShake);
    EXPECT_FLOAT_EQ(p.volumes[0], c.wantVolume);
    EXPECT_EQ(p.progress.hideAdsOnStartup, 1);
  }
}

// The game page's bullet-camera fields arrived with progress block 48: an
// older block keeps the start values, a stored frequency outside 0..3 is
// not taken.
TEST_F(ProfileStoreTest, BulletCameraOptionsReadFromBlock48Only) {
  // wantBytes serves both one-byte fields. The start values are 1, 1 and 2. For {48, 7} the bytes
  // are read as 0 but the frequency stays 2, so one bad value does not reject the block.
  // 0xFFFFFFFF is -1 as a signed number and tests the lower bound.
  struct Case {
    uint32_t progress, storedFrequency;
    uint8_t wantBytes;
    int32_t wantFrequency;
  } const cases[] = {{47, 1, 1, 2}, {48, 1, 0, 1}, {48, 3, 0, 3}, {48, 7, 0, 2}, {48, 0xFFFFFFFFu, 0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.progress << " " << c.storedFrequency);
    Profile_InitDefaults();
    Profile_Reset(Profile_Get());
    ProfileRecordSpec spec;
    spec.progressVersion = c.progress;
    spec.bulletCamFrequency = c.storedFrequency;
    ASSERT_TRUE(ProfileSlot_Read(Image(ProfileRecordWriter_Build(spec), false).data()));
    const ProfileProgress& g = Profile_Get().progress;
    EXPECT_EQ(g.adversarialBulletCam, c.wantBytes);
    EXPECT_EQ(g.keepScopeZoomLevel, c.wantBytes);
    EXPECT_EQ(g.bulletCamFrequency, c.wantFrequency);
    EXPECT_EQ(g.frontEndOption, 1);  // the field before them still in place
  }
}

TEST_F(ProfileStoreTest, HostileCountsAreBoundedAndTutorialCountClamped) {
  ProfileRecordSpec spec;
  // Twelve flags are stored and nine are kept. The reader still has to step over the other three,
  // or the fields behind them would be read from the wrong place.
  spec.tutorialFlagCount = 12;
  ASSERT_TRUE(ProfileSlot_Read(Image(ProfileRecordWriter_Build(spec), false).data()));
  EXPECT_EQ(Profile_Get().progress.tutorialFlagCount, 9u);
  EXPECT_EQ(Profile_Get().progress.currentLevel, 0x1000u);  // the extra flags were dropped, not misread
  spec.tutorialFlagCount = 9;
  spec.hasCustomLoadout = 1;
  spec.loadoutItems = {1, 2};
  // The record claims 0x7FFFFFFF items but holds two. The result of the read is left open; what
  // counts is that it stays within its bounds and still takes the first item.
  spec.loadoutCountOverride = 0x7FFFFFFF;
  ProfileSlot_Read(Image(ProfileRecordWriter_Build(spec), false).data());  // no crash, no overrun
  EXPECT_EQ(Profile_Get().progress.loadoutItems[0], 1u);
}

TEST_F(ProfileStoreTest, CheckpointChunkHeaderAndExpectedLevel) {
  ProfileRequest* r = ProfileOp_FindRequest(1);
  MemoryStream* buf = r->OwnBuffer();
  // Puts the slot bytes straight into the request's own buffer, so the header reader runs without
  // a file or the queue.
  auto load = [&](const CheckpointSlotSpec& spec) {
    std::vector<uint8_t> bytes = CheckpointSlotWriter_Build(spec);
    buf->BeginWrite(false);
    buf->Write(bytes.data(), uint32_t(bytes.size()));
  };
  CheckpointSlotSpec spec;
  // The magic is eight bytes, five letters padded with three spaces, copied without a terminator.
  std::memcpy(spec.magic, "ORVEX   ", 8);
  load(spec);
  EXPECT_TRUE(CheckpointSlot_ReadHeader(r, true));
  EXPECT_EQ(r->savedLevel, spec.levelId);
  EXPECT_EQ(ProfileStore_Get().errorDetail, 0);
  // Version 4 is still read and the call succeeds; only the error detail notes the difference. A
  // nonzero reservedLow, below, makes the read fail.
  spec.version = 4;
  load(spec);
  EXPECT_TRUE(CheckpointSlot_ReadHeader(r, true));
  EXPECT_EQ(ProfileStore_Get().errorDetail, kProfileErrorChunkVersion);
  spec.version = 5;
  spec.reservedLow = 1;
  load(spec);
  EXPECT_FALSE(CheckpointSlot_ReadHeader(r, true));
  EXPECT_EQ(ProfileStore_Get().errorDetail, kProfileErrorChunkRefused);
  // Another level than the profile's while one is expected: nothing changes.
  spec.reservedLow = 0;
  load(spec);
  Checkpoint_SetExpectLevel(true);
  Profile_Get().progress.currentLevel = 0x777;
  // The read returns true although the levels differ, and it uses up the expectation: the flag is
  // cleared while the profile's level stays at 0x777.
  r->savedLevel = 0;
  EXPECT_TRUE(CheckpointSlot_ReadHeader(r, false));
  EXPECT_FALSE(Checkpoint_ExpectLevel());
  EXPECT_EQ(Profile_Get().progress.currentLevel, 0x777u);
}

TEST_F(ProfileStoreTest, CommandsAnswer) {
  Profile_RegisterCommands();
  Profile& p = Profile_Get();
  // The single-player and co-op difficulties are set apart, so an answer of 0 for easy must come
  // from the co-op field.
  p.progress.difficulty.id = 0;
  p.progress.coopDifficulty.id = kDifficultyEasy;
  EXPECT_TRUE(RunCommand(u"Profile.CMD.GetCurrentCoopDifficulty"));
  EXPECT_EQ(Lines().back(), "0");
  // An id that matches no known difficulty gives the number 3, and an error text from the string
  // form.
  p.progress.difficulty.id = 0x1234;
  RunCommand(u"Profile.CMD.GetCurrentDifficulty");
  EXPECT_EQ(Lines().back(), "3");
  RunCommand(u"Profile.CMD.GetCurrentDifficultyString");
  EXPECT_EQ(Lines().back(), "Error, can't get diff from BP");
  // Index 32 is past the last of the 32 slots; index 0 is valid but its slot is empty. Both fail,
  // and the same index works once the slot holds an id.
  EXPECT_FALSE(RunCommand(u"Profile.CMD.NewWeaponPop 32"));
  EXPECT_FALSE(RunCommand(u"Profile.CMD.NewWeaponPop 0"));
  p.progress.newWeapons[0] = 0x55;
  EXPECT_TRUE(RunCommand(u"Profile.CMD.NewWeaponPop 0"));
  EXPECT_EQ(Lines().back(), "???");
  // "IsSaving" holds "1" after a short save.
  ProfileStore_Get().profileWritable = 1;
  ProfileOp_RequestByKey(0);
  RunCommand(u"Profile.CMD.IsSaving");
  EXPECT_EQ(Lines().back(), "1");
  Drain();
  Run(10);  // 1 s of fixed frames
  RunCommand(u"Profile.CMD.IsSaving");
  EXPECT_EQ(Lines().back(), "1");
  ProfileCommands_Reset();
}

// A checkpoint image without its header, read while a restore runs, ends
// that restore: the restoring flag is cleared with the refusal.
class RestoreReadsBadCheckpoint : public SavedStateServices {
 public:
  void ResetEntityManagerLevel() override {
    before = SavedState_IsRestoring();
    read = CheckpointSlot_ReadHeader(request, false);
    after = SavedState_IsRestoring();
  }
  ProfileRequest* request = nullptr;
  // The start values are the opposite of what the test expects, so it fails if the restore never
  // makes the call.
  bool before = false, read = true, after = true;
};

TEST_F(ProfileStoreTest, ABadCheckpointMagicClearsTheRestoringFlag) {
  ProfileRequest* r = ProfileOp_FindRequest(1);
  CheckpointSlotSpec spec;
  std::memcpy(spec.magic, "Orbex   ", 8);
  std::vector<uint8_t> bytes = CheckpointSlotWriter_Build(spec);
  r->OwnBuffer()->BeginWrite(false);
  r->OwnBuffer()->Write(bytes.data(), uint32_t(bytes.size()));
  RestoreReadsBadCheckpoint saves;
  saves.request = r;
  SavedStateServices_Install(&saves);
  MemoryStream* state = MemoryStream_Create(4096);
  // The restore needs a valid state to work through; without one it might never reach the call
  // being tested.
  ASSERT_TRUE(SavedState_Write(state));
  SavedState_Restore(state);
  // The service object is local to this test, so it is taken out before it goes out of scope.
  SavedStateServices_Install(nullptr);
  MemoryStream_Destroy(state);
  EXPECT_TRUE(saves.before);
  EXPECT_FALSE(saves.read);
  EXPECT_FALSE(saves.after);
}

#include "animation/services/camera_service.h"

namespace {
class ShakeSwitchCamera : public CameraService {
 public:
  // Both calls go into one list, which also records their order.
  void CameraShake_SetProfileSwitch(bool on) override { calls.push_back(on ? "switch on" : "switch off"); }
  void CameraShake_StopAll() override { calls.push_back("stop all"); }
  std::vector<std::string> calls;
};
}  // namespace

TEST_F(ProfileStoreTest, TheShakeSwitchReachesTheShakesOutputsAndStopsThemWhenTurnedOff) {
  ShakeSwitchCamera camera;
  CameraService_Install(&camera);
  // A copy, so the edits here do not touch the profile's own options.
  ProfileOptions options = Profile_Get().options;
  options.cameraShake = 0;
  Profile_ApplyCameraShake(options);
  options.cameraShake = 1;
  Profile_ApplyCameraShake(options);
  Profile_ApplyCameraShake(options);
  CameraService_Install(nullptr);
  // Turning off sends two calls, the switch first and then the stop. Turning on sends one, and
  // does so again when nothing has changed.
  EXPECT_EQ(camera.calls, (std::vector<std::string>{"switch off", "stop all", "switch on", "switch on"}));
  EXPECT_TRUE(CameraShake_Enabled());
}
