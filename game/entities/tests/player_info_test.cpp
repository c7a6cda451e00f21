// The player's objects: the state and announce records as peers send them,
// who may send what, the dead-player kick, the partner latch, the hit
// history and its scoring, and the entity's saved record.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "animation/services/game_characters_gestures.h"
#include "animation/services/game_player_local.h"
#include "animation/services/game_player_manager.h"
#include "animation/services/net_service.h"
#include "entity/tests/entity_test_support.h"
#include "foundation/streams/memory_stream.h"
#include "game/characters/services/game_player_body_control.h"
#include "game/characters/services/game_player_heart_rate.h"
#include "game/characters/services/game_player_room_tests.h"
#include "game/entities/base/entity_registries.h"
#include "game/entities/players/player_info.h"
#include "game/entities/players/player_record.h"
#include "game/flow/game_message_kinds.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/game_player_context_move.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/game_player_input_state.h"
#include "game/flow/services/game_player_records.h"
#include "game/flow/services/gui_service.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_answers.h"
#include "tools/testsupport/player_seams.h"

namespace {

// Drives player records and entities by handing packed messages to their create and handle
// functions, then checks the resulting fields and what the fake services recorded. Payloads come
// from the same write functions the game uses, or are raw bytes where a test needs a broken one.
// The fixture installs the fakes as global services and tracks the objects made through its
// helpers, so tests must not delete those themselves. The player record table is global too, and
// is emptied after each test so that ids can be reused.
constexpr uint32_t kHost = 1000;
// The local player: SetUp makes this the net game's localPlayerId and FakePlayers answers true for
// it, so its entity and record take the local paths.
constexpr uint32_t kOwner = 1001;
constexpr uint32_t kStranger = 1002;

// Machine 1000 is the host and no other. The lobby lookup fails until a test puts the id into
// lobbyTeams, which leaves lobbyTeam unused by default.
class FakeNet final : public NetService {
 public:
  bool IsHostMachine(uint32_t machine) override { return machine == kHost; }
  void NetGame_KickPlayer(uint32_t playerId, int32_t reason) override { kicks.push_back({playerId, reason}); }
  bool LobbyPlayer_Team(uint32_t playerId, uint8_t* team) override {
    if (lobbyTeams.count(playerId) == 0) return false;
    *team = lobbyTeam;
    return true;
  }
  struct Kick {
    uint32_t id;
    int32_t reason;
  };
  std::vector<Kick> kicks;
  std::set<uint32_t> lobbyTeams;
  uint8_t lobbyTeam = 0;
};

class FakeMp final : public GameMultiplayerAnswers {
 public:
  void Stats_Add(uint32_t stat, int32_t amount) override { added[stat] += amount; }
  // Keeps the highest value offered, starting from 0, so a lower or equal later value leaves the
  // entry as it was.
  void Stats_RaiseTo(uint32_t stat, int32_t value) override {
    if (value > raised[stat]) raised[stat] = value;
  }
  float HitScore_Step() override { return step; }
  void PlayerManager_SetBody(uint32_t) override { ++bodyChanges; }
  bool GameFlow_HoldsDeadTime() override { return hold; }
  void Rules_SpawnRequest(uint32_t playerInfoId, uint8_t characterByte) override {
    spawnRequests.push_back({playerInfoId, characterByte});
  }
  std::vector<std::pair<uint32_t, uint8_t>> spawnRequests;
  // Both arrays are indexed directly by the stat number, without a bounds check, so stats must
  // stay below 64. The scoring test reads entries 5, 6, 41 and 42.
  int32_t added[64] = {};
  int32_t raised[64] = {};
  // The step is the unit hit scores are rounded to; a test changes it between messages to change
  // the rounding.
  float step = 1.0f;
  int bodyChanges = 0;
  bool hold = false;
};

class FakePlayers final : public GamePlayerLocal {
 public:
  bool IsLocalPlayerEntity(uint32_t id) override { return id == local; }
  uint32_t local = kOwner;
};

class FakeGui final : public GuiService {
 public:
  bool NoticeBox_Push(uint8_t code, float, float) override {
    notices.push_back(code);
    return true;
  }
  std::vector<uint8_t> notices;
};

// Keeps what the router hands to local delivery.
class KeepDelivery final : public NetDeliveryHooks {
 public:
  bool Keep(NetMessage* m) {
    // Copies the three fields rather than keeping the pointer, because a message may live only for
    // the duration of the call.
    seen.push_back({m->type, m->destination, m->target});
    return true;
  }
  bool SendMessage(NetMessage* m) override { return Keep(m); }
  bool DeliverToDestination(NetMessage* m) override { return Keep(m); }
  bool DeliverToEntity(NetMessage* m) override { return Keep(m); }
  struct Seen {
    uint32_t type, destination, target;
  };
  std::vector<Seen> seen;
};

// Wraps a payload without copying it: the caller's buffer must outlive the message. The remaining
// fields are zero, and the destination is fixed to the local object.
NetMessage Message(uint16_t type, void* payload, uint16_t length, uint32_t sender, uint32_t target, float time = 0) {
  NetMessage m{};
  m.type = type;
  m.payload = payload;
  m.payloadLength = length;
  m.sender = sender;
  m.target = target;
  m.destination = kNetDestLocalObject;
  m.time = time;
  return m;
}

// Packs a state through the game's own writer, so the byte layout is not repeated here. Two times
// are in play in the tests: changeTime travels inside the payload, while the message carries its
// own time.
std::vector<uint8_t> StateBytes(uint32_t actor, uint32_t flags, float changeTime) {
  PlayerInfoState s;
  s.actor = actor;
  s.flags = flags;
  s.value = 7;
  s.actorChangeTime = changeTime;
  std::vector<uint8_t> b(kPlayerInfoStateBytes);
  PlayerInfoState_Write(s, b.data());
  return b;
}

std::vector<uint8_t> AnnounceBytes(const char16_t* name, uint32_t team) {
  PlayerInfoAnnounce a;
  PlayerInfo_CopyName(a.name, name, kPlayerInfoNameUnits);
  a.team = team;
  a.role = 1;
  std::vector<uint8_t> b(kPlayerInfoAnnounceBytes);
  PlayerInfoAnnounce_Write(a, b.data());
  return b;
}

class PlayerInfoTest : public EntityFrameworkTest {
 protected:
  void SetUp() override {
    // The base fixture comes first, and NetGame_Begin must succeed before NetGame_Get is used on
    // the next line. The fakes go in before any test body can create a record or entity that calls
    // them.
    EntityFrameworkTest::SetUp();
    ASSERT_TRUE(NetGame_Begin([](NetMessage*) { return true; }));
    NetGame_Get()->localPlayerId = kOwner;
    NetService_Install(&net);
    GameMultiplayerAnswers_Install(&mp);
    GamePlayerLocal_Install(&players);
    GuiService_Install(&gui);
    NetDeliveryHooks_Install(&delivery);
    // Game type 0 is the starting point for each test; those about online versus play switch to
    // type 4 and also set networked.
    GameType_Set(0);
  }
  void TearDown() override {
    // Entities and records are deleted while the fakes are still installed and the record table
    // still holds what they point at. Only then is the table cleared and are the services taken
    // out.
    for (PlayerInfoEntity* e : entities_) delete e;
    for (PlayerInfo* r : records_) delete r;
    PlayerRecordTable_Clear();
    NetDeliveryHooks_Install(nullptr);
    GuiService_Install(nullptr);
    PlayerSeams_Reset();
    GameMultiplayerAnswers_Install(nullptr);
    NetService_Install(nullptr);
    GameType_Reset();
    EntityFrameworkTest::TearDown();
  }
  PlayerInfoEntity* MakeEntity(uint32_t id) {
    PlayerInfoEntity* e = PlayerInfoEntity_Create(id);
    if (e) entities_.push_back(e);
    return e;
  }
  // Creates a record the way a peer's announce does, with message time 1.0 and the host as the
  // default sender. The bytes are copied because a message needs a writable payload. A refused
  // announce gives null, and then nothing is tracked for deletion.
  PlayerInfo* Announce(uint32_t id, const std::vector<uint8_t>& bytes, uint32_t sender = kHost) {
    std::vector<uint8_t> copy = bytes;
    NetMessage m = Message(153, copy.data(), uint16_t(copy.size()), sender, id, 1.0f);
    auto* r = static_cast<PlayerInfo*>(static_cast<PlayerRecordBase*>(PlayerInfo_CreateFromMessage(&m)));
    if (r) records_.push_back(r);
    return r;
  }
  // Takes the bytes by value so the payload is writable and lives until the handler returns. The
  // message is addressed to the record's own guid, and the result is the handler's own answer.
  bool Send(PlayerInfo* r, uint16_t type, std::vector<uint8_t> bytes, uint32_t sender, float time = 0) {
    NetMessage m = Message(type, bytes.data(), uint16_t(bytes.size()), sender, r->guid, time);
    return PlayerInfo_HandleMessage(r, &m);
  }
  FakeNet net;
  FakeMp mp;
  FakePlayers players;
  FakeGui gui;
  KeepDelivery delivery;
  std::vector<PlayerInfoEntity*> entities_;
  std::vector<PlayerInfo*> records_;
};

}  // namespace

