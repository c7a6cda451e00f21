/*
 * Keeps the signed-in user's statistics, achievements and leaderboards in step with the store.
 * Requests go out from calls made by the program, and answers come back through listeners that set
 * flags or move a reader or writer to its next state. Unlocks and uploads mark the statistics
 * dirty, and a later update sends them in one store request. The leaderboard pass ties the rest
 * together: it finds the user's rank on each chosen board, reads the entry there, computes new
 * values from it and uploads them. It chooses boards only once the statistics have been retrieved.
 */
#include "network/store/galaxy_stats.h"

#include <cstring>

#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/text/name_hash.h"
#include "foundation/text/utf8.h"
#include "network/store/galaxy_platform.h"
#include "platform/store.h"

namespace {

// Three flags steer the traffic: requested lets the fetch go out once, retrieved opens storing,
// unlock queries and the leaderboard pass, and dirty asks for a store.
GalaxyStatsState g_stats;

// The position in this table is the achievement's index, so reordering it would unlock the wrong
// ones. Indices 47 to 70 continue in g_newNames.
const char* const kAchievementNames[47] = {
    "ACHIEVEMENT_HEADSHOT_DIST",      "ACHIEVEMENT_TRIPMINE",          "ACHIEVEMENT_MASKED",
    "ACHIEVEMENT_SNIPE_KILL_TANK",    "ACHIEVEMENT_STEALTH_KILLS",     "ACHIEVEMENT_EYE_SHOT",
    "ACHIEVEMENT_MARATHON_BULLET",    "ACHIEVEMENT_BREATH_HOLD",       "ACHIEVEMENT_EXPLODE_KILLS",
    "ACHIEVEMENT_SNIPER_KILLS",       "ACHIEVEMENT_MOVING_KILLS",      "ACHIEVEMENT_HEADSHOTS",
    "ACHIEVEMENT_COLLECTION",         "ACHIEVEMENT_GOLD_RUSH",         "ACHIEVEMENT_RICOCHET_KILL",
    "ACHIEVEMENT_SNIPE_MULTI",        "ACHIEVEMENT_SNIPE_GRENADE_DIST", "ACHIEVEMENT_RIFLE_NOMISS",
    "ACHIEVEMENT_PLAYER_UNDAMAGED",   "ACHIEVEMENT_GOAL_1",            "ACHIEVEMENT_GOAL_2",
    "ACHIEVEMENT_GOAL_3",             "ACHIEVEMENT_GOAL_4",            "ACHIEVEMENT_GOAL_5",
    "ACHIEVEMENT_GOAL_6",             "ACHIEVEMENT_GOAL_7",            "ACHIEVEMENT_GOAL_8",
    "ACHIEVEMENT_GOAL_9",             "ACHIEVEMENT_GOAL_10",           "ACHIEVEMENT_GOAL_11",
    "ACHIEVEMENT_COMPLETE_HARD",      "ACHIEVEMENT_SECONDARY_1",       "ACHIEVEMENT_SECONDARY_2",
    "ACHIEVEMENT_SECONDARY_3",        "ACHIEVEMENT_SECONDARY_4",       "ACHIEVEMENT_COOP_TAG",
    "ACHIEVEMENT_COOP_TAGGED_KILLS",  "ACHIEVEMENT_COOP_RESUS",        "ACHIEVEMENT_COOP_BOMBRUN_ROUNDS",
    "ACHIEVEMENT_COOP_DEMO_TNT_SHOTS", "ACHIEVEMENT_COOP_COMPLETE",    "ACHIEVEMENT_DLC_SILENCE",
    "ACHIEVEMENT_DLC_SMOKING",        "ACHIEVEMENT_DLC_ONLY_SUPPOSED_TO", "ACHIEVEMENT_DLC_WATCHMEN",
    "ACHIEVEMENT_DLC_SECRET_SERVICE", "ACHIEVEMENT_DLC_SHOOT_THE_ALPS",
};
// "NEW_ACHIEVEMENT_4_0" .. "NEW_ACHIEVEMENT_4_23", made once.
char g_newNames[24][24];
bool g_newNamesMade = false;

// The detail words are 32 bits each; a board with 12 of them takes 48 bytes of details per entry.
struct BoardRow {
  const char* name;
  uint32_t detailWords;
};
// The row number is the board index that readers, writers and the rule callbacks share, so rows
// must keep their places.
const BoardRow kBoards[kLeaderboardCount] = {
    {"DAZ_CORVANE_LB_ALL", 12},
    {"DAZ_CORVANE_LB_CAMPAIGN_SP", 9},
    {"DAZ_CORVANE_LB_CHALLENGE_SP", 9},
    {"DAZ_CORVANE_LB_KILLTALLY_SP", 8},
    {"DAZ_CORVANE_LB_CAMPAIGN_COOP", 9},
    {"DAZ_CORVANE_LB_KILLTALLY_COOP", 8},
    {"DAZ_CORVANE_LB_BOMBINGRUN_COOP", 8},
    {"DAZ_CORVANE_LB_OVERWATCH_COOP", 11},
    {"DAZ_CORVANE_LB_DEATHMATCH_MP", 9},
    {"DAZ_CORVANE_LB_DISTANCEKING_MP", 9},
    {"DAZ_CORVANE_LB_CAPTURETHEFLAG_MP", 9},
    {"DAZ_CORVANE_LB_DOGTAGHARVEST_MP", 9},
};

bool StoreUp() { return Galaxy_State().initialised; }
// Needs the store up, the flag set by the auth listener, and the client's own confirmation.
bool SignedIn() {
  if (!StoreUp()) return false;
  PlatStore::IUser* user = PlatStore::User();
  return user && Galaxy_State().signedIn && user->SignedIn();
}
// Gives 0 when there is no user to ask.
uint64_t CurrentUser() {
  PlatStore::IUser* user = StoreUp() ? PlatStore::User() : nullptr;
  return user ? user->GetUserId() : 0;
}

// ---- listeners of the statistics

class StatsRetrieved final : public PlatStore::StatsRetrievedListener {
 public:
  void OnStatsRetrieveSuccess(uint64_t) override { g_stats.retrieved = true; }
  void OnStatsRetrieveFailure(uint64_t, uint32_t) override {}
};
class StatsStored final : public PlatStore::StatsStoredListener {
 public:
  void OnStatsStoreSuccess() override {}
  void OnStatsStoreFailure(uint32_t) override {}
};
StatsRetrieved* g_retrievedListener = nullptr;
StatsStored* g_storedListener = nullptr;

// ---- text caches: 64 buckets by the API name's hash

struct TextNode {
  TextNode* next;
  NameHash hash;
  char16_t* text;
};
struct TextCache {
  TextNode* buckets[64] = {};
};
// Names and descriptions use the same API name as key, so each kind needs its own cache.
TextCache g_names, g_descriptions;
// Counts requests made to the store, not cache hits.
uint32_t g_textLookups = 0;

// Walks each bucket through a reference to its head, which leaves every bucket null and the cache
// ready for use. Text pointers handed out earlier become invalid.
void CacheClear(TextCache& cache) {
  for (TextNode*& head : cache.buckets) {
    while (head) {
      TextNode* next = head->next;
      delete[] head->text;
      delete head;
      head = next;
    }
  }
}

// Looks in the bucket first and asks the store only on a miss, then keeps the answer, even an
// empty one. The result belongs to the cache and stays valid until the cache is cleared. A null
// name or a user who is not signed in gives null, even when the text is already held.
const char16_t* CachedText(TextCache& cache, const char* apiName, bool displayName) {
  if (!apiName || !SignedIn()) return nullptr;
  const NameHash hash = NameHash_Compute(apiName);
  // A reference to the bucket's head, so that the assignment to head further down links the new
  // node into the cache itself.
  TextNode*& head = cache.buckets[hash & 63];
  for (TextNode* n = head; n; n = n->next)
    if (n->hash == hash) return n->text;
  PlatStore::IStats* stats = PlatStore::Stats();
  if (!stats) return nullptr;
  char utf8[1024];
  ++g_textLookups;
  if (displayName) stats->GetAchievementDisplayName(apiName, utf8, sizeof utf8);
  else stats->GetAchievementDescription(apiName, utf8, sizeof utf8);
  utf8[sizeof utf8 - 1] = 0;
  (void)PlatStore::GetError();
  // Characters counted by their lead bytes; the conversion stays within the
  // buffer whatever those bytes claim.
  uint32_t units = 1;
  // Counts the UTF-16 units needed, starting from one for the terminator. A four-byte character
  // such as F0 9F 98 80 is stepped as three bytes and then one, which counts two units, just what
  // its surrogate pair takes. The inner test for zero keeps a sequence cut off at the end from
  // running past the terminator.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p;) {
    const uint32_t step = *p < 0xC0 ? 1 : *p < 0xE0 ? 2 : 3;
    for (uint32_t i = 0; i < step && *p; ++i) ++p;
    ++units;
  }
  char16_t* text = new char16_t[units];
  Utf8_ToWide(utf8, text, units);
  text[units - 1] = 0;
  head = new TextNode{head, hash, text};
  return text;
}

}  // namespace

