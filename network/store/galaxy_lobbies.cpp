/*
 * Creates, joins, searches and leaves store lobbies, and keeps a linked list of records for those
 * this process is in or trying to enter. A record's state goes from 1 (creating) or 2 (joining) to
 * 4 (in the lobby) or 3 (failed), driven by store callbacks that reach its own listener. One
 * shared listener object serves the single search in g_search and lobbies the store has closed or
 * left. Galaxy_CreateLobbyListeners must run before a search, or its answers reach nobody.
 */
#include "network/store/galaxy_lobbies.h"

#include <cstdio>
#include <cstring>

#include "foundation/text/name_hash.h"
#include "foundation/text/utf8.h"
#include "foundation/time/clock.h"
#include "network/lobby/lobby_system.h"
#include "network/store/galaxy_platform.h"
#include "network/store/store_peers.h"
#include "platform/store.h"

namespace {
GalaxyLobbyRecord* g_records = nullptr;
uint32_t g_recordCount = 0;
// Keys count up from 0 and are not handed out again, so a key kept after its record is gone finds
// nothing. -1 stands for no lobby.
int32_t g_nextKey = 0;
int32_t g_currentKey = -1;
GalaxyLobbySearch g_search;
GalaxyLobbyListeners* g_listeners = nullptr;
// Replaces the frame clock for timing searches when set; null goes back to the frame clock's real
// time.
double (*g_glClock)() = nullptr;

double GlNow() { return g_glClock ? g_glClock() : double(FrameClock_Get().realTotal); }
uint32_t GlFrame() { return FrameClock_Get().frameCounter; }

// Null until the platform is initialised, so each caller tests the result before using it.
PlatStore::IMatchmaking* GlMatchmaking() { return Galaxy_State().initialised ? PlatStore::Matchmaking() : nullptr; }
PlatStore::IListenerRegistrar* GlRegistrar() {
  return Galaxy_State().initialised ? PlatStore::ListenerRegistrar() : nullptr;
}

// Cuts text to fit and terminates it; a null text becomes an empty one.
void GlCopy(char* out, uint32_t size, const char* text) {
  std::snprintf(out, size, "%s", text ? text : "");
}

void GlSetPresence(uint64_t lobbyId) {
  PlatStore::IFriends* f = Galaxy_State().initialised ? PlatStore::Friends() : nullptr;
  if (!f) return;
  char text[40] = {};
  // Lobby 123 gives "+connect_123", and id 0 leaves the text empty, which is how leaving clears
  // the entry. The longest id has 20 digits, so 30 of the 40 bytes are needed at most.
  if (lobbyId) std::snprintf(text, sizeof text, "+connect_%llu", static_cast<unsigned long long>(lobbyId));
  f->SetRichPresence("connect", text);
}

// Pairs with GlReleaseMembers, which GlDestroy calls when the lobby is left. Ids of 0 are passed
// over in both.
void GlAcquireMembers(uint64_t lobbyId) {
  PlatStore::IMatchmaking* mm = GlMatchmaking();
  if (!mm) return;
  const uint32_t n = mm->GetNumLobbyMembers(lobbyId);
  for (uint32_t i = 0; i < n; ++i)
    if (uint64_t m = mm->GetLobbyMemberByIndex(lobbyId, i)) StorePeer_Acquire(m, false);
}

void GlReleaseMembers(uint64_t lobbyId) {
  PlatStore::IMatchmaking* mm = GlMatchmaking();
  if (!mm) return;
  const uint32_t n = mm->GetNumLobbyMembers(lobbyId);
  for (uint32_t i = 0; i < n; ++i)
    if (uint64_t m = mm->GetLobbyMemberByIndex(lobbyId, i)) StorePeer_Release(m, false);
}

// Refuses a record that is not in state 4, so callers must set the state before publishing.
bool GlPublish(GalaxyLobbyRecord* r, const char* key, const char* value) {
  PlatStore::IMatchmaking* mm = GlMatchmaking();
  return mm && r && r->state == 4 && mm->SetLobbyData(r->lobbyId, key, value);
}

// Walks the whole result array rather than resultCount entries, so the freeing does not hang on
// how far the list was filled. The pointers are nulled, which makes a second call do nothing.
void GlFreeResults() {
  if (g_search.results)
    for (uint32_t i = 0; i < kGalaxySearchResults; ++i) delete[] g_search.results[i].data;
  delete[] g_search.results;
  g_search.results = nullptr;
  delete[] g_search.fetchKeys;
  g_search.fetchKeys = nullptr;
  g_search.fetchKeyCount = 0;
  g_search.resultCount = 0;
}

// Keeps lobbies this user owns out of the search results.
bool GlOwnedHere(uint64_t lobbyId) {
  for (GalaxyLobbyRecord* r = g_records; r; r = r->next)
    if (r->state == 4 && r->lobbyId == lobbyId && GalaxyLobbyRecord_IsOwner(r)) return true;
  return false;
}

// A search result's data, read from the store's copy of the lobby.
void GlFillResult(GalaxyLobbySearchResult* res) {
  PlatStore::IMatchmaking* mm = GlMatchmaking();
  if (!mm) return;
  // Marks the answer as in, which GlOnLobbyData counts on to see that the search is complete.
  // Without matchmaking the mark stays unset.
  res->dataReceived = 1;
  // The same lobby can report more than once, so the data of an earlier fill is freed first.
  delete[] res->data;
  // Entries run parallel to fetchKeys, which is stored in reverse: a search asking for a, b, c
  // yields data for c, b, a.
  res->data = g_search.fetchKeyCount ? new LobbyDataEntry[g_search.fetchKeyCount] : nullptr;
  res->dataCount = g_search.fetchKeyCount;
  char value[kLobbyDataValueBytes];
  for (uint32_t i = 0; i < g_search.fetchKeyCount; ++i) {
    LobbyDataEntry_SetKey(&res->data[i], g_search.fetchKeys[i]);
    mm->GetLobbyData(res->lobbyId, g_search.fetchKeys[i], value, sizeof value);
    LobbyDataEntry_SetValue(&res->data[i], value);
  }
  mm->GetLobbyData(res->lobbyId, "HostName", value, sizeof value);
  Utf8_ToWide(value, res->hostName, 64);
  res->hostName[63] = 0;
  mm->GetLobbyData(res->lobbyId, "Description", value, sizeof value);
  Utf8_ToWide(value, res->description, 64);
  res->description[63] = 0;
  mm->GetLobbyData(res->lobbyId, "HostID", value, sizeof value);
  uint64_t host = 0;
  // A missing or unreadable HostID leaves the host as 0.
  if (!Galaxy_ParseUInt64(value, &host, true)) host = 0;
  res->hostId = host;
}

void GlOnLobbyData(uint64_t lobbyId) {
  if (!g_search.searching || g_search.searchState != 2 || !g_search.results) return;
  GalaxyLobbySearchResult* found = nullptr;
  for (uint32_t i = 0; i < g_search.resultCount; ++i)
    if (g_search.results[i].lobbyId == lobbyId) found = &g_search.results[i];
  if (!found) {
    // The store's news of a lobby the search does not list: a member's
    // own lobby changing. Only a search that waits for nothing ends here.
    bool waiting = false;
    for (uint32_t i = 0; i < g_search.resultCount; ++i) waiting = waiting || !g_search.results[i].dataReceived;
    if (!waiting) g_search.searching = false;
    return;
  }
  GlFillResult(found);
  // The search ends only once each listed lobby has answered; with 3 results, the first two
  // answers return here.
  for (uint32_t i = 0; i < g_search.resultCount; ++i)
    if (!g_search.results[i].dataReceived) return;
  g_search.searching = false;
}
}  // namespace

