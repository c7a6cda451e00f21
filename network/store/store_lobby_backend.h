// The store's side of the lobby system: the lobby's settings and counts as
// store lobby data, store lobbies created, searched, joined and left
// through the glue, the host's address of a joined lobby and the
// "+connect_" invitation. StoreLobby publishes the counts and decides with
// StoreLobbyPlayer which kind of seat a joining member takes.
//
//   LobbyBackend* b = LobbyBackend_Get();   // a StoreLobbyBackend once selected
//   b->CreateStoreLobby(true);              // 13 data entries, "HostName", "HostID"
//   b->StartSearch(1); while (!b->UpdateSearch()) ...
//
// Main thread.
#pragma once
#include <cstdint>

#include "network/lobby/lobby_system.h"
#include "network/online/online_services.h"

struct GalaxyLobbySearchResult;

class StoreLobbyPlayer final : public LobbyPlayer {
 public:
  void AssignSlot() override;
  uint32_t NatClass() override;
  int32_t requestedSlot = 1;  // 0 private, 1 public
  int32_t assignedSlot = -1;  // 0 private, 1 public, -1 none
};

class StoreLobby final : public Lobby {
 public:
  using Lobby::Lobby;
  LobbyPlayer* CreatePlayer() override;
  bool OnPlayerConnected(LobbyPlayer* player) override;
  void OnPlayerDisconnected(LobbyPlayer* player, uint32_t reason) override;
  bool PublishSettings() override;
};

class StoreLobbyBackend final : public LobbyBackend {
 public:
  uint32_t BackendId() const override { return kStoreBackendId; }
  void Reset() override { uploadStep = 0; }
  void LeaveStoreLobby() override;
  void OnLobbyLeft() override;
  void Update() override;
  Lobby* CreateLobby(uint32_t maxPlayers, uint32_t privateSlots, const uint8_t* settings52,
                     uint8_t allowJoinInProgress) override;
  void CreateStoreLobby(bool create) override;
  void MigrationHost(bool becomingHost) override;
  bool UpdateMaxMembers() override;
  bool SetHidden() override { return WriteHidden(1); }
  bool ClearHidden() override { return WriteHidden(0); }
  bool PollScoreUpload() override;
  void BeginScoreUpload() override { uploadStep = 0; }
  void StartSearch(uint32_t kindMask) override;
  void StopSearch() override;
  bool UpdateSearch() override;
  bool MeasurePings() override;
  void LocalUserName(char16_t* out, uint32_t capacity) override;
  bool JoinSearchResult(uint32_t index, NetAddress* address, uint32_t* ports) override;
  bool FormatHostAddress() override;
  bool GetHostAddress(NetAddress* address, uint32_t* ports) override;
  // Lobby message 12: a dedicated server's chat line, to its clients.
  bool OnClientMessage(uint32_t kind, uint32_t size, const uint8_t* data) override;
  bool OnServerMessage(uint32_t, uint32_t kind, uint32_t, const uint8_t*) override { return kind == kLobbyMsgChat; }
  void SetJoinable(bool joinable) override;
  uint64_t CurrentLobbyId() override;
  bool ShowInviteOverlay();
  uint32_t LobbyIdHash();

  bool hostDataPublished = false;
  uint64_t publishedHostId = 0;  // the host "HostID" names
  uint32_t kindMask = 0;
  uint32_t pass = 32;
  uint32_t accepted = 0;
  uint32_t processed = 0;
  uint32_t uploadStep = 0;
  bool pingsMeasured = false;  // the last search's results have their pings

 private:
  bool WriteHidden(uint32_t value);
};

// Publishes "FreePublicSlots" and "NumPlayers" (a leaving member counted out).
void StoreLobby_PublishCounts(Lobby* lobby, const LobbyPlayer* leaving);
// One byte from up to two hexadecimal digits (an optional "0x", blanks
// around); false for empty text, a "-", other characters or an overflow.
bool LobbyData_ParseHexByte(const char* text, uint8_t* out);
// Fills a lobby browser entry from a store search result; false when its
// counts are impossible (more than 16 players, a capacity outside 1..16 or
// below the players).
bool StoreLobby_FillEntry(const GalaxyLobbySearchResult& result, LobbySearchEntry* entry);
