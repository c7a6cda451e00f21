// The lobby's messages between the host and its members, the join and
// rejoin requests with the host's decision, teams and member removal.
#include <cstring>

#include "app/console.h"
#include "app/console/remote_console.h"
#include "foundation/streams/block_cipher.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"
#include "network/lobby/lobby_system.h"
#include "network/lobby/lobby_migration.h"
#include "network/online/chat.h"
#include "network/online/online_services.h"

bool LobbySystem_Tracing();
float LobbySystem_FrameSeconds();

namespace {
LobbySystem& LmS() { return LobbySystem_Get(); }

LobbyBackend* LmBackend() { return LobbyBackend_Get(); }

// Events are dropped silently when no callback is registered, so callers here never have to test
// for one.
void LmEvent(int32_t kind, const void* argument) {
  if (LmS().callbacks.event) LmS().callbacks.event(kind, argument);
}

float LmFrameDelta() { return LobbySystem_FrameSeconds(); }

// Writes exactly the given number of characters as 16-bit wire values and adds no terminator; a
// caller that passes a shorter count must have zeroed the buffer first.
void LmPutWide(uint8_t* out, const char16_t* text, uint32_t chars) {
  for (uint32_t i = 0; i < chars; ++i) NetWire_PutU16(out + 2 * i, uint16_t(text[i]));
}

// A peer's wide text: read by its size and always terminated.
void LmGetWide(const uint8_t* in, char16_t* text, uint32_t chars) {
  // Everything after the first null is stored as zero, so leftovers behind a peer's terminator
  // never reach the record: 'a', 'b', 0, 'x' becomes 'a', 'b', 0, 0.
  bool ended = false;
  for (uint32_t i = 0; i < chars; ++i) {
    const char16_t c = char16_t(NetWire_U16(in + 2 * i));
    if (c == 0) ended = true;
    text[i] = ended ? 0 : c;
  }
  // A text that fills the whole field loses its last character here to make room for the
  // terminator.
  text[chars - 1] = 0;
}

// The byte is read as signed and then held to 0..10: 200 reads as -56 and gives 0, while 50 gives
// 10.
int8_t LmClampRating(uint8_t raw) {
  const int8_t r = int8_t(raw);
  return r < 0 ? 0 : (r > 10 ? 10 : r);
}

// Players per team, rounded up: 10 players on 4 teams gives (10 + 3) / 4 = 3. A team count of zero
// is taken as one, which avoids a division by zero.
uint8_t LmTeamLimit(const Lobby* lobby) {
  const uint32_t n = lobby->data.teamCount ? lobby->data.teamCount : 1;
  return uint8_t((lobby->data.maxPlayers + n - 1) / n);
}

// Team lists hold positions in the players array, not pointers, so a player must be turned into
// its index before the lists can be changed. Gives -1 for a record that is not a current member.
int32_t LmIndexOf(const Lobby* lobby, const LobbyPlayer* p) {
  for (uint32_t i = 0; i < lobby->memberCount; ++i)
    if (lobby->players[i] == p) return int32_t(i);
  return -1;
}

// Closes the gap and keeps the order of the others: removing 4 from [1, 4, 6] leaves [1, 6]. An
// index that is not in the list changes nothing.
void LmTeamRemove(LobbyTeam& team, uint32_t index) {
  for (uint32_t i = 0; i < team.count; ++i) {
    if (team.players[i] != index) continue;
    std::memmove(team.players + i, team.players + i + 1, (team.count - i - 1) * sizeof(uint32_t));
    --team.count;
    return;
  }
}

// A full list ignores the addition rather than writing past its end.
void LmTeamAppend(LobbyTeam& team, uint32_t index) {
  if (team.count < kLobbyMaxPlayers) team.players[team.count++] = index;
}

// The password as the join request and the host compare it. The block is
// enciphered under the program's own key, which every copy of the program
// holds: this only keeps the text from being read off the wire at a glance.
void LmPackPassword(const char16_t* password, uint8_t* out64) {
  // Zeroing first pads a short password, so the comparison in Lobby_OnJoinRequest finds a
  // terminator right after the text.
  std::memset(out64, 0, 64);
  uint32_t n = 0;
  while (n < kLobbyPasswordChars && password[n]) ++n;
  LmPutWide(out64, password, n);
  Tea_Encrypt(out64, 64);
}

// Bytes 0..7 hold the user id and 8..15 the spare part, both lowest byte first; 16..31 stay zero.
// On failure the whole buffer is already zero, which JoinRequest_Fill relies on because it does
// not look at the result.
bool LmLocalUserIdentity(uint8_t* out32) {
  std::memset(out32, 0, 32);
  NetTransportService* t = NetTransportService_Get();
  StoreUserId id;
  if (!t || !t->LocalUserId(&id)) return false;
  for (int i = 0; i < 8; ++i) out32[i] = uint8_t(id.id >> (8 * i));
  for (int i = 0; i < 8; ++i) out32[8 + i] = uint8_t(id.spare >> (8 * i));
  return true;
}

// Compares just the 16 bytes that carry the id and the spare part. When the local user is unknown,
// no identity counts as local.
bool LmIsLocalIdentity(const uint8_t* identity32) {
  uint8_t local[32];
  return LmLocalUserIdentity(local) && std::memcmp(local, identity32, 16) == 0;
}

// The store user behind a member id, as the host connection knows it; the
// identity a member claims must name that user.
bool LmIdentityMatchesSender(uint32_t memberId, const uint8_t* identity32) {
  LobbyHostConnection* host = LmS().host;
  uint64_t user = 0;
  if (!host || !host->MemberUserId(&memberId, &user)) return true;
  return LobbyIdentity_UserId(identity32) == user;
}

void LmTrace(const char* what, uint32_t a) {
  if (LobbySystem_Tracing()) Console_PrintfNarrow("Lobby: %s %u", what, a);
}
}  // namespace

// ---- records

void LobbyData_Pack(const LobbyData& d, uint8_t* out) {
  // Bytes that no field claims, such as 0..3 and 17..19, go out as zero. The offsets must stay in
  // step with LobbyData_Unpack.
  std::memset(out, 0, kLobbyDataBytes);
  NetWire_PutU32(out + 4, d.hostMemberId);
  out[8] = d.phase;
  out[9] = d.maxPlayers;
  out[10] = d.privateSlots;
  out[11] = d.teamCount;
  out[12] = d.mode;
  out[13] = d.matchCounter;
  NetWire_PutU16(out + 14, d.port);
  out[16] = d.allowJoinInProgress;
  std::memcpy(out + 20, d.settings, kLobbySettingsBytes);
}