// Listeners of one record: created, entered and member news.
class GalaxyRecordListener final : public PlatStore::LobbyCreatedListener,
                                   public PlatStore::LobbyEnteredListener,
                                   public PlatStore::LobbyMemberStateListener {
 public:
  explicit GalaxyRecordListener(GalaxyLobbyRecord* r) : record(r) {}
  void OnLobbyCreated(uint64_t lobbyId, uint32_t result) override {
    GalaxyLobbyRecord* r = record;
    // Only a record with a creation under way takes this news.
    if (r->state != 1) return;
    if (result != 0) {
      r->state = 3;
    } else {
      r->lobbyId = lobbyId;
      r->enteredFrame = GlFrame();
      // The state must be 4 before the lines below, as GlPublish and GalaxyLobbyRecord_IsOwner
      // both refuse any other.
      r->state = 4;
      for (uint32_t i = 0; i < r->dataCount; ++i) GlPublish(r, r->data[i].key, r->data[i].value);
      if (GalaxyLobbyRecord_IsOwner(r)) {
        PlatStore::IUser* u = PlatStore::User();
        GalaxyLobbyRecord_SetHostInfo(r, Galaxy_State().personaName, u ? u->GetUserId() : 0);
      }
      // The creator acquires its own id here; a joiner gets it with the other members through
      // GlAcquireMembers. Both are released by GlReleaseMembers on leaving.
      if (PlatStore::IUser* u = PlatStore::User()) StorePeer_Acquire(u->GetUserId(), false);
      GlSetPresence(lobbyId);
    }
    Unregister(PlatStore::kListenerLobbyCreated);
  }
  void OnLobbyEntered(uint64_t lobbyId, uint32_t result) override {
    GalaxyLobbyRecord* r = record;
    // The creator's own entry arrives too; a record that is not joining
    // ignores it.
    if (r->state != 2 || r->lobbyId != lobbyId) return;
    r->enterResult = result;
    if (result != 0 || !GlMatchmaking()) {
      r->state = 3;
    } else {
      r->enteredFrame = GlFrame();
      r->state = 4;
      GlAcquireMembers(lobbyId);
      GlSetPresence(lobbyId);
    }
    // Entry news is wanted once, so the listener is dropped after success and failure alike.
    // Member news stays registered until GlDestroy.
    Unregister(PlatStore::kListenerLobbyEntered);
  }
  void OnLobbyMemberStateChanged(uint64_t lobbyId, uint64_t memberId, uint32_t change) override {
    GalaxyLobbyRecord* r = record;
    // News in the very frame of entry is skipped: on the joining path GlAcquireMembers has already
    // taken the members present.
    if (r->state != 4 || r->lobbyId != lobbyId || r->enteredFrame == GlFrame()) return;
    // Only the lowest bit of the change tells arrival from departure: 1 takes one of the two
    // branches below, 2 or 4 releases the member.
    if (!(change & 1)) StorePeer_Release(memberId, false);
    else if (GalaxyLobbyRecord_IsOwner(r)) StorePeer_ActivateMember(memberId, true);
    else StorePeer_Acquire(memberId, false);
  }
  void Register(uint32_t type) {
    PlatStore::IListenerRegistrar* reg = GlRegistrar();
    if (reg) reg->Register(type, As(type));
  }
  void Unregister(uint32_t type) {
    PlatStore::IListenerRegistrar* reg = GlRegistrar();
    if (reg) reg->Unregister(type, As(type));
  }
  // Each listener base sits at its own address within this object, so the pointer has to match the
  // type. Register and Unregister both come through here and thereby name the same pointer.
  PlatStore::Listener* As(uint32_t type) {
    if (type == PlatStore::kListenerLobbyCreated) return static_cast<PlatStore::LobbyCreatedListener*>(this);
    if (type == PlatStore::kListenerLobbyEntered) return static_cast<PlatStore::LobbyEnteredListener*>(this);
    return static_cast<PlatStore::LobbyMemberStateListener*>(this);
  }
  // Not owned. The record owns this listener, and GlDestroy deletes the listener before the
  // record.
  GalaxyLobbyRecord* record;
};