// The announce reaches two objects: the PlayerInfo, which holds name and role, and the table
// record it points at, which holds the display name and team.
TEST_F(PlayerInfoTest, AnnounceMakesTheRecordOnceWithItsNameTeamAndRole) {
  PlayerInfo* r = Announce(kOwner, AnnounceBytes(u"Ada", 1));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(PlayerInfo_FindById(kOwner), r);
  EXPECT_EQ(std::u16string(r->name), u"Ada");
  ASSERT_NE(r->record, nullptr);
  EXPECT_EQ(std::u16string(r->record->displayName), u"Ada");
  EXPECT_EQ(r->record->team, 1u);
  EXPECT_EQ(r->role, 1u);
  // A second announce for the same record is ignored, and makes no second record.
  EXPECT_TRUE(Send(r, 153, AnnounceBytes(u"Eve", 0), kHost, 2.0f));
  EXPECT_EQ(std::u16string(r->name), u"Ada");
  EXPECT_EQ(r->record->team, 1u);
  // Creating again under an id that is already registered gives null, whereas the handler above
  // answers true for a repeated announce and keeps the first name and team.
  EXPECT_EQ(Announce(kOwner, AnnounceBytes(u"Eve", 0)), nullptr);
}

// Level unload and shutdown free every record the table holds; what still
// points at one lets go of it, and a later announce makes a fresh record.
TEST_F(PlayerInfoTest, ReleasingTheRecordsFreesThemAndDetachesTheirHolders) {
  PlayerInfo* a = Announce(kOwner, AnnounceBytes(u"Ada", 1));
  ASSERT_NE(a, nullptr);
  PlayerInfoEntity* e = MakeEntity(kStranger);
  ASSERT_NE(e, nullptr);
  ASSERT_NE(e->record, nullptr);
  // The announced player and the bare entity have different ids, so each brought its own table
  // record.
  EXPECT_EQ(PlayerRecordTable_Count(), 2u);
  PlayerInfo_ReleaseRecords();
  EXPECT_EQ(PlayerRecordTable_Count(), 0u);
  EXPECT_EQ(a->record, nullptr);
  EXPECT_EQ(e->record, nullptr);
  PlayerInfoAnnounce announce;
  // Filling an announce has to cope with the null record: the team then reads as kPlayerTeamNone.
  PlayerInfoEntity_FillAnnounce(e, &announce);
  EXPECT_EQ(announce.team, kPlayerTeamNone);
  PlayerInfo* again = Announce(kHost, AnnounceBytes(u"Bo", 0));
  ASSERT_NE(again, nullptr);
  ASSERT_NE(again->record, nullptr);
  EXPECT_EQ(PlayerRecordTable_Count(), 1u);
}

