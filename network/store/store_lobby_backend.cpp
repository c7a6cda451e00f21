/*
 * Keeps a store lobby in step with the game's own lobby, so that players can find it, join it and
 * learn which peer to connect to. Creation writes the settings as text entries; a search on
 * another machine filters on those entries and StoreLobby_FillEntry turns them back into browser
 * rows, so both sides must spell the keys alike. The shared link is the current lobby key: the
 * helpers look the record up from it on each call, and the store lobby's id is used only once that
 * record has reached state 4. Searching and joining are polled, with progress kept in the
 * backend's fields and in the record between calls. The host hands out seats and refuses a member
 * without one, while the counts are published by the store lobby's owner.
 */
#include "network/store/store_lobby_backend.h"
#include "network/online/net_link.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/console.h"
#include "foundation/text/name_hash.h"
#include "foundation/text/utf8.h"
#include "network/store/galaxy_lobbies.h"
#include "network/store/galaxy_platform.h"
#include "platform/store.h"

namespace {
constexpr uint32_t kStoreLobbyPorts = 0x69826982u;  // 27010 twice

// Null until the store is initialised, so callers test the pointer rather than the flag.
PlatStore::IMatchmaking* SlbMatchmaking() { return Galaxy_State().initialised ? PlatStore::Matchmaking() : nullptr; }

// Looked up again on each use rather than kept, because joining, leaving and creating all change
// the key. Callers take null as being in no store lobby.
GalaxyLobbyRecord* SlbCurrent() { return Galaxy_FindLobby(Galaxy_CurrentLobbyKey()); }

// This is the role in the game's lobby. Owning the store lobby is a separate test,
// GalaxyLobbyRecord_IsOwner, and the two are not interchangeable here.
bool SlbHosting() { return Lobby_IsHost(); }

// Only the store lobby's members may open a member record at the host, at
// most the lobby's size of them.
void SlbAdmitLobbyMembers() {
  // The size is a copy taken at this moment. It is set when a store lobby is created and again
  // when this machine takes over as host.
  LobbyHostConnection* host = LobbySystem_Get().host;
  Lobby* lobby = LobbySystem_Get().lobby;
  if (!host || !lobby) return;
  host->isLobbyMember = &Galaxy_IsCurrentLobbyMember;
  host->lobbySize = lobby->data.maxPlayers;
}

// The seat kind travels inside the player's identity as a 32-bit integer at byte 16: 0 private, 1
// public, -1 none. It is copied out because those bytes need not be aligned for an integer.
int32_t SlbSlot(const LobbyPlayer* p) {
  int32_t v;
  std::memcpy(&v, p->info.identity + 16, 4);
  return v;
}

// The leaving member must still be in the player list, since its seat and its place are taken off
// here. With 8 places, 2 of them private, and 3 public holders, 8 - 2 - 3 gives 3 free; if one of
// those holders is leaving, 4 are free.
void SlbCounts(const Lobby* lobby, const LobbyPlayer* leaving, uint32_t* freePublic, uint32_t* players) {
  uint32_t publicHolders = 0;
  for (uint32_t i = 0; i < lobby->memberCount; ++i)
    if (SlbSlot(lobby->players[i]) == 1) ++publicHolders;
  // Signed, so that more holders than public seats gives a negative number that is published as 0
  // instead of wrapping to a huge count.
  int32_t free = int32_t(lobby->data.maxPlayers) - int32_t(lobby->data.privateSlots) - int32_t(publicHolders);
  if (leaving && SlbSlot(leaving) == 1) ++free;
  *freePublic = free < 0 ? 0u : uint32_t(free);
  *players = leaving && lobby->memberCount ? lobby->memberCount - 1 : lobby->memberCount;
}

void SlbEntry(LobbyDataEntry* e, const char* key, uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%u", value);
  LobbyDataEntry_SetKey(e, key);
  LobbyDataEntry_SetValue(e, text);
}

// The caller provides room for five entries. Values are signed decimal text, which
// StoreLobby_FillEntry reads back by the number in the key.
void SlbAttributes(const Lobby* lobby, LobbyDataEntry* out5) {
  for (uint32_t i = 0; i < 5; ++i) {
    char key[16], value[16];
    std::snprintf(key, sizeof key, "Attribute %u", i);
    std::snprintf(value, sizeof value, "%d", LobbyData_Attribute(lobby->data, i));
    LobbyDataEntry_SetKey(&out5[i], key);
    LobbyDataEntry_SetValue(&out5[i], value);
  }
}

// Text without leading digits gives 0, and "12abc" gives 12. The clamp matters where long is wider
// than 32 bits, as the cast would otherwise drop the high bits.
int32_t SlbParseInt(const char* text) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text) return 0;
  return v > 0x7FFFFFFFL ? 0x7FFFFFFF : v < -0x7FFFFFFFL ? -0x7FFFFFFF : int32_t(v);
}

