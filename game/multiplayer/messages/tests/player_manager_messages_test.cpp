// The local player's manager on the host of a networked game: what the
// host's broadcasts do to it (prompts, the abort, the bound character,
// tags), who is heard and how short a payload may be; its ready report
// reaching the join list; the loadout stream as the host reads it.
#include <cstring>
#include <utility>

#include "entity/core/entity_delivery.h"
#include "game/entities/players/player_info_wire.h"
#include "game/entities/players/player_record.h"
#include "game/flow/game_flow.h"
#include "game/flow/services/frontend_service.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_answers.h"
#include "game/multiplayer/messages/join_list.h"
#include "game/multiplayer/messages/mp_game_messages.h"
#include "game/multiplayer/messages/tests/mp_messages_test_support.h"
#include "game/multiplayer/players/player_manager.h"
#include "network/base/net_channel.h"
#include "network/base/net_game.h"

namespace {

class PromptHud final : public HudAnswers {
 public:
  struct Shown {
    uint32_t prompt;
    bool priority, timed;
    uint32_t key, table;
  };
  void HudPrompt_ShowFromMessage(uint32_t prompt, bool priority, bool timed, uint32_t key, uint32_t table) override {
    shown.push_back({prompt, priority, timed, key, table});
  }
  bool HudPrompt_IsActive(uint32_t prompt) override { return prompt == active; }
  void HudPrompt_Remove(uint32_t prompt, uint32_t) override { removed.push_back(prompt); }
  bool Tagging_OnTagMessage(const uint8_t*, uint32_t size, uint32_t) override {
    tags.push_back(size);
    return true;
  }
  void HudPrompt_RetireOwnerless(bool cutscene, bool paused) override {
    retired.push_back({cutscene, paused});
  }
  void HitIndicator_Clear() override { ++hitCleared; }
  std::vector<Shown> shown;
  int hitCleared = 0;
  std::vector<std::pair<bool, bool>> retired;
  std::vector<uint32_t> removed, tags;
  uint32_t active = 0;
};

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words, uint32_t size) {
  std::vector<uint8_t> b(size, 0);
  uint32_t at = 0;
  for (uint32_t w : words) {
    if (at + 4 > size) break;
    std::memcpy(b.data() + at, &w, 4);
    at += 4;
  }
  return b;
}

class PlayerManagerMessages : public MpMessagesTest {
 protected:
  void SetUp() override {
    MpMessagesTest::SetUp();
    HudAnswers_Install(&hud);
    PlayerManager_CreateLocal(1000);
    ASSERT_NE(PlayerManager_Local(), nullptr);
  }
  void TearDown() override {
    PlayerManager_DestroyLocal();
    HudAnswers_Install(nullptr);
    MpMessagesTest::TearDown();
  }
  // A broadcast reaching `m` from `machine` (-1: this machine).
  bool Deliver(PlayerManager* m, uint16_t type, int32_t machine, std::vector<uint8_t> payload, uint32_t target = 0) {
    NetMessage msg{};
    msg.type = type;
    msg.target = target;
    msg.destination = m->Guid;
    msg.sender = machine < 0 ? kNetMachineLocal : uint32_t(machine);
    msg.payload = payload.empty() ? nullptr : payload.data();
    msg.payloadLength = uint32_t(payload.size());
    return PlayerManager_HandleMessage(m, &msg);
  }
  PromptHud hud;
};

class CountingControllers final : public GamePlayerControllers {
 public:
  void PlayerControllers_Update() override { ++steps; }
  int steps = 0;
};

// The step before the entity update, once a frame: the owner-less prompts
// retired (outside a cutscene and the pause page here) and the HUD's hit
// flag lowered; the controller steps only with a character once play has
// started. Without a manager nothing happens.
TEST_F(PlayerManagerMessages, ThePreUpdateRetiresPromptsLowersTheHitFlagAndStepsTheController) {
  CountingControllers controllers;
  GamePlayerControllers* before = GamePlayerControllers_Get();
  GamePlayerControllers_Install(&controllers);
  GameFlowVars& v = GameFlow_Vars();
  const float start = v.gameStartTime;
  PlayerManager* m = PlayerManager_Local();
  v.gameStartTime = 1.0f;
  PlayerManager_PreUpdate(m);  // no character yet
  PlayerManager_SetCharacter(m, 6002);
  v.gameStartTime = 0.0f;
  PlayerManager_PreUpdate(m);  // play has not started
  v.gameStartTime = 1.0f;
  PlayerManager_PreUpdate(m);
  PlayerManager_PreUpdate(nullptr);
  EXPECT_EQ(controllers.steps, 1);
  ASSERT_EQ(hud.retired.size(), 3u);
  EXPECT_EQ(hud.retired[0], std::make_pair(false, false));
  EXPECT_EQ(hud.hitCleared, 3);
  v.gameStartTime = start;
  GamePlayerControllers_Install(before);
}

