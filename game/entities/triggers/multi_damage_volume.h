// CorvaneMultiDamageVolume: the game's damage volume (class 32, over the
// engine's MultiDamageVolumeEntity). At its interval every living
// Character inside the volume (or, with damageOutside, every Character
// outside it) is sent a damage record of the volume's kind; a lethal
// volume (flag bit 2) hits every frame with 1023.0, and the game entity's
// damage step treats its hits as lethal.
//
//   Entity* e = CorvaneMultiDamageVolume_Create(guid);   // class-table row 32
//   MultiDamageVolume_Step(volume, GameClock_Step());   // from the update
#pragma once
#include <cstdint>

#include "entity/engine_classes/misc/multi_damage_volume.h"

class Character;

constexpr uint32_t kMultiDamageVolumeEnabled = 0x2u;   // in the engine's enable word
constexpr uint32_t kMultiDamageVolumeLethal = 0x4u;    // in the engine's flags
constexpr uint32_t kMultiDamageVolumeGameVersion = 6;
constexpr uint32_t kMultiDamageVolumeDefaultKind = 0x002E06D1u;
constexpr float kMultiDamageVolumeLethalAmount = 1023.0f;
constexpr const char* kMultiDamageVolumeClassName = "OrvexEntityClass_MultiDamageVolume";

class CorvaneMultiDamageVolume : public MultiDamageVolumeEntity {
 public:
  explicit CorvaneMultiDamageVolume(EntityGuid guid);
  ~CorvaneMultiDamageVolume() override;

  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  void DamageStep() override;
  // Only the host's messages (others dropped), then the trigger's handling.
  bool HandleMessage(NetMessage* message) override;

  float interval = 1.0f;
  uint8_t damageOutside = 0;
  uint32_t damageKind = kMultiDamageVolumeDefaultKind;
  float timer = 0.0f;
};

// The class-table create callback: the volume enabled, interval 1.0.
Entity* CorvaneMultiDamageVolume_Create(EntityGuid guid);
// The game's damage volumes by GUID (16 buckets; 999, pending ones and
// everything while the level is cleared: null).
CorvaneMultiDamageVolume* MultiDamageVolumeRegistry_Find(EntityGuid guid);
// The damage amount the engine stores in its word.
float MultiDamageVolume_Amount(const CorvaneMultiDamageVolume* volume);
void MultiDamageVolume_SetAmount(CorvaneMultiDamageVolume* volume, float amount);
bool MultiDamageVolume_IsInside(const CorvaneMultiDamageVolume* volume, Character* character);
// One frame of the damage step (frame seconds of game time).
void MultiDamageVolume_Step(CorvaneMultiDamageVolume* volume, float frameSeconds);
void MultiDamageVolume_Load(CorvaneMultiDamageVolume* volume, ChunkReader* reader);
void MultiDamageVolume_Save(CorvaneMultiDamageVolume* volume, ChunkWriter* writer);
// The console switch "Corvane.TraceDamageVolumes": each hit printed with
// the victim's health.
bool* MultiDamageVolume_TraceSwitch();