// The member with the best host-quality rating (ties to the lowest id).
LobbyPlayer* SlbBestHost() {
  Lobby* lobby = LobbySystem_Get().lobby;
  LobbyPlayer* best = nullptr;
  if (!lobby) return nullptr;
  for (uint32_t i = 0; i < lobby->memberCount; ++i) {
    LobbyPlayer* p = lobby->players[i];
    // The tie-break on the member id keeps the choice independent of the order in which the
    // players are listed.
    if (!best || p->info.rating > best->info.rating ||
        (p->info.rating == best->info.rating && p->info.memberId < best->info.memberId))
      best = p;
  }
  return best;
}
}  // namespace

// ---- the lobby and its players

void StoreLobbyPlayer::AssignSlot() {
  // The host alone decides. The identity holds the requested seat on entry and the granted one on
  // return, so the request has to be read before the write at the end.
  if (!SlbHosting()) return;
  const int32_t requested = SlbSlot(this);
  int32_t assigned = -1;
  const Lobby* lobby = owner;
  if (requested == 0) {
    assigned = 1;
    if (lobby) {
      uint32_t privateHolders = 0;
      for (uint32_t i = 0; i < lobby->memberCount; ++i)
        if (lobby->players[i] != this && SlbSlot(lobby->players[i]) == 0) ++privateHolders;
      // The player itself is left out of the count because its identity already carries the
      // request. With 2 private seats and 2 other holders, a private request becomes a public
      // seat.
      if (privateHolders < lobby->data.privateSlots) assigned = 0;
    }
  } else if (requested == 1 && lobby) {
    uint32_t publicHolders = 0;
    for (uint32_t i = 0; i < lobby->memberCount; ++i)
      if (lobby->players[i] != this && SlbSlot(lobby->players[i]) == 1) ++publicHolders;
    // Private seats stay reserved even while empty. With 8 places and 2 private, a sixth public
    // member fits (5 + 2 < 8), but a seventh is left at -1 (6 + 2 = 8).
    if (publicHolders + lobby->data.privateSlots < lobby->data.maxPlayers) assigned = 1;
  }
  assignedSlot = assigned;
  // Written back into the identity because SlbCounts, later seat assignments and OnPlayerConnected
  // read the seat from there, not from assignedSlot.
  std::memcpy(info.identity + 16, &assigned, 4);
}

uint32_t StoreLobbyPlayer::NatClass() {
  switch (Galaxy_State().natType) {
    case 0:
    case 1:
      return 1;
    case 2:
    case 3:
      return 2;
    case 4:
      return 3;
    default:
      return 0;
  }
}

LobbyPlayer* StoreLobby::CreatePlayer() { return new StoreLobbyPlayer; }

bool StoreLobby::OnPlayerConnected(LobbyPlayer* player) {
  // A seat of -1 is AssignSlot's refusal, so the host turns the player away before any counts are
  // published.
  if (SlbHosting() && SlbSlot(player) == -1) return false;
  StoreLobby_PublishCounts(this, nullptr);
  return true;
}

