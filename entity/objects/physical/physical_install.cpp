// What physical objects install into the layers below them: class 2's
// creator, the descriptor builder of message 152 for classes 7 and 21, the
// ray passes over the PhysicalObject set used outside a game, the game
// objects' link to the body under their GUID and the area-effect receiver.
#include <cmath>

#include "entity/core/area_effect.h"
#include "entity/core/entity_registry.h"
#include "entity/core/entity_set.h"
#include "entity/core/explosion_definition.h"
#include "entity/objects/game_object_contacts.h"
#include "entity/objects/physical/physical_object.h"
#include "entity/objects/physical/physical_services.h"
#include "entity/objects/services/object_services.h"
#include "entity/placed/query_tree.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/geometry/ray_query.h"
#include "physics/queries/multi_hit_ray.h"

namespace {
// Every live, running object's ray test; true when one hit nearer.
bool PhysInstallRayPass(const RayQuery& query, RayHit* hit) {
  bool any = false;
  EntitySetListWalk walk(EntitySets_PhysicalObjects(), true);
  while (void* member = walk.Next()) {
    PhysicalObject* o = static_cast<PhysicalObject*>(static_cast<Entity*>(member));
    if (!EntityCore_IsRunning(o)) continue;
    // There is no early exit: a later object may be nearer, and all tests share the same hit.
    if (o->RayTest(query, hit)) any = true;
  }
  return any;
}

// Tries each object in the weigher's next free slot and lets RayHitWeigher_InsertEntityHit take it
// from there. The walk ends when the set is exhausted, the slots are full, an insertion returns
// false or the allowance is used up.
void PhysInstallHitWalk(RayCastAllContext* context) {
  RayHitWeigher* w = context->weigher;
  const RayQuery& query = *context->query;
  EntitySetListWalk walk(EntitySets_PhysicalObjects(), true);
  while (!context->done) {
    void* member = walk.Next();
    if (!member) break;
    PhysicalObject* o = static_cast<PhysicalObject*>(static_cast<Entity*>(member));
    if (!EntityCore_IsRunning(o)) continue;
    // GUID 0 in the query means that nothing is ignored.
    if (query.ignoreGuid != 0 && o->guid == query.ignoreGuid) continue;
    // Checked before the slot is addressed, as count would otherwise index past the end of the
    // array.
    if (w->count >= kRayHitWeigherSlots) {
      context->done = true;
      break;
    }
    RayHit* slot = &w->hits[w->count];
    // A slot may hold remains of an earlier test, so it is reset for each object, and its distance
    // is set to the weigher's limit before the ray test reads it.
    RayHit_Reset(slot, query);
    slot->distance = w->maxDistance;
    if (!o->RayTest(query, slot)) continue;
    if (!RayHitWeigher_InsertEntityHit(w, o->classId)) context->done = true;
    // Only hits use up the allowance, because misses have already continued. An allowance of 2
    // goes to 1, then 0, and stops after the second hit; one that starts at 0 sets no limit.
    if (context->allowance > 0 && --context->allowance == 0) context->done = true;
  }
}

// Holds no object pointers: each call looks the object up by GUID, so an object that has gone
// simply gives the negative answer.
class PhysInstallGameObjectLink : public GameObjectPhysicsLink {
 public:
  bool Exists(EntityGuid guid) override { return PhysicalObject_FindByGuid(guid) != nullptr; }
  // The value -1 covers both an unknown GUID and an object without a body handle.
  int32_t HandleId(EntityGuid guid) override {
    PhysicalObject* o = PhysicalObject_FindByGuid(guid);
    return o && o->handle ? o->handle->handleId : -1;
  }
  void SetIgnoredHandle(EntityGuid guid, int32_t handleId) override {
    PhysicalObject* o = PhysicalObject_FindByGuid(guid);
    if (!o || !o->handle) return;
    if (PhysicsBody* body = Physics_GetBody(o->handle->bodyId)) body->ignoredBodyId = handleId;
  }
};

// A physical object receives an area effect as a radial push from its
// position, when it lies within the definition's radius.
class PhysInstallAreaReceivers : public AreaEffectReceivers {
 public:
  bool PhysicalObjectPosition(EntityGuid guid, float* outXyz) override {
    Vec3 p;
    // The position lookup also answers for container entities; the second lookup limits the result
    // to physical objects. The output is written only on success.
    if (!PhysicalObject_FindEntityPosition(guid, &p) || !PhysicalObject_FindByGuid(guid)) return false;
    outXyz[0] = p.x;
    outXyz[1] = p.y;
    outXyz[2] = p.z;
    return true;
  }
  void PhysicalObjectReceive(EntityGuid guid, const float* at, const ExplosionDefinition& definition,
                             NetMessage* /*message*/) override {
    PhysicalObject* o = PhysicalObject_FindByGuid(guid);
    if (!o) return;
    const Vec3 origin{at[0], at[1], at[2]};
    // Compares squares, which saves a square root. A distance equal to the radius still receives
    // the push: for radius 5, 25 is not greater than 25.
    if (Vec3_DistanceSq(o->GetWorldPosition(), origin) > definition.outerRadius * definition.outerRadius) return;
    // With a zero offset the push acts at the body's centre.
    o->ApplyRadialPush(origin, Vec3{0, 0, 0}, definition, guid);
  }
};

// Install hands out the addresses of these two objects, so they must outlive that call.
PhysInstallGameObjectLink g_physInstallLink;
PhysInstallAreaReceivers g_physInstallReceivers;
}  // namespace