GalaxyStatsState& GalaxyStats_State() { return g_stats; }

// Indices below 47 come from the table, the rest from names built on the first such request; from
// kAchievementCount on the result is null. That count must not exceed 47 + 24 = 71, or the last
// line would read past g_newNames.
const char* Achievement_ApiName(uint32_t index) {
  if (index < 47) return kAchievementNames[index];
  if (index >= kAchievementCount) return nullptr;
  if (!g_newNamesMade) {
    for (uint32_t n = 0; n < 24; ++n) {
      char* out = g_newNames[n];
      std::memcpy(out, "NEW_ACHIEVEMENT_4_", 18);
      // The prefix is 18 characters, so the number starts at offset 18. Index 57 gives n = 10 and
      // "NEW_ACHIEVEMENT_4_10", which with its terminator takes 21 of the 24 bytes.
      if (n >= 10) *(out + 18) = static_cast<char>('0' + n / 10), out[19] = static_cast<char>('0' + n % 10), out[20] = 0;
      else out[18] = static_cast<char>('0' + n), out[19] = 0;
    }
    g_newNamesMade = true;
  }
  return g_newNames[index - 47];
}

const char* Leaderboard_ApiName(uint32_t index) { return index < kLeaderboardCount ? kBoards[index].name : nullptr; }
uint32_t Leaderboard_DetailWords(uint32_t index) {
  return index < kLeaderboardCount ? kBoards[index].detailWords : 0;
}