TEST_F(PlayerManagerMessages, TheManagerIsADestinationObjectOfItsGuidWhileItLives) {
  EXPECT_EQ(DestinationObject_FindByGuid(1000) != nullptr, true);
  PlayerManager_DestroyLocal();
  EXPECT_EQ(DestinationObject_FindByGuid(1000), nullptr);
  PlayerManager_CreateLocal(1000);
}

// 32797: the local manager shows prompts 31 to 52 from the host, with the
// flags and text words where the message carries them.
TEST_F(PlayerManagerMessages, PromptsShowOnlyOnTheOwnManagerWithinTheirRangeFromTheHost) {
  PlayerManager other;
  PlayerManager_Construct(&other, 1001, 5);
  struct Row {
    PlayerManager* manager;
    int32_t machine;
    uint32_t prompt, size;
    bool shown;
  } rows[] = {
      {PlayerManager_Local(), -1, 31, 16, true},  {PlayerManager_Local(), -1, 52, 16, true},
      {PlayerManager_Local(), -1, 30, 16, false}, {PlayerManager_Local(), -1, 53, 16, false},
      {PlayerManager_Local(), -1, 40, 15, false},  // too short for its words
      {PlayerManager_Local(), 1, 40, 16, false},   // a client's forgery
      {&other, -1, 40, 16, false},                 // not the local player's manager
  };
  for (const Row& r : rows) {
    hud.shown.clear();
    std::vector<uint8_t> p = Words({r.prompt, 0, 0x1234, 0x5678}, r.size);
    if (r.size > 6) p[5] = 1, p[6] = 0;
    EXPECT_TRUE(Deliver(r.manager, 32797, r.machine, p));
    ASSERT_EQ(hud.shown.size(), r.shown ? 1u : 0u) << r.prompt << " " << r.size << " " << r.machine;
    if (!r.shown) continue;
    EXPECT_EQ(hud.shown[0].prompt, r.prompt);
    EXPECT_FALSE(hud.shown[0].priority);
    EXPECT_TRUE(hud.shown[0].timed);
    EXPECT_EQ(hud.shown[0].key, 0x5678u);
    EXPECT_EQ(hud.shown[0].table, 0x1234u);
  }
  EXPECT_TRUE(Printed("dropped: shorter than 16 bytes"));
  PlayerManager_Destruct(&other);
}

// With the front end's extended-prompt flag any prompt id is shown (the
// HUD still refuses ids past its prompts).
TEST_F(PlayerManagerMessages, TheExtendedPromptFlagShowsPromptsOutsideTheNetworkRange) {
  struct ExtendedFrontEnd final : FrontEndService {
    bool ExtendedPrompts() override { return true; }
  } frontEnd;
  FrontEndService* before = FrontEndService_Get();
  FrontEndService_Install(&frontEnd);
  for (uint32_t prompt : {5u, 31u, 60u}) EXPECT_TRUE(Deliver(PlayerManager_Local(), 32797, -1, Words({prompt}, 16)));
  FrontEndService_Install(before);
  ASSERT_EQ(hud.shown.size(), 3u);
  EXPECT_EQ(hud.shown[0].prompt, 5u);
  EXPECT_EQ(hud.shown[2].prompt, 60u);
}

// Every type the manager reads, from the host, this machine and a client,
// to its own GUID or another, with payloads of every length up to past the
// longest it reads: taken or refused, never read past its end.
TEST_F(PlayerManagerMessages, AnyMessageFromAnyMachineIsTakenOrRefusedWithinItsPayload) {
  PlayerManager* m = PlayerManager_Local();
  PlayerManager_SetCharacter(m, 6002);
  const uint16_t types[] = {32781, 32797, 32798, 32812, 32813, 32819, 32824, 32870, 32878, 32899, 158, 0, 65535};
  uint32_t seed = 12345;
  for (uint16_t type : types)
    for (int32_t machine : {-1, 0, 1, 7})
      for (uint32_t target : {m->Guid, 1001u})
        for (uint32_t size = 0; size <= 40; ++size) {
          std::vector<uint8_t> p(size);
          for (uint8_t& b : p) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
          Deliver(m, type, machine, p, target);
        }
  // Still the manager it was.
  EXPECT_EQ(PlayerManager_Local(), m);
  EXPECT_EQ(m->CharacterId, 6002u);
}

