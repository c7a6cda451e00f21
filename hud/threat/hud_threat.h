// Threat indicators: while an enemy is on the way to spotting the player
// the HUD shows an image for it that points from the enemy to the player,
// fades in, follows the enemy's detection and closeness and fades out once
// the player is detected. The tracker set holds one indicator per target
// GUID; the awareness-meter variables carry the values of the indicator
// being drawn to the GUI's scripts.
//
//   HudThreatTracker_Init(playerId);      // with the HUD object
//   HudAwareness_UpdateMeter();           // "Qel.HUD.UpdateAwarenessMeter"
//   HudAwareness_RenderMeter();           // "Qel.HUD.RenderAwarenessMeter"
//   HudThreatTracker_Shutdown();
//
// Main thread.
#pragma once
#include <cstdint>

#include "foundation/ids/entity_ids.h"
#include "foundation/math/vec.h"

class GameEntityBody;

struct HudThreatTuning {
  uint32_t playerId = 999;
  uint32_t spottedSound = 999, detectedSound = 999;
  float range = 50.0f;
};
// Null before the first HUD object.
HudThreatTuning* HudThreat_Tuning();

// What an indicator reads of its target each update (replaceable for
// tests and until the AI reports its detection of the player).
struct HudThreatSource {
  // The target's detection of the local player and its alert threshold.
  float (*detection)(GameEntityBody* body) = nullptr;
  float (*threshold)(GameEntityBody* body) = nullptr;
  // The local player's position; false without a local player.
  bool (*playerPosition)(Vec3* out) = nullptr;
};
void HudThreat_SetSource(const HudThreatSource* source);  // null: the game's
// The played sounds (tests): null restores the audio.
void HudThreat_SetSoundHook(void (*play)(uint32_t soundId));

class HudThreatIndicator {
 public:
  explicit HudThreatIndicator(EntityGuid guid) : target(guid) {}
  // Leaves the tracker set.
  virtual ~HudThreatIndicator();
  virtual void Update(GameEntityBody* body);
  virtual void RenderHud();
  virtual void RenderScope() = 0;

  float angle = 0, fadeIn = 0, fadeOut = 0, visionTimer = 0, closeness = 0, savedCloseness = 0;
  EntityGuid target;
  int32_t state = 3;
  int32_t requestedState = 1;
};

class HudActorThreatIndicator : public HudThreatIndicator {
 public:
  using HudThreatIndicator::HudThreatIndicator;
  void Update(GameEntityBody* body) override;
  void RenderScope() override;
};

class HudVehicleThreatIndicator : public HudThreatIndicator {
 public:
  using HudThreatIndicator::HudThreatIndicator;
  void Update(GameEntityBody* body) override;
  void RenderScope() override;
};

// The base update with the values read: frame time, detection, threshold,
// and the two positions (null: no local player).
void HudThreatIndicator_Step(HudThreatIndicator* indicator, float dt, float detection, float threshold,
                             const Vec3* player, const Vec3* enemy);

// The scope image's rotation: the target's horizontal direction from the
// player against the aim's frame (right, ahead), atan2(-ahead, right).
float HudThreat_ScopeAngle(const Vec3& aim, const Vec3& player, const Vec3& target);

void HudThreatTracker_Init(uint32_t playerId);
void HudThreatTracker_Shutdown();
bool HudThreatTracker_Add(HudThreatIndicator* indicator);
bool HudThreatTracker_Remove(HudThreatIndicator* indicator);
bool HudThreatTracker_Contains(EntityGuid guid);
HudThreatIndicator* HudThreatTracker_Find(EntityGuid guid);
uint32_t HudThreatTracker_Count();
// A new indicator for a target that started spotting the player (none when
// one exists for the GUID).
HudThreatIndicator* HudThreatTracker_Track(EntityGuid guid, bool vehicle);

void HudAwareness_RegisterVariables();
void HudAwareness_UpdateMeter();
void HudAwareness_RenderMeter();
void HudAwareness_RenderScope();

struct HudAwarenessVars {
  float visionTimer = 0, distance = 0, fadeIn = 0, fadeOut = 0;
};
HudAwarenessVars& HudAwareness_Vars();
