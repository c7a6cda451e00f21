// How a GameEntity takes damage: the set-health request of message 32804,
// area events such as explosions, the damage record with its last-stand
// and wound rules, the outcome handed to the body (32857 offline, 32858 in
// a network game) and the multiplayer consequences of a kill.
//
//   DamageRecord r = GameEntityDamage_Make(kind, attacker, amount, hitPoint);
//   GameEntity_ApplyDamage(entity, r, false, 1);
//
// The record's words (animation/services/game_weapons_records.h): header 0 the
// attacker, 1 the instigator (999 none: the attacker is responsible), 2 the
// subject, 3 the damage kind, 4 the shot serial (the header word), 5 the
// amount; field8 {weapon key, health after the hit (results only)}; body
// 0-2 the hit position, 3-5 the direction, 6-8 the normal, 9 the impulse
// magnitude, 10 the reaction value, 11 the bone (-1 no hit part), 12 the
// surface key, 13 the effect key, 14 and 15 the two ids; six flag bytes;
// the tail the distance (negative: unknown).
#pragma once
#include <cstdint>

#include "animation/services/game_weapons_records.h"
#include "game/flow/services/damage_record.h"
#include "entity/core/entity_globals.h"
#include "foundation/math/vec.h"

class AttachNode;
class GameEntity;

// What the damage step asks of the Character that is its victim (a
// GameEntity answers one through GetDamageVictim; null: no Character).
class DamageVictim {
 public:
  virtual ~DamageVictim() = default;
  virtual uint32_t PostureType() = 0;
  // Friendly fire: the Character takes nothing from that entity.
  virtual bool RefusesDamageFrom(EntityGuid responsible) = 0;
  // The time the Character may spend down before it dies (0: none).
  virtual float LastStandTime() = 0;
  // Down instead of dead: posture type 3, the down set-up, its physics
  // body's word 16 and the down notification.
  virtual void GoDown() = 0;
  // The Character's part of the wound test: its chance (percent), its
  // pending wound, its interval, its wound position. False refuses.
  virtual bool MayBeWounded(const DamageRecord& record, float roll, float sinceLastWound, Vec3* woundPosition) = 0;
  // Posture type 3 at the wound position and the wound set-up.
  virtual void Wound(const Vec3& woundPosition) = 0;
  // The position from which a kill's distance is measured.
  virtual Vec3 Position() = 0;
  // The player-controlled down mark (flag 0x100000).
  virtual bool DownMarked() = 0;
  virtual void SetDownMarked() = 0;
  // The player id that matches the multiplayer score records.
  virtual uint32_t PlayerId() = 0;
  // In the world by its body's physics although it has none of its own (a
  // player's Character hands its physics to the body it controls).
  virtual bool InWorldByBody() { return false; }
};

// The payload of message 32804.
struct GameEntitySetHealth {
  float value = 0.0f;
  uint32_t mode = 0;  // 0 value, 1 share of maximum, 2 added, else unchanged
  uint32_t damageKind = 0;
  EntityGuid attacker = kEntityGuidNone;
};
constexpr uint32_t kSetHealthPayloadBytes = 16;

// Builds the record of a set-health request and applies it (forced false,
// extra 1).
void GameEntity_ApplySetHealth(GameEntity* entity, const GameEntitySetHealth& request);
// An area event reaching the entity: eventKey the explosion's blueprint
// key, damageAtDistance/impulseAtDistance the event's answers for a
// distance. False when the entity has no bounding sphere.
using AreaEventFalloff = void (*)(const void* event, float distance, float* damage, float* impulse);
bool GameEntity_HandleEvent(GameEntity* entity, const Vec3& position, uint32_t eventKey, const void* event,
                            AreaEventFalloff falloff);
// Events of a kind flagged to go to attachment nodes: of the ten nodes with
// ids 0xC01A3A6A.. on the entity's body's model that are of the container
// kind, the one nearest the event's position (first on ties); null without
// a body, a model or such a node. The redirect hands the event to that
// node's event operation and answers the node's answer.
AttachNode* GameEntity_NearestEventNode(GameEntity* entity, const Vec3& position);
bool GameEntity_RedirectEventToNodes(GameEntity* entity, const Vec3& position, uint32_t eventKey, const void* event);
// The damage step; true when a hit was processed (the entity runs and
// takes the record).
bool GameEntity_ApplyDamage(GameEntity* entity, const DamageRecord& record, bool forced, uint32_t extra);
// Sends the result record to the entity's body: raw 32857 offline, the
// weapons' packed 32858 in a network game.
void GameEntity_SendDamageToBody(GameEntity* entity, const DamageRecord& record, bool reliable);
// The kill's score: suicides, team kills and enemy kills of the player
// records, the end-game statistics and the kill notice 32893.
void GameEntity_ScoreKill(GameEntity* entity, const DamageRecord& record);

// Little-endian wire form of a raw record (kDamageRecordWireSize bytes).
void DamageRecord_WriteRaw(const DamageRecord& record, uint8_t* out);