// Each listener is created only if missing, so a repeated call registers nothing twice. Without a
// registrar nothing is created.
void Galaxy_CreateStatsListeners() {
  PlatStore::IListenerRegistrar* reg = PlatStore::ListenerRegistrar();
  if (!reg) return;
  if (!g_retrievedListener) {
    g_retrievedListener = new StatsRetrieved;
    reg->Register(PlatStore::kListenerStatsRetrieved, g_retrievedListener);
  }
  if (!g_storedListener) {
    g_storedListener = new StatsStored;
    reg->Register(PlatStore::kListenerStatsStored, g_storedListener);
  }
}

// The leaderboard pass ends first, since its readers and writers have listeners of their own to
// unregister. Resetting the state lets the next session request the statistics again.
void Galaxy_DeleteStatsListeners() {
  Galaxy_LeaderboardsEnd();
  PlatStore::IListenerRegistrar* reg = PlatStore::ListenerRegistrar();
  if (g_retrievedListener) {
    if (reg) reg->Unregister(PlatStore::kListenerStatsRetrieved, g_retrievedListener);
    delete g_retrievedListener;
    g_retrievedListener = nullptr;
  }
  if (g_storedListener) {
    if (reg) reg->Unregister(PlatStore::kListenerStatsStored, g_storedListener);
    delete g_storedListener;
    g_storedListener = nullptr;
  }
  g_stats = GalaxyStatsState();
}

// Answers whether there is anything left to wait for, so it is also true without a store or a
// signed-in user.
bool Galaxy_StatsArrived() { return !StoreUp() || !Galaxy_State().signedIn || g_stats.retrieved; }

// Meant to be called repeatedly. The first call with a signed-in user only sends the request;
// later calls store when the data has arrived and something changed. Several unlocks between two
// calls therefore share one store request.
void Galaxy_UpdateStats() {
  if (!SignedIn()) return;
  PlatStore::IStats* stats = PlatStore::Stats();
  if (!g_stats.requested) {
    if (stats) stats->RequestUserStatsAndAchievements(CurrentUser());
    (void)PlatStore::GetError();
    g_stats.requested = true;
    return;
  }
  if (g_stats.retrieved && g_stats.dirty) {
    if (stats) stats->StoreStatsAndAchievements();
    (void)PlatStore::GetError();
    g_stats.dirty = false;
    ++g_stats.storeRequests;
  }
}

// Sets the achievement in the client and marks the state dirty; the store request itself is left
// to Galaxy_UpdateStats, which also waits for the retrieval.
void Galaxy_UnlockAchievement(uint32_t index) {
  const char* name = Achievement_ApiName(index);
  if (index > 70 || !name || !SignedIn()) return;
  PlatStore::IStats* stats = PlatStore::Stats();
  if (!stats) return;
  stats->SetAchievement(name);
  (void)PlatStore::GetError();
  g_stats.dirty = true;
}

// False means either locked or not yet known, because nothing is asked before the statistics have
// been retrieved.
bool Galaxy_IsAchievementUnlocked(uint32_t index) {
  const char* name = Achievement_ApiName(index);
  if (!name || !g_stats.retrieved || !StoreUp()) return false;
  PlatStore::IStats* stats = PlatStore::Stats();
  const bool unlocked = stats && stats->GetAchievement(name);
  (void)PlatStore::GetError();
  return unlocked;
}

const char16_t* Galaxy_GetAchievementName(const char* apiName) { return CachedText(g_names, apiName, true); }
const char16_t* Galaxy_GetAchievementDescription(const char* apiName) {
  return CachedText(g_descriptions, apiName, false);
}
// Callers must drop every name and description pointer they still hold before this runs.
void Galaxy_ClearAchievementTexts() {
  CacheClear(g_names);
  CacheClear(g_descriptions);
}
uint32_t Galaxy_AchievementTextLookups() { return g_textLookups; }

// ---- leaderboard readers