TEST_F(PlayerInfoTest, AnUnterminatedPeerNameIsCutAtThirtyTwoUnits) {
  std::vector<uint8_t> bytes = AnnounceBytes(u"", 4);
  // 34 units of two bytes cover offsets 16 to 83. The first 32 fill the name field up to offset
  // 79, and the last two land on the four bytes after it, so no zero unit is left inside the name.
  for (uint32_t i = 0; i < 34; ++i) {
    const char16_t c = u'x';
    std::memcpy(bytes.data() + 16 + 2 * i, &c, 2);  // runs into the team word
  }
  PlayerInfoAnnounce a;
  ASSERT_TRUE(PlayerInfoAnnounce_Read(bytes.data(), uint32_t(bytes.size()), &a));
  EXPECT_EQ(std::u16string(a.name), std::u16string(32, u'x'));
}

// Each payload here is too short, and must be refused without leaving any part of itself behind:
// no flag, no registered record, no hit history and no notice.
TEST_F(PlayerInfoTest, ShortPayloadsAreDroppedWhole) {
  PlayerInfo* r = Announce(kOwner, AnnounceBytes(u"Ada", 1));
  ASSERT_NE(r, nullptr);
  std::vector<uint8_t> state = StateBytes(5000, kPlayerStateFlag3, 3.0f);
  // One byte less than a full state is enough for refusal. The sender is the host and the time is
  // newer, so neither of those can be the cause.
  state.pop_back();
  EXPECT_FALSE(Send(r, 152, state, kHost, 3.0f));
  EXPECT_EQ(r->flag3, 0);
  std::vector<uint8_t> announce = AnnounceBytes(u"Ada", 1);
  announce.pop_back();
  EXPECT_EQ(Announce(kStranger, announce), nullptr);
  EXPECT_EQ(PlayerInfo_FindById(kStranger), nullptr);
  // The filler is 1 rather than 0 so that the key is not zero; a zero key would be ignored anyway
  // and would hide a missing length check. The history pointer staying null shows that nothing was
  // allocated for the report.
  EXPECT_FALSE(Send(r, kGameMsgShotSummary, std::vector<uint8_t>(kPlayerHitReportBytes - 1, 1), kHost));
  EXPECT_EQ(r->record->hits, nullptr);
  EXPECT_FALSE(Send(r, kGameMsgCoopAnswer, std::vector<uint8_t>(1, 0), kHost));
  // Sender and target are the same id, as in the accepted request of the partner test, which
  // leaves the empty payload as the difference.
  EXPECT_FALSE(Send(r, kGameMsgRestart, {}, kOwner));
  EXPECT_TRUE(gui.notices.empty());
}

