// The actor brain's share of the combat tasks: its current target, the
// scope glint question, the muzzle and the body target points the tasks
// measure from, and the records it owns for them.
#include "ai/actors/brains/ai_actor_brain.h"

#include <initializer_list>

#include "ai/actors/movement/tactical_route_search.h"
#include "ai/actors/perception/ai_targeting.h"
#include "ai/actors/perception/known_target.h"
#include "animation/model/model_instance.h"
#include "animation/services/game_entities_phys_objects.h"
#include "animation/services/vehicle_service.h"
#include "foundation/ids/entity_ids.h"
#include "game/characters/services/game_weapons_slots.h"
#include "game/weapons/services/game_weapons_combat.h"
#include "ai/actors/tasks/shoot_task.h"
#include "foundation/memory/heap.h"
#include "game/characters/character/character.h"
#include "game/entities/base/entity_registries.h"
#include "entity/objects/physical/physical_object.h"

// Gives none both without a targeting object and when it has no current target, so callers need
// one comparison only.
uint32_t AIActorBrain::GetTargetId() {
  AIKnownTarget* target = targeting ? targeting->GetCurrentTarget() : nullptr;
  return target ? target->entityId : kEntityGuidNone;
}

namespace {
void MemoryOfRecord(const AIKnownTarget* record, AIPerceptionMemory* out) {
  out->sourceId = record->entityId;
  out->state = record->state;
  out->kind = record->kind;
  out->position = record->knownPos;
  out->age = record->age;
  // The origin is reported only when it differs from the entity. Entity 40 with origin 40 gives
  // none; with origin 52 it gives 52.
  out->relatedId = record->originId != record->entityId ? record->originId : kEntityGuidNone;
}
}  // namespace

// The targeting record takes precedence; the brain's own target memory is used only when there is
// no such record, and counts as empty while its source id is none.
bool AIActorBrain::CurrentTargetMemory(AIPerceptionMemory* out) {
  if (AIKnownTarget* record = targeting ? targeting->GetCurrentTarget() : nullptr) {
    MemoryOfRecord(record, out);
    return true;
  }
  if (target.sourceId == kEntityGuidNone) return false;
  *out = target;
  return true;
}

// The memory is fetched only to learn whether there is one. This is the answer behind the
// has-threat condition.
bool AIActorBrain::HoldsThreat() {
  AIPerceptionMemory memory;
  return CurrentTargetMemory(&memory);
}

bool AIActorBrain::FindMemory(uint32_t id, uint32_t kind, AIPerceptionMemory* out) {
  if (AIKnownTarget* record = targeting ? AIKnowledge_FindTarget(targeting, id, false) : nullptr) {
    // A record of the wrong kind does not end the search: the brain's own two memories are still
    // tried. Kind 0 matches any.
    if (kind == 0 || record->kind == kind) {
      MemoryOfRecord(record, out);
      return true;
    }
  }
  for (const AIPerceptionMemory* m : {&stimulus, &target}) {
    // The test against none keeps an empty slot from matching a search for none. The stimulus
    // comes first, so it wins when both memories fit.
    if (m->sourceId != kEntityGuidNone && m->sourceId == id && (kind == 0 || m->kind == kind)) {
      *out = *m;
      return true;
    }
  }
  return false;
}

bool AIActorBrain::FindMemoryOfKind(uint32_t kind, AIPerceptionMemory* out) {
  const AIKnownTarget* best = nullptr;
  // A missing targeting or hearing object gives a null start, so the loop is skipped and the
  // stimulus decides.
  for (AIKnownTargetNode* n = targeting && targeting->hearing ? targeting->hearing->head : nullptr; n; n = n->next) {
    const AIKnownTarget* t = n->record;
    // Keeps the youngest record that is not dismissed. The strict comparison lets the earlier one
    // win a tie: ages 2.0, 0.5 and 0.5 give the second.
    if (t && t->kind == kind && t->state != kAIKnownDismissed && (!best || t->age < best->age)) best = t;
  }
  if (best) {
    MemoryOfRecord(best, out);
    return true;
  }
  // The single stimulus stands in only when no listed record fits, and must itself match the kind
  // and not be dismissed.
  if (stimulus.sourceId == 999 || stimulus.kind != kind || stimulus.state == kAIKnownDismissed) return false;
  *out = stimulus;
  return true;
}