// Copies the values as they arrive without checking ranges; Lobby_ApplyLobbyData limits the team
// count and private slots afterwards.
void LobbyData_Unpack(const uint8_t* in, LobbyData* d) {
  d->hostMemberId = NetWire_U32(in + 4);
  d->phase = in[8];
  d->maxPlayers = in[9];
  d->privateSlots = in[10];
  d->teamCount = in[11];
  d->mode = in[12];
  d->matchCounter = in[13];
  d->port = NetWire_U16(in + 14);
  d->allowJoinInProgress = in[16];
  std::memcpy(d->settings, in + 20, kLobbySettingsBytes);
}

// The settings begin with five 32-bit attributes, so index 2 reads bytes 8..11. An index of 5 or
// more gives 0.
int32_t LobbyData_Attribute(const LobbyData& d, uint32_t index) {
  return index < 5 ? int32_t(NetWire_U32(d.settings + 4 * index)) : 0;
}
// The blob starts right behind the five attributes, at 5 * 4 = 20.
const uint8_t* LobbyData_Blob(const LobbyData& d) { return d.settings + 20; }

// The full record, sent when a member is new to the receivers. Its offsets differ from those in
// LobbyPlayer_PackState, so a field added to one layout has to be placed separately in the other.
void LobbyPlayerInfo_Pack(const LobbyPlayerInfo& p, uint8_t* out) {
  std::memset(out, 0, kLobbyInfoBytes);
  std::memcpy(out, p.identity, 32);
  NetWire_PutU32(out + 32, p.netPlayerId);
  LmPutWide(out + 36, p.name, kLobbyNameChars);
  out[102] = p.ready;
  out[103] = p.enteredGame;
  out[104] = p.joinApproved;
  out[105] = p.joinedNetGame;
  out[106] = p.team;
  std::memcpy(out + 107, p.blockA, kLobbyBlockABytes);
  std::memcpy(out + 135, p.custom, kLobbyCustomBytes);
  std::memcpy(out + 180, p.chatBlock, 8);
  std::memcpy(out + 188, p.voiceStatus, 4);
  out[192] = uint8_t(p.rating);
  out[193] = p.extraSeats;
  out[194] = p.seats;
  NetWire_PutU32(out + 196, p.memberId);
  std::memcpy(out + 200, p.joinExtra, 16);
  out[220] = p.gameStatus;
}

// Values from the wire are brought into range here: the name is terminated, an out-of-range team
// becomes none and the rating is clamped.
void LobbyPlayerInfo_Unpack(const uint8_t* in, LobbyPlayerInfo* p) {
  std::memcpy(p->identity, in, 32);
  p->netPlayerId = NetWire_U32(in + 32);
  LmGetWide(in + 36, p->name, kLobbyNameChars);
  p->ready = in[102];
  p->enteredGame = in[103];
  p->joinApproved = in[104];
  p->joinedNetGame = in[105];
  p->team = in[106] > kLobbyNoTeam ? kLobbyNoTeam : in[106];
  std::memcpy(p->blockA, in + 107, kLobbyBlockABytes);
  std::memcpy(p->custom, in + 135, kLobbyCustomBytes);
  std::memcpy(p->chatBlock, in + 180, 8);
  std::memcpy(p->voiceStatus, in + 188, 4);
  p->rating = LmClampRating(in[192]);
  p->extraSeats = in[193];
  p->seats = in[194];
  p->memberId = NetWire_U32(in + 196);
  std::memcpy(p->joinExtra, in + 200, 16);
  p->gameStatus = in[220];
}

// Reads the first eight bytes lowest first, the reverse of LmLocalUserIdentity: 2A 01 followed by
// zeros gives 0x12A, or 298. The spare bytes play no part.
uint64_t LobbyIdentity_UserId(const uint8_t* identity) {
  uint64_t id = 0;
  for (int i = 7; i >= 0; --i) id = (id << 8) | identity[i];
  return id;
}

// The short record for a member the receivers already know. It carries no name or identity; the
// member id at byte 96 is what Lobby_OnHostMessage uses to find the player.
void LobbyPlayer_PackState(const LobbyPlayer* player, uint8_t* out) {
  const LobbyPlayerInfo& p = player->info;
  std::memset(out, 0, kLobbyMemberStateBytes);
  NetWire_PutU32(out, p.netPlayerId);
  out[4] = p.joinedNetGame;
  out[5] = p.ready;
  out[6] = p.enteredGame;
  out[7] = p.joinApproved;
  out[8] = p.team;
  std::memcpy(out + 9, p.blockA, kLobbyBlockABytes);
  std::memcpy(out + 37, p.custom, kLobbyCustomBytes);
  std::memcpy(out + 84, p.chatBlock, 8);
  std::memcpy(out + 92, p.voiceStatus, 4);
  NetWire_PutU32(out + 96, p.memberId);
  out[100] = uint8_t(p.rating);
  out[101] = p.extraSeats;
  out[102] = p.seats;
  out[120] = p.gameStatus;
}

// Byte 0 is the team count. From byte 4 on come 8-byte entries, with the team first and the member
// id four bytes later, so entry 1 has its team at 12 and its id at 16. Unused entries keep id 0,
// which ends the reading in Lobby_ApplyTeams.
void Lobby_PackTeams(uint8_t* out) {
  std::memset(out, 0, kLobbyTeamTableBytes);
  Lobby* lobby = LmS().lobby;
  if (!lobby) return;
  out[0] = lobby->data.teamCount;
  for (uint32_t i = 0; i < lobby->memberCount && i < kLobbyMaxPlayers; ++i) {
    out[4 + 8 * i] = lobby->players[i]->info.team;
    NetWire_PutU32(out + 8 + 8 * i, lobby->players[i]->info.memberId);
  }
}

// ---- members

void LobbyPlayer_SetFromInfo(LobbyPlayer* player, const LobbyPlayerInfo& info) {
  player->info = info;
  player->joinTime = FrameClock_Get().tickCounter;
  // Whether a player is local is worked out on this machine from the identity and is not taken
  // from the sender.
  if (LmIsLocalIdentity(info.identity)) player->flags |= kLobbyPlayerLocal;
  else player->flags &= ~kLobbyPlayerLocal;
  player->AssignSlot();
  // A fresh record has no separate change to report. On the host the resend flag set next makes
  // Lobby_HostBroadcast send the full record instead.
  player->flags &= ~(kLobbyPlayerChanged | kLobbyPlayerMuted);
  if (Lobby_IsHost()) player->flags |= kLobbyPlayerResend;
  else player->flags &= ~kLobbyPlayerResend;
}