TEST_F(PlayerInfoTest, StateTimesAndPauseFollowTheRules) {
  PlayerInfo* r = Announce(kOwner, AnnounceBytes(u"Ada", 1));
  ASSERT_NE(r, nullptr);
  // The announce itself may already have notified the player manager, so the count is taken here
  // and compared as a difference at the end.
  const int changesAtAnnounce = mp.bodyChanges;
  // 999 stands for no actor in these tests, so the states that carry it do not add to the body
  // changes. The payload time 10.0 becomes the reference for the next two messages.
  EXPECT_TRUE(Send(r, 152, StateBytes(999, kPlayerStateFlag3, 10.0f), kHost, 2.0f));
  EXPECT_EQ(r->flag3, 1);
  // Older by 0.001 or more: nothing changes. Within 0.001: applied.
  EXPECT_TRUE(Send(r, 152, StateBytes(999, 0, 9.998f), kHost, 3.0f));
  EXPECT_EQ(r->flag3, 1);
  EXPECT_TRUE(Send(r, 152, StateBytes(999, 0, 9.9995f), kHost, 4.0f));
  EXPECT_EQ(r->flag3, 0);
  // The pause is replicated in co-op, not in an online versus game.
  EXPECT_TRUE(Send(r, 152, StateBytes(999, kPlayerStatePause, 11.0f), kHost, 5.0f));
  EXPECT_EQ(r->paused, 1);
  NetGame_Get()->networked = true;
  GameType_Set(4);
  // The state is newer and asks for no pause, but in a networked game of type 4 the pause field is
  // left alone, so the 1 from the message before remains.
  EXPECT_TRUE(Send(r, 152, StateBytes(999, 0, 12.0f), kHost, 6.0f));
  EXPECT_EQ(r->paused, 1);
  // An actor change on the local record tells the player manager once: a
  // message no later than the last applied change leaves the actor alone.
  EXPECT_TRUE(Send(r, 152, StateBytes(4242, 0, 13.0f), kHost, 7.0f));
  // The payload time moves on to 14.0, so the state is not outdated; it is the message time, still
  // 7.0, that is no later than the last actor change.
  EXPECT_TRUE(Send(r, 152, StateBytes(4242, 0, 14.0f), kHost, 7.0f));
  EXPECT_EQ(mp.bodyChanges, changesAtAnnounce + 1);
}