void StoreLobby::OnPlayerDisconnected(LobbyPlayer* player, uint32_t /*reason*/) {
  // The player is passed along so that the published counts already leave it out. In lobby system
  // state 19 nothing is published.
  if (LobbySystem_Get().state != 19) StoreLobby_PublishCounts(this, player);
}

bool StoreLobby::PublishSettings() {
  if (!Galaxy_State().initialised) return false;
  LobbyDataEntry entries[6];
  SlbAttributes(this, entries);
  LobbyDataEntry_SetKey(&entries[5], "Binary Blob");
  LobbyDataEntry_SetHexValue(&entries[5], LobbyData_Blob(data));
  GalaxyLobbyRecord* r = SlbCurrent();
  PlatStore::IMatchmaking* mm = SlbMatchmaking();
  // False means that nothing was written: the entries go out together or not at all as far as
  // these checks are concerned.
  if (!r || r->state != 4 || !mm) return false;
  for (const LobbyDataEntry& e : entries) mm->SetLobbyData(r->lobbyId, e.key, e.value);
  return true;
}

void StoreLobby_PublishCounts(Lobby* lobby, const LobbyPlayer* leaving) {
  GalaxyLobbyRecord* r = SlbCurrent();
  // The ownership test sits here so that the connect and disconnect handlers can call this on
  // every machine; only the store lobby's owner writes.
  if (!lobby || !Galaxy_State().initialised || !GalaxyLobbyRecord_IsOwner(r)) return;
  uint32_t freePublic = 0, players = 0;
  SlbCounts(lobby, leaving, &freePublic, &players);
  char text[16];
  std::snprintf(text, sizeof text, "%u", freePublic);
  GalaxyLobbyRecord_SetDataValue(r, NameHash_Compute("FreePublicSlots"), text);
  std::snprintf(text, sizeof text, "%u", players);
  GalaxyLobbyRecord_SetDataValue(r, NameHash_Compute("NumPlayers"), text);
}

// ---- data