// On the host a new non-zero id means a new link, so the full record is marked for sending. Id 0
// clears the mark.
void LobbyPlayer_SetMemberId(LobbyPlayer* player, uint32_t id) {
  player->info.memberId = id;
  if (id != 0 && Lobby_IsHost()) player->flags |= kLobbyPlayerResend;
  else player->flags &= ~kLobbyPlayerResend;
}

// Used by the host for an accepted join and by members for a record from the host. A member id
// already in the lobby or a full lobby gives null and changes nothing.
LobbyPlayer* Lobby_AddPlayer(const LobbyPlayerInfo& info) {
  Lobby* lobby = LmS().lobby;
  if (!lobby || Lobby_FindPlayerByMemberId(info.memberId)) return nullptr;
  if (lobby->memberCount >= lobby->data.maxPlayers) return nullptr;
  const uint32_t index = lobby->memberCount;
  // The array keeps its player objects beyond memberCount, and the first one behind the current
  // members is filled and reused.
  LobbyPlayer* p = lobby->players[index];
  if (!p) return nullptr;
  LobbyPlayer_SetFromInfo(p, info);
  ++lobby->memberCount;
  // Set before OnPlayerConnected runs, so that the hook can already find the local member.
  if (p->flags & kLobbyPlayerLocal) lobby->localMember = p;
  // A refusal by the hook counts on the host alone, and the count and local pointer are then
  // rolled back. A member keeps the player, since the host has already decided.
  if (!lobby->OnPlayerConnected(p) && Lobby_IsHost()) {
    if (lobby->localMember == p) lobby->localMember = nullptr;
    --lobby->memberCount;
    return nullptr;
  }
  p->graceTimer = (LmS().state == 14 || LmS().state == 15) ? 90.0f : 0.0f;
  // Joins the team list after the possible rollback above, so a refused player leaves no index
  // behind in it.
  if (p->info.team < kLobbyTeamCount) LmTeamAppend(lobby->teams[p->info.team], index);
  LmEvent(kLobbyEventMemberAdded, p);
  LmTrace("member added", p->info.memberId);
  return p;
}

// Changes the local picture and sends nothing; Lobby_RemovePlayer and Lobby_OnMemberLost tell the
// others afterwards. The order of steps matters, because the team lists refer to positions in the
// array that is about to shift.
bool Lobby_RemovePlayerAt(uint32_t index, uint32_t reason) {
  Lobby* lobby = LmS().lobby;
  if (!lobby || index >= lobby->memberCount) return false;
  LobbyPlayer* p = lobby->players[index];
  // The hook runs while the player is still in the array and in its team.
  lobby->OnPlayerDisconnected(p, reason);
  if (p->info.team < kLobbyTeamCount) LmTeamRemove(lobby->teams[p->info.team], index);
  // The players behind the removed one move down a place, so higher indices drop by one: removing
  // index 2 turns a team list [1, 3, 5] into [1, 2, 4].
  for (LobbyTeam& team : lobby->teams)
    for (uint32_t i = 0; i < team.count; ++i)
      if (team.players[i] > index) --team.players[i];
  LmEvent(kLobbyEventMemberRemoved, p);
  LmTrace("member removed", p->info.memberId);
  if (lobby->localMember == p) lobby->localMember = nullptr;
  // The removed object goes to the end instead of being lost, so Lobby_AddPlayer can reuse it.
  // With A, B, C, D and index 1 the array becomes A, C, D, B and the count 3.
  std::memmove(lobby->players + index, lobby->players + index + 1,
               (lobby->memberCount - index - 1) * sizeof(LobbyPlayer*));
  lobby->players[lobby->memberCount - 1] = p;
  --lobby->memberCount;
  p->flags = 0;
  p->latency = -1;
  // Balancing has to come last, as it follows the team lists into the array and needs both to
  // agree again.
  Lobby_BalanceTeams();
  return true;
}

void Lobby_RemovePlayer(uint32_t index) {
  Lobby* lobby = LmS().lobby;
  if (!lobby || !Lobby_IsHost() || index >= lobby->memberCount) return;
  // Read before the removal, because afterwards this index belongs to the next player or lies past
  // the members.
  const uint32_t id = lobby->players[index]->info.memberId;
  if (!Lobby_RemovePlayerAt(index, 3)) return;
  uint8_t body[4];
  NetWire_PutU32(body, id);
  // The remaining members are told first; the removed one is left out and learns of it through the
  // closing of its link.
  LmS().host->BroadcastExcept(kLobbyMsgRemoved, 4, body, &id);
  LmS().host->DisconnectMember(&id, 3);
}

// The player objects stay in the array for reuse; just the count, the local pointer and the team
// lists are emptied. No message is sent.
void Lobby_RemoveAllPlayers() {
  Lobby* lobby = LmS().lobby;
  if (!lobby) return;
  for (uint32_t i = 0; i < lobby->memberCount; ++i) lobby->OnPlayerDisconnected(lobby->players[i], 2);
  lobby->memberCount = 0;
  lobby->localMember = nullptr;
  for (LobbyTeam& t : lobby->teams) t.count = 0;
}

// The one place that keeps a member's team field and the team lists in step. A null player is
// accepted, which Lobby_ApplyTeams needs when an id is unknown.
void LobbyPlayer_SetTeam(LobbyPlayer* player, uint8_t team) {
  if (!player || player->info.team == team) return;
  Lobby* lobby = player->owner;
  const int32_t index = lobby ? LmIndexOf(lobby, player) : -1;
  if (index >= 0) {
    // The old list must be found through info.team before that field is overwritten below.
    if (player->info.team < kLobbyTeamCount) LmTeamRemove(lobby->teams[player->info.team], uint32_t(index));
    if (team < kLobbyTeamCount) LmTeamAppend(lobby->teams[team], uint32_t(index));
  }
  player->info.team = team;
  player->flags |= kLobbyPlayerChanged;
}

// Equal data returns early, so the change flag is not raised and the host has nothing to send out.
void LobbyPlayer_SetCustomData(LobbyPlayer* player, const uint8_t* data) {
  if (!player || !data || std::memcmp(player->info.custom, data, kLobbyCustomBytes) == 0) return;
  std::memcpy(player->info.custom, data, kLobbyCustomBytes);
  player->flags |= kLobbyPlayerChanged;
}