// The table gives, for each message type, whether the host, the machine of the player concerned
// and an unrelated machine may send it. Of the types listed, 156 is the one a stranger may send.
TEST_F(PlayerInfoTest, PeersMaySendOnlyWhatTheirPlaceAllows) {
  struct Case {
    uint32_t type;
    bool host, owner, stranger;
  };
  const Case cases[] = {
      {152, true, false, false},   {153, true, false, false},   {140, true, false, false},
      {kGameMsgImpactRaw, true, false, false}, {kGameMsgImpactPacked, true, false, false},
      {kGameMsgShotSummary, true, false, false}, {kGameMsgShotScore, true, true, false},
      {kGameMsgShotScoreTotal, true, true, false}, {kGameMsgStance, true, true, false},
      {kGameMsgAIControlPlayer, true, true, false}, {kGameMsgBlockActions, true, true, false},
      {kGameMsgGrantItem, true, true, false}, {kGameMsgHeartRateRest, true, true, false},
      {kGameMsgStartTime, true, true, false}, {kGameMsgDamageRaw, true, true, false},
      {41, true, true, false},     {156, true, true, true},     {2, true, true, false},
  };
  // Senders are machines: the owner plays on one, the stranger on another.
  NetGame_Get()->machineCapacity = 4;
  const uint32_t owner = kOwner, stranger = kStranger;
  const uint32_t ownerMachine = uint32_t(NetGame_AddMachine(&owner, 1, nullptr));
  const uint32_t strangerMachine = uint32_t(NetGame_AddMachine(&stranger, 1, nullptr));
  ASSERT_EQ(ownerMachine, 1u);
  ASSERT_EQ(strangerMachine, 2u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // The host column works because FakeNet recognises 1000 as a host machine. The two 999
    // arguments mean no requester and no partner, which keeps the partner rules out of the table.
    EXPECT_EQ(PlayerInfo_SenderAllowed(c.type, kHost, kOwner, 999, 999), c.host);
    EXPECT_EQ(PlayerInfo_SenderAllowed(c.type, ownerMachine, kOwner, 999, 999), c.owner);
    EXPECT_EQ(PlayerInfo_SenderAllowed(c.type, strangerMachine, kOwner, 999, 999), c.stranger);
    // The local machine may send any of the listed types, whatever the columns say.
    EXPECT_TRUE(PlayerInfo_SenderAllowed(c.type, kNetMachineLocal, kOwner, 999, 999));
  }
  // The partner request only from the requester it names; the answer only
  // from the partner's machine.
  EXPECT_TRUE(PlayerInfo_SenderAllowed(kGameMsgRestart, kStranger, kOwner, kStranger, 999));
  // Even the host is refused here, since the request depends on the requester alone.
  EXPECT_FALSE(PlayerInfo_SenderAllowed(kGameMsgRestart, kHost, kOwner, kStranger, 999));
  EXPECT_TRUE(PlayerInfo_SenderAllowed(kGameMsgCoopAnswer, kOwner, kHost, 999, kOwner));
  EXPECT_FALSE(PlayerInfo_SenderAllowed(kGameMsgCoopAnswer, kStranger, kHost, 999, kOwner));
  // A state from a client changes nothing.
  PlayerInfo* r = Announce(kOwner, AnnounceBytes(u"Ada", 1));
  ASSERT_NE(r, nullptr);
  EXPECT_FALSE(Send(r, 152, StateBytes(999, kPlayerStateFlag3, 5.0f), kOwner, 2.0f));
  EXPECT_EQ(r->flag3, 0);
  // An announce from a client creates nothing, even when it announces the client's own id.
  EXPECT_EQ(Announce(kStranger, AnnounceBytes(u"Eve", 0), kStranger), nullptr);
}