class LeaderboardReaderListeners final : public PlatStore::LeaderboardFoundListener,
                                         public PlatStore::LeaderboardEntriesListener,
                                         public PlatStore::FriendListListener {
 public:
  // Holds a plain pointer back to the reader that owns it, so the reader must delete this object
  // before it goes itself.
  explicit LeaderboardReaderListeners(LeaderboardReader* reader) : reader_(reader) {}
  void OnLeaderboardFound(const char* name, bool success) override {
    // The listener reports success, the reader's function takes failure, hence the negation here.
    LeaderboardReader_OnRetrieved(reader_, name, !success);
  }
  void OnLeaderboardEntriesRetrieved(const char* name, uint32_t count, bool success) override {
    if (success) LeaderboardReader_OnEntries(reader_, name, count);
    else LeaderboardReader_OnEntriesFailed(reader_, name);
  }
  void OnFriendListRetrieveSuccess() override { LeaderboardReader_OnFriendList(reader_); }
  void OnFriendListRetrieveFailure(uint32_t) override {}

  void Register(uint32_t type) {
    if (PlatStore::IListenerRegistrar* reg = PlatStore::ListenerRegistrar()) reg->Register(type, As(type));
  }
  void Unregister(uint32_t type) {
    if (PlatStore::IListenerRegistrar* reg = PlatStore::ListenerRegistrar()) reg->Unregister(type, As(type));
  }
  void UnregisterAll() {
    Unregister(PlatStore::kListenerLeaderboardFound);
    Unregister(PlatStore::kListenerLeaderboardEntries);
    Unregister(PlatStore::kListenerFriendList);
  }

 private:
  // The class has a separate Listener base for each of its three interfaces, so a direct
  // conversion would be ambiguous. Choosing by type also ensures that Unregister gets the same
  // address that Register was given.
  PlatStore::Listener* As(uint32_t type) {
    if (type == PlatStore::kListenerLeaderboardFound) return static_cast<PlatStore::LeaderboardFoundListener*>(this);
    if (type == PlatStore::kListenerLeaderboardEntries)
      return static_cast<PlatStore::LeaderboardEntriesListener*>(this);
    return static_cast<PlatStore::FriendListListener*>(this);
  }
  LeaderboardReader* reader_;
};

namespace {

// Several readers may be waiting at once, so a report counts only if it carries the name of this
// reader's board.
bool IsOwnName(const LeaderboardReader* reader, const char* name) {
  const char* own = Leaderboard_ApiName(reader->index);
  return own && name && std::strcmp(own, name) == 0;
}

// The registrar is touched only while the store is up; the object is deleted either way.
void DeleteListeners(LeaderboardReader* reader) {
  if (!reader->listeners) return;
  if (StoreUp()) reader->listeners->UnregisterAll();
  delete reader->listeners;
  reader->listeners = nullptr;
}

// Second half of a request, entered once the board is known. Listeners are registered before
// anything is asked. Friends mode takes precedence over aroundUser and needs two steps: the friend
// list is asked for here, and the entries only when it arrives in LeaderboardReader_OnFriendList.
void RequestEntries(LeaderboardReader* reader) {
  PlatStore::IStats* stats = StoreUp() ? PlatStore::Stats() : nullptr;
  const char* name = Leaderboard_ApiName(reader->index);
  if (!stats || !name || !reader->listeners) {
    reader->state = kReaderFailed;
    return;
  }
  reader->listeners->Register(PlatStore::kListenerLeaderboardEntries);
  if (reader->friendsMode) {
    reader->listeners->Register(PlatStore::kListenerFriendList);
    if (PlatStore::IFriends* friends = PlatStore::Friends()) friends->RequestFriendList();
  } else if (reader->aroundUser) {
    stats->RequestLeaderboardEntriesAroundUser(name, 0, 0);
  } else {
    stats->RequestLeaderboardEntriesGlobal(name, reader->rangeStart, reader->rangeStart + kReaderMaxEntries);
  }
  (void)PlatStore::GetError();
  reader->state = kReaderRequested;
}

// First half of a request. It drops listeners left from a failed attempt, so a retry starts with
// fresh ones, and the board has to be found before entries can be asked for.
void Find(LeaderboardReader* reader) {
  DeleteListeners(reader);
  PlatStore::IStats* stats = StoreUp() ? PlatStore::Stats() : nullptr;
  const char* name = Leaderboard_ApiName(reader->index);
  if (!stats || !name) {
    reader->state = kReaderFailed;
    return;
  }
  reader->listeners = new LeaderboardReaderListeners(reader);
  reader->listeners->Register(PlatStore::kListenerLeaderboardFound);
  stats->FindOrCreateLeaderboard(name);
  (void)PlatStore::GetError();
  reader->state = kReaderFinding;
}

// Refuses while an answer is outstanding or entries are still held; those must be freed first. A
// freed reader has already found its board and kept its listeners, so it goes straight to the
// entries, while an idle or failed one starts with the search. The result says whether a request
// went out.
bool Request(LeaderboardReader* reader, bool own, uint32_t start) {
  if (!reader) return false;
  if (reader->state != kReaderFreed && reader->state != kReaderIdle && reader->state != kReaderFailed) return false;
  reader->aroundUser = own;
  if (!own) reader->rangeStart = start;
  if (reader->state == kReaderFreed) {
    RequestEntries(reader);
    return reader->state == kReaderRequested;
  }
  Find(reader);
  return reader->state == kReaderFinding;
}

}  // namespace