bool LobbyData_ParseHexByte(const char* text, uint8_t* out) {
  // The output byte is written only on success. "0x1F" gives 1 * 16 + 15 = 31, while a bare "0x"
  // fails because the prefix leaves no digits.
  if (!text || !*text) return false;
  while (*text == ' ' || *text == '\t') ++text;
  if (*text == '-') return false;
  if (*text == '+') ++text;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
  uint32_t value = 0, digits = 0;
  for (;; ++text, ++digits) {
    const char c = *text;
    uint32_t d;
    if (c >= '0' && c <= '9') d = uint32_t(c - '0');
    else if (c >= 'a' && c <= 'f') d = uint32_t(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') d = uint32_t(c - 'A' + 10);
    else break;
    value = value * 16 + d;
    // Tested after each digit, so the value is at most 255 before the next step and can't wrap.
    // The limit is on the value, not on the digit count: "0001F" is still 31.
    if (value > 0xFF) return false;
  }
  while (*text == ' ' || *text == '\t') ++text;
  if (*text || digits == 0) return false;
  *out = uint8_t(value);
  return true;
}

// Keys may come in any order and unknown ones are ignored; if a key is repeated, the later value
// wins. The entry is reset first and may be partly filled when false is returned.
bool StoreLobby_FillEntry(const GalaxyLobbySearchResult& result, LobbySearchEntry* e) {
  *e = LobbySearchEntry{};
  e->lobbyId = result.lobbyId;
  e->hostId = result.hostId;
  const uint32_t hPrivate = NameHash_Compute("PrivateSlots"), hMax = NameHash_Compute("MaxPlayers"),
                 hNum = NameHash_Compute("NumPlayers"), hPass = NameHash_Compute("Passworded"),
                 hBlob = NameHash_Compute("Binary Blob");
  for (uint32_t i = 0; i < result.dataCount; ++i) {
    const LobbyDataEntry& d = result.data[i];
    char value[kLobbyDataValueBytes];
    std::memcpy(value, d.value, sizeof value);
    // Forces an end on a value that fills its whole buffer, since the parsing and strlen below
    // rely on one.
    value[sizeof value - 1] = 0;
    const uint32_t h = NameHash_Compute(d.key);
    if (h == hPrivate) e->privateSlots = uint32_t(SlbParseInt(value));
    else if (h == hMax) e->capacity = uint32_t(SlbParseInt(value));
    else if (h == hNum) e->playerCount = uint32_t(SlbParseInt(value));
    else if (h == hPass) e->passworded = SlbParseInt(value) == 1;
    else if (h == hBlob) {
      // A blob with any bad digit is taken as none.
      bool ok = std::strlen(value) == 64;
      // Two characters make one byte, so the 64 characters fill the 32-byte blob; the loop stops
      // at the first pair that doesn't parse.
      for (uint32_t b = 0; ok && b < 32; ++b) {
        const char pair[3] = {value[2 * b], value[2 * b + 1], 0};
        ok = LobbyData_ParseHexByte(pair, &e->blob[b]);
      }
      // Bytes decoded before the bad pair are already in the entry, so the whole blob is cleared.
      if (!ok) std::memset(e->blob, 0, sizeof e->blob);
    } else if (std::strncmp(d.key, "Attribute", 9) == 0 && d.key[9] == ' ') {
      char index[8] = {};
      // Copies what follows "Attribute " into a zeroed buffer one byte longer than the copy, so
      // the number always ends. "Attribute 3" sets attributes[3]; an index above 4 is dropped.
      std::memcpy(index, d.key + 10, 7);
      char* end = nullptr;
      const unsigned long n = std::strtoul(index, &end, 10);
      if (end != index && n <= 4) e->attributes[n] = SlbParseInt(value);
    }
  }
  for (uint32_t i = 0; i < kLobbyDescriptionChars && result.description[i]; ++i) e->name[i] = result.description[i];
  e->ranked = LobbySystem_Get().ranked;
  // This also catches negative text: "-1" becomes 4294967295 when stored unsigned and fails the
  // limit of 16.
  if (e->playerCount > 16 || e->capacity < 1 || e->capacity > 16 || e->capacity < e->playerCount) return false;
  if (e->privateSlots > e->capacity) e->privateSlots = e->capacity;
  return true;
}

// ---- the backend

void StoreLobbyBackend::LeaveStoreLobby() {
  // A key of -1 means no store lobby, which makes a repeated call harmless. The key is cleared
  // after the leave because that call works on the current lobby.
  if (!Galaxy_State().initialised || Galaxy_CurrentLobbyKey() == -1) return;
  Galaxy_LeaveCurrentLobby();
  Galaxy_CurrentLobbyKey() = -1;
}

void StoreLobbyBackend::OnLobbyLeft() {
  if (Galaxy_State().initialised) LeaveStoreLobby();
  // The next lobby publishes its host again.
  hostDataPublished = false;
  uploadStep = 0;
}

void StoreLobbyBackend::Update() {
  LobbySystem& s = LobbySystem_Get();
  GalaxyLobbyRecord* r = SlbCurrent();
  if (Galaxy_State().initialised && s.lobby && r && r->state == 4) {
    if (s.state >= 7 && s.state <= 9) {
      // Clearing the flag in these states makes the owner publish its host again once the lobby
      // system has moved on.
      hostDataPublished = false;
    } else if (GalaxyLobbyRecord_IsOwner(r)) {
      // Published again when the lobby's host changes (a migration).
      LobbyPlayer* host = Lobby_GetHostPlayer();
      const uint64_t hostId = host ? LobbyIdentity_UserId(host->info.identity) : 0;
      if (host && (!hostDataPublished || hostId != publishedHostId)) {
        // The flag takes the result of the write, so a failed attempt is repeated on the next
        // Update. The id is remembered only after a success.
        hostDataPublished = GalaxyLobbyRecord_SetHostInfo(r, host->info.name, hostId);
        publishedHostId = hostDataPublished ? hostId : 0;
        StoreLobby_PublishCounts(s.lobby, nullptr);
      }
    }
  }
  StoreJoinRequest& join = Galaxy_JoinRequest();
  if (Galaxy_State().initialised && join.pending) {
    // A join from outside the menus begins: no game starts before the
    // link that carries it has been started.
    NetLink_State().startState = 0;
    // The running search is stopped and the sort order reset to 0, 1, 2 and so on, so that row 0
    // leads to results[0], where the invited lobby is placed below.
    Galaxy_CancelLobbySearch();
    for (uint32_t i = 0; i < kLobbySearchResults; ++i) s.sorted[i] = uint16_t(i);
    s.invitePending = true;
    // The request stays pending until the result array exists, so these steps run again on each
    // Update until then.
    if (!s.initialised || !s.results) return;
    s.results[0] = LobbySearchEntry{};
    s.results[0].lobbyId = join.lobbyId;
    s.resultCount = 1;
    join.pending = false;
  }
}

Lobby* StoreLobbyBackend::CreateLobby(uint32_t maxPlayers, uint32_t privateSlots, const uint8_t* settings52,
                                      uint8_t allowJoinInProgress) {
  return new StoreLobby(maxPlayers, privateSlots, settings52, allowJoinInProgress);
}

void StoreLobbyBackend::CreateStoreLobby(bool create) {
  Lobby* lobby = LobbySystem_Get().lobby;
  if (!create || !lobby) return;
  LobbyDataEntry list[13];
  SlbAttributes(lobby, list);
  uint32_t freePublic = 0, players = 0;
  SlbCounts(lobby, nullptr, &freePublic, &players);
  SlbEntry(&list[5], "MaxPlayers", lobby->data.maxPlayers);
  SlbEntry(&list[6], "NumPlayers", players);
  SlbEntry(&list[7], "LobbyType", 0);
  SlbEntry(&list[8], "FreePublicSlots", freePublic);
  SlbEntry(&list[9], "PrivateSlots", lobby->data.privateSlots);
  SlbEntry(&list[10], "Hidden", 0);
  LobbyDataEntry_SetKey(&list[11], "Binary Blob");
  LobbyDataEntry_SetHexValue(&list[11], LobbyData_Blob(lobby->data));
  SlbEntry(&list[12], "Passworded", LobbySystem_Get().password[0] ? 1 : 0);
  // Each entry goes in at the front: the list holds them in reverse order.
  LobbyDataEntry reversed[13];
  // The last entry moves to the front: reversed[0] is list[12], "Passworded", and reversed[12] is
  // list[0], "Attribute 0".
  for (uint32_t i = 0; i < 13; ++i) reversed[i] = list[12 - i];
  // The old lobby has to be left before the key is overwritten; afterwards its key would be lost
  // and it could no longer be left.
  LeaveStoreLobby();
  Galaxy_CurrentLobbyKey() = Galaxy_CreateLobby(reversed, 13, lobby->data.maxPlayers);
  SlbAdmitLobbyMembers();
}

// A member that lost its host hosts the store lobby it is already in.
void StoreLobbyBackend::MigrationHost(bool becomingHost) {
  if (becomingHost) SlbAdmitLobbyMembers();
}

bool StoreLobbyBackend::UpdateMaxMembers() {
  if (!SlbHosting()) return true;
  GalaxyLobbyRecord* r = SlbCurrent();
  PlatStore::IMatchmaking* mm = SlbMatchmaking();
  Lobby* lobby = LobbySystem_Get().lobby;
  // False means the store lobby isn't ready for the new limit. A machine that isn't hosting has
  // nothing to set and has already returned true.
  if (!r || r->state != 4 || !mm || !lobby) return false;
  mm->SetMaxNumLobbyMembers(r->lobbyId, lobby->data.maxPlayers);
  return true;
}

bool StoreLobbyBackend::WriteHidden(uint32_t value) {
  GalaxyLobbyRecord* r = SlbCurrent();
  LobbySystem& s = LobbySystem_Get();
  if (!Galaxy_State().initialised || !r || r->state != 4 || !GalaxyLobbyRecord_IsOwner(r)) return true;
  const bool joinInProgress = s.lobby && s.lobby->data.allowJoinInProgress;
  // An unranked lobby that allows joining in progress keeps its "Hidden" value, so hiding it has
  // no effect. The result is true even when nothing is written.
  if (joinInProgress && !s.ranked) return true;
  GalaxyLobbyRecord_SetDataValue(r, NameHash_Compute("Hidden"), value ? "1" : "0");
  return true;
}

// No work is done here: after a reset, two calls return false and the third returns true and
// starts the cycle again.
bool StoreLobbyBackend::PollScoreUpload() {
  if (uploadStep == 0) {
    uploadStep = 1;
    return false;
  }
  if (uploadStep == 1) {
    uploadStep = 2;
    return false;
  }
  uploadStep = 0;
  return true;
}

void StoreLobbyBackend::StartSearch(uint32_t mask) {
  kindMask = mask;
  accepted = 0;
  processed = 0;
  // A pass of 32 means finished. Without bit 0 in the mask no store search starts, and
  // UpdateSearch returns true at once.
  pass = 32;
  if (!(mask & 1)) return;
  pass = 1;
  LobbySystem& s = LobbySystem_Get();
  // The two extra places are for the "FreePublicSlots" and "Hidden" filters, which are added after
  // the criteria whatever their number.
  GalaxyLobbyFilter filters[kLobbySearchCriteria + 2];
  uint32_t n = 0;
  for (uint32_t i = 0; i < s.criteriaCount && i < kLobbySearchCriteria; ++i) {
    const LobbySearchCriterion& c = s.criteria[i];
    std::snprintf(filters[n].key, sizeof filters[n].key, "Attribute %u", c.attribute);
    filters[n].value = c.value;
    // Translates between two numberings: criterion code 1 becomes comparison 2, code 2 becomes 1,
    // 3 stays 3, and any other code becomes 0.
    filters[n].comparison = c.code == 1 ? 2 : c.code == 2 ? 1 : c.code == 3 ? 3 : 0;
    ++n;
  }
  std::snprintf(filters[n].key, sizeof filters[n].key, "FreePublicSlots");
  filters[n].value = 1;
  filters[n++].comparison = 2;
  std::snprintf(filters[n].key, sizeof filters[n].key, "Hidden");
  filters[n].value = 0;
  filters[n++].comparison = 0;
  static const char* const kKeys[] = {"Attribute 0", "Attribute 1", "Attribute 2", "Attribute 3",
                                      "Attribute 4", "MaxPlayers",  "NumPlayers",  "PrivateSlots",
                                      "Hidden",      "Binary Blob", "Passworded"};
  // The 11 is the length of kKeys and has to change with it. A value that StoreLobby_FillEntry
  // reads should have its key in that list.
  Galaxy_StartLobbySearch(filters, n, kKeys, 11);
}

void StoreLobbyBackend::StopSearch() {
  kindMask = 0;
  pass = 32;
  Galaxy_CancelLobbySearch();
  processed = 0;
  LobbySystem_Get().resultCount = 0;
}

bool StoreLobbyBackend::UpdateSearch() {
  if (pass > 31) return true;
  GalaxyLobbySearch& g = Galaxy_LobbySearch();
  if (g.searchState != 2) return false;
  LobbySystem& s = LobbySystem_Get();
  if (!s.results) return true;
  // While the search is still running the range is empty, so results are taken over only once it
  // has ended, and never beyond the size of the result array.
  const uint32_t end = g.searching ? processed : (g.resultCount < kGalaxySearchResults ? g.resultCount : kGalaxySearchResults);
  GalaxyLobbyRecord* own = SlbCurrent();
  for (uint32_t i = processed; i < end && g.results; ++i) {
    const GalaxyLobbySearchResult& res = g.results[i];
    if (own && own->state == 4 && own->lobbyId == res.lobbyId) continue;
    if (!res.dataReceived) continue;
    // The entry is filled in place, and accepted advances only when it passes every test, so a
    // rejected lobby is overwritten by the next one. Stopping at kLobbySearchResults keeps this
    // index in range.
    LobbySearchEntry* e = &s.results[accepted];
    if (!StoreLobby_FillEntry(res, e)) continue;
    if (s.callbacks.filter && !s.callbacks.filter(e)) continue;
    ++accepted;
    s.resultCount = accepted;
    if (accepted == kLobbySearchResults) {
      Galaxy_CancelLobbySearch();
      pass = 32;
      return true;
    }
  }
  processed = end;
  if (!g.searching) {
    processed = 0;
    Galaxy_CancelLobbySearch();
    // This call still returns false; the next one sees the pass of 32 and reports the end.
    pass = 32;
  }
  return false;
}

// Each store lobby found gets the store's ping to it: the measured
// milliseconds (at most 32767), or the store's own code while it measures
// (-2 and -3: not yet); a lobby the store cannot ping keeps what it had.
bool StoreLobbyBackend::MeasurePings() {
  pingsMeasured = true;
  LobbySystem& s = LobbySystem_Get();
  PlatStore::INetworking* net = Galaxy_State().initialised ? PlatStore::Networking() : nullptr;
  if (!s.results || !net) return true;
  for (uint32_t i = 0; i < s.resultCount && i < kLobbySearchResults; ++i) {
    LobbySearchEntry& e = s.results[i];
    if (e.directAddress || e.lobbyId == 0) continue;
    const int32_t ping = net->GetPingWith(e.lobbyId);
    // The cap keeps a long ping from turning negative as a signed 16-bit number: 40000 is stored
    // as 32767. The code -2 is stored as 65534, so a reader has to take the field as signed to
    // recognise it.
    if (ping != -1) e.ping = uint16_t(int16_t(ping > 32767 ? 32767 : ping));
  }
  return true;
}

void StoreLobbyBackend::LocalUserName(char16_t* out, uint32_t capacity) {
  if (!out || !capacity) return;
  uint32_t i = 0;
  // Stops one short of the capacity to leave room for the terminator: a capacity of 4 takes at
  // most 3 characters.
  for (; i + 1 < capacity && Galaxy_State().personaName[i]; ++i) out[i] = Galaxy_State().personaName[i];
  out[i] = 0;
}

// Meant to be called repeatedly until the address is known. The first call for a store lobby
// starts the join, and later calls follow its record. False covers both waiting and failure; on a
// failed join Lobby_Leave has been called as well. An entry with a direct address is answered at
// once.
bool StoreLobbyBackend::JoinSearchResult(uint32_t index, NetAddress* address, uint32_t* ports) {
  LobbySystem& s = LobbySystem_Get();
  if (!s.results || index >= s.resultCount) return false;
  const LobbySearchEntry& e = s.results[index];
  s.connectedToDedicatedServer = e.directAddress != 0;
  if (e.directAddress) {
    *address = e.address;
    *ports = uint32_t(e.port) | (uint32_t(e.port) << 16);
    return true;
  }
  GalaxyLobbyRecord* r = SlbCurrent();
  if (!r) {
    static const char* const kKeys[] = {"Attribute 0", "Attribute 1",     "Attribute 2",  "Attribute 3", "Attribute 4",
                                        "MaxPlayers",  "NumPlayers", "FreePublicSlots", "PrivateSlots", "Hidden"};
    Galaxy_CurrentLobbyKey() = Galaxy_JoinLobby(e.lobbyId, kKeys, 10);
    if (Galaxy_CurrentLobbyKey() == -1) {
      Lobby_Leave(1);
      *address = NetAddress{};
      *ports = 0;
    }
    // Even a join that started well returns false here, as the host can't be read before the
    // record reaches state 4.
    return false;
  }
  if (r->state == 3) {
    Lobby_Leave(r->enterResult == 1 ? 25 : r->enterResult == 2 ? 8 : 1);
    *address = NetAddress{};
    *ports = 0;
    return false;
  }
  if (r->state != 4) return false;
  uint64_t host = 0;
  if (PlatStore::IMatchmaking* mm = SlbMatchmaking()) {
    char text[kLobbyDataValueBytes];
    // "HostID" is not among the keys given to Galaxy_JoinLobby, so it is asked of the store
    // directly. Text that doesn't parse counts as no host.
    mm->GetLobbyData(r->lobbyId, "HostID", text, sizeof text);
    if (!Galaxy_ParseUInt64(text, &host, true)) host = 0;
  }
  // The lobby's text names the host: only one of its members is taken.
  if (host && !Galaxy_IsCurrentLobbyMember(host)) {
    Console_PrintfNarrow("Lobby: the store lobby names a host that is not among its members");
    host = 0;
  }
  // The record stays in state 4, so the next call reads "HostID" again and can pick up a host that
  // is published or joins later.
  if (!host) return false;
  *address = NetAddress{};
  address->peerId = host;
  address->hasPeerId = 1;
  *ports = kStoreLobbyPorts;
  return true;
}

bool StoreLobbyBackend::FormatHostAddress() {
  if (SlbHosting()) return true;
  LobbySystem& s = LobbySystem_Get();
  GalaxyLobbyRecord* r = SlbCurrent();
  LobbyPlayer* host = Lobby_GetHostPlayer();
  NetTransportService* t = NetTransportService_Get();
  // Returns true with the text left as it was when there is nothing to format, so the result
  // doesn't tell whether an address was written.
  if (!r || r->state != 4 || !host || !t) return true;
  NetAddress a;
  a.peerId = LobbyIdentity_UserId(host->info.identity);
  a.hasPeerId = 1;
  const char* text = t->AddressToText(a, 0);
  if (text) Utf8_ToWide(text, s.hostAddressText, 41);
  s.hostAddressText[40] = 0;
  return true;
}

// The address comes from the best-rated member in the local player list, not from the store
// lobby's "HostID" that JoinSearchResult uses. False when that list is empty or the record isn't
// in state 4.
bool StoreLobbyBackend::GetHostAddress(NetAddress* address, uint32_t* ports) {
  GalaxyLobbyRecord* r = SlbCurrent();
  LobbyPlayer* best = SlbBestHost();
  if (!r || r->state != 4 || !best) return false;
  *address = NetAddress{};
  address->peerId = LobbyIdentity_UserId(best->info.identity);
  address->hasPeerId = 1;
  *ports = kStoreLobbyPorts;
  return true;
}

void StoreLobbyBackend::SetJoinable(bool joinable) {
  GalaxyLobbyRecord* r = SlbCurrent();
  PlatStore::IMatchmaking* mm = SlbMatchmaking();
  if (r && r->state == 4 && mm) mm->SetLobbyJoinable(r->lobbyId, joinable);
}

uint64_t StoreLobbyBackend::CurrentLobbyId() {
  GalaxyLobbyRecord* r = SlbCurrent();
  return r && r->state == 4 ? r->lobbyId : 0;
}

bool StoreLobbyBackend::ShowInviteOverlay() {
  char text[40];
  // The longest 64-bit id has 20 digits, so with the 9-character prefix and the terminator the
  // text needs 30 of the 40 bytes.
  std::snprintf(text, sizeof text, "+connect_%llu", static_cast<unsigned long long>(CurrentLobbyId()));
  if (PlatStore::IFriends* f = Galaxy_State().initialised ? PlatStore::Friends() : nullptr)
    f->ShowOverlayInviteDialog(text);
  return true;
}

uint32_t StoreLobbyBackend::LobbyIdHash() {
  // Without a record the result is this fixed value. A record that isn't yet in state 4 is hashed
  // with an id of 0.
  if (!SlbCurrent()) return 0xFFFFFFFFu;
  const uint64_t id = CurrentLobbyId();
  uint32_t h = 0x9E3779B9u;
  // Bytes are taken from the lowest up by shifting, so the result doesn't depend on the machine's
  // byte order; the 32-bit product is meant to wrap.
  for (int i = 0; i < 8; ++i) h = h * 31 + uint8_t(id >> (8 * i));
  return h;
}
