// The front end's message boxes and popups: closed, queued and opened, and
// the status, campaign and leaderboard popups waiting.
// The base answers from the real game; tests derive doubles (FrontendAnswers).
#pragma once
#include "frontend/controller/front_end_world.h"

class FrontendPopups {
 public:
  virtual ~FrontendPopups() = default;
  virtual void MessageBox_CloseAll();
  virtual void MessageBox_ClearTextInput() {}
  virtual bool MessageBox_AnyQueued();
  virtual void FrontEndPopup_Open(uint32_t text, uint32_t table, int32_t priority, void (*yes)(), void (*no)(),
                                  uint32_t style);
  virtual bool NetLinkStatusPopup_Queued();
  virtual bool CampaignContinuePopup_Queued();
  // "FrontEnd.Main.LeaderboardsRequested" or the leaderboards page waits.
  virtual bool Leaderboards_Waiting();
};

FrontendPopups* FrontendPopups_Get();
void FrontendPopups_Install(FrontendPopups* service);
