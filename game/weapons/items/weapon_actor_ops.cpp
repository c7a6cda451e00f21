// The null default of the body hooks the weapon classes call.
#include "game/weapons/items/weapon_actor_ops.h"

#include "animation/model/attach_node.h"
#include "animation/model/model_instance.h"
#include "animation/services/game_entities_phys_objects.h"
#include "game/characters/actor/actor.h"
#include "game/characters/character/character_methods.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "game/weapons/items/weapon_base.h"

namespace {
constexpr uint32_t kAnimEntryKey = 0xB039C7ADu;
WeaponActorOps g_nullOps;
// This pointer is never null, since WeaponActorOps_Install turns a null argument back into
// g_nullOps, so callers use the result of WeaponActorOps_Get unchecked.
WeaponActorOps* g_ops = &g_nullOps;
}  // namespace

void WeaponActorOps::DropWeapon(Character* character, uint32_t weaponId, bool keysDiffer, bool wasCurrent) {
  if (character) Character_DropItem(character, weaponId, keysDiffer, wasCurrent);
}

bool WeaponActorOps::BoneTransform(Actor* actor, uint32_t bone, Vec3* position, Matrix3* rotation) {
  // Bone 0 means no bone; on this path position and rotation are left unwritten, so callers must
  // test the result first.
  if (!actor || bone == 0) return false;
  // The body's own model, else the one the object table answers for it.
  ModelInstance* model = AttachNode_AsModelInstance(actor->GetModelInstance());
  if (!model) model = GameEntitiesPhysObjects_Get()->ObjectTable_FindModelById(actor->guid);
  return model && ModelInstance_FindBoneByHash(model, bone, position, rotation, true, -1);
}

uint32_t WeaponItem_LookUpAnim(const WeaponItem* i, Actor* a, uint32_t name, uint32_t* outDelta) {
  WeaponActorOps* ops = WeaponActorOps_Get();
  const AttribSet* def = i->BlueprintEntry();
  const uint32_t entry = def ? AttribSet_GetHash(def, kAnimEntryKey, 0) : 0;
  // The companion's hash continues the hash of the plain name with ".Delta", so name must be an
  // unfinished-suffix hash such as kDrawAnim. Without an actor *outDelta is still written, as 0.
  if (outDelta) *outDelta = a ? ops->AnimLookup(a, kWeaponAnimTableClass, entry, NameHash_Continue(name, ".Delta")) : 0;
  return a ? ops->AnimLookup(a, kWeaponAnimTableClass, entry, name) : 0;
}

bool WeaponActorOps_IsOccupied(Actor* a) {
  if (!a || !Actor_IsActive(a)) return false;
  WeaponActorOps* ops = WeaponActorOps_Get();
  // A move counts only when it forbids the weapon; an actor without a move is occupied only
  // through IsBusy.
  return (ops->HasMove(a) && !ops->MoveAllows(a)) || ops->IsBusy(a);
}

WeaponActorOps* WeaponActorOps_Get() { return g_ops; }
// Only the pointer is kept, so the installed object must outlive its use here; install null before
// destroying it.
void WeaponActorOps_Install(WeaponActorOps* ops) { g_ops = ops ? ops : &g_nullOps; }
