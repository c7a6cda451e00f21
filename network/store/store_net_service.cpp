// The network service's answers about the store platform and the upload
// session.
#include "network/game/net_game_service.h"
#include "network/online/leaderboards.h"
#include "network/online/online_services.h"
#include "network/store/galaxy_platform.h"
#include "network/store/galaxy_stats.h"
#include "platform/store.h"

bool NetGameService::StoreInitialised() { return Galaxy_State().initialised; }
// The platform's user is asked for only once start-up has set initialised; before that the answer
// is false without a call into the store.
bool NetGameService::StoreUserExists() { return Galaxy_State().initialised && PlatStore::User() != nullptr; }
// Both signs must agree: the signedIn flag in the shared state and the user object's own SignedIn.
// If either one drops, the answer is false.
bool NetGameService::StoreUserSignedIn() {
  PlatStore::IUser* user = Galaxy_State().initialised ? PlatStore::User() : nullptr;
  return user && Galaxy_State().signedIn && user->SignedIn();
}
// This asks the user object alone and leaves the signedIn flag out, so it can differ from
// StoreUserSignedIn.
bool NetGameService::StoreUserAuthorised() {
  PlatStore::IUser* user = Galaxy_State().initialised ? PlatStore::User() : nullptr;
  return user && user->IsLoggedOn();
}
// With no statsArrived hook set the answer is true, so a caller waiting for statistics is not held
// up when nothing will report them.
bool NetGameService::UserStatsArrived() {
  return Galaxy_Hooks().statsArrived ? Galaxy_Hooks().statsArrived() : true;
}
void NetGameService::GalaxyStats_Update() { Galaxy_UpdateStats(); }
const char16_t* NetGameService::Achievement_GetName(uint32_t index) {
  return Galaxy_GetAchievementName(Achievement_ApiName(index));
}
const char16_t* NetGameService::Achievement_GetDescription(uint32_t index) {
  return Galaxy_GetAchievementDescription(Achievement_ApiName(index));
}
// The leading :: picks the free function. Without it the name would resolve to this member, which
// would call itself without end. Leaderboards_Update below needs it for the same reason.
bool NetGameService::Galaxy_IsAchievementUnlocked(uint32_t index) { return ::Galaxy_IsAchievementUnlocked(index); }

// The leaderboard pages drive the browser as its console commands do.
bool NetGameService::Leaderboards_Exist() { return Leaderboards_Initialised(); }
void NetGameService::Leaderboards_Open() { Leaderboards_Init(); }
void NetGameService::Leaderboards_Close() { Leaderboards_Shutdown(); }
void NetGameService::Leaderboards_Update() { ::Leaderboards_Update(); }
// Sets a flag on the board and starts no read itself. A board that already has its rows, is
// waiting for them or has failed is left alone, so calling this repeatedly does not queue more
// reads.
void NetGameService::Leaderboards_RequestCurrent() {
  if (LeaderboardBoard* b = Leaderboards_Current())
    if (!b->valid && !b->pending && !b->error) b->refreshWanted = true;
}
// The friends filter can only be flipped here, not set, so it is compared first: asking for
// friends while friends are already shown must not turn the filter off.
void NetGameService::Leaderboards_SelectView(bool friendsOnly, uint32_t board) {
  if (friendsOnly != Leaderboards_FriendsOnly()) Leaderboards_ToggleFriendsOnly();
  Leaderboards_SetCurrent(board);
}
// A null out is allowed and turns the call into a plain test for a current board.
bool NetGameService::Leaderboards_CurrentView(LeaderboardViewInfo* out) {
  const LeaderboardBoard* b = Leaderboards_Current();
  if (!b) return false;
  if (out) {
    out->loaded = b->valid;
    // A negative total is reported as 0; cast directly, -1 would become 4294967295.
    out->total = b->total < 0 ? 0 : uint32_t(b->total);
    out->fetched = LeaderboardBoard_ShownRows(b);
    out->first = b->windowStart + b->pageOffset;
    out->error = b->error;
  }
  return true;
}
bool NetGameService::LeaderboardPage_Loaded() { return Leaderboards_Current() != nullptr; }
bool NetGameService::LeaderboardPage_Filled() {
  const LeaderboardBoard* b = Leaderboards_Current();
  return b && b->valid;
}
uint32_t NetGameService::LeaderboardPage_RowCount() { return LeaderboardBoard_ShownRows(Leaderboards_Current()); }
bool NetGameService::LeaderboardPage_RowValue(uint32_t row, uint32_t index, float* out) {
  return Leaderboards_PageRowWord(row, index, out);
}
bool NetGameService::SignInPending() { return Galaxy_State().signInPending; }
void NetGameService::Galaxy_RetrySignIn() { Galaxy_SignIn(); }
bool NetGameService::Matchmaking_Exists() { return LeaderboardUploadService_Get() != nullptr; }
int32_t NetGameService::Matchmaking_State() { return OnlineUploadSession_State(); }
void NetGameService::Matchmaking_Start() { OnlineUploadSession_Start(); }
void NetGameService::Matchmaking_SetRestart() { OnlineUploadSession_SetRestart(); }
void NetGameService::Matchmaking_Advance() { OnlineUploadSession_Advance(); }

// The user's entry on the board whose scores are being made.
bool NetGameService::StoreCareer_Exists(uint32_t) { return Galaxy_LeaderboardsCareerEntry() != nullptr; }
// No entry and a score of 0 both give 0; StoreCareer_Exists tells them apart.
int32_t NetGameService::StoreCareer_FirstValue(uint32_t) {
  const LeaderboardEntry* e = Galaxy_LeaderboardsCareerEntry();
  return e ? e->score : 0;
}
bool NetGameService::StoreCareer_TierEntry(uint32_t, uint32_t position, int32_t* value) {
  const LeaderboardEntry* e = Galaxy_LeaderboardsCareerEntry();
  // detailSize is in bytes and each value takes four: 36 bytes hold nine values, so positions 0 to
  // 8 pass and 9 is refused. The second limit holds whatever size the entry claims.
  if (!e || position >= e->detailSize / 4 || position >= kReaderMaxDetailWords) return false;
  if (value) *value = e->details[position];
  return true;
}