// Neither entity has an actor, so both count as dead from the first update. Their count of seconds
// is the same; the difference is that FakePlayers calls kOwner local.
TEST_F(PlayerInfoTest, ARemotePlayerDeadForThreeMinutesInOnlineVersusIsKicked) {
  NetGame_Get()->networked = true;
  GameType_Set(4);
  PlayerInfoEntity* remote = MakeEntity(kStranger);
  PlayerInfoEntity* local = MakeEntity(kOwner);
  ASSERT_TRUE(remote && local);
  // 179 updates of one second stay under the limit of 180. The following 1.5 brings the total to
  // 180.5 and triggers exactly one kick, for the remote player.
  for (int i = 0; i < 179; ++i) {
    PlayerInfoEntity_Update(remote, 1.0f);
    PlayerInfoEntity_Update(local, 1.0f);
  }
  EXPECT_TRUE(net.kicks.empty());
  PlayerInfoEntity_Update(remote, 1.5f);
  PlayerInfoEntity_Update(local, 1.5f);
  ASSERT_EQ(net.kicks.size(), 1u);
  EXPECT_EQ(net.kicks[0].id, kStranger);
  EXPECT_EQ(net.kicks[0].reason, kPlayerKickDeadTooLong);
  // Well past the limit the local player is still not kicked. The remote entity is not updated
  // here, so the count of 1 says nothing about a repeated kick.
  for (int i = 0; i < 400; ++i) PlayerInfoEntity_Update(local, 1.0f);
  EXPECT_EQ(net.kicks.size(), 1u);
}

TEST_F(PlayerInfoTest, TheHoldAndExcludedFlagsStopTheDeadCount) {
  PlayerInfoEntity* e = MakeEntity(kStranger);
  ASSERT_NE(e, nullptr);
  // The game is not networked here, yet the count runs: counting and kicking have separate
  // conditions.
  PlayerInfoEntity_Update(e, 2.0f);
  EXPECT_FLOAT_EQ(e->deadTime, 2.0f);
  mp.hold = true;
  // A hold sets the count back to 0 instead of pausing it at 2.0, so after a hold the player has
  // the full time again.
  PlayerInfoEntity_Update(e, 2.0f);
  EXPECT_FLOAT_EQ(e->deadTime, 0.0f);
  mp.hold = false;
  e->excluded = 1;
  PlayerInfoEntity_Update(e, 2.0f);
  EXPECT_FLOAT_EQ(e->deadTime, 0.0f);
}

// The spawn request reaches the rules with the byte for the new character
// (the record takes the player's traps first: see the trap tests).
TEST_F(PlayerInfoTest, ASpawnRequestGoesOnToTheRules) {
  PlayerInfoEntity* e = MakeEntity(kOwner);
  ASSERT_NE(e, nullptr);
  // The second byte is the one handed on as the character byte; the two values differ so that a
  // mix-up would show.
  uint8_t bytes[2] = {1, 5};
  NetMessage m = Message(kGameMsgSpawnRequest, bytes, 2, kOwner, kOwner);
  PlayerInfoEntity_HandleMessage(e, &m);
  ASSERT_EQ(mp.spawnRequests.size(), 1u);
  EXPECT_EQ(mp.spawnRequests[0], (std::pair<uint32_t, uint8_t>{kOwner, 5}));
}

// The latch alternates: the first request sets partnerPending and sends one message on, and the
// next one clears it and sends nothing.
TEST_F(PlayerInfoTest, TheSecondPartnerRequestInARowIsDroppedAndOpensTheLatch) {
  PlayerInfoEntity* e = MakeEntity(kOwner);
  ASSERT_NE(e, nullptr);
  uint8_t code = 4;
  NetMessage m = Message(kGameMsgRestart, &code, 1, kStranger, kStranger);
  EXPECT_TRUE(PlayerInfoEntity_HandleMessage(e, &m));
  EXPECT_EQ(e->partnerPending, 1);
  EXPECT_EQ(e->partnerRequester, kStranger);
  ASSERT_EQ(delivery.seen.size(), 1u);
  EXPECT_EQ(delivery.seen[0].type, 32866u);
  // The same message again answers true although it is dropped, so callers can't tell a dropped
  // request from an accepted one by the result. A forged one answers false.
  EXPECT_TRUE(PlayerInfoEntity_HandleMessage(e, &m));
  EXPECT_EQ(e->partnerPending, 0);
  EXPECT_EQ(delivery.seen.size(), 1u);
  // A request whose sender is not the requester it names is refused.
  NetMessage forged = Message(kGameMsgRestart, &code, 1, kHost, kStranger);
  EXPECT_FALSE(PlayerInfoEntity_HandleMessage(e, &forged));
  EXPECT_EQ(e->partnerPending, 0);
  EXPECT_EQ(delivery.seen.size(), 1u);
}

