/*
 * Turns the physics step's list of impact events into OnContact calls. The install registers an
 * engine step, that step inserts a stage behind the physics update stage, and the stage walks the
 * event list on each run. No state is kept here between runs: owner GUIDs are looked up afresh for
 * each event.
 */
#include "entity/objects/game_object_contacts.h"

#include "app/engine.h"
#include "entity/objects/game_object.h"
#include "foundation/tasks/stage_list.h"
#include "physics/contacts/impact_events.h"
#include "physics/physics_init.h"

namespace {
constexpr uint32_t kObjectContactsStage = 0x5C0A7E11u;

Vec3 ObjectContactXyz(const Vec4& v) { return Vec3{v.x, v.y, v.z}; }

void ObjectContactsStage() { GameObject_DeliverContacts(); }

void ObjectContactsAddStage() {
  StageList_InsertAfter(Engine_StageList(kStageListUpdate), kPhysicsUpdateStage, kObjectContactsStage,
                        FunctionFunctor(&ObjectContactsStage));
}
}  // namespace

bool GameObject_DeliverContact(const ImpactEvent* e) {
  // Owner 0 is the static world.
  GameObject* first = e->firstOwner ? GameObject_FindByGuid(e->firstOwner) : nullptr;
  GameObject* second = e->secondOwner ? GameObject_FindByGuid(e->secondOwner) : nullptr;
  if (!first && !second) return false;
  ObjectContact c;
  c.point = ObjectContactXyz(e->point);
  if (first) {
    c.normal = ObjectContactXyz(e->normal);
    c.relativeVelocity = ObjectContactXyz(e->relativeVelocity);
    c.bodyId = e->firstBodyId;
    c.otherBodyId = e->secondBodyId;
    // The contact lives on this stack frame and is refilled for the second owner, so a receiver
    // that needs it later must copy it.
    first->OnContact(&c, second);
  }
  if (second) {
    // The same contact from the other side.
    c.normal = Vec3_Neg(ObjectContactXyz(e->normal));
    // Only the directions flip, the point is shared: a normal of (0, 0, 1) for the first owner is
    // (0, 0, -1) here.
    c.relativeVelocity = Vec3_Neg(ObjectContactXyz(e->relativeVelocity));
    c.bodyId = e->secondBodyId;
    c.otherBodyId = e->firstBodyId;
    second->OnContact(&c, first);
  }
  return true;
}

void GameObject_DeliverContacts() {
  for (const ImpactEvent* e = ImpactEvents_Head(); e; e = e->next) GameObject_DeliverContact(e);
}

void GameObjectContacts_Install() {
  Engine_AddStep(kEnginePhaseInitSecond, 12031, "GameObjectContacts_Stage", &ObjectContactsAddStage);
}
