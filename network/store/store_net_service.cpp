// The network service's answers about the store platform and the upload
// session.
#include "network/game/net_game_service.h"
#include "network/online/online_services.h"
#include "network/store/galaxy_platform.h"
#include "platform/store.h"

bool NetGameService::StoreInitialised() { return Galaxy_State().initialised; }
bool NetGameService::StoreUserExists() { return Galaxy_State().initialised && PlatStore::User() != nullptr; }
bool NetGameService::StoreUserSignedIn() {
  PlatStore::IUser* user = Galaxy_State().initialised ? PlatStore::User() : nullptr;
  return user && Galaxy_State().signedIn && user->SignedIn();
}
bool NetGameService::StoreUserAuthorised() {
  PlatStore::IUser* user = Galaxy_State().initialised ? PlatStore::User() : nullptr;
  return user && user->IsLoggedOn();
}
// Until the statistics have an owner, start-up has none to wait for.
bool NetGameService::UserStatsArrived() {
  return Galaxy_Hooks().statsArrived ? Galaxy_Hooks().statsArrived() : true;
}
bool NetGameService::SignInPending() { return Galaxy_State().signInPending; }
void NetGameService::Galaxy_RetrySignIn() { Galaxy_SignIn(); }
bool NetGameService::Matchmaking_Exists() { return LeaderboardUploadService_Get() != nullptr; }
int32_t NetGameService::Matchmaking_State() { return OnlineUploadSession_State(); }
void NetGameService::Matchmaking_Start() { OnlineUploadSession_Start(); }
void NetGameService::Matchmaking_SetRestart() { OnlineUploadSession_SetRestart(); }
void NetGameService::Matchmaking_Advance() { OnlineUploadSession_Advance(); }