// Takes the layout that Lobby_SendClientStatus writes; the caller has checked the size, and this
// function reads fixed offsets.
void LobbyPlayer_ApplyStatus(LobbyPlayer* player, const uint8_t* st) {
  LobbyPlayerInfo& p = player->info;
  p.ready = st[0];
  p.enteredGame = st[1];
  p.joinApproved = st[3];
  std::memcpy(p.chatBlock, st + 32, 8);
  std::memcpy(p.voiceStatus, st + 40, 4);
  std::memcpy(p.blockA, st + 4, kLobbyBlockABytes);
  p.rating = LmClampRating(st[44]);
  p.gameStatus = st[45];
  Lobby* lobby = player->owner;
  // A request that fails the test is dropped and the other fields still apply. With 8 places and 2
  // teams the limit is 4, so a fifth player asking for a team stays where it is.
  const uint8_t want = st[2];
  // A requested team names one of the lobby's teams or none.
  if (lobby && want != kLobbyNoTeam && want < lobby->data.teamCount && !LmS().ranked &&
      lobby->teams[want].count < LmTeamLimit(lobby))
    LobbyPlayer_SetTeam(player, want);
  // Raised even if no value differs, so the host passes the state on after a status message.
  player->flags |= kLobbyPlayerChanged;
}

void LobbyPlayer_ApplyState(LobbyPlayer* player, const uint8_t* b) {
  LobbyPlayerInfo& p = player->info;
  p.netPlayerId = NetWire_U32(b);
  p.joinedNetGame = b[4];
  p.ready = b[5];
  p.enteredGame = b[6];
  p.joinApproved = b[7];
  // Goes through LobbyPlayer_SetTeam so that the team lists follow; writing the field directly
  // would leave the player in the old list.
  LobbyPlayer_SetTeam(player, b[8] > kLobbyNoTeam ? kLobbyNoTeam : b[8]);
  std::memcpy(p.chatBlock, b + 84, 8);
  std::memcpy(p.voiceStatus, b + 92, 4);
  std::memcpy(p.blockA, b + 9, kLobbyBlockABytes);
  LobbyPlayer_SetCustomData(player, b + 37);
  p.rating = LmClampRating(b[100]);
  p.extraSeats = b[101];
  p.gameStatus = b[120];
  // The calls above may have raised the flag, but this state came from the host and is not a
  // change of our own.
  player->flags &= ~kLobbyPlayerChanged;
}

void Lobby_ApplyLobbyData(const uint8_t* body) {
  Lobby* lobby = LmS().lobby;
  if (!lobby) return;
  LobbyData in;
  LobbyData_Unpack(body, &in);
  // Teams beyond the fixed number of team lists would make later loops index past them.
  if (in.teamCount > kLobbyTeamCount) in.teamCount = kLobbyTeamCount;
  if (in.privateSlots > in.maxPlayers) in.privateSlots = in.maxPlayers;
  if (in.teamCount != lobby->data.teamCount) lobby->dataChanged = 1;
  if ((in.mode & 0x7F) != (lobby->data.mode & 0x7F)) {
    // The host decides the low seven bits; the top bit is this machine's own. A local 0x83 with an
    // incoming 0x05 becomes 0x85.
    lobby->data.mode = uint8_t((lobby->data.mode & 0x80) | (in.mode & 0x7F));
    const int32_t mode = lobby->data.mode & 0x7F;
    LmEvent(kLobbyEventMode, &mode);
    lobby->dataChanged = 1;
  }
  const uint8_t mode = lobby->data.mode;
  const int32_t previous = lobby->data.phase;
  const bool phaseChanged = in.phase != lobby->data.phase;
  // Bytes 0..67: all but the blob's last four bytes.
  uint8_t keep[4];
  std::memcpy(keep, lobby->data.settings + 48, 4);
  // Replaces the whole record, so the four kept bytes and the merged mode have to be put back
  // straight after it.
  lobby->data = in;
  std::memcpy(lobby->data.settings + 48, keep, 4);
  lobby->data.mode = mode;
  if (phaseChanged) {
    lobby->dataChanged = 1;
    // Fires after the new record is in place: the listener is handed the old phase and can read
    // the new one from the lobby. The mode event above fires earlier, before the other fields
    // change.
    LmEvent(kLobbyEventPhase, &previous);
  }
}

void Lobby_ApplyTeams(const uint8_t* body) {
  Lobby* lobby = LmS().lobby;
  if (!lobby) return;
  const uint8_t count = body[0] > kLobbyTeamCount ? kLobbyTeamCount : body[0];
  if (count != lobby->data.teamCount) {
    lobby->data.teamCount = count;
    lobby->dataChanged = 1;
  }
  for (uint32_t i = 0; i < lobby->memberCount && i < kLobbyMaxPlayers; ++i) {
    const uint32_t id = NetWire_U32(body + 8 + 8 * i);
    // The packer zeroes unused entries, so the first id of 0 marks the end of the table.
    if (id == 0) break;
    const uint8_t team = body[4 + 8 * i];
    // Members are matched by id, not by position, so the two sides need not hold their players in
    // the same order.
    LobbyPlayer_SetTeam(Lobby_FindPlayerByMemberId(id), team > kLobbyNoTeam ? kLobbyNoTeam : team);
  }
}

// Gives kLobbyNoTeam when no team can be offered, which Lobby_OnJoinRequest reports as a full
// lobby.
uint8_t Lobby_ChooseJoinTeam(uint32_t seats) {
  Lobby* lobby = LmS().lobby;
  if (!Lobby_IsHost() || !lobby) return kLobbyNoTeam;
  const uint32_t n = lobby->data.teamCount > kLobbyTeamCount ? kLobbyTeamCount : lobby->data.teamCount;
  if (n >= 2) {
    const uint32_t limit = (lobby->data.maxPlayers + n - 1) / n;
    uint8_t candidates[kLobbyTeamCount];
    uint32_t count = 0;
    uint32_t fewest = 0xFFFFFFFFu;
    for (uint32_t t = 0; t < n; ++t) {
      const uint32_t c = lobby->teams[t].count;
      if (c > limit) continue;
      // A smaller team restarts the candidate list and an equal one joins it: sizes 3, 2, 2 leave
      // teams 1 and 2, and one of them is picked at random.
      if (c < fewest) {
        fewest = c;
        count = 0;
      }
      if (c == fewest) candidates[count++] = uint8_t(t);
    }
    if (count == 0) return kLobbyNoTeam;
    return candidates[(Random_Next() >> 1) % count];
  }
  // With fewer than two teams everyone goes to team 0, except that a ranked lobby turns away a
  // request for two or more seats.
  return (LmS().ranked && seats >= 2) ? kLobbyNoTeam : 0;
}