// Walks one history through filling, merging, overwriting and the zero key; the steps build on
// each other and can't be reordered.
TEST_F(PlayerInfoTest, HitHistoryFindsKeysBackwardsAndOverwritesTheOldest) {
  PlayerHitHistory h;
  PlayerHitReport r;
  r.amount = 1.0f;
  float previous = 0.0f;
  // 32 distinct keys fill the history exactly, one slot each, with key 1 in slot 0. The write
  // index then wraps back to 0.
  for (uint32_t key = 1; key <= 32; ++key) {
    r.key = key;
    ASSERT_NE(PlayerHitHistory_Add(&h, r, 0, 0.0f, &previous), nullptr);
  }
  // Key 1 now lies 32 places back from the write index: it still merges.
  r.key = 1;
  PlayerHitEntry* e = PlayerHitHistory_Add(&h, r, 0, 0.0f, &previous);
  ASSERT_NE(e, nullptr);
  EXPECT_FLOAT_EQ(e->amount, 2.0f);
  // previous receives the entry's amount before the merge, 1.0, while the entry now holds 1.0 +
  // 1.0. The scoring needs both to work out what a report adds. A merge does not move the write
  // index.
  EXPECT_FLOAT_EQ(previous, 1.0f);
  EXPECT_EQ(h.writeIndex, 0u);
  // A 33rd distinct key takes the oldest entry (key 1's slot).
  r.key = 33;
  e = PlayerHitHistory_Add(&h, r, 0, 0.0f, &previous);
  EXPECT_EQ(e, &h.entries[0]);
  // The overwritten slot held 2.0, but a new key starts from nothing, so previous is 0 and no kind
  // has been merged yet.
  EXPECT_FLOAT_EQ(previous, 0.0f);
  EXPECT_EQ(e->mergedKind, kPlayerHitKindNone);
  // Key 0 touches nothing.
  r.key = 0;
  EXPECT_EQ(PlayerHitHistory_Add(&h, r, 0, 0.0f, &previous), nullptr);
}

// When two reports share a key, the kinds and B decide which kind survives and whether A is
// summed. Kinds 7, 8 and 9 act as scored, 2 and 3 as plain. Where A is not summed, the entry ends
// with the second report's A of 2 and D of 0; where it is, A is 1 + 2 = 3 and D stays 1.
TEST_F(PlayerInfoTest, HitMergeKindRules) {
  struct Case {
    int32_t firstKind, firstB, kind, b;
    int32_t mergedKind, sumA;  // sumA: A after the merge (1 + 2 when summing)
    uint8_t d;
  };
  const Case cases[] = {
      {8, 1, 2, 0, 8, 2, 0},    // a plain hit after a scored one keeps the scored kind
      {3, 0, 9, 1, 9, 2, 0},    // a scored hit after a plain one takes its kind
      {7, 1, 8, 0, 7, 2, 0},    // both scored, only the first with B
      {7, 0, 8, 1, 8, 3, 1},    // both scored, only the second with B: summing stays
      {2, 0, 3, 0, 13, 3, 1},   // neither rule: merged kind none, summed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.firstKind << "/" << c.kind);
    PlayerHitHistory h;
    PlayerHitReport first;
    first.key = 5;
    first.kind = c.firstKind;
    first.b = c.firstB;
    first.a = 1;
    first.d = 1;
    first.amount = 1.0f;
    first.maximum = 4.0f;
    float previous = 0.0f;
    PlayerHitHistory_Add(&h, first, 0, 0.0f, &previous);
    // The second report starts as a copy so that it keeps key 5 and merges. A, D, E and the
    // maximum are then changed so that each merge rule gives a visible result.
    PlayerHitReport second = first;
    second.kind = c.kind;
    second.b = c.b;
    second.a = 2;
    second.d = 0;
    second.e = 1;
    second.maximum = 3.0f;
    PlayerHitEntry* e = PlayerHitHistory_Add(&h, second, 0, 1.0f, &previous);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->mergedKind, c.mergedKind);
    EXPECT_EQ(e->a, c.sumA);
    EXPECT_EQ(e->d, c.d);
    // Whatever kind wins the merge, the first report's kind is kept separately. The amounts add up
    // and the larger maximum, 4.0 of 4.0 and 3.0, stays.
    EXPECT_EQ(e->firstKind, c.firstKind);
    EXPECT_EQ(e->e, 1);
    EXPECT_FLOAT_EQ(e->amount, 2.0f);
    EXPECT_FLOAT_EQ(e->maximum, 4.0f);
  }
}