// Sends nothing yet. An index past the last board gives zero detail words, and a later request on
// such a reader fails.
LeaderboardReader* LeaderboardReader_Create(uint32_t index, bool friendsMode) {
  LeaderboardReader* reader = new LeaderboardReader;
  reader->index = index;
  reader->friendsMode = friendsMode;
  reader->detailWords = Leaderboard_DetailWords(index);
  return reader;
}

// Deleting the listeners first keeps a report from reaching a reader that is gone.
void LeaderboardReader_Destroy(LeaderboardReader* reader) {
  if (!reader) return;
  DeleteListeners(reader);
  delete[] reader->entries;
  delete reader;
}

bool LeaderboardReader_RequestOwn(LeaderboardReader* reader) { return Request(reader, true, 0); }
bool LeaderboardReader_RequestRange(LeaderboardReader* reader, uint32_t start) { return Request(reader, false, start); }

// Acts only on a reader that has been read. Besides the entries it clears ownIndex, so a caller
// who needs the rank must copy it beforehand.
void LeaderboardReader_FreeEntries(LeaderboardReader* reader) {
  if (!reader || reader->state != kReaderRead) return;
  delete[] reader->entries;
  reader->entries = nullptr;
  reader->entryCount = 0;
  reader->aroundUser = false;
  reader->ownIndex = -1;
  reader->state = kReaderFreed;
}

// The state test drops reports that come late or that this reader did not ask for. One answer is
// enough, so the listener is unregistered before the entries are requested.
void LeaderboardReader_OnRetrieved(LeaderboardReader* reader, const char* name, bool failed) {
  if (!reader || reader->state != kReaderFinding || !IsOwnName(reader, name)) return;
  if (reader->listeners) reader->listeners->Unregister(PlatStore::kListenerLeaderboardFound);
  if (failed) {
    reader->state = kReaderFailed;
    return;
  }
  RequestEntries(reader);
}

void LeaderboardReader_OnEntriesFailed(LeaderboardReader* reader, const char* name) {
  if (!reader || reader->state != kReaderRequested || !IsOwnName(reader, name)) return;
  if (reader->listeners) reader->listeners->Unregister(PlatStore::kListenerLeaderboardEntries);
  reader->state = kReaderFailed;
}

// The friend report carries no board name, so the state and friendsMode decide whether it concerns
// this reader.
void LeaderboardReader_OnFriendList(LeaderboardReader* reader) {
  if (!reader || reader->state != kReaderRequested || !reader->friendsMode) return;
  if (reader->listeners) reader->listeners->Unregister(PlatStore::kListenerFriendList);
  PlatStore::IFriends* friends = StoreUp() ? PlatStore::Friends() : nullptr;
  PlatStore::IStats* stats = StoreUp() ? PlatStore::Stats() : nullptr;
  reader->friendIdCount = 0;
  // The user takes the first place, which leaves room for kReaderMaxEntries - 1 friends; any
  // beyond that are left out.
  reader->friendIds[reader->friendIdCount++] = CurrentUser();
  const uint32_t friendCount = friends ? friends->GetFriendCount() : 0;
  for (uint32_t i = 0; i < friendCount && reader->friendIdCount < kReaderMaxEntries; ++i)
    reader->friendIds[reader->friendIdCount++] = friends->GetFriendByIndex(i);
  const char* name = Leaderboard_ApiName(reader->index);
  if (!stats || !name) {
    reader->state = kReaderFailed;
    return;
  }
  stats->RequestLeaderboardEntriesForUsers(name, reader->friendIds, reader->friendIdCount);
  (void)PlatStore::GetError();
}