void Lobby_BalanceTeams() {
  Lobby* lobby = LmS().lobby;
  if (!lobby || lobby->data.teamCount < 2) return;
  const bool on = LmS().state == 2 ? LmS().balanceInLobby : LmS().balanceElsewhere;
  if (!on) return;
  const uint32_t n = lobby->data.teamCount > kLobbyTeamCount ? kLobbyTeamCount : lobby->data.teamCount;
  // Each pass moves one player; the bound ends the loop even if the sizes never settle.
  for (uint32_t guard = 0; guard < kLobbyMaxPlayers * 2; ++guard) {
    int32_t from = -1, to = -1;
    // A move needs a gap of at least two, so 3 against 2 stays. The break leaves just the inner
    // loop, so the last team with a smaller partner wins: sizes 5, 1, 4 first move a player from
    // team 2 to team 1, giving 5, 2, 3, then one from team 0, giving 4, 3, 3.
    for (uint32_t j = 0; j < n; ++j)
      for (uint32_t i = 0; i < n; ++i)
        if (i != j && lobby->teams[i].count + 1 < lobby->teams[j].count) {
          from = int32_t(j);
          to = int32_t(i);
          break;
        }
    if (from < 0) return;
    LobbyTeam& team = lobby->teams[from];
    LobbyPlayer* mover = nullptr;
    for (uint32_t k = 0; k < team.count && !mover; ++k) {
      LobbyPlayer* p = lobby->players[team.players[k]];
      // In a ranked lobby a player holding more than one seat is not moved; if the team has no
      // one-seat player, balancing stops.
      if (!LmS().ranked || p->info.seats == 1) mover = p;
    }
    if (!mover) return;
    LobbyPlayer_SetTeam(mover, uint8_t(to));
  }
}

// False also when the count, after being capped, is the one already set.
bool Lobby_SetTeamCount(uint32_t count) {
  Lobby* lobby = LmS().lobby;
  if (!lobby || !Lobby_IsHost() || (LmS().state != 1 && LmS().state != 2)) return false;
  if (count > kLobbyTeamCount) count = kLobbyTeamCount;
  if (count == lobby->data.teamCount) return false;
  // Sends pending changes now, because the flags are cleared further down and the team table
  // carries nothing but teams; a ready change still waiting would otherwise be lost.
  Lobby_HostBroadcast();
  const uint32_t old = lobby->data.teamCount;
  lobby->data.teamCount = uint8_t(count);
  if (count < old && count > 0) {
    // Players of the vanished teams are dealt out in turn. Going from 4 teams to 2, players on
    // teams 2, 3, 2 land on 0, 1, 0. A new count of zero moves nobody.
    uint32_t a = 0;
    for (uint32_t i = 0; i < lobby->memberCount; ++i) {
      LobbyPlayer* p = lobby->players[i];
      if (p->info.team >= count && p->info.team < kLobbyTeamCount) {
        LobbyPlayer_SetTeam(p, uint8_t(a));
        // Keeps the local choice in line, so the next status message does not ask for a team that
        // is gone.
        if (p->flags & kLobbyPlayerLocal) LmS().localTeamChoice = uint8_t(a);
        a = (a + 1) % count;
      }
    }
  }
  Lobby_BalanceTeams();
  // The table sent below holds the new count and the teams, so neither the lobby data nor the
  // single states need to go out for this change.
  lobby->dataChanged = 0;
  for (uint32_t i = 0; i < lobby->memberCount; ++i) lobby->players[i]->flags &= ~kLobbyPlayerChanged;
  uint8_t table[kLobbyTeamTableBytes];
  Lobby_PackTeams(table);
  return LmS().host->Broadcast(kLobbyMsgTeams, kLobbyTeamTableBytes, table);
}

void Lobby_SetPlayerTeamByNetId(uint32_t netPlayerId, uint8_t team) {
  Lobby* lobby = LmS().lobby;
  if (!lobby || !Lobby_IsHost()) return;
  for (uint32_t i = 0; i < lobby->memberCount; ++i)
    if (lobby->players[i]->info.netPlayerId == netPlayerId) {
      LobbyPlayer_SetTeam(lobby->players[i], team);
      return;
    }
}

// Entries are 8 bytes, with the player id first and 16-bit milliseconds at byte 4. An incomplete
// tail is skipped: 20 bytes hold two entries.
void Lobby_TakePingTable(const uint8_t* entries, uint32_t bytes) {
  Lobby* lobby = LmS().lobby;
  if (!lobby || !entries) return;
  for (uint32_t at = 0; at + 8 <= bytes; at += 8) {
    const uint32_t player = NetWire_U32(entries + at);
    // New members start out with this value, so an entry carrying it could match several players
    // at once.
    if (player == kLobbyNoPlayer) continue;
    // Held to 32767 below because latency is a signed 16-bit field; 40000 would otherwise turn
    // negative, where -1 is the value a removed player is given.
    const uint32_t ms = NetWire_U16(entries + at + 4);
    for (uint32_t i = 0; i < lobby->memberCount; ++i)
      if (lobby->players[i]->info.netPlayerId == player) lobby->players[i]->latency = int16_t(ms > 32767 ? 32767 : ms);
  }
}

// ---- the host's side