// The process-wide listeners: lobby list, data, data retrieved and left.
class GalaxyLobbyListeners final : public PlatStore::LobbyListListener,
                                   public PlatStore::LobbyDataListener,
                                   public PlatStore::LobbyDataRetrieveListener,
                                   public PlatStore::LobbyLeftListener {
 public:
  void OnLobbyList(uint32_t count, bool ioFailure) override {
    PlatStore::IMatchmaking* mm = GlMatchmaking();
    if (!g_search.results || !mm) return;
    if (ioFailure) {
      g_search.searching = false;
      return;
    }
    // The store may report more lobbies than the result array holds; the surplus is ignored.
    const uint32_t n = count < kGalaxySearchResults ? count : kGalaxySearchResults;
    uint32_t counted = 0;
    for (uint32_t i = 0; i < n; ++i) {
      const uint64_t id = mm->GetLobbyByIndex(i);
      if (!id || GlOwnedHere(id)) continue;
      // Skipped lobbies leave no gaps: if the second of three ids is owned here, the third lands
      // in slot 1 and resultCount becomes 2.
      GalaxyLobbySearchResult& res = g_search.results[counted];
      delete[] res.data;
      res = GalaxyLobbySearchResult{};
      res.lobbyId = id;
      ++counted;
      // The list brings ids only; the data comes later through the data callbacks and
      // GlOnLobbyData.
      mm->RequestLobbyData(id);
    }
    g_search.resultCount = counted;
    // With nothing listed no data callback would come to end the search, so it ends here.
    if (counted == 0) g_search.searching = false;
  }
  void OnLobbyDataUpdated(uint64_t lobbyId, uint64_t memberId) override {
    // Only news with member id 0 concerns the lobby's own data.
    if (memberId == 0) GlOnLobbyData(lobbyId);
  }
  void OnLobbyDataRetrieveSuccess(uint64_t lobbyId) override { GlOnLobbyData(lobbyId); }
  void OnLobbyDataRetrieveFailure(uint64_t, uint32_t) override {}
  void OnLobbyLeft(uint64_t lobbyId, uint32_t reason) override {
    bool ours = false;
    // Galaxy_LeaveCurrentLobby unlinks the record before leaving the lobby, so news of a departure
    // made that way finds no record and does not call Lobby_Leave again.
    for (GalaxyLobbyRecord* r = g_records; r; r = r->next) ours = ours || (r->state == 4 && r->lobbyId == lobbyId);
    LobbySystem& s = LobbySystem_Get();
    if (!ours || !s.initialised || s.state == 0 || s.state == 19) return;
    Lobby_Leave(reason == 1 ? 27 : reason == 2 ? 2 : reason == 3 ? 16 : 1);
  }
  // Registers or unregisters all four roles. The two arrays are matched by index, so a change to
  // one needs the same change in the other.
  void Each(bool add) {
    PlatStore::IListenerRegistrar* reg = GlRegistrar();
    if (!reg) return;
    PlatStore::Listener* ls[4] = {static_cast<PlatStore::LobbyListListener*>(this),
                                  static_cast<PlatStore::LobbyDataListener*>(this),
                                  static_cast<PlatStore::LobbyDataRetrieveListener*>(this),
                                  static_cast<PlatStore::LobbyLeftListener*>(this)};
    const uint32_t types[4] = {PlatStore::kListenerLobbyList, PlatStore::kListenerLobbyData,
                               PlatStore::kListenerLobbyDataRetrieved, PlatStore::kListenerLobbyLeft};
    for (int i = 0; i < 4; ++i) add ? reg->Register(types[i], ls[i]) : reg->Unregister(types[i], ls[i]);
  }
};

