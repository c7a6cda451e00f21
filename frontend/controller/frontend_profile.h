// The profile as the front end reads and saves it: pending operations, the
// slots, the brightness, the stored difficulty, the local player's name and
// the display options.
// The base answers from the real game; tests derive doubles (FrontendAnswers).
#pragma once
#include "frontend/controller/front_end_world.h"

class FrontendProfile {
 public:
  virtual ~FrontendProfile() = default;
  // ---- the profile and the game settings
  virtual uint32_t ProfileOp_Pending();
  virtual void ProfileStore_ScanSlots();
  virtual void ProfileOp_RequestSave();
  virtual bool Profile_SaveFound();
  virtual void Profile_SetFrontEndReady(bool on);
  virtual bool Profile_BrightnessAdjusted();
  virtual void Profile_SetBrightnessAdjusted();
  virtual void Profile_ClearNoSaveFound();
  virtual void Profile_ApplyStoredDifficulty() {}
  // "Corvane.FE.ProfileLoadAndSaveResult".
  virtual int32_t Profile_LoadAndSaveResult();
  virtual void Player_ClearLocalName() {}
  virtual void Player_ReadLocalName() {}
  // The Display options page's opening (the boot brightness page edits
  // the same working copy).
  virtual void DisplayOptions_OnInit(bool help);
  virtual void HudText_LoadIconColours();
};

FrontendProfile* FrontendProfile_Get();
void FrontendProfile_Install(FrontendProfile* service);
