// The fixture of the host's message tests: a networked game hosted here
// (player 1000) with machine 1 (player 1001) and machine 2 (player 1002),
// the handler installed, what the router hands to other machines and to
// local delivery recorded, the spawns recorded, a fixed 0.125 s clock, and
// everything put back at the end.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "animation/services/net_service.h"
#include "entity/tests/entity_test_support.h"
#include "game/entities/players/player_info.h"
#include "game/flow/services/game_entities_player_info.h"
#include "game/flow/services/gui_service.h"
#include "network/base/net_message.h"

struct RoutedCopy {
  uint32_t type, destination, target, flags;
  int32_t machine;  // -1: every other machine; -2: local delivery
  std::vector<uint8_t> payload;
  uint32_t sender = kNetMachineLocal;
};

class RecordingRoutes final : public NetRouteHooks, public NetDeliveryHooks {
 public:
  bool HasOtherMachines() override { return true; }
  bool Send(const NetMessage* m) override { return Keep(m, -1); }
  bool SendToMachine(const NetMessage* m, int32_t machine) override { return Keep(m, machine); }
  bool BroadcastToDestinations(NetMessage* m) override { return Keep(m, -2); }
  bool DeliverToEntity(NetMessage* m) override { return Keep(m, -2); }
  bool DeliverToDestination(NetMessage* m) override { return Keep(m, -2); }
  bool Keep(const NetMessage* m, int32_t machine) {
    const uint8_t* p = static_cast<const uint8_t*>(m->payload);
    copies.push_back({m->type, m->destination, m->target, m->flags, machine,
                      p ? std::vector<uint8_t>(p, p + m->payloadLength) : std::vector<uint8_t>{}, m->sender});
    return true;
  }
  std::vector<RoutedCopy> copies;
};

class BoxGui final : public GuiService {
 public:
  bool MessageBox_Push(GameMessageBox* box) override {
    pushed.push_back(box->value);
    last = box;
    return true;
  }
  bool MessageBox_IsQueued(const GameMessageBox* box) override { return box == last; }
  void MessageBox_CloseAll() override { last = nullptr; }
  std::vector<int32_t> pushed;
  GameMessageBox* last = nullptr;
};

class PartnerInfo final : public GameEntitiesPlayerInfo {
 public:
  uint32_t Game_GetPartnerPlayerId() override { return 1001; }
};

class TeamLobby final : public NetService {
 public:
  bool LobbyExists() override { return !ids.empty(); }
  bool LobbyPlayer_At(uint32_t i, uint32_t* id, bool* local) override {
    if (i >= ids.size()) return false;
    *id = ids[i];
    *local = i == 0;
    return true;
  }
  void NetGame_KickPlayer(uint32_t id, int32_t reason) override { kicks.push_back({id, reason}); }
  uint32_t LobbyPlayerCount() override { return uint32_t(ids.size()); }
  // Teams answer only for the members a test put in one.
  bool LobbyPlayer_Team(uint32_t id, uint8_t* team) override {
    const auto it = teams.find(id);
    if (it == teams.end()) return false;
    *team = it->second;
    return true;
  }
  uint32_t Lobby_TeamCount() override { return teamCount; }
  bool Lobby_IsHost() override { return host; }
  void LobbyPlayer_SetTeamById(uint32_t id, uint8_t team) override {
    if (host && teams.count(id)) teams[id] = team;
  }
  bool Lobby_HostBroadcast(uint32_t kind, const void* body, uint32_t size) override {
    if (!host) return false;
    const uint8_t* b = static_cast<const uint8_t*>(body);
    broadcasts.push_back({kind, std::vector<uint8_t>(b, b + size)});
    return true;
  }
  void Chat_SubscribeChannel(int32_t type, int32_t channel) override { chat.push_back({'+', type, channel}); }
  void Chat_UnsubscribeChannel(int32_t type, int32_t channel) override { chat.push_back({'-', type, channel}); }
  void Chat_SetActiveChannel(int32_t type, int32_t channel) override { chat.push_back({'*', type, channel}); }
  struct ChatCall {
    char op;
    int32_t type, channel;
    bool operator==(const ChatCall&) const = default;
  };
  std::vector<uint32_t> ids;
  std::map<uint32_t, uint8_t> teams;
  uint32_t teamCount = 0;
  bool host = true;
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> broadcasts;
  std::vector<ChatCall> chat;
  std::vector<std::pair<uint32_t, int32_t>> kicks;
};

struct SpawnCall {
  uint32_t player;
  bool force;
};
std::vector<SpawnCall>& Spawns();

class MpMessagesTest : public EntityFrameworkTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The handler given a message as if it came from `machine` (-1: made
  // here); its payload copied.
  void Receive(uint16_t type, uint32_t target, int32_t machine, const std::vector<uint8_t>& payload = {});
  PlayerInfoEntity* Player(uint32_t id, uint32_t character = 999);
  // Copies of a type, and whether the console printed a text since the
  // last call.
  std::vector<RoutedCopy> Copies(uint32_t type) const;
  bool Printed(const std::string& text);
  // One frame of the fake clock.
  void Frame();
  // The game type: single-player (-1) or a multiplayer type.
  void SetType(int32_t type);

  RecordingRoutes routes;
  BoxGui gui;
  PartnerInfo partner;
  TeamLobby lobby;
  std::vector<PlayerInfoEntity*> players;
  uint32_t consoleSeen = 0;
};