void LobbyDataEntry_SetKey(LobbyDataEntry* e, const char* key) {
  GlCopy(e->key, sizeof e->key, key);
  // The hash is taken from the stored key, after any cutting, so that it agrees with the text that
  // is published.
  e->keyHash = NameHash_Compute(e->key);
}
void LobbyDataEntry_SetValue(LobbyDataEntry* e, const char* value) { GlCopy(e->value, sizeof e->value, value); }
// Turns 32 bytes into 64 lowercase hex digits, so 0x0a, 0xff start the text as "0aff". Each step
// writes two digits and a terminator that the next step overwrites.
void LobbyDataEntry_SetHexValue(LobbyDataEntry* e, const uint8_t* bytes) {
  for (uint32_t i = 0; i < 32; ++i) std::snprintf(e->value + 2 * i, 3, "%02x", bytes[i]);
  e->value[64] = 0;
}

GalaxyLobbySearch& Galaxy_LobbySearch() { return g_search; }
GalaxyLobbyRecord* Galaxy_LobbyRecords() { return g_records; }
// Handed out by reference so that the caller picks the current lobby; creating or joining one does
// not set it here.
int32_t& Galaxy_CurrentLobbyKey() { return g_currentKey; }
void Galaxy_SetLobbyClock(double (*seconds)()) { g_glClock = seconds; }