TEST_F(PlayerManagerMessages, ARetiredPromptGoesOnlyWhileActive) {
  hud.active = 40;
  EXPECT_TRUE(Deliver(PlayerManager_Local(), 32798, -1, Words({41}, 4)));
  EXPECT_TRUE(Deliver(PlayerManager_Local(), 32798, -1, Words({40}, 3)));
  EXPECT_TRUE(hud.removed.empty());
  EXPECT_TRUE(Deliver(PlayerManager_Local(), 32798, -1, Words({40}, 4)));
  EXPECT_EQ(hud.removed, std::vector<uint32_t>{40});
}

TEST_F(PlayerManagerMessages, TheHostBindsTheCharacterAndAbortsTheLevel) {
  PlayerManager* m = PlayerManager_Local();
  EXPECT_FALSE(m->HasCharacter);
  EXPECT_TRUE(Deliver(m, 32824, 2, {}));
  EXPECT_FALSE(m->HasCharacter);
  EXPECT_TRUE(Deliver(m, 32824, -1, {}));
  EXPECT_TRUE(m->HasCharacter);
  EXPECT_TRUE(Deliver(m, 32870, -1, {}));
  EXPECT_EQ(GameFlow_Vars().state.requested, kGameStateLeave);
  EXPECT_EQ(GameFlow_Vars().leaveReason, 0);
  // A type the manager does not take is left to its runtime object.
  EXPECT_FALSE(Deliver(m, 32771, -1, {}));
}

// The character's announcement and the abort are the host's (machine 0)
// or this machine's: a client's copy changes nothing.
TEST_F(PlayerManagerMessages, TheAnnouncementAndTheAbortAreHeardFromTheHostOrThisMachineOnly) {
  GameFlowVars& v = GameFlow_Vars();
  const int32_t requested = v.state.requested;
  struct Row {
    uint16_t type;
    int32_t machine;
    bool taken;
  } rows[] = {
      {32824, -1, true}, {32824, 0, true}, {32824, 1, false}, {32824, 2, false},
      {32870, -1, true}, {32870, 0, true}, {32870, 1, false}, {32870, 2, false},
  };
  for (const Row& r : rows) {
    PlayerManager* m = PlayerManager_Local();
    m->HasCharacter = 0;
    v.state.requested = kGameStatePlaying;
    v.leaveReason = 5;
    EXPECT_TRUE(Deliver(m, r.type, r.machine, {}));
    const bool taken = r.type == 32824 ? m->HasCharacter != 0
                                       : v.state.requested == kGameStateLeave && v.leaveReason == 0;
    EXPECT_EQ(taken, r.taken) << r.type << " from machine " << r.machine;
    // The bind comes with the body.
    if (r.type == 32824) {
      EXPECT_EQ(m->CharacterId, kPlayerManagerNoCharacter);
    }
  }
  EXPECT_TRUE(Printed("message 32870 from machine 2 dropped: not from the host"));
  v.state.requested = requested;
  v.leaveReason = 0;
}