// Describes the 80-byte record that PhysicalObject_WriteNetState fills and
// PhysicalObject_PostNetState sends as message 152. A change to that record's layout has to be
// made here as well.
void PhysicalObject_AddNetFields(NetMsgDesc* d) {
  NetMsgDescService* service = NetMsgDescService_Get();
  service->AddField(d, 15, 0, 128, 1, 2, 0.01f, 0.0f);
  service->AddField(d, 12, 16, 0, 1, 0, 0.0001f, 0.0f);
  service->AddField(d, 13, 28, 0, 1, 0, 1.0f, 255.0f);
  service->AddField(d, 5, 32, 32, 3, 1, 0.0f, 0.0f);
  service->AddField(d, 5, 44, 32, 1, 1, 0.0f, 0.0f);
  service->AddField(d, 4, 48, 32, 1, 1, 0.0f, 0.0f);
  service->AddField(d, 6, 52, 32, 1, 0, 0.0f, 0.0f);
  service->AddField(d, 6, 56, 32, 1, 1, 0.0f, 0.0f);
  service->AddField(d, 5, 60, 32, 1, 1, 0.0f, 0.0f);
  service->AddField(d, 18, 64, 32, 1, 1, 0.0f, 0.0f);
  service->AddField(d, 5, 68, 32, 1, 1, 0.0f, 0.0f);
  service->AddField(d, 5, 72, 32, 1, 1, 0.0f, 0.0f);
  service->AddField(d, 2, 76, 16, 1, 1, 0.0f, 0.0f);
  service->AddField(d, 1, 78, 8, 1, 1, 0.0f, 0.0f);
}

// False means either a message type it does not build or a descriptor that could not be created.
// All fields must be added before Finalise.
bool PhysicalObject_BuildNetDescriptor(uint32_t messageType, uint32_t classId) {
  if (messageType != 152) return false;
  NetMsgDescService* service = NetMsgDescService_Get();
  NetMsgDesc* d = service->Create(152, classId, 16, 80);
  if (!d) return false;
  PhysicalObject_AddNetFields(d);
  service->Finalise(d);
  return true;
}

// Connects the callbacks above to the registry, the ray queries, the game objects and the area
// effects; until it has run, none of those hooks lead here.
void PhysicalObjects_Install() {
  EntityRegistry_SetEngineCreator(kPhysicalObjectClassId, &PhysicalObject_Create);
  EntityRegistry_SetPhysicalDescriptorBuilder(&PhysicalObject_BuildNetDescriptor);
  PlacedObject_SetPhysicalRayPass(&PhysInstallRayPass);
  RayQuery_SetPhysicalHitWalk(&PhysInstallHitWalk);
  GameObjectPhysics_SetLink(&g_physInstallLink);
  AreaEffect_SetReceivers(&g_physInstallReceivers);
  GameObjectContacts_Install();
}
