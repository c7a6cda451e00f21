// The network service's chat answers: the front end's channel choices.
#include "network/game/net_game_service.h"
#include "network/lobby/lobby_system.h"
#include "network/online/chat.h"
#include "network/store/store_lobby_backend.h"

// Kinds other than chat return false. A chat record returns true even when it is dropped, which
// happens whenever the lobby is not connected to a dedicated server.
bool StoreLobbyBackend::OnClientMessage(uint32_t kind, uint32_t size, const uint8_t* data) {
  if (kind != kLobbyMsgChat) return false;
  if (LobbySystem_Get().connectedToDedicatedServer) Chat_ReceiveServerRecord(data, size);
  return true;
}

// Negative values are dropped before the cast, where -1 would become 4294967295. The leading ::
// reaches the global function; the bare name would find this member again.
void NetGameService::Chat_SubscribeChannel(int32_t type, int32_t channel) {
  if (type >= 0 && channel >= 0) ::Chat_SubscribeChannel(uint32_t(type), uint32_t(channel));
}
void NetGameService::Chat_UnsubscribeChannel(int32_t type, int32_t channel) {
  if (type >= 0 && channel >= 0) ::Chat_UnsubscribeChannel(uint32_t(type), uint32_t(channel));
}
void NetGameService::Chat_SetActiveChannel(int32_t type, int32_t channel) {
  if (type >= 0 && channel >= 0) ::Chat_SetActiveChannel(uint32_t(type), uint32_t(channel));
}
