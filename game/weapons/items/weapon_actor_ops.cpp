// The null default of the body hooks the weapon classes call.
#include "game/weapons/items/weapon_actor_ops.h"

#include "animation/model/model_instance.h"
#include "animation/services/game_entity_service.h"
#include "game/characters/actor/actor.h"
#include "game/characters/character/character_methods.h"

namespace {
WeaponActorOps g_nullOps;
WeaponActorOps* g_ops = &g_nullOps;
}  // namespace

void WeaponActorOps::DropWeapon(Character* character, uint32_t weaponId, bool keysDiffer, bool wasCurrent) {
  if (character) Character_DropItem(character, weaponId, keysDiffer, wasCurrent);
}

bool WeaponActorOps::BoneTransform(Actor* actor, uint32_t bone, Vec3* position, Matrix3* rotation) {
  if (!actor || bone == 0) return false;
  ModelInstance* model = GameEntityService_Get()->ObjectTable_FindModelById(actor->guid);
  return model && ModelInstance_FindBoneByHash(model, bone, position, rotation, true, -1);
}

WeaponActorOps* WeaponActorOps_Get() { return g_ops; }
void WeaponActorOps_Install(WeaponActorOps* ops) { g_ops = ops ? ops : &g_nullOps; }