bool AIActorBrain::IsTargetValid(uint32_t id, float value) {
  AIKnownTarget* record = targeting && id != kEntityGuidNone ? AIKnowledge_FindTarget(targeting, id, false) : nullptr;
  if (!record) return false;
  // A perceived target is valid at any age, a remembered one only up to the limit. With a limit of
  // 5, a remembered age of 4 passes and 6 does not.
  return record->state == kAIKnownPerceived || (record->state == kAIKnownRemembered && value >= record->age);
}

bool AIActorBrain::ShouldShowScopeGlint() { return SeesScopeGlint(); }

bool AIActorBrain::MuzzleTransform(bool turretGun, Vec3* position, Matrix3* rotation) {
  if (!character) return false;
  // For a turret gun only the turret's model counts; there is no fallback to the soldier's own
  // weapon.
  if (turretGun) {
    VehicleService* vehicles = VehicleService_Get();
    TurretBody* turret = vehicles->TurretBodyRegistry_Find(character->turretId);
    ModelInstance* model = turret ? vehicles->Turret_Model(turret) : nullptr;
    return model && ModelInstance_GetBoneTransformCached(model, kMuzzleBone, position, rotation, true, -1);
  }
  ModelInstance* own = GameEntitiesPhysObjects_Get()->ObjectTable_FindModelById(character->guid);
  // The character's own model is asked first. If it is missing or gives no muzzle bone, the model
  // attached for the current weapon item is tried.
  if (own && ModelInstance_GetBoneTransformCached(own, kMuzzleBone, position, rotation, true, -1)) return true;
  WeaponHolder* holder = character->weaponHolder;
  const uint32_t item = holder ? GameWeaponsSlots_Get()->WeaponSlot_CurrentItem(holder, kWeaponGroupHash) : 0;
  ModelInstance* attached = item ? GameWeaponsCombat_Get()->WeaponItem_AttachedModel(holder, item) : nullptr;
  return attached && ModelInstance_GetBoneTransformCached(attached, kMuzzleBone, position, rotation, true, -1);
}

Vec3 AIActorBrain::BodyTargetOf(Character* other) {
  Vec3 out{0, 0, 0};
  Character_GetBodyTargetPosition(other, &out, true);
  return out;
}

// The brain owns these records. The list head moves on before the delete, because the next pointer
// lives in the record being freed.
void AIActorBrain::DropFirstAvoidRecord() {
  AIAvoidRecord* first = avoidList;
  if (!first) return;
  avoidList = first->next;
  delete first;
  // Keeps a count already at 0 from being lowered further.
  if (avoidCount) --avoidCount;
}

// Gives back both things the brain owns for combat, the avoid records and the route's node array.
void AIActorBrain::ReleaseCombatState() {
  while (avoidList) DropFirstAvoidRecord();
  avoidCount = 0;
  ResetRoute();
}

bool AIActorBrain::TacticalNodePosition(uint32_t nodeId, Vec3* out) {
  Entity* node = TacticalNodeRegistry_Find(nodeId);
  // Only a registered physical object has its position read directly; any other case is left to
  // the lookup by id, which also decides the answer.
  if (!node || !node->IsA(kPhysicalObjectClassId)) return TacticalNode_Find(nodeId, out);
  *out = PhysicalObject_GetPosition(static_cast<PhysicalObject*>(node));
  return true;
}

uint32_t AIActorBrain::TacticalNode_PickStart(TacticalPath* path, const Vec3& point, const Vec3& direction) {
  // The leading :: is needed because the member of the same name hides the free function. The id
  // is kept in the path as well as returned.
  path->startNodeId = ::TacticalNode_PickStart(point, direction);
  return path->startNodeId;
}

uint32_t AIActorBrain::TacticalNode_PickGoal(TacticalPath* path, const Vec3& point, const Vec3& direction) {
  path->goalNodeId = ::TacticalNode_PickGoal(point, direction);
  return path->goalNodeId;
}

// Without the :: this call would resolve to the member itself, with the same argument, and recurse
// without end.
bool AIActorBrain::TacticalRoute_SearchByHops(TacticalPath* path) { return ::TacticalRoute_SearchByHops(path); }

bool AIActorBrain::TacticalRoute_SearchFlanking(TacticalPath* path) { return ::TacticalRoute_SearchFlanking(path); }

void AIActorBrain::ResetRoute() {
  Heap_Free(route.nodes);
  // Nulled right after the free, since the brain keeps this route and a second reset must not free
  // the same array again.
  route.nodes = nullptr;
  route.startNodeId = route.goalNodeId = kEntityGuidNone;
  route.cursor = route.count = 0;
}

Vec3 AIActorBrain::EyesOf(Character* other) {
  Vec3 out{0, 0, 0};
  Character_GetEyesPosition(other, &out, true);
  return out;
}