namespace {
// Links a new record at the head of the list and registers it for member news for its whole life.
// Created and entered news are registered only while an attempt is pending.
GalaxyLobbyRecord* GlNewRecord() {
  GalaxyLobbyRecord* r = new GalaxyLobbyRecord;
  r->listener = new GalaxyRecordListener(r);
  r->listener->Register(PlatStore::kListenerMemberState);
  r->next = g_records;
  if (g_records) g_records->prev = r;
  g_records = r;
  ++g_recordCount;
  r->key = g_nextKey++;
  return r;
}

// Does not touch the list, so GlUnlink must come first. The listener is unregistered from all
// three types before it is deleted, or the store would be left calling a dead object.
void GlDestroy(GalaxyLobbyRecord* r) {
  if (r->listener) {
    r->listener->Unregister(PlatStore::kListenerMemberState);
    r->listener->Unregister(PlatStore::kListenerLobbyCreated);
    r->listener->Unregister(PlatStore::kListenerLobbyEntered);
    delete r->listener;
  }
  delete[] r->data;
  if (r->state == 4) {
    // The members are read from the store's list for this lobby, so they are released before
    // leaving it.
    GlReleaseMembers(r->lobbyId);
    if (PlatStore::IMatchmaking* mm = GlMatchmaking()) mm->LeaveLobby(r->lobbyId);
  }
  delete r;
}

void GlUnlink(GalaxyLobbyRecord* r) {
  // A record without a predecessor is the head, so the list start moves on instead.
  if (r->prev) r->prev->next = r->next;
  else g_records = r->next;
  if (r->next) r->next->prev = r->prev;
  --g_recordCount;
}

bool GlCanUse() {
  return Galaxy_State().initialised && PlatStore::User() && Galaxy_State().signedIn && PlatStore::User()->SignedIn();
}
}  // namespace

// Returns -1 only when no record was made. If the store refuses at once, the record stays listed
// in state 3 and its key is returned, so the caller learns of the failure from the state.
int32_t Galaxy_CreateLobby(const LobbyDataEntry* entries, uint32_t count, uint32_t maxMembers) {
  PlatStore::IMatchmaking* mm = GlMatchmaking();
  if (!GlCanUse() || !mm) return -1;
  GalaxyLobbyRecord* r = GlNewRecord();
  r->data = count ? new LobbyDataEntry[count] : nullptr;
  r->dataCount = count;
  for (uint32_t i = 0; i < count; ++i) {
    r->data[i] = entries[i];
    // The copied entries get forced terminators, and the hash is worked out again from the result
    // instead of being taken from the caller. They are published later, in OnLobbyCreated.
    r->data[i].key[kLobbyDataKeyBytes - 1] = 0;
    r->data[i].value[kLobbyDataValueBytes - 1] = 0;
    r->data[i].keyHash = NameHash_Compute(r->data[i].key);
  }
  mm->CreateLobby(LobbySystem_Get().showFriendsOnly ? 1 : 2, maxMembers, true, 4);
  if (PlatStore::GetError()) {
    r->state = 3;
  } else {
    r->listener->Register(PlatStore::kListenerLobbyCreated);
    r->state = 1;
  }
  return r->key;
}

