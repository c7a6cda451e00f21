// The multiplayer rules' fixture: a lobby double whose members carry their
// custom data, a network game begun on this machine (host or client) whose
// system messages are recorded, a fixed 0.2 s game clock, and the game
// type, settings, rosters and services put back at the end.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "animation/services/net_service.h"
#include "foundation/time/clock.h"
#include "game/flow/game_flow.h"
#include "game/flow/levels/game_type.h"
#include "game/multiplayer/base/server_settings.h"
#include "game/multiplayer/rules/mp_rules.h"
#include "game/multiplayer/rules/team_roster.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "platform/time.h"

struct LobbyMember {
  uint32_t id;
  bool local;
  uint8_t team;
  uint8_t data[44];
};

class RulesLobby : public NetService {
 public:
  bool LobbyActive() override { return exists; }
  bool LobbyExists() override { return exists; }
  uint32_t LobbyPlayerCount() override { return uint32_t(members.size()); }
  int32_t LobbyState() override { return 15; }
  bool LobbyPlayer_At(uint32_t index, uint32_t* id, bool* local) override {
    if (index >= members.size()) return false;
    *id = members[index].id;
    *local = members[index].local;
    return true;
  }
  LobbyMember* Find(uint32_t id) {
    for (LobbyMember& m : members)
      if (m.id == id) return &m;
    return nullptr;
  }
  bool LobbyPlayer_Team(uint32_t id, uint8_t* team) override {
    LobbyMember* m = Find(id);
    if (m) *team = m->team;
    return m != nullptr;
  }
  bool LobbyPlayer_CustomData(uint32_t id, uint8_t* out) override {
    LobbyMember* m = Find(id);
    if (m) std::memcpy(out, m->data, 44);
    return m != nullptr;
  }
  void LobbyPlayer_SetCustomData(uint32_t id, const uint8_t* data) override {
    ++writes;
    if (LobbyMember* m = Find(id)) std::memcpy(m->data, data, 44);
  }
  bool LobbyPlayer_Name(uint32_t id, char16_t* out, uint32_t capacity) override {
    if (!Find(id) || capacity < 3) return false;
    out[0] = u'P';
    out[1] = char16_t(u'0' + id % 10);
    out[2] = 0;
    return true;
  }
  bool LobbyReadStateBlock(uint8_t* out) override {
    std::memcpy(out, block, 28);
    return exists;
  }
  void LobbyStoreStateBlock(const uint8_t* in) override {
    std::memcpy(block, in, 28);
    ++blockStores;
  }
  void Lobby_EndGame() override { ++endGames; }
  int32_t NetLink_Status() override { return linkStatus; }
  int32_t NetLink_Level() override { return linkLevel; }

  void Add(uint32_t id, uint8_t team, bool local = false) {
    LobbyMember m{id, local, team, {}};
    members.push_back(m);
  }
  MpPlayerStats Stats(uint32_t id) {
    MpPlayerStats s;
    MpPlayerStats_Read(Find(id)->data, &s);
    return s;
  }
  void SetStats(uint32_t id, const MpPlayerStats& s) { MpPlayerStats_Write(s, Find(id)->data); }
  void SetScore(uint32_t id, uint32_t score) {
    MpPlayerStats s = Stats(id);
    s.Score = score;
    SetStats(id, s);
  }
  void SetTeamPoints(uint32_t t0, uint32_t t1) {
    for (LobbyMember& m : members) {
      MpPlayerStats s = Stats(m.id);
      s.Team0Points = t0;
      s.Team1Points = t1;
      SetStats(m.id, s);
    }
  }

  bool exists = true;
  std::vector<LobbyMember> members;
  uint8_t block[28] = {};
  int writes = 0, blockStores = 0, endGames = 0;
  int32_t linkStatus = 2, linkLevel = 1;  // a full link, connected
};

// What reached this machine's system handler, and the sudden-death events.
struct RulesRecord {
  std::vector<std::vector<uint8_t>> matchEnds;
  std::vector<std::vector<uint8_t>> lanTables;  // the host's score tables (32919)
  std::vector<uint16_t> events;
};
RulesRecord& Rules_Record();

class MpRulesTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Begins this machine's network game as host or client.
  void BeginGame(bool host);
  // Game type, adversarial by its code.
  void SetType(int32_t type);
  // One frame: the rules' update and late step, then the host's end check.
  bool Frame();
  // Frames until `seconds` of game time have passed; true when one of them
  // ended the match.
  bool RunFor(float seconds);

  RulesLobby lobby;
  ServerSettings saved;
};