// Through the host's router: a client's abort (kind 3) for the player of a
// third machine is not passed on (it would arrive there as the host's own),
// one for the host's player reaches this manager and is dropped by its
// sender; the host's own abort reaches this manager and goes on to a
// client's machine.
TEST_F(PlayerManagerMessages, AClientsAbortReachesNoOtherManagerButTheHostsDoes) {
  struct Destinations final : NetDeliveryHooks {
    bool DeliverToDestination(NetMessage* m) override { return Entity_DeliverToDestination(m); }
  } destinations;
  NetDeliveryHooks_Install(&destinations);
  GameFlowVars& v = GameFlow_Vars();
  const int32_t requested = v.state.requested;
  struct Row {
    int32_t machine;  // -1: made here
    uint32_t target;
    bool taken;
    int32_t passedTo;  // -1: nowhere
    const char* printed;
  } rows[] = {
      {1, 1002, false, -1, "Network: message 32870 for player 1002 from machine 1 refused: that player is on machine 2"},
      {1, 1001, false, 1, nullptr},
      {1, 1000, false, -1, "Player manager: message 32870 from machine 1 dropped: not from the host"},
      {-1, 1000, true, -1, nullptr},
      {-1, 1002, false, 2, nullptr},
  };
  Printed("");
  for (const Row& r : rows) {
    routes.copies.clear();
    v.state.requested = kGameStatePlaying;
    v.leaveReason = 5;
    if (r.machine < 0) {
      NetMessage* m = NetMessage_Alloc(32870, 0, 0, nullptr);
      ASSERT_NE(m, nullptr);
      m->destination = kNetDestObject;
      m->target = r.target;
      m->flags |= kNetMessageReliable;
      NetMessage_Route(m, true, true);
    } else {
      NetWireHeader h;
      h.type = 32870;
      h.destination = kNetDestObject;
      h.target = r.target;
      NetMessage_ReceiveWire(uint32_t(r.machine), h, nullptr, 0, true);
      NetGame_DrainReceived();
    }
    EXPECT_EQ(v.state.requested == kGameStateLeave && v.leaveReason == 0, r.taken) << r.machine << "/" << r.target;
    const std::vector<RoutedCopy> copies = Copies(32870);
    ASSERT_EQ(copies.size(), r.passedTo < 0 ? 0u : 1u) << r.machine << "/" << r.target;
    if (r.passedTo >= 0) {
      EXPECT_EQ(copies[0].machine, r.passedTo);
      EXPECT_EQ(copies[0].destination, uint32_t(kNetDestObjectLocal));
    }
    if (r.printed) {
      EXPECT_TRUE(Printed(r.printed)) << r.machine << "/" << r.target;
    } else {
      EXPECT_FALSE(Printed("32870")) << r.machine << "/" << r.target;
    }
  }
  NetDeliveryHooks_Install(&routes);
  v.state.requested = requested;
  v.leaveReason = 0;
}

// In a team game a tag reaches the markers only from a team-mate (or when
// either player's record is missing); team 4 is no team-mate of team 0.
// Outside the team games every other player's tag does.
TEST_F(PlayerManagerMessages, InATeamGameOnlyATeamMatesTagReachesTheMarkers) {
  SetType(4);
  std::vector<RuntimeObject*> made;
  for (const auto& [id, team] : {std::pair{1000u, 0u}, {1001u, 1u}, {1002u, 0u}, {1003u, 4u}}) {
    PlayerInfoAnnounce a;
    a.team = team;
    uint8_t bytes[kPlayerInfoAnnounceBytes];
    PlayerInfoAnnounce_Write(a, bytes);
    NetMessage msg{};
    msg.type = 153;
    msg.target = id;
    msg.sender = kNetMachineLocal;
    msg.payload = bytes;
    msg.payloadLength = sizeof bytes;
    made.push_back(PlayerInfo_CreateFromMessage(&msg));
    ASSERT_NE(made.back(), nullptr);
  }
  PlayerManager* m = PlayerManager_Local();
  PlayerManager_SetCharacter(m, 6002);
  struct Row {
    uint32_t type, tagger;
    bool shown;
  } rows[] = {{4, 1001, false}, {4, 1002, true}, {4, 1003, false}, {4, 1004, true}, {3, 1001, true}};
  for (const Row& r : rows) {
    SetType(r.type);
    hud.tags.clear();
    EXPECT_TRUE(Deliver(m, 32878, -1, Words({6100, r.tagger, 0, 0, 0, 0, 0, 0, 1}, 36)));
    EXPECT_EQ(hud.tags.size(), r.shown ? 1u : 0u) << "game type " << r.type << ", tagger " << r.tagger;
  }
  for (RuntimeObject* o : made) delete o;
}

// 32878: another player's tag reaches the markers; the player's own tags
// and tags on its own character do not; a short tag is dropped.
TEST_F(PlayerManagerMessages, TagsOfOthersReachTheMarkers) {
  PlayerManager* m = PlayerManager_Local();
  PlayerManager_SetCharacter(m, 6002);
  EXPECT_TRUE(Deliver(m, 32878, -1, Words({6100, 1001, 0, 0, 0, 0, 0, 0, 1}, 36)));
  EXPECT_TRUE(Deliver(m, 32878, -1, Words({6100, 1000, 0, 0, 0, 0, 0, 0, 1}, 36)));
  EXPECT_TRUE(Deliver(m, 32878, -1, Words({6002, 1001, 0, 0, 0, 0, 0, 0, 1}, 36)));
  EXPECT_TRUE(Deliver(m, 32878, -1, Words({6100, 1001}, 35)));
  EXPECT_EQ(hud.tags, std::vector<uint32_t>{36});
}