int32_t Galaxy_JoinLobby(uint64_t lobbyId, const char* const* keyNames, uint32_t count) {
  PlatStore::IMatchmaking* mm = GlMatchmaking();
  if (!GlCanUse() || !mm) return -1;
  GalaxyLobbyRecord* r = GlNewRecord();
  r->data = count ? new LobbyDataEntry[count] : nullptr;
  r->dataCount = count;
  for (uint32_t i = 0; i < count; ++i) LobbyDataEntry_SetKey(&r->data[i], keyNames[i]);
  r->lobbyId = lobbyId;
  // OnLobbyEntered checks both state and lobby id, so these are set before the request goes out.
  r->state = 2;
  r->enterResult = 0;
  r->listener->Register(PlatStore::kListenerLobbyEntered);
  mm->JoinLobby(lobbyId);
  if (PlatStore::GetError()) {
    r->listener->Unregister(PlatStore::kListenerLobbyEntered);
    r->state = 3;
  }
  return r->key;
}

GalaxyLobbyRecord* Galaxy_FindLobby(int32_t key) {
  for (GalaxyLobbyRecord* r = g_records; r; r = r->next)
    if (r->key == key) return r;
  return nullptr;
}

// Does nothing when the current key matches no record. The key itself is left as it is.
void Galaxy_LeaveCurrentLobby() {
  GalaxyLobbyRecord* r = Galaxy_FindLobby(g_currentKey);
  if (!r) return;
  GlSetPresence(0);
  GlUnlink(r);
  GlDestroy(r);
}

// Asks the store for the owner on each call, so a change of owner is noticed without any stored
// flag.
bool GalaxyLobbyRecord_IsOwner(const GalaxyLobbyRecord* r) {
  PlatStore::IMatchmaking* mm = GlMatchmaking();
  PlatStore::IUser* u = Galaxy_State().initialised ? PlatStore::User() : nullptr;
  return r && r->state == 4 && mm && u && mm->GetLobbyOwner(r->lobbyId) == u->GetUserId();
}

bool GalaxyLobbyRecord_SetHostInfo(GalaxyLobbyRecord* r, const char16_t* name, uint64_t hostId) {
  if (!GalaxyLobbyRecord_IsOwner(r)) return false;
  char text[kLobbyDataValueBytes];
  Wide_ToUtf8(name, text, sizeof text);
  char id[20];
  // Sixteen digits padded with zeros: id 255 becomes 00000000000000ff. If publishing the name
  // fails, the id is not sent.
  std::snprintf(id, sizeof id, "%016llx", static_cast<unsigned long long>(hostId));
  return GlPublish(r, "HostName", text) && GlPublish(r, "HostID", id);
}

bool GalaxyLobbyRecord_SetDescription(GalaxyLobbyRecord* r, const char16_t* text) {
  if (!GalaxyLobbyRecord_IsOwner(r)) return false;
  char utf8[kLobbyDataValueBytes];
  Wide_ToUtf8(text, utf8, sizeof utf8);
  return GlPublish(r, "Description", utf8);
}

bool GalaxyLobbyRecord_SetDataValue(GalaxyLobbyRecord* r, uint32_t keyHash, const char* value) {
  if (!GalaxyLobbyRecord_IsOwner(r)) return false;
  for (uint32_t i = 0; i < r->dataCount; ++i) {
    if (r->data[i].keyHash != keyHash) continue;
    // The record's own entry is updated first and published from there, so a value too long for
    // the entry goes out cut. A hash that matches no entry returns false.
    LobbyDataEntry_SetValue(&r->data[i], value);
    return GlPublish(r, r->data[i].key, r->data[i].value);
  }
  return false;
}