uint32_t Lobby_OnJoinRequest(const uint32_t* memberId, uint32_t size, const uint8_t* request) {
  LobbySystem& s = LmS();
  Lobby* lobby = s.lobby;
  if (s.state == 0 || !lobby || !Lobby_IsHost() || !memberId || !request) return kLobbyJoinRefused;
  // The host ignores lobby data messages, so it marks the information as present here;
  // Lobby_HostBroadcast sends no local status until this is set.
  s.lobbyInfoReceived = true;
  // The size alone tells a rejoin from a join. A rejoin works only in this migration mode and for
  // a player still on the list, so it takes no new seat and skips the capacity and password
  // checks.
  if (size == kLobbyRejoinBytes) {
    // A rejoin carries 16 identity bytes; the rest stays zero, as in an identity built by
    // LmLocalUserIdentity.
    uint8_t identity[32] = {};
    std::memcpy(identity, request, 16);
    LobbyPlayer* p = Lobby_FindPlayerByIdentity(identity);
    if (s.migrationHostMode != 1 || !p) return kLobbyJoinRefused;
    if (!LmIdentityMatchesSender(*memberId, identity)) {
      Console_PrintfNarrow("Lobby: a rejoin naming another member was refused");
      return kLobbyJoinRefused;
    }
    p->flags &= ~kLobbyPlayerChanged;
    p->info.enteredGame = request[40];
    // Ties the kept player to its new link and marks it for a resend, so the next broadcast gives
    // it the whole picture.
    LobbyPlayer_SetMemberId(p, *memberId);
    return kLobbyJoinAccepted;
  }
  if (size != kLobbyJoinBytes) return kLobbyJoinUnknown;
  if (lobby->data.phase != 0 && (!lobby->data.allowJoinInProgress || s.ranked)) return kLobbyJoinInProgress;
  if (!LmIdentityMatchesSender(*memberId, request)) {
    Console_PrintfNarrow("Lobby: a join naming another user was refused");
    return kLobbyJoinRefused;
  }
  // One user can be in the lobby once; a second join under the same identity is refused.
  if (Lobby_FindPlayerByIdentity(request)) return kLobbyJoinRefused;
  // The request names extra seats, so 1 means two seats in all. With 8 places, 5 members and 2
  // extra seats, 7 are used and one is free, so that request gets the full answer.
  const uint32_t seats = uint32_t(request[104]) + 1;
  const uint32_t used = Lobby_CountExtraSeats() + lobby->memberCount;
  // Compared before subtracting, because an unsigned result below zero would wrap to a huge number
  // of free seats.
  const uint32_t free = lobby->data.maxPlayers > used ? lobby->data.maxPlayers - used : 0;
  if (free < seats) return kLobbyJoinFull;
  const uint8_t team = Lobby_ChooseJoinTeam(seats);
  if (team == kLobbyNoTeam) return kLobbyJoinFull;
  LobbyPlayerInfo info;
  std::memcpy(info.identity, request, 32);
  info.netPlayerId = kLobbyNoPlayer;
  LmGetWide(request + 32, info.name, kLobbyNameChars);
  info.team = team;
  std::memcpy(info.blockA, request + 120, kLobbyBlockABytes);
  std::memcpy(info.chatBlock, request + 108, 8);
  std::memcpy(info.voiceStatus, request + 116, 4);
  info.rating = LmClampRating(request[98]);
  info.extraSeats = request[104];
  info.seats = uint8_t(seats);
  info.memberId = *memberId;
  std::memcpy(info.joinExtra, request + 152, 16);
  if (s.password[0]) {
    uint8_t block[64];
    // Deciphered in a copy, since Tea_Decrypt works in place and the request is read-only.
    std::memcpy(block, request + 168, 64);
    Tea_Decrypt(block, 64);
    // Stops at a shared terminator. "ab" against "abc" fails at the third character, where 0 meets
    // 'c'.
    for (uint32_t i = 0; i < kLobbyPasswordChars; ++i) {
      const char16_t c = char16_t(NetWire_U16(block + 2 * i));
      if (c != s.password[i]) return kLobbyJoinPassword;
      if (c == 0) break;
    }
  }
  LobbyPlayer* p = Lobby_AddPlayer(info);
  // A refusal by the connection hook also ends up here and is reported as a full lobby.
  if (!p) return kLobbyJoinFull;
  s.membersChanged = true;
  // The host's own join supplies the host member id, and the changed lobby data then goes out with
  // the next broadcast.
  if ((p->flags & kLobbyPlayerLocal) && lobby->data.hostMemberId != p->info.memberId) {
    lobby->data.hostMemberId = p->info.memberId;
    lobby->dataChanged = 1;
  }
  return kLobbyJoinAccepted;
}

// The host's password is not sent to new members: they have no use for it.
void Lobby_OnMemberAccepted(const uint32_t* memberId) {
  if (!LmS().host || !memberId) return;
  uint8_t body[4];
  const float t = FrameClock_Get().gameTotal;
  // The float's bits are copied into an integer so that they travel in the same byte order as
  // other wire numbers.
  uint32_t bits;
  std::memcpy(&bits, &t, 4);
  NetWire_PutU32(body, bits);
  LmS().host->SendToMember(memberId, kLobbyMsgTime, 4, body);
}

void Lobby_OnMemberLost(const uint32_t* memberId, uint32_t closeReason) {
  LobbySystem& s = LmS();
  // In states 7 to 9, which Lobby_OnHostMessage treats as migrating, lost links must not remove
  // players, because they are expected to rejoin.
  if (!Lobby_IsHost() || !s.lobby || (s.state >= 7 && s.state <= 9) || !memberId) return;
  Lobby* lobby = s.lobby;
  for (uint32_t i = 0; i < lobby->memberCount; ++i) {
    if (lobby->players[i]->info.memberId != *memberId) continue;
    if (Lobby_RemovePlayerAt(i, closeReason)) {
      uint8_t body[4];
      NetWire_PutU32(body, *memberId);
      s.host->BroadcastExcept(kLobbyMsgRemoved, 4, body, memberId);
    }
    break;
  }
  s.membersChanged = true;
}

void Lobby_OnMemberMessage(const uint32_t* memberId, uint16_t kind, uint32_t size, const uint8_t* data) {
  LobbySystem& s = LmS();
  if (s.state == 0 || (s.state >= 7 && s.state <= 9) || !Lobby_IsHost() || !s.lobby || !memberId) return;
  if (size && !data) return;
  switch (kind) {
    case kLobbyMsgStatus:
      // The exact size is required because LobbyPlayer_ApplyStatus reads at fixed offsets without
      // checking.
      if (size == kLobbyStatusBytes)
        if (LobbyPlayer* p = Lobby_FindPlayerByMemberId(*memberId)) LobbyPlayer_ApplyStatus(p, data);
      return;
    case kRconKindRequest:
      Rcon_OnRequestMessage(*memberId);
      return;
    case kRconKindCommand:
      if (size > 16) Rcon_OnCommandMessage(data, size, *memberId);
      return;
    default:
      // The picture's kinds come only from the host.
      if (kind == kLobbyMsgData || (kind >= kLobbyMsgInfo && kind <= kLobbyMsgPassword) ||
          kind == kRconKindChallenge || kind == kRconKindOutput)
        return;
      // Other kinds are offered to the backend first and reach the callback only if it does not
      // take them.
      if (LmBackend() && LmBackend()->OnServerMessage(*memberId, kind, size, data)) return;
      if (s.callbacks.hostUnknown) s.callbacks.hostUnknown(*memberId, kind, size, data);
      return;
  }
}