// Has two outcomes. A read around the user yields only ownIndex and leaves entries and total as
// they were; any other read replaces the entries and sets the total.
void LeaderboardReader_OnEntries(LeaderboardReader* reader, const char* name, uint32_t count) {
  if (!reader || reader->state != kReaderRequested || !IsOwnName(reader, name)) return;
  if (reader->listeners) reader->listeners->Unregister(PlatStore::kListenerLeaderboardEntries);
  reader->state = kReaderRead;
  PlatStore::IStats* stats = StoreUp() ? PlatStore::Stats() : nullptr;
  const uint64_t me = CurrentUser();
  // The entries array holds kReaderMaxEntries, so a larger answer is cut.
  if (count > kReaderMaxEntries) count = kReaderMaxEntries;
  if (reader->aroundUser) {
    // What ownIndex means depends on the mode: in friends mode it is the user's place in the
    // answer, otherwise the rank counted from zero, so rank 57 becomes 56. It stays -1 if the user
    // has no entry.
    reader->ownIndex = -1;
    for (uint32_t i = 0; stats && i < count; ++i) {
      uint32_t rank = 0;
      int32_t score = 0;
      uint64_t user = 0;
      if (!stats->GetRequestedLeaderboardEntry(i, &rank, &score, &user)) break;
      if (reader->friendsMode) {
        if (user == me) {
          reader->ownIndex = static_cast<int32_t>(i);
          break;
        }
      } else {
        // A rank of 0 or past the signed range names no position.
        if (user == me && rank >= 1 && rank <= 0x7FFFFFFFu) reader->ownIndex = static_cast<int32_t>(rank - 1);
        // Outside friends mode only the first entry is looked at, whoever it belongs to.
        break;
      }
    }
    (void)PlatStore::GetError();
    return;
  }
  const char* own = Leaderboard_ApiName(reader->index);
  // For a global read this is the size of the whole board, not the number of entries read.
  uint32_t total = reader->friendsMode ? count : (stats && own ? stats->GetLeaderboardEntryCount(own) : 0);
  // After this total is no longer negative, which Galaxy_LeaderboardsUpdate takes as the sign that
  // the range has been read.
  reader->total = total > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(total);
  delete[] reader->entries;
  // The array has full capacity whatever the count; only the first entryCount elements hold data.
  reader->entries = new LeaderboardEntry[kReaderMaxEntries];
  reader->entryCount = 0;
  const uint32_t capacity = reader->detailWords * 4;
  for (uint32_t i = 0; stats && i < count; ++i) {
    LeaderboardEntry& e = reader->entries[i];
    uint32_t size = 0;
    // Friends mode receives the whole list in one answer, so rangeStart serves as an offset into
    // it. A global answer already begins at rangeStart.
    const uint32_t at = reader->friendsMode ? i + reader->rangeStart : i;
    if (!stats->GetRequestedLeaderboardEntryWithDetails(at, &e.rank, &e.score, e.details, capacity, &size,
                                                         &e.userId)) {
      // Details past the board's words, or no such entry: the entry is
      // dropped and reading stops.
      e = LeaderboardEntry();
      break;
    }
    e.detailSize = size > capacity ? capacity : size;
    // Raised after each good entry, so the count is still right when the loop breaks off early.
    reader->entryCount = i + 1;
  }
  (void)PlatStore::GetError();
}

// ---- writers and the pass

class LeaderboardWriterListeners final : public PlatStore::LeaderboardFoundListener,
                                         public PlatStore::ScoreUpdateListener {
 public:
  // Owned by the writer it points back to, in the same way as the reader's listeners.
  explicit LeaderboardWriterListeners(LeaderboardWriter* writer) : writer_(writer) {}
  void OnLeaderboardFound(const char* name, bool success) override {
    LeaderboardWriter_OnRetrieved(writer_, name, !success);
  }
  void OnLeaderboardScoreUpdated(const char* name, int32_t, bool success) override {
    LeaderboardWriter_OnScoreUpdated(writer_, name, success);
  }
  void Found(bool on) { Set(PlatStore::kListenerLeaderboardFound, static_cast<PlatStore::LeaderboardFoundListener*>(this), on); }
  void Score(bool on) { Set(PlatStore::kListenerScoreUpdate, static_cast<PlatStore::ScoreUpdateListener*>(this), on); }

 private:
  // With the store down this does nothing, so a writer can still be destroyed after the client has
  // gone.
  static void Set(uint32_t type, PlatStore::Listener* l, bool on) {
    PlatStore::IListenerRegistrar* reg = Galaxy_State().initialised ? PlatStore::ListenerRegistrar() : nullptr;
    if (!reg) return;
    if (on) reg->Register(type, l);
    else reg->Unregister(type, l);
  }
  LeaderboardWriter* writer_;
};

namespace {
// Callbacks that decide which boards apply and what values they get. While appliesNow is unset no
// board is chosen, and without columnValue every value is 0.
GalaxyLeaderboardRules g_rules;
// State of one upload pass. Slot i of the three arrays belongs together, and only the first count
// slots are in use. A null reader means the board has not been asked for yet, a null writer that
// its values have not been computed. The pass owns both kinds of object.
struct UploadPass {
  uint32_t count = 0;
  uint32_t boards[kLeaderboardCount] = {};
  LeaderboardReader* readers[kLeaderboardCount] = {};
  LeaderboardWriter* writers[kLeaderboardCount] = {};
  const LeaderboardReader* computing = nullptr;
};
UploadPass g_pass;

bool WriterOwnName(const LeaderboardWriter* w, const char* name) {
  const char* own = Leaderboard_ApiName(w->index);
  return own && name && std::strcmp(own, name) == 0;
}
// Busy means waiting for the store; a failed reader is not busy, so it cannot hold up the pass.
bool ReaderBusy(const LeaderboardReader* r) {
  return r && (r->state == kReaderFinding || r->state == kReaderRequested);
}
}  // namespace