TEST_F(PlayerManagerMessages, TheReadyReportReachesTheJoinList) {
  lobby.ids = {1000};
  Player(1000);
  JoinList_Build();
  ASSERT_NE(JoinList_Find(1000), nullptr);
  JoinList_Find(1000)->State = 2;
  ASSERT_TRUE(PlayerManager_SendReady(PlayerManager_Local()));
  EXPECT_EQ(JoinList_Find(1000)->State, 3u);
}

// The loadout stream as the host reads it: the chosen weapons by list, the
// chosen items with their counts and the free capacity; the spawn flag.
TEST_F(PlayerManagerMessages, TheLoadoutStreamReadsBackOnTheHost) {
  Player(1000);
  ASSERT_NE(MpHostPlayer_Get(1000), nullptr);
  LoadoutSelection sel;
  sel.weaponIds[0][0] = 0xA1, sel.weaponIds[0][1] = 0xA2, sel.weaponCount[0] = 2, sel.weaponSelected[0] = 1;
  sel.weaponIds[1][0] = 0xB1, sel.weaponCount[1] = 1, sel.weaponSelected[1] = 3;  // past its list
  sel.weaponIds[2][0] = 0xC1, sel.weaponCount[2] = 1;
  sel.itemIds[0] = 0x11, sel.itemIds[2] = 0x33, sel.itemIds[5] = 0x66, sel.itemCount = 6;
  sel.itemSelectedCounts[0] = 2, sel.itemSelectedCounts[2] = 1, sel.itemSelectedCounts[5] = 4;
  sel.maxItems = 10;
  uint8_t bytes[256];
  const uint32_t n = PlayerManager_WriteLoadout(PlayerManager_Local(), &sel, true, bytes, sizeof bytes);
  ASSERT_EQ(n, 4u * 9 + 8 * 3 + 1 + 16);
  uint8_t spawn = 0;
  ASSERT_TRUE(MpGame_ReadLoadout(bytes, n, &spawn));
  EXPECT_EQ(spawn, 1);
  const LoadoutRecord& r = MpHostPlayer_Get(1000)->Loadout;
  EXPECT_EQ(r.Choices[1], 0xA2u);  // rifle
  EXPECT_EQ(r.Choices[2], 0xC1u);  // pistol
  EXPECT_EQ(r.Choices[3], 0u);     // second weapon: its index is past the list
  ASSERT_EQ(r.ItemCount, 3u);
  EXPECT_EQ(r.ItemIds, (std::vector<uint32_t>{0x11, 0x33, 0x66}));
  EXPECT_EQ(r.ItemQuantities, (std::vector<uint32_t>{2, 1, 4}));
  // Nothing chosen: every word 0 and no items; a buffer too small: nothing.
  EXPECT_EQ(PlayerManager_WriteLoadout(PlayerManager_Local(), nullptr, false, bytes, sizeof bytes), 4u * 9 + 1 + 16);
  EXPECT_EQ(PlayerManager_WriteLoadout(PlayerManager_Local(), &sel, false, bytes, 40), 0u);
}

// A team change the host decided reaches the player's record with the
// manager's next frame: the record's team follows its lobby team.
TEST_F(PlayerManagerMessages, PlayerRecordsFollowTheirLobbyTeamsEachFrame) {
  SetType(4);
  lobby.ids = {1000, 1002};
  lobby.teams = {{1000, 0}, {1002, 0}};
  lobby.teamCount = 2;
  PlayerInfoAnnounce a;
  a.team = 0;
  uint8_t bytes[kPlayerInfoAnnounceBytes];
  PlayerInfoAnnounce_Write(a, bytes);
  NetMessage m{};
  m.type = 153;
  m.target = 1002;
  m.sender = kNetMachineLocal;
  m.payload = bytes;
  m.payloadLength = sizeof bytes;
  RuntimeObject* made = PlayerInfo_CreateFromMessage(&m);
  ASSERT_NE(made, nullptr);
  PlayerInfo* info = PlayerInfo_FindById(1002);
  ASSERT_TRUE(info && info->record);
  EXPECT_EQ(info->record->team, 0u);
  lobby.teams[1002] = 1;
  PlayerManager_FrameStep();
  EXPECT_EQ(info->record->team, 1u);
  delete made;
}

}  // namespace