void Galaxy_StartLobbySearch(const GalaxyLobbyFilter* filters, uint32_t filterCount, const char* const* fetchKeys,
                             uint32_t fetchKeyCount) {
  // A running search is left alone. A finished one keeps its results readable until the next start
  // or cancel frees them.
  if (!Galaxy_State().initialised || g_search.searching) return;
  Galaxy_CancelLobbySearch();
  PlatStore::IMatchmaking* mm = GlMatchmaking();
  if (!mm) return;
  g_search.results = new GalaxyLobbySearchResult[kGalaxySearchResults];
  g_search.resultCount = 0;
  // The keys are copied because they are needed again in GlFillResult, long after this call has
  // returned.
  g_search.fetchKeys = fetchKeyCount ? new char[fetchKeyCount][kLobbyDataKeyBytes] : nullptr;
  g_search.fetchKeyCount = fetchKeyCount;
  // Each key goes in at the head: the list runs in reverse order.
  for (uint32_t i = 0; i < fetchKeyCount; ++i)
    GlCopy(g_search.fetchKeys[fetchKeyCount - 1 - i], kLobbyDataKeyBytes, fetchKeys[i]);
  for (uint32_t i = 0; i < filterCount; ++i) {
    const uint32_t c = filters[i].comparison;
    const uint32_t sdk = c == 1 ? 5 : c == 2 ? 3 : c == 3 ? 1 : 0;
    char key[32];
    GlCopy(key, sizeof key, filters[i].key);
    mm->AddRequestLobbyListNumericalFilter(key, filters[i].value, sdk);
  }
  g_search.searchStart = GlNow();
  g_search.searching = true;
  // GlOnLobbyData acts only while searching is set and this is 2, so both are in place before the
  // request.
  g_search.searchState = 2;
  mm->RequestLobbyList(false);
  if (PlatStore::GetError()) g_search.searching = false;
}

void Galaxy_CancelLobbySearch() {
  GlFreeResults();
  g_search.searching = false;
  g_search.searchState = 0;
}

void Galaxy_ExpireLobbySearch() {
  // Ends a search whose answers have not all come: one begun at 10 s stops at the first call after
  // 40 s. Results that did arrive are kept.
  if (g_search.searching && GlNow() - g_search.searchStart > 30.0) g_search.searching = false;
}

// Goes by the store's member list at the time of the call, and is false until the current record
// reaches state 4.
bool Galaxy_IsCurrentLobbyMember(uint64_t userId) {
  GalaxyLobbyRecord* r = Galaxy_FindLobby(g_currentKey);
  PlatStore::IMatchmaking* mm = GlMatchmaking();
  if (!r || r->state != 4 || !mm) return false;
  const uint32_t n = mm->GetNumLobbyMembers(r->lobbyId);
  for (uint32_t i = 0; i < n; ++i)
    if (mm->GetLobbyMemberByIndex(r->lobbyId, i) == userId) return true;
  return false;
}

void Galaxy_CreateLobbyListeners() {
  // A second call returns here, so the listeners are not registered twice.
  if (g_listeners) return;
  g_listeners = new GalaxyLobbyListeners;
  g_listeners->Each(true);
}

void Galaxy_DeleteLobbyListeners() {
  if (!g_listeners) return;
  // Unregistering comes before the delete, while the store still holds these pointers.
  g_listeners->Each(false);
  delete g_listeners;
  g_listeners = nullptr;
}

void Galaxy_ClearLobbies() {
  while (g_records) {
    GalaxyLobbyRecord* r = g_records;
    // Unlinking moves g_records to the next record, which is what brings the loop to its end.
    GlUnlink(r);
    GlDestroy(r);
  }
  g_currentKey = -1;
  Galaxy_CancelLobbySearch();
}