GalaxyLeaderboardRules& Galaxy_LeaderboardRules() { return g_rules; }

// Starts the upload at once by looking for the board. A writer is returned even when that is
// impossible, marked failed, so the pass can count it as finished. Details beyond
// kReaderMaxDetailWords are cut.
LeaderboardWriter* LeaderboardWriter_Create(uint32_t index, int32_t score, const int32_t* details, uint32_t count) {
  LeaderboardWriter* w = new LeaderboardWriter;
  w->index = index;
  w->score = score;
  w->detailCount = count < kReaderMaxDetailWords ? count : kReaderMaxDetailWords;
  for (uint32_t i = 0; details && i < w->detailCount; ++i) w->details[i] = details[i];
  const char* name = Leaderboard_ApiName(index);
  PlatStore::IStats* stats = StoreUp() ? PlatStore::Stats() : nullptr;
  if (!name || !stats) {
    w->failed = true;
    return w;
  }
  w->listeners = new LeaderboardWriterListeners(w);
  w->listeners->Found(true);
  stats->FindOrCreateLeaderboard(name);
  (void)PlatStore::GetError();
  return w;
}

void LeaderboardWriter_Destroy(LeaderboardWriter* w) {
  if (!w) return;
  if (w->listeners) {
    w->listeners->Found(false);
    w->listeners->Score(false);
    delete w->listeners;
  }
  delete w;
}

// The score can be sent only after the board is found, so this is the writer's second step. The
// score listener is registered before sending, and taken back if the call reports an error at
// once, as no answer is then awaited.
void LeaderboardWriter_OnRetrieved(LeaderboardWriter* w, const char* name, bool failed) {
  if (!w || w->done || w->failed || !w->listeners || !WriterOwnName(w, name)) return;
  w->listeners->Found(false);
  PlatStore::IStats* stats = StoreUp() ? PlatStore::Stats() : nullptr;
  if (failed || !stats) {
    w->failed = true;
    return;
  }
  w->listeners->Score(true);
  stats->SetLeaderboardScoreWithDetails(name, w->score, w->details, w->detailCount * 4, true);
  if (PlatStore::GetError()) {
    w->listeners->Score(false);
    w->failed = true;
  }
}

// The last step: either result ends the writer, and the done and failed tests make it ignore any
// further report.
void LeaderboardWriter_OnScoreUpdated(LeaderboardWriter* w, const char* name, bool success) {
  if (!w || w->done || w->failed || !w->listeners || !WriterOwnName(w, name)) return;
  w->listeners->Score(false);
  if (success) w->done = true;
  else w->failed = true;
}

// Drops a pass still under way before choosing anew. Without retrieved statistics no board is
// chosen, and the next update then finishes immediately.
void Galaxy_LeaderboardsBegin() {
  Galaxy_LeaderboardsEnd();
  if (!g_stats.retrieved) return;
  for (uint32_t i = 0; i < kLeaderboardCount; ++i)
    if (g_rules.appliesNow && g_rules.appliesNow(i)) g_pass.boards[g_pass.count++] = i;
}

