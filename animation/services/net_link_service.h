// What the front end asks of the network link beyond the network service:
// the connection mode a join or a menu asked for, the status and error it
// writes, the drop of a full link, the link-start state and the lobby's
// outside join and friends-only switch. The null default is no link.
// Tests install recording doubles; null restores the default.
#pragma once
#include <cstdint>

class NetLinkService {
 public:
  virtual ~NetLinkService() = default;
  // The link's pending connection mode (0..4 a type asked for, 5 none).
  virtual int32_t NetLink_Mode() { return 5; }
  // The link's status and error as the front end writes them.
  virtual void NetLink_SetStatus(int32_t /*status*/) {}
  virtual void NetLink_SetError(int32_t /*error*/) {}
  // The last drop or failure was on a link other than the basic one.
  virtual bool NetLink_FullLinkDropped() { return false; }
  // The link-start state: 5 once the link was started (and before any
  // link); 0 while a store lobby join has begun that no connect followed.
  virtual int32_t NetLink_StartState() { return 5; }
  // A lobby join asked from outside the menus (an accepted invitation or a
  // "+connect_" token).
  virtual bool Lobby_OutsideJoinPending() { return false; }
  // "Network.Lobby.ShowFriendsOnly" written.
  virtual void Lobby_SetShowFriendsOnly(bool /*on*/) {}
};

NetLinkService* NetLinkService_Get();
void NetLinkService_Install(NetLinkService* service);