TEST_F(PlayerInfoTest, HitScoresRoundByStepAndAZeroStepScoresNothing) {
  PlayerInfo* r = Announce(kOwner, AnnounceBytes(u"Ada", 1));
  ASSERT_NE(r, nullptr);
  // The report is laid out by hand: key at offset 4, amount at offset 8 and the E byte at 28, with
  // zeros for the rest.
  std::vector<uint8_t> bytes(kPlayerHitReportBytes, 0);
  const uint32_t key = 9;
  const float amount = 1.3f;
  std::memcpy(bytes.data() + 4, &key, 4);
  std::memcpy(bytes.data() + 8, &amount, 4);
  bytes[28] = 1;  // E
  // Step 0.5: n = 0, so nothing but the rounding counts: every total is 0.
  mp.step = 0.5f;
  EXPECT_TRUE(Send(r, kGameMsgShotSummary, bytes, kHost));
  EXPECT_EQ(mp.added[41], 0);
  // Step 2: round(1.3 / 2) * 2 = 2, then round(2.6 / 2) * 2 = 2: +2 then +0.
  PlayerRecordTable_Find(kOwner)->hits->entries[0].key = 0;
  mp.step = 2.0f;
  EXPECT_TRUE(Send(r, kGameMsgShotSummary, bytes, kHost));
  EXPECT_EQ(mp.added[41], 2);
  EXPECT_EQ(mp.added[5], 2);
  EXPECT_EQ(mp.raised[42], 2);
  EXPECT_EQ(mp.raised[6], 2);
  // Only the growth of the rounded total is added, so the merged 2.6 brings +0 although the raw
  // amount doubled.
  EXPECT_TRUE(Send(r, kGameMsgShotSummary, bytes, kHost));
  EXPECT_EQ(mp.added[41], 2);
  // A step of 0 would divide by zero: no score change.
  mp.step = 0.0f;
  // This third merged report brings the amount to 3.9, which at step 2 would round to 4 and add 2.
  // The unchanged totals therefore come from the zero step and not from rounding.
  EXPECT_TRUE(Send(r, kGameMsgShotSummary, bytes, kHost));
  EXPECT_EQ(mp.added[41], 2);
  EXPECT_EQ(mp.raised[42], 2);
}

TEST_F(PlayerInfoTest, TheSavedRecordLoadsBackAndNewerVersionsAreRefused) {
  PlayerInfoEntity* e = MakeEntity(kOwner);
  ASSERT_NE(e, nullptr);
  e->playerId = 4242;
  MemReadStream* w = MemReadStream_Create(256, true);
  ASSERT_NE(w, nullptr);
  PlayerInfoEntity_Save(e, w);
  // The written length is the stream's position. The bytes are copied out before the stream is
  // deleted.
  std::vector<uint8_t> bytes(w->data, w->data + w->position);
  delete w;
  // Overwrites the actor so that only a real load can bring 4242 back.
  e->playerId = 999;
  {
    MemReadStream r(bytes.data(), uint32_t(bytes.size()));
    EXPECT_TRUE(PlayerInfoEntity_Load(e, &r));
    EXPECT_EQ(e->playerId, 4242u);
  }
  // Version 1 with the word 1: the actor is not read, two ignored words.
  {
    const uint32_t old[] = {1, 1, 77, 1, 78};
    MemReadStream r(old, sizeof(old));
    EXPECT_TRUE(PlayerInfoEntity_Load(e, &r));
    // The 4242 is left over from the load above; neither 77 nor 78 may end up as the actor.
    EXPECT_EQ(e->playerId, 4242u);
  }
  {
    const uint32_t newer[] = {4, 0};
    MemReadStream r(newer, sizeof(newer));
    EXPECT_FALSE(PlayerInfoEntity_Load(e, &r));
  }
  // Cuts the record after each whole word, starting with an empty stream, and every prefix must be
  // refused. Only the result is checked, since a failed load may already have changed the entity.
  for (size_t cut = 0; cut < bytes.size(); cut += 4) {
    MemReadStream r(bytes.data(), uint32_t(cut));
    EXPECT_FALSE(PlayerInfoEntity_Load(e, &r)) << cut;
  }
}
