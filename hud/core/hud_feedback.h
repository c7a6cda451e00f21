// The HUD's smaller workers: the damage-direction entries (which attacker
// hit the player and from where), the queue of game-mode notices, the
// low-health full-screen effect and the choice of the element that draws an
// objective marker.
//
//   HudDamageIndicator_Add(hud, attackerId);   // from the body's damage
//   HudDamageIndicator_Update();               // once a frame
//   HudNotice_PostZoneStatus(zoneId);          // one zone notice at a time
#pragma once
#include <cstdint>

class HudObject;
class CorvanePickupObject;
class ObjectiveMarker;

constexpr uint32_t kHudDamageDirections = 16;
constexpr uint32_t kHudNoticeCapacity = 4;
constexpr uint32_t kHudZoneNoticeSound = 0x19CA8BACu;
constexpr uint32_t kHudDogTagSound = 0x74CA14AFu;

void HudDamageIndicator_Add(HudObject* hud, uint32_t sourceId);
float HudDamageIndicator_ComputeAngle(HudObject* hud, uint32_t sourceId, uint32_t targetId);
void HudDamageIndicator_Update();

// The co-op bleed-out and revive read-outs of the local player's body and
// its partner's, and the partner's incapacitation alarm (start, loop, end
// sounds of the tuning).
void HudCoop_UpdateIncapacitation(HudObject* hud);
void HudCoop_ResetAlarm();
struct HudCoopAlarm {
  int32_t loopVoice = -1;
  bool running = false, ended = false;
};
const HudCoopAlarm& HudCoop_Alarm();

// A queued game-mode notice.
struct HudNoticeEntry {
  uint32_t subjectId = 0;
  uint32_t secondId = 0;
  uint32_t kind = 0;  // 1..7: the console bool it raises while shown
  uint32_t eventType = 0;  // a mode event's type 1..9 (kind 5), else 0
  uint32_t state = 0;  // 0 new, 1 appearing, 2 shown, 3 finished
  uint32_t requestedState = 0;
  uint32_t variant = 0;
  uint32_t type = 0;  // 3: a zone notice
  uint32_t unused1 = 0;
  float timer = 0;
};
// The queue: storage for four once created; none before.
void HudNoticeQueue_Create();
void HudNoticeQueue_Destroy();
uint32_t HudNoticeQueue_Count();
// The queue's storage (0 before it is created).
uint32_t HudNoticeQueue_Capacity();
HudNoticeEntry* HudNoticeQueue_At(uint32_t index);
bool HudNoticeQueue_InsertAt(uint32_t index, const HudNoticeEntry& notice);
// The HUD update's step: the head advanced, removed once finished.
void HudNoticeQueue_Step();
void HudNoticeEntry_Update(HudNoticeEntry* entry);
void HudNotice_PostZoneStatus(uint32_t zoneId);
void HudNotice_PostDogTag(bool first, bool second, uint32_t playerId);

// The health effect's weight and strength of the last update (tests and
// the full-screen effect).
struct HudHealthEffectState {
  float weight = 0;
  bool on = false;
  float strength = 0;
};
const HudHealthEffectState& HudHealthEffect_State();
void HudHealthEffect_Update(HudObject* hud);
// The strength for a health ratio: negative when the effect is off.
float HudHealthEffect_Strength(float ratio, float threshold, float nearStrength, float farStrength);

// The element slot (the in-game page table's numbering) that draws a
// marker of a type: type 0 by the objective's marker choice (with targets:
// 29 for its chosen marker while the objective info shows, else 89; without:
// 27 while the info shows, else 28), types 1..11 slots 32..42, others 89
// (nothing drawn).
struct HudMarkerChoice {
  bool markerChoice = false;   // the objective chooses among its markers
  bool hasTargets = false;     // the marker's target list is not empty
  bool isChosen = false;       // the marker is the objective's chosen one
};
uint32_t HudObjectiveMarker_GetElementSlot(uint32_t markerType, const HudMarkerChoice& choice);

// The registries the HUD looks ids up in (no copy of its own): the pickup
// objects, which hold the flags of the flag modes, and the objective
// markers; null for 999 and for unknown ids. Player records are found by
// `PlayerInfo_FindById`.
CorvanePickupObject* HudFlag_FindById(uint32_t id);
ObjectiveMarker* HudObjectiveMarker_Find(uint32_t markerId);