// Despite its name, the first part also runs on members and sends their own status; the rest is
// for the host.
void Lobby_HostBroadcast() {
  LobbySystem& s = LmS();
  if (s.state == 0 || s.state == 19 || (s.state >= 7 && s.state <= 9)) return;
  s.statusTimer += LmFrameDelta();
  // The timer also runs while nothing is waiting, so a request after a quiet second goes out at
  // once and later ones are at least a second apart.
  if (s.sendStatusNow && s.lobbyInfoReceived && s.statusTimer >= 1.0f) {
    Lobby_SendClientStatus();
    s.statusTimer = 0.0f;
    s.sendStatusNow = false;
  }
  Lobby* lobby = s.lobby;
  if (!Lobby_IsHost() || !lobby) return;
  // The resend flags are tested for several players during the loop, so they are cleared together
  // after it; clearing them one by one would change who is skipped.
  bool anyResend = false;
  for (uint32_t i = 0; i < lobby->memberCount; ++i) {
    LobbyPlayer* p = lobby->players[i];
    if (p->flags & kLobbyPlayerChanged) {
      uint8_t state[kLobbyMemberStateBytes];
      LobbyPlayer_PackState(p, state);
      // A receiver marked for resend is skipped because it gets the full records in this same
      // pass.
      for (uint32_t j = 0; j < lobby->memberCount; ++j) {
        LobbyPlayer* to = lobby->players[j];
        if (!(to->flags & kLobbyPlayerResend))
          s.host->SendToMember(&to->info.memberId, kLobbyMsgMemberState, kLobbyMemberStateBytes, state);
      }
      p->flags &= ~kLobbyPlayerChanged;
    }
    if (p->flags & kLobbyPlayerResend) {
      anyResend = true;
      uint8_t info[kLobbyInfoBytes];
      LobbyPlayerInfo_Pack(p->info, info);
      // The others get the newcomer's record. It then gets the records of the settled members and
      // its own. With A settled and B and C new, B gets A and B directly and C's record from C's
      // turn, so nothing is missing or sent twice.
      s.host->BroadcastExcept(kLobbyMsgInfo, kLobbyInfoBytes, info, &p->info.memberId);
      if (!(p->flags & kLobbyPlayerLocal)) {
        for (uint32_t j = 0; j < lobby->memberCount; ++j) {
          LobbyPlayer* other = lobby->players[j];
          if ((other->flags & kLobbyPlayerResend) && other != p) continue;
          LobbyPlayerInfo_Pack(other->info, info);
          s.host->SendToMember(&p->info.memberId, kLobbyMsgInfo, kLobbyInfoBytes, info);
        }
        uint8_t data[kLobbyDataBytes];
        LobbyData_Pack(lobby->data, data);
        s.host->SendToMember(&p->info.memberId, kLobbyMsgData, kLobbyDataBytes, data);
      }
    }
  }
  if (anyResend)
    for (uint32_t i = 0; i < lobby->memberCount; ++i) lobby->players[i]->flags &= ~kLobbyPlayerResend;
  if (lobby->dataChanged) {
    uint8_t data[kLobbyDataBytes];
    LobbyData_Pack(lobby->data, data);
    s.host->Broadcast(kLobbyMsgData, kLobbyDataBytes, data);
    lobby->dataChanged = 0;
  }
  if (s.state == 2) {
    s.keepAliveTimer -= LmFrameDelta();
    if (s.keepAliveTimer <= 0.0f) {
      // Restarted before sending, so in state 2 the time message goes out about every five
      // seconds.
      s.keepAliveTimer = 5.0f;
      uint8_t body[4];
      const float t = FrameClock_Get().gameTotal;
      uint32_t bits;
      std::memcpy(&bits, &t, 4);
      NetWire_PutU32(body, bits);
      s.host->Broadcast(kLobbyMsgTime, 4, body);
    }
  }
}

void Lobby_SendClientStatus() {
  LobbySystem& s = LmS();
  if (!s.lobby) return;
  uint8_t st[kLobbyStatusBytes] = {};
  st[0] = s.localReady;
  st[1] = s.enteredGame;
  st[2] = s.localTeamChoice;
  st[3] = s.joinApproved;
  std::memcpy(st + 4, s.localBlock, kLobbyBlockABytes);
  // Fills the chat and voice bytes that LobbyPlayer_ApplyStatus reads at 32 and 40.
  Chat_FillMemberBlock(st + 32);
  st[44] = uint8_t(s.lobby->rating);
  st[45] = s.gameStatus;
  if (s.client && s.client->State() == 2) {
    s.client->Send(kLobbyMsgStatus, kLobbyStatusBytes, st);
    // A team request is sent once. Repeating it in later messages could undo a team the host has
    // assigned since. Without a connected link the request is kept.
    s.localTeamChoice = kLobbyNoTeam;
  }
}

// Writes its own fields and leaves the others alone, such as identity bytes 16..31 and the extra
// bytes at 152..167, so the caller must have prepared the buffer.
void JoinRequest_Fill(uint8_t* request) {
  LobbySystem& s = LmS();
  char16_t name[kLobbyNameChars] = {};
  if (LmBackend()) LmBackend()->LocalUserName(name, kLobbyNameChars);
  name[kLobbyNameChars - 1] = 0;
  LmPutWide(request + 32, name, kLobbyNameChars);
  if (s.lobby) request[98] = uint8_t(s.lobby->rating);
  std::memcpy(request + 120, s.localBlock, kLobbyBlockABytes);
  // No extra seats are asked for, which the host counts as one seat.
  request[104] = 0;
  Chat_FillMemberBlock(request + 108);
  LmPackPassword(s.password, request + 168);
  uint8_t identity[32];
  LmLocalUserIdentity(identity);
  std::memcpy(request, identity, 16);
}

bool Lobby_SendData(uint32_t kind, const uint8_t* data, uint32_t size) {
  LobbySystem& s = LmS();
  if (!s.lobby || kind < kLobbyMsgGameFirst || kind > kLobbyMsgGameLast) return false;
  // The host's message skips its own member entry; a member's message goes to the host alone.
  if (Lobby_IsHost()) return s.host->BroadcastExcept(uint16_t(kind), size, data, &s.lobby->data.hostMemberId);
  if (s.client && s.client->State() != 0) return s.client->Send(uint16_t(kind), size, data);
  return false;
}

// ---- the member's side

