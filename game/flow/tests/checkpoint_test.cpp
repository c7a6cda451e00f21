/*
 * Runs the checkpoint save, load and restart code against small fakes whose public members decide
 * what the game reports. The fixture installs them with one living player, so a test starts where
 * saving is allowed, then changes a member and looks at the shared results: the checkpoint stream,
 * Checkpoint_Vars and GameFlow_Vars. A save is made directly by Checkpoint_Save, or asked for on
 * the console and taken by a later Checkpoint_LateWork. Requests to the network are read back
 * through a recording handler, and the last test runs whole frames from the front end through a
 * save and a restart.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "animation/services/camera_service.h"
#include "game/flow/game_message_kinds.h"
#include "game/flow/services/game_entities_player_info.h"
#include "animation/services/game_player_manager.h"
#include "animation/services/vehicle_service.h"
#include "foundation/streams/memory_stream.h"
#include "game/flow/checkpoint.h"
#include "game/flow/core_commands.h"
#include "game/flow/game_flow.h"
#include "game/flow/game_state.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/game_player_records.h"
#include "game/flow/tests/flow_test_support.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "resources/saves/saved_state_services.h"

// The saved-state services of a level whose progress chunk writes `extra`
// raw bytes, and whose final writer can be made to fail.
class CheckpointTestSaves : public SavedStateServices {
 public:
  void WriteProgress(ChunkWriter* writer) override {
    // The fill is nonzero, so these bytes differ from a cleared buffer and take part in the
    // checksum.
    std::vector<uint8_t> bytes(extra, 0xA5);
    if (extra) writer->Write(extra, bytes.data());
  }
  // Adds nothing to the stream on success or failure, so among these fakes only `extra` changes
  // the size of a save.
  bool WriteFinal(MemoryStream*) override { return !failFinal; }
  uint32_t extra = 0;
  bool failFinal = false;
};

// Vehicles, players and the cutscene and bullet-camera state of a level.
class CheckpointTestEntities : public GameEntitiesPlayerInfo, public VehicleService {
 public:
  bool Vehicles_AnySeatOccupied() override { return seated; }
  uint32_t PlayerInfo_Count() override { return uint32_t(players.size()); }
  bool PlayerInfo_Get(uint32_t i, PlayerInfoView* out) override {
    // An index past the end leaves *out as it was.
    if (i >= players.size()) return false;
    *out = players[i];
    return true;
  }
  bool seated = false;
  std::vector<PlayerInfoView> players;
};

class CheckpointTestCamera : public CameraService {
 public:
  bool Cutscene_Playing() override { return cutscene; }
  bool cutscene = false;
};

class CheckpointTestPlayer : public FlowTestPlayer {
 public:
  bool BulletCameraShotsQueued() override { return shots; }
  bool shots = false;
};

// GoogleTest builds a new fixture for each test, so the fakes are back at their defaults every
// time. They are public because the lambdas in CanSaveTable reach them through a CheckpointTest
// pointer, which protected access would not permit.
class CheckpointTest : public GameFlowTestBase {
 protected:
  void SetUp() override {
    GameFlowTestBase::SetUp();
    SavedStateServices_Install(&saves);
    // `entities` answers for two services and `player` for two more, so a test changes one object
    // whichever service the game asks.
    GameEntitiesPlayerInfo_Install(&entities);
    VehicleService_Install(&entities);
    CameraService_Install(&camera);
    GamePlayerManager_Install(&player);
    GamePlayerRecords_Install(&player);
    entities.players.push_back(AlivePlayer());
  }
  void TearDown() override {
    SavedStateServices_Install(nullptr);
    VehicleService_Install(nullptr);
    GameFlowTestBase::TearDown();
  }
  // A player that meets every condition of Checkpoint_CanSave; the table test spoils one field at
  // a time. The position, facing and value are distinct numbers that the start record checks look
  // for later.
  static PlayerInfoView AlivePlayer() {
    PlayerInfoView p;
    p.characterExists = 1;
    p.health = 100.0f;
    p.hasController = 1;
    // 0x20 has neither bit 0x10 nor bit 0x80, which are the groups that the refused rows 0x13 and
    // 0x85 carry.
    p.controllerFlags = 0x20;
    p.position[0] = 1.5f;
    p.facing[2] = 1.0f;
    p.value = 77;
    return p;
  }
  // h = h * M + b over capacity - 4 bytes from the seed, XOR the constant,
  // computed here byte by byte.
  static uint32_t SlowChecksum(const uint8_t* data, uint32_t capacity) {
    uint32_t h = kByteHashSeedForTest;
    // The last 4 bytes hold the sum itself and are left out: for a capacity of 0x300000 the loop
    // covers 3145724 bytes. It runs over the capacity and not over the bytes written, so leftovers
    // behind a shorter save would count too. The unsigned arithmetic wraps modulo 2^32 by design
    // of the hash.
    for (uint32_t i = 0; i < capacity - 4; ++i) h = h * 33u + data[i];
    return h ^ 0x5A17C3E9u;
  }
  static uint32_t StoredChecksum() {
    const MemoryStream* ms = Checkpoint_Buffer();
    uint32_t v;
    // Copied with memcpy because the end of a byte buffer need not be a valid uint32_t object to
    // read through a pointer.
    std::memcpy(&v, ms->data + ms->capacity - 4, 4);
    return v;
  }
  static constexpr uint32_t kByteHashSeedForTest = 0x2F1C6A93u;

 public:
  CheckpointTestSaves saves;
  CheckpointTestEntities entities;
  CheckpointTestCamera camera;
  CheckpointTestPlayer player;
};

TEST_F(CheckpointTest, SavesWithAValidChecksumAndFailedSavesLeaveAnEmptyCheckpoint) {
  // With this type a save is expected to raise the notice; the end of the test switches to type
  // 14, where it must not.
  GameType_Set(0);
  MemoryStream* ms = Checkpoint_Buffer();
  ASSERT_NE(ms, nullptr);
  ASSERT_EQ(ms->capacity, 0x300000u);
  // Cleared: zeros and the checksum of the zeros.
  EXPECT_EQ(StoredChecksum(), SlowChecksum(ms->data, ms->capacity));
  EXPECT_TRUE(Checkpoint_ChecksumValid());

  ASSERT_TRUE(Checkpoint_Save());
  // The size of a save without extra bytes, the base for both size calculations below.
  const uint32_t plain = ms->BytesWritten();
  saves.extra = 100;
  ASSERT_TRUE(Checkpoint_Save());
  // The magic is eight bytes, padded with spaces and compared without a terminator.
  EXPECT_EQ(std::memcmp(ms->data, "Orvex   ", 8), 0);
  EXPECT_EQ(ms->BytesWritten(), plain + 100u);
  EXPECT_EQ(StoredChecksum(), SlowChecksum(ms->data, ms->capacity));
  EXPECT_EQ(Checkpoint_Vars().savedNotice, 1);
  Checkpoint_UpdateExists();
  EXPECT_TRUE(Checkpoint_Vars().exists);

  // A failing writer: cleared buffer, valid checksum, false.
  Checkpoint_Vars().savedNotice = 0;
  saves.failFinal = true;
  EXPECT_FALSE(Checkpoint_Save());
  EXPECT_EQ(ms->BytesWritten(), 0u);
  // The first byte held the magic after the good save, so zero here shows that the data was wiped
  // and not just the write position reset.
  EXPECT_EQ(ms->data[0], 0);
  EXPECT_TRUE(Checkpoint_ChecksumValid());
  EXPECT_EQ(Checkpoint_Vars().savedNotice, 0);
  Checkpoint_UpdateExists();
  EXPECT_FALSE(Checkpoint_Vars().exists);

  // A state that fits but leaves 2 bytes: no room for the checksum, so it is
  // no checkpoint at all (cleared, no notice).
  saves.failFinal = false;
  // Makes plain + extra equal 0x300000 - 2. All of the state can be written, but the checksum
  // needs 4 bytes. This relies on the size growing by one for each extra byte, as the step with
  // 100 showed.
  saves.extra = 0x300000u - plain - 2u;
  EXPECT_FALSE(Checkpoint_Save());
  EXPECT_EQ(ms->BytesWritten(), 0u);
  EXPECT_TRUE(Checkpoint_ChecksumValid());
  EXPECT_EQ(Checkpoint_Vars().savedNotice, 0);

  // Single-player type 14 saves without the notice.
  GameType_SetSinglePlayer(true);
  GameType_Set(14);
  // Back to the small state; with the size from the step above this save would be refused for lack
  // of room.
  saves.extra = 0;
  EXPECT_TRUE(Checkpoint_Save());
  EXPECT_EQ(Checkpoint_Vars().savedNotice, 0);
}

TEST_F(CheckpointTest, ContinuingNeedsMoreThan24Bytes) {
  // The file header and 16 bytes: 24 bytes.
  MemoryStream* ms = Checkpoint_Buffer();
  // One byte more than the first write needs, so the same array serves both sides of the limit.
  const uint8_t sixteen[17] = {};
  // Beginning a write puts down the 8-byte file header, so 16 bytes give 24 in all, which is still
  // not enough, and 17 give 25, which is.
  ms->BeginWrite(true);
  ASSERT_TRUE(ms->Write(sixteen, 16));
  ASSERT_EQ(ms->BytesWritten(), 24u);
  EXPECT_FALSE(Checkpoint_CanContinue());
  // The message count starts here, so the 0 below shows that the refused request posted nothing.
  ASSERT_TRUE(FlowTestGameMessages_Begin());
  Checkpoint_ContinueIfSaved();
  EXPECT_EQ(FlowTestGameMessages_Count(), 0);
  // Starts the stream over instead of appending: the total becomes 8 + 17 = 25.
  ms->BeginWrite(true);
  ASSERT_TRUE(ms->Write(sixteen, 17));
  EXPECT_TRUE(Checkpoint_CanContinue());
  Checkpoint_ContinueIfSaved();
  EXPECT_EQ(FlowTestGameMessages_Count(), 1);
  EXPECT_EQ(GameFlow_Vars().state.requested, kGameStateRestartBegin);
  EXPECT_EQ(GameFlow_Vars().restoreFromCheckpoint, 1);

  // The header check of a checkpoint to continue: a foreign magic clears
  // the request; ours keeps it.
  GameFlow_Vars().loadCheckpointAtStart = 1;
  Checkpoint_CheckHeader();
  EXPECT_EQ(GameFlow_Vars().loadCheckpointAtStart, 1);
  // Overwrites only the magic. The request flag is still 1 from the check above, so a 0 afterwards
  // comes from this header.
  std::memcpy(Checkpoint_Buffer()->data, "Other   ", 8);
  Checkpoint_CheckHeader();
  EXPECT_EQ(GameFlow_Vars().loadCheckpointAtStart, 0);
}

TEST_F(CheckpointTest, CanSaveTable) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas below cannot capture anything and get the fixture
    // passed in.
    void (*change)(CheckpointTest* t);
    bool allowed;
  };
  const Case cases[] = {
      {"nothing in the way", [](CheckpointTest*) {}, true},
      {"level end pending", [](CheckpointTest*) { GameFlow_Vars().levelEndPending = 1; }, false},
      {"seat occupied", [](CheckpointTest* t) { t->entities.seated = true; }, false},
      {"bullet camera", [](CheckpointTest* t) { t->player.shots = true; }, false},
      {"cutscene", [](CheckpointTest* t) { t->camera.cutscene = true; }, false},
      {"dead", [](CheckpointTest* t) { t->entities.players[0].health = 0.0f; }, false},
      {"no character", [](CheckpointTest* t) { t->entities.players[0].characterExists = 0; }, false},
      {"state 3", [](CheckpointTest* t) { t->entities.players[0].characterState = 3; }, false},
      {"no controller", [](CheckpointTest* t) { t->entities.players[0].hasController = 0; }, false},
      {"mode group 0x10", [](CheckpointTest* t) { t->entities.players[0].controllerFlags = 0x13; }, false},
      {"mode group 0x80", [](CheckpointTest* t) { t->entities.players[0].controllerFlags = 0x85; }, false},
      {"body move forbids", [](CheckpointTest* t) {
         t->entities.players[0].bodyExists = 1;
         t->entities.players[0].bodyForbidsSave = 1;
       }, false},
      {"body flag 0x40000", [](CheckpointTest* t) {
         t->entities.players[0].bodyExists = 1;
         // 0x40001 carries bit 0x40000 together with another, so the flag has to be tested as a
         // bit and not by equality. The next row has only the neighbouring bit 0x20000 and stays
         // allowed.
         t->entities.players[0].bodyFlags = 0x40001;
       }, false},
      {"a body without the flag", [](CheckpointTest* t) {
         t->entities.players[0].bodyExists = 1;
         t->entities.players[0].bodyFlags = 0x20000;
       }, true},
      {"second player dead", [](CheckpointTest* t) {
         PlayerInfoView dead = AlivePlayer();
         // Below zero counts as dead just as the exact zero of the earlier row does. The first
         // player is still fine here, so one unfit player is enough to forbid the save.
         dead.health = -1.0f;
         t->entities.players.push_back(dead);
       }, false},
  };
  for (const Case& c : cases) {
    // The rows share one fixture, so everything a row can change is put back first. Assigning a
    // single fresh player also removes the second one and resets the body fields. A row that
    // changes something new needs its reset here.
    GameFlow_Vars().levelEndPending = 0;
    entities.seated = false;
    entities.players.assign(1, AlivePlayer());
    player.shots = false;
    camera.cutscene = false;
    c.change(this);
    EXPECT_EQ(Checkpoint_CanSave(), c.allowed) << c.what;
  }
}

TEST_F(CheckpointTest, ARequestedSaveWaitsForTheFirstAllowedFrame) {
  camera.cutscene = true;
  // The command only records the request and prints nothing; the save itself is left to
  // Checkpoint_LateWork.
  EXPECT_TRUE(Exec("Corvane.Checkpoint.Save").empty());
  EXPECT_EQ(Checkpoint_Vars().saveRequested, 1);
  // Called twice to show that a refused attempt neither writes anything nor uses up the request.
  Checkpoint_LateWork();
  Checkpoint_LateWork();
  EXPECT_EQ(Checkpoint_Buffer()->BytesWritten(), 0u);
  EXPECT_EQ(Checkpoint_Vars().saveRequested, 1);
  camera.cutscene = false;
  Checkpoint_LateWork();
  EXPECT_EQ(Checkpoint_Vars().saveRequested, 0);
  EXPECT_GT(Checkpoint_Buffer()->BytesWritten(), 24u);
  // The progress captured with it: the one player's start record.
  ASSERT_EQ(StartRecords_Count(), 1u);
  EXPECT_FLOAT_EQ(StartRecords_At(0)->position[0], 1.5f);
  EXPECT_EQ(StartRecords_At(0)->value, 77u);
  EXPECT_EQ(Checkpoint_Vars().objectiveCount, 0u);

  // A deferred restart wins over a save in the same frame.
  ASSERT_TRUE(FlowTestGameMessages_Begin());
  GameFlow_Vars().deferredCheckpointRestart = 1;
  // Both requests are pending at once. The restart is consumed and the save request stays at 1 for
  // a later frame.
  Checkpoint_Vars().saveRequested = 1;
  Checkpoint_LateWork();
  EXPECT_EQ(GameFlow_Vars().deferredCheckpointRestart, 0);
  EXPECT_EQ(Checkpoint_Vars().saveRequested, 1);
  EXPECT_EQ(GameFlow_Vars().restoreFromCheckpoint, 1);
  EXPECT_GT(GameFlow_Vars().gameStartTime, 1e29f);
}

// A waiting save tells the console why it waits, once for each reason, and
// is taken at the first frame that allows it.
TEST_F(CheckpointTest, AWaitingSaveSaysWhyOnce) {
  // Searches all the lines printed so far in the test, so counts add up: the last check expects 2,
  // one for each request. A line adds at most 1.
  auto count = [](const char* text) {
    uint32_t n = 0;
    for (const std::string& l : Lines()) n += l.find(text) != std::string::npos;
    return n;
  };
  entities.seated = true;
  Exec("Corvane.Checkpoint.Save");
  for (int i = 0; i < 3; ++i) Checkpoint_LateWork();
  EXPECT_EQ(count("Checkpoint: the save waits until it is allowed: a vehicle seat is occupied"), 1u);
  entities.seated = false;
  // The same request is still waiting, but for another reason, so one more line is due, and again
  // only one for the two frames.
  camera.cutscene = true;
  Checkpoint_LateWork();
  Checkpoint_LateWork();
  EXPECT_EQ(count("the save waits until it is allowed: a cutscene plays"), 1u);
  EXPECT_EQ(Checkpoint_Buffer()->BytesWritten(), 0u);
  camera.cutscene = false;
  Checkpoint_LateWork();
  EXPECT_EQ(Checkpoint_Vars().saveRequested, 0);
  EXPECT_GT(Checkpoint_Buffer()->BytesWritten(), 24u);
  // A later request held back for the same reason says so again.
  entities.seated = true;
  Exec("Corvane.Checkpoint.Save");
  Checkpoint_LateWork();
  EXPECT_EQ(count("a vehicle seat is occupied"), 2u);
  // Lets the second request be served, so that it is not left pending when the test ends.
  entities.seated = false;
  Checkpoint_LateWork();
}

// Records what reaches the system handler.
class CheckpointTestMessages {
 public:
  // NetGame_Begin takes this as a function without an object, which is why the records are static.
  // The payload is copied so that the checks do not depend on the message outliving this call.
  static bool Handle(NetMessage* m) {
    types.push_back(m->type);
    payloads.emplace_back(static_cast<const uint8_t*>(m->payload),
                          static_cast<const uint8_t*>(m->payload) + m->payloadLength);
    reliable.push_back((m->flags & kNetMessageReliable) != 0);
    return true;
  }
  static std::vector<uint16_t> types;
  static std::vector<std::vector<uint8_t>> payloads;
  static std::vector<bool> reliable;
};
std::vector<uint16_t> CheckpointTestMessages::types;
std::vector<std::vector<uint8_t>> CheckpointTestMessages::payloads;
std::vector<bool> CheckpointTestMessages::reliable;

TEST_F(CheckpointTest, RequestsGoOutAsMessagesOnlyInANetworkGame) {
  // No network game: restart, skip-level and co-op requests do nothing.
  Exec("Corvane.Checkpoint.Load");
  Exec("Corvane.Cheat.SkipLevel");
  EXPECT_EQ(GameFlow_Vars().state.requested, kGameStateNone);

  // Static records outlive a test, for example when the tests are repeated in one process, so they
  // are emptied before the handler is put in place.
  CheckpointTestMessages::types.clear();
  CheckpointTestMessages::payloads.clear();
  CheckpointTestMessages::reliable.clear();
  ASSERT_TRUE(NetGame_Begin(&CheckpointTestMessages::Handle));
  Checkpoint_RequestRestart(0);
  Exec("Corvane.Cheat.SkipLevel");
  // Starts at 0 so that the 1 below can only come from sending the answer.
  GameFlow_Vars().partnerRequestAnswer = 0;
  CoopRequest_Send(1, 2);
  EXPECT_EQ(GameFlow_Vars().partnerRequestAnswer, 1);
  CoopRequest_Send(0, 1);  // kind 1 leaves the answer
  EXPECT_EQ(GameFlow_Vars().partnerRequestAnswer, 1);
  ASSERT_EQ(CheckpointTestMessages::types.size(), 4u);
  EXPECT_EQ(CheckpointTestMessages::types[0], kGameMsgRestart);
  EXPECT_EQ(CheckpointTestMessages::payloads[0], std::vector<uint8_t>{0});
  EXPECT_EQ(CheckpointTestMessages::types[1], kGameMsgLevelEnd);
  std::vector<uint8_t> end(16, 0);
  end[0] = 1;
  EXPECT_EQ(CheckpointTestMessages::payloads[1], end);
  EXPECT_EQ(CheckpointTestMessages::types[2], kGameMsgCoopAnswer);
  // The second argument goes first in the payload: CoopRequest_Send(1, 2) gives the bytes 2, 1.
  EXPECT_EQ(CheckpointTestMessages::payloads[2], (std::vector<uint8_t>{2, 1}));
  for (bool r : CheckpointTestMessages::reliable) EXPECT_TRUE(r);
}

TEST_F(CheckpointTest, StartRecordsRoundTripAndAHostileCountIsRefused) {
  Checkpoint_CaptureProgress();
  ASSERT_EQ(StartRecords_Count(), 1u);
  MemoryStream* ms = MemoryStream_Create(256);
  MemoryStreamWriter w(ms);
  StartRecords_Write(&w);
  // A 4-byte count, then 28 bytes for the one record. No write was begun on this stream, so there
  // is no file header and the count lies at offset 0, where the changes below hit it.
  EXPECT_EQ(ms->BytesWritten(), 4u + 28u);
  // Empties the records, so the ones found after the read must have come from the stream.
  Checkpoint_ResetLevelValues();
  EXPECT_EQ(StartRecords_Count(), 0u);
  ms->BeginRead();
  {
    MemoryStreamReader r(ms);
    ASSERT_TRUE(StartRecords_Read(&r, false));
  }
  ASSERT_EQ(StartRecords_Count(), 1u);
  EXPECT_FLOAT_EQ(StartRecords_At(0)->facing[2], 1.0f);
  EXPECT_EQ(StartRecords_At(0)->value, 77u);

  // A count of 2 with the bytes of one record.
  ms->data[0] = 2;
  ms->BeginRead();
  {
    MemoryStreamReader r(ms);
    EXPECT_FALSE(StartRecords_Read(&r, true));
  }
  EXPECT_EQ(StartRecords_Count(), 1u);  // skipping leaves the records
  ms->data[0] = 0xFF;
  // With the byte above the count is 0x7F0000FF. That many records of 28 bytes exceed both the
  // 256-byte stream and what a 32-bit size can express.
  ms->data[3] = 0x7F;
  ms->BeginRead();
  {
    MemoryStreamReader r(ms);
    EXPECT_FALSE(StartRecords_Read(&r, false));
  }
  // A refused read that was meant to load leaves no records, unlike the refused skip above.
  EXPECT_EQ(StartRecords_Count(), 0u);
  MemoryStream_Destroy(ms);
}

// The whole road: a level played, "Corvane.Checkpoint.Save", then
// "Corvane.Checkpoint.Load" restores it through 9, 10, 4, 6, 7, 8.
TEST_F(CheckpointTest, SaveThenLoadRestoresThroughTheRestartStates) {
  FlowTestGui gui;
  GuiService_Install(&gui);
  ASSERT_TRUE(RunUntil(kTopModeFrontEnd, kGameStateNone, 200));
  WriteEmptyLevel("Sample/Sample");
  // The level was written with a slash and is started with a backslash; both must lead to the same
  // file.
  ASSERT_TRUE(Core_StartGame("Sample\\Sample"));
  ASSERT_TRUE(RunUntil(kTopModeInGame, kGameStatePlaying, 60));
  ASSERT_TRUE(FlowTestGameMessages_Begin());
  Exec("Corvane.Checkpoint.Save");
  // The command only asks for the save; this one frame takes it.
  Run(1);
  const uint32_t saved = Checkpoint_Buffer()->BytesWritten();
  EXPECT_GT(saved, 24u);
  EXPECT_EQ(Exec("FrontEnd.InGame.Pause.DoesCheckpointSaveExist"),
            std::vector<std::string>{"FrontEnd.InGame.Pause.DoesCheckpointSaveExist: true"});
  Exec("Corvane.Checkpoint.Load");
  // Seeded with the playing state, so the expected list begins with 8. Only changes are appended:
  // frames in 8, 8, 9, 9 would give 8, 9.
  std::vector<int32_t> seen{GameFlow_Vars().state.current};
  for (int i = 0; i < 60; ++i) {
    GameFlow_Frame();
    const int32_t s = GameFlow_Vars().state.current;
    if (seen.back() != s) seen.push_back(s);
    // Playing is also where the loop starts, so it ends only once another state has been seen.
    // Without the size check it could stop before the restart had begun.
    if (s == kGameStatePlaying && seen.size() > 1) break;
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{8, 9, 10, 4, 6, 7, 8}));
  // Restored, not restarted from the start: the checkpoint is still there.
  EXPECT_EQ(Checkpoint_Buffer()->BytesWritten(), saved);
}
