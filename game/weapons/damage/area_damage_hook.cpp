// Where explosions come from besides the weapons' own calls: the engine's
// area-damage call (exploding objects, area messages 117 and 201), which
// the game answers with its own explosion, and the area-damage requests
// (32861 / 32862) that clients send to the host.
#include <cstring>

#include "entity/core/area_effect.h"
#include "entity/core/entity_set.h"
#include "entity/core/explosion_definition.h"
#include "entity/objects/services/object_services.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/attrib_set.h"
#include "game/flow/levels/delayed_messages.h"
#include "game/weapons/damage/area_damage.h"
#include "game/weapons/damage/damage_apply.h"
#include "game/weapons/damage/damage_records.h"
#include "game/weapons/game_weapons.h"
#include "network/base/net_message.h"
#include "resources/blueprint.h"

namespace {

constexpr uint32_t kIsExplosive = 0xE2AF55FBu;  // NameHash("IsExplosive")

// The achievement event of an object destroyed by a blast its last hit
// did not come from: message 140 {event, value 0} to the last attacker.
void SendNonExplosiveKill(uint32_t attacker, uint32_t sourceId) {
  const uint32_t payload[2] = {kAreaDamageNonExplosiveEvent, 0};
  NetMessage* m = NetMessage_Alloc(kAreaDamageEventMessage, sizeof payload, 0, payload);
  if (!m) return;
  m->destination = attacker;
  m->target = sourceId;
  m->flags |= 1u;
  DelayedMessages_Post(m, 0.0f, 0);
}

// The engine's handler form: message 117 names its source object in its
// first word; message 201 has none.
bool EngineAreaHandler(NetMessage* message, const float* position, const ExplosionDefinition& definition,
                       EntityGuid excluded) {
  uint32_t source = kEntityGuidNone;
  if (message && message->type == 117 && message->payload && message->payloadLength >= 4)
    std::memcpy(&source, message->payload, 4);
  return AreaDamage_EngineHook(definition, Vec3{position[0], position[1], position[2]}, source, excluded);
}

}  // namespace

bool AreaDamage_EngineHook(const ExplosionDefinition& definition, const Vec3& centre, uint32_t sourceId,
                           uint32_t excludedId) {
  AreaDamageRequest r;
  r.base.damageType = definition.damageKind;
  r.base.sourceDef = 0;
  r.base.instigator = sourceId;
  r.base.owner = kEntityGuidNone;
  r.base.shotId = 0;
  if (Entity* container = ContainerEntity_FindByGuid(sourceId, true)) {
    uint32_t attacker = kEntityGuidNone, shotId = 0, damageType = 0;
    if (ContainerService_Get()->LastAttack(container, &attacker, &shotId, &damageType)) {
      r.base.owner = attacker;
      r.base.shotId = shotId;
      if (shotId != 0 && damageType != 0) {
        const AttribSet* type = Blueprint_FindProperty(kDamageTypeBlueprint, damageType);
        if (type && !AttribSet_GetBool(type, kIsExplosive, false)) SendNonExplosiveKill(attacker, sourceId);
      }
    }
  }
  r.base.amount = definition.damageInner;
  r.sourceBone = 0;
  r.impulse = definition.pushInner;
  r.excludedId = excludedId;
  r.impactDef = AttribSet_GetHash(Blueprint_FindProperty(kExplosionDefinitionsBlueprint, definition.definitionKey),
                                  kAreaDamageImpactDefProperty, 0);
  r.innerRadius = definition.innerRadius;
  r.outerRadius = definition.outerRadius;
  r.lineOfSight = 1;
  r.centre[0] = centre.x, r.centre[1] = centre.y, r.centre[2] = centre.z;
  r.flag3 = 0;
  return AreaDamage_Apply(r);
}

void AreaDamage_InstallEngineHook() { AreaEffect_SetGameHandler(&EngineAreaHandler); }

bool GameWeaponService::AreaDamage_Receive(NetMessage* message) {
  AreaDamageRequest r;
  if (!AreaDamageRequest_Receive(message, &r)) return false;
  AreaDamage_Apply(r);
  return true;
}