void Lobby_OnHostMessage(uint16_t kind, uint32_t size, const uint8_t* data) {
  LobbySystem& s = LmS();
  Lobby* lobby = s.lobby;
  if (s.state == 0 || !lobby) return;
  if (size && !data) return;
  const bool migrating = s.state >= 7 && s.state <= 9;
  switch (kind) {
    case kLobbyMsgData:
      if (size != kLobbyDataBytes || Lobby_IsHost() || data[9] > kLobbyMaxPlayers || data[9] == 0) return;
      // A new limit below the present member count is refused: with 6 members, a change to 4 drops
      // the whole message.
      if (data[9] != lobby->data.maxPlayers && data[9] < lobby->memberCount) return;
      // Taken from the first lobby data on a link alone, so later updates do not overwrite the
      // remembered match counter.
      if (!s.lobbyInfoReceived) {
        s.lobbyInfoReceived = true;
        if (data[8] >= 4 && data[8] <= 6 && !s.migratingInGame) s.rememberedMatchCounter = data[13];
      }
      Lobby_ApplyLobbyData(data);
      // The flag asks the host to broadcast; a member has nothing to send.
      lobby->dataChanged = 0;
      return;
    case kLobbyMsgInfo: {
      if (size != kLobbyInfoBytes || Lobby_IsHost()) return;
      LobbyPlayerInfo info;
      LobbyPlayerInfo_Unpack(data, &info);
      // Looked up by identity rather than member id, so a player who rejoined under a new id keeps
      // its entry.
      if (LobbyPlayer* p = Lobby_FindPlayerByIdentity(info.identity)) {
        const int32_t index = LmIndexOf(lobby, p);
        const uint8_t team = info.team;
        // The old team is put into the record first because LobbyPlayer_SetFromInfo copies the
        // field without touching the team lists. LobbyPlayer_SetTeam then makes the real move;
        // with the new team already stored it would return early and leave the lists stale.
        info.team = p->info.team;
        LobbyPlayer_SetFromInfo(p, info);
        if (index >= 0) LobbyPlayer_SetTeam(p, team);
        if (p->flags & kLobbyPlayerLocal) lobby->localMember = p;
      } else {
        Lobby_AddPlayer(info);
      }
      return;
    }
    case kLobbyMsgMemberState:
      if (size != kLobbyMemberStateBytes || migrating || Lobby_IsHost()) return;
      if (LobbyPlayer* p = Lobby_FindPlayerByMemberId(NetWire_U32(data + 96))) LobbyPlayer_ApplyState(p, data);
      return;
    case kLobbyMsgRemoved:
      if (size != 4 || migrating || Lobby_IsHost()) return;
      for (uint32_t i = 0; i < lobby->memberCount; ++i)
        if (lobby->players[i]->info.memberId == NetWire_U32(data)) {
          Lobby_RemovePlayerAt(i, 0);
          // The array has shifted, so the loop must not go on with the old positions.
          break;
        }
      return;
    case kLobbyMsgTeams:
      if (size != kLobbyTeamTableBytes || Lobby_IsHost()) return;
      Lobby_ApplyTeams(data);
      // The host's table settles the teams, so a local request still waiting is dropped.
      if (lobby->localMember) s.localTeamChoice = kLobbyNoTeam;
      return;
    case kLobbyMsgTime:
    case kLobbyMsgPassword:
      return;
    // The remote console's answers: from the host connection, so from the host.
    case kRconKindChallenge:
      // A challenge of any size but 4 is passed on as null with size 0.
      Rcon_OnChallengeMessage(size == 4 ? data : nullptr, size == 4 ? 4 : 0, lobby->data.hostMemberId);
      return;
    case kRconKindOutput:
      Rcon_OnOutputMessage(data, size, lobby->data.hostMemberId);
      return;
    default:
      // Unlisted kinds below the game range are dropped; the rest go to the backend and then to
      // the callback.
      if (kind < kLobbyMsgGameFirst && kind != kLobbyMsgStatus && kind != kRconKindRequest &&
          kind != kRconKindCommand && kind != kLobbyMsgChat)
        return;
      if (LmBackend() && LmBackend()->OnClientMessage(kind, size, data)) return;
      if (s.callbacks.clientUnknown) s.callbacks.clientUnknown(kind, size, data);
      return;
  }
}

// Turns a close reason into the lobby's error code and says whether a migration may be tried.
// Reason 4 gives code 11 and allows it, reason 7 gives 10 and does not; an unlisted reason counts
// as 20 and allows it. The pointer may be null.
int32_t Lobby_CloseErrorCode(uint32_t closeReason, bool* mayMigrate) {
  bool migrate = false;
  int32_t code = 20;
  switch (closeReason) {
    case 2: code = 2; migrate = true; break;
    case 3: code = 3; break;
    case 4: code = 11; migrate = true; break;
    case 5: code = 20; migrate = true; break;
    case 6: code = 8; break;
    case 7: code = 10; break;
    case 8: code = 23; break;
    case 9: code = 24; break;
    case 10: code = 22; break;
    case 11: code = 9; break;
    case 12: code = 26; break;
    default: code = 20; migrate = true; break;
  }
  if (mayMigrate) *mayMigrate = migrate;
  return code;
}

void Lobby_OnHostConnectionLost(uint32_t closeReason) {
  LobbySystem& s = LmS();
  // A migration's first step closes the old link itself: no leave.
  if (s.initialised && s.state != 19 && Lobby_MigrationStep() != 1) {
    const int32_t code = Lobby_CloseErrorCode(closeReason, nullptr);
    bool mayMigrate = false;
    Lobby_CloseErrorCode(closeReason, &mayMigrate);
    // Both the close reason and the lobby's own state must permit a migration. Otherwise the lobby
    // is left, unless an error is already recorded and the new code is just the general 20, which
    // would hide it.
    if (mayMigrate && Lobby_MayMigrate()) {
      Lobby_EnterMigrationOnHostLoss(closeReason);
    } else if (!(s.errorCode != 0 && code == 20)) {
      if (Lobby_IsHost()) Lobby_Leave(16);
      else if (s.state == 16) s.errorCode = code;
      else Lobby_Leave(code);
    }
  }
  // Cleared on each path, so the first lobby data on the next link is treated as the first again.
  s.lobbyInfoReceived = false;
}

// ---- the remote console's view of the lobby (member ids are its player ids)

namespace {
// Holds no state of its own: each call looks at the current lobby system, so the one shared object
// stays valid while lobbies and connections come and go.
class LobbyRcon final : public RconLobby {
 public:
  int32_t State() override { return LmS().state; }
  bool HostLinkActive() override { return Lobby_IsHost(); }
  bool SendToHost(uint32_t kind, const void* payload, uint32_t size) override {
    LobbyClientConnection* c = LmS().client;
    return c && c->State() == 2 && c->Send(uint16_t(kind), size, static_cast<const uint8_t*>(payload));
  }
  bool SendToPlayer(uint32_t playerId, uint32_t kind, const void* payload, uint32_t size) override {
    LobbyHostConnection* h = LmS().host;
    return h && Lobby_IsHost() && h->SendToMember(&playerId, uint16_t(kind), size, static_cast<const uint8_t*>(payload));
  }
  bool FindPlayer(uint32_t playerId, const char16_t** name, uint32_t* flags) override {
    LobbyPlayer* p = Lobby_FindPlayerByMemberId(playerId);
    if (!p) return false;
    // The name points into the player's record, which is reused after a removal, so the caller
    // should not keep the pointer.
    if (name) *name = p->info.name;
    if (flags) *flags = p->flags & kLobbyPlayerLocal;
    return true;
  }
  uint32_t HostPlayerId() override { return LmS().lobby ? LmS().lobby->data.hostMemberId : 0xFFFFFFFFu; }
};
LobbyRcon g_lobbyRcon;
}  // namespace

RconLobby* LobbySystem_RconLobby() { return &g_lobbyRcon; }