// Call it again until it returns true. Each call goes as far as the answers allow: first the
// user's rank on all boards, then the entry at that rank, then the values and writers, and last
// the wait for the uploads. A stage starts only when no board is still busy in the one before, and
// boards that failed go along without data.
bool Galaxy_LeaderboardsUpdate() {
  bool busy = false;
  for (uint32_t i = 0; i < g_pass.count; ++i) {
    if (!g_pass.readers[i]) {
      g_pass.readers[i] = LeaderboardReader_Create(g_pass.boards[i], false);
      LeaderboardReader_RequestOwn(g_pass.readers[i]);
    }
    busy = busy || ReaderBusy(g_pass.readers[i]);
  }
  if (busy) return false;
  // The user's own rank known: read the range that starts there.
  for (uint32_t i = 0; i < g_pass.count; ++i) {
    LeaderboardReader* r = g_pass.readers[i];
    // True once per board at most: the range read that follows makes total non-negative. A user
    // without an entry has ownIndex -1 and skips this read.
    if (r->total < 0 && r->state != kReaderFailed && r->ownIndex != -1) {
      // Copied first, because freeing the entries sets ownIndex back to -1. The freeing is needed
      // too, as a reader in the read state accepts no request.
      const uint32_t start = static_cast<uint32_t>(r->ownIndex);
      LeaderboardReader_FreeEntries(r);
      LeaderboardReader_RequestRange(r, start);
    }
    busy = busy || ReaderBusy(r);
  }
  if (busy) return false;
  for (uint32_t i = 0; i < g_pass.count; ++i) {
    if (g_pass.writers[i]) continue;
    const uint32_t board = g_pass.boards[i];
    const LeaderboardReader* r = g_pass.readers[i];
    // Null when the user has no earlier entry or reading failed; the callback then has to compute
    // its values without one.
    const LeaderboardReader* held = r && r->state == kReaderRead && r->entryCount > 0 ? r : nullptr;
    const uint32_t words = Leaderboard_DetailWords(board);
    int32_t details[kReaderMaxDetailWords] = {};
    // Makes the entry available through Galaxy_LeaderboardsCareerEntry for the duration of the
    // callbacks; it is cleared again right after them.
    g_pass.computing = held;
    // Column 0 is the score and the columns from 1 on are the details, each stored one place
    // lower. A board with 9 words asks for columns 0 to 9 and fills details[0] to details[8].
    const int32_t score = g_rules.columnValue ? g_rules.columnValue(board, 0, held) : 0;
    for (uint32_t j = 1; j <= words && j <= kReaderMaxDetailWords; ++j)
      details[j - 1] = g_rules.columnValue ? g_rules.columnValue(board, j, held) : 0;
    g_pass.computing = nullptr;
    g_pass.writers[i] = LeaderboardWriter_Create(board, score, details, words);
  }
  bool finished = true;
  // A failed upload counts as finished, so one board cannot keep the pass open.
  for (uint32_t i = 0; i < g_pass.count; ++i)
    if (!g_pass.writers[i]->done && !g_pass.writers[i]->failed) finished = false;
  if (finished) Galaxy_LeaderboardsEnd();
  g_stats.dirty = true;
  return finished;
}

// Goes through all slots, since destroying a null reader or writer does nothing. It may therefore
// be called when no pass is running, and at any stage of one.
void Galaxy_LeaderboardsEnd() {
  for (uint32_t i = 0; i < kLeaderboardCount; ++i) {
    LeaderboardReader_Destroy(g_pass.readers[i]);
    LeaderboardWriter_Destroy(g_pass.writers[i]);
  }
  g_pass = UploadPass();
}

// Drops to 0 when the pass ends, because ending it clears the whole record.
uint32_t Galaxy_LeaderboardsChosen() { return g_pass.count; }

// Gives a result only while columnValue is being called. The range was read from the user's own
// rank, so the entry should be the first one; if ranks moved between the two reads, somebody else
// is there and the user id test returns null.
const LeaderboardEntry* Galaxy_LeaderboardsCareerEntry() {
  const LeaderboardReader* r = g_pass.computing;
  if (!r || !r->entries || r->entryCount == 0 || r->entries[0].userId != CurrentUser()) return nullptr;
  return &r->entries[0];
}

// ---- console

namespace {
// Prints 1 when the statistics are in or there is no store to wait for, else 0. Unlike
// Galaxy_StatsArrived it does not look at the sign-in.
bool IsInitCompleteCommand(bool) {
  const bool waiting = StoreUp() && !g_stats.retrieved;
  Console_PrintfNarrow("%d", waiting ? 0 : 1);
  return true;
}
// The store's part of the reset: the signed-in user's stats and
// achievements, once they have arrived.
void (*g_resetCareerRecords)() = nullptr;

bool ResetAllStatsCommand(bool) {
  // The program's own records are reset first and without any condition, so the command also works
  // when there is no store.
  if (g_resetCareerRecords) g_resetCareerRecords();
  if (!StoreUp()) return true;
  PlatStore::IStats* stats = PlatStore::Stats();
  if (g_stats.retrieved && stats) {
    stats->ResetStatsAndAchievements();
    (void)PlatStore::GetError();
  }
  // Makes the next Galaxy_UpdateStats send the reset state, provided the statistics have been
  // retrieved.
  g_stats.dirty = true;
  return true;
}
}  // namespace

void Stats_SetCareerRecordsReset(void (*reset)()) { g_resetCareerRecords = reset; }

void Stats_RegisterCommands() {
  // The first command stands for both: if it is found, they have been registered already.
  if (Console_FindCommand(u"Corvane.Stats.IsInitComplete")) return;
  Console_RegisterNewCommand(u"Corvane.Stats.IsInitComplete",
                             ConsoleCommand_InitNoArg(new ConsoleCommand, u"Corvane.Stats.IsInitComplete",
                                                      &IsInitCompleteCommand));
  // It wipes the host user's store record: never from the remote console.
  ConsoleCommand* reset =
      ConsoleCommand_InitNoArg(new ConsoleCommand, u"Corvane.Stats.ResetAllStats", &ResetAllStatsCommand);
  reset->localOnly = 1;
  Console_RegisterNewCommand(u"Corvane.Stats.ResetAllStats", reset);
}
