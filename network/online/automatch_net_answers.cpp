// The network service's answers about quick match.
#include "network/game/net_game_service.h"
#include "network/online/automatch.h"

void NetGameService::Matchmaking_Initialise() { Automatch_Init(); }
void NetGameService::Matchmaking_Shutdown() { Automatch_Shutdown(); }
int32_t NetGameService::Automatch_State() { return int32_t(::Automatch_State()); }
void NetGameService::Matchmaking_BeginAutomatch() { Automatch_Begin(); }
void NetGameService::Matchmaking_CancelAutomatch() { Automatch_Cancel(); }
// The popup's "search again now" while the automatch waits to retry.
void NetGameService::Automatch_SetAccept() { Automatch_RetryNow(); }
