// The network link: its status, level, mode, type and errors, connecting,
// its start state and reconnection, and a dropped full link.
// The base answers from the real game; tests derive doubles (FrontendAnswers).
#pragma once
#include "frontend/controller/front_end_world.h"

class FrontendNetLink {
 public:
  virtual ~FrontendNetLink() = default;
  virtual int32_t NetLink_Status();
  virtual int32_t NetLink_Level();
  virtual int32_t NetLink_Mode();  // 0..4 a connection mode, 5 none
  virtual bool NetLink_Connect(int32_t mode);
  virtual int32_t NetLink_Error();
  virtual void NetLink_SetError(int32_t value);
  // The network layer's link-start state (5 once the link has started) and
  // a lobby join asked from outside the menus (an accepted invitation).
  virtual int32_t NetLink_StartState();
  // The link's type (0 internet, 2 local, 4 leaderboards, 5 none), its
  // status written, its two reconnect flags, and the lobby's friends-only
  // browsing switch.
  virtual int32_t NetLink_Type();
  virtual void NetLink_SetStatus(int32_t status);
  virtual bool NetLink_ReconnectFlags();
  // The link's flag that the last dropped link was not a basic one.
  virtual bool NetLink_FullLinkDropped();
};

FrontendNetLink* FrontendNetLink_Get();
void FrontendNetLink_Install(FrontendNetLink* service);
