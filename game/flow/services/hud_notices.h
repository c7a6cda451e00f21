// The HUD's notices: the progress popup, objective and zone notices, the
// notice table and state, the mode notices of a game type and the first
// free item notice line; the HUD answers it.
// The null default answers "absent" (see docs/seams.md).
#pragma once
#include "game/flow/services/hud_service.h"

class HudNotices {
 public:
  virtual ~HudNotices() = default;
  // The local character's reward pop-up: idle while a HUD exists and no
  // pop-up shows (its timer not positive); a progress pop-up with a title,
  // in float or integer form (false: refused, or no HUD).
  virtual bool Hud_ProgressPopupIdle() { return false; }
  virtual bool Hud_ShowProgressPopup(const char16_t* /*title*/, bool /*isFloat*/, float /*value*/, float /*maximum*/) {
    return false;
  }
  // The game-mode notice state (null: none); the level timer value.
  virtual MpNoticeState* NoticeState() { return nullptr; }
  // The objective notices.
  virtual void ObjectiveNoticeA(uint32_t /*a*/, uint32_t /*b*/) {}
  virtual void ObjectiveNoticeB(uint32_t /*a*/, uint32_t /*b*/) {}
  // ---- pickups: a notice record queued on the HUD's notice table (false:
  // the table does not exist), as a flag placed after the start countdown
  // posts {player 999, kind 5, sub-kind 6, value 1}.
  virtual bool Notice_Queue(uint32_t /*playerId*/, uint32_t /*kind*/, uint32_t /*subKind*/, int32_t /*value*/) {
    return false;
  }
  virtual void Notice_PostModeEvent(bool /*dead*/, uint32_t /*a*/, uint32_t /*b*/, uint32_t /*playerId*/,
                                    float /*time*/, uint32_t /*c*/) {}
  // The one-flag notice time (the game time the last defence notice
  // carried; -1: none), put back to -1 by the rules once a match has ended.
  virtual void Notice_SetOneFlagTime(float /*time*/) {}
  virtual float Notice_OneFlagTime() { return -1.0f; }
  // ---- the mode notice of game type 12 at a player body's start: whether
  // one is pending, the mode countdown (below 0: none running), and ending
  // the pending one (its overlay reset: state 2, both factors 0.5, level
  // 255, colour 0xFF000000, offset 0; countdown -1; nothing pending).
  virtual bool ModeNotice_Pending() { return false; }
  virtual float ModeNotice_Countdown() { return -1.0f; }
  virtual void ModeNotice_EndPending() {}
  // ---- Damage volumes, zones, sudden death and camera volumes: the zone
  // notice of a zone's GUID (one zone notice at a time).
  virtual void Hud_PostZoneNotice(uint32_t /*zoneGuid*/) {}
  // The first free item notice line 66..70; -1 when all five are taken.
  virtual int32_t FirstFreeItemNoticeLine() { return 66; }
};

HudNotices* HudNotices_Get();
void HudNotices_Install(HudNotices* service);
