/*
 * Makes a spawn point turn an order or one of its own entries into a filled request, and gives the
 * soldier that results its place in the AI's organisation. ChooseEntry fills the request before
 * the spawn, and OnSpawned reads the same request afterwards, so tag and flag travel in it. Squad
 * and anchor come from the point itself or from the controller that owns the request. The points
 * join a file-local set for lookups by guid.
 */
#include <cstring>
#include <new>

#include "ai/actors/brains/ai_actor_brain.h"
#include "entity/core/entity_registry.h"
#include "entity/core/entity_set.h"
#include "entity/objects/physical/physical_object.h"
#include "foundation/streams/chunk_stream.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_agent.h"
#include "game/entities/ai_markup/anchor_point.h"
#include "game/entities/ai_markup/spawn_spawners.h"
#include "game/entities/base/entity_registries.h"
#include "network/base/net_message.h"
#include "resources/blueprint.h"

namespace {

EntitySet& PointSet() {
  // Built at the first call, so the set exists before the first point's constructor inserts into
  // it.
  static struct Set {
    EntitySet set;
    Set() { EntitySet_InitEntities(&set, 5); }
    ~Set() { EntitySet_Destroy(&set); }
  } s;
  return s.set;
}

}  // namespace

CorvaneSpawnPoint::CorvaneSpawnPoint(EntityGuid id) : EntityCore(), SpawnPoint(id) {
  EntitySet_InsertEntity(&PointSet(), this);
}

CorvaneSpawnPoint::~CorvaneSpawnPoint() { EntitySet_RemoveEntityBoth(&PointSet(), this); }

Entity* CorvaneSpawnPoint_Create(EntityGuid guid) { return new (std::nothrow) CorvaneSpawnPoint(guid); }

CorvaneSpawnPoint* CorvaneSpawnPointRegistry_Find(EntityGuid guid) {
  return static_cast<CorvaneSpawnPoint*>(EntitySet_FindEntityByGuid(&PointSet(), guid));
}

void CorvaneSpawnPoint::Load(ChunkReader* r) { CorvaneSpawnPoint_Load(this, r); }
void CorvaneSpawnPoint::Save(ChunkWriter* w) { CorvaneSpawnPoint_Save(this, w); }
SpawnRequest* CorvaneSpawnPoint::CreateRequest() { return new (std::nothrow) CorvaneSpawnRequest(); }
// The cast makes the game's destructor run, which releases the request's spawnTag.
void CorvaneSpawnPoint::FreeRequest(SpawnRequest* request) { delete static_cast<CorvaneSpawnRequest*>(request); }
SpawnEntry* CorvaneSpawnPoint::CreateEntry() { return new (std::nothrow) CorvaneSpawnEntry(); }

void CorvaneSpawnPoint_Save(CorvaneSpawnPoint* p, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kCorvaneSpawnPointVersion);
  p->SpawnPoint::Save(w);
  ChunkWriter_WriteU32(w, p->squad);
  ChunkWriter_WriteU32(w, p->anchorPoint);
}

void CorvaneSpawnPoint_Load(CorvaneSpawnPoint* p, ChunkReader* r) {
  uint32_t version = 0;
  // An engine block alone has no squad or anchor, so both keep their present values.
  if (!CorvaneSpawner_ReadVersion(r, &version)) {
    p->SpawnPoint::Load(r);
    return;
  }
  p->SpawnPoint::Load(r);
  // Version 1000 adds nothing after the engine's block, 1001 adds the squad, and 1002 the anchor
  // point too.
  if (version >= 1001) ChunkReader_ReadU32(r, &p->squad);
  if (version >= 1002) ChunkReader_ReadU32(r, &p->anchorPoint);
}

// A readable order naming both keys wins over the point's own entries. If the message cannot be
// read, or either key is 0, the picker chooses among the entries instead.
bool CorvaneSpawnPoint::ChooseEntry(SpawnRequest* base, const NetMessage* message) {
  auto* request = static_cast<CorvaneSpawnRequest*>(base);
  SpawnRequestPayload order;
  if (SpawnRequestPayload_Read(message, &order) && order.blueprintKey != 0 && order.propertyKey != 0) {
    request->blueprintKey = order.blueprintKey;
    request->propertyKey = order.propertyKey;
    request->definition = Blueprint_FindProperty(order.blueprintKey, order.propertyKey);
    // An order whose property is not found fails outright; it does not fall back to the point's
    // entries.
    if (!request->definition) return false;
    request->requestFlags = order.requestFlags;
    // The order's tag goes on as a plain integer, which the AI does not take
    // as a spawn tag (it wants the enum type); kept as the level data has it.
    int32_t tag = 0;
    CorvaneSpawnOrder_ReadExtras(message, &tag, &request->knowPlayers);
    VariantPtr_SetInt(&request->spawnTag, tag);
    return true;
  }
  if (entryCount == 0) return false;
  // Made at the first pick and kept for later ones, so the picker can carry on from one choice to
  // the next. It gets the entry count of that first pick.
  if (!picker) picker = SpawnPicker_Create(pickerType, entryCount);
  uint32_t index = 0;
  if (!picker || !picker->Pick(entryCount, entries, &index)) return false;
  const auto* e = static_cast<const CorvaneSpawnEntry*>(entries[index]);
  request->blueprintKey = e->blueprintKey;
  request->propertyKey = e->propertyKey;
  Variant_Assign(&request->spawnTag, &e->spawnTag);
  request->definition = Blueprint_FindProperty(e->blueprintKey, e->propertyKey);
  // The definition is looked up at every pick, and an entry whose property is not found makes the
  // choice fail.
  if (!request->definition) return false;
  request->requestFlags = e->entryFlags;
  return true;
}

void CorvaneSpawnPoint::OnSpawned(PhysicalObject* object, SpawnRequest* request) {
  CorvaneSpawnPoint_OnSpawned(this, object, request);
}

// Runs the engine's step for any object, but the rest only for one registered as a character. The
// request must be a CorvaneSpawnRequest, as CreateRequest makes them.
void CorvaneSpawnPoint_OnSpawned(CorvaneSpawnPoint* p, PhysicalObject* object, SpawnRequest* base) {
  p->SpawnPoint::OnSpawned(object, base);
  Character* c = object ? CharacterRegistry_Find(object->guid) : nullptr;
  if (!c) return;
  auto* request = static_cast<CorvaneSpawnRequest*>(base);
  EntityGuid anchor = p->anchorPoint;
  EntityGuid squad = p->squad;
  if (request->owner && request->owner->classId == kSpawnControllerClassId) {
    if (CorvaneSpawnController* ctl = CorvaneSpawnControllerRegistry_Find(request->owner->guid)) {
      // The controller's squad replaces the point's even when it is none, while its anchor only
      // fills a gap. A point with squad 10 and no anchor, under a controller with squad 20 and
      // anchor 7, gives squad 20 and anchor 7.
      squad = ctl->squad;
      if (anchor == kEntityGuidNone) anchor = ctl->anchorPoint;
    }
  }
  if (squad != kEntityGuidNone) Character_SetSquad(c, squad);
  // An anchor guid that finds no anchor point is dropped, so anchorId is not set here to something
  // that does not exist.
  if (AnchorPoint* a = anchor != kEntityGuidNone ? AnchorPoint_Find(anchor) : nullptr) {
    c->anchorId = anchor;
    AnchorPoint_AddUser(a, c->guid);
  }
  c->SetProperty(kSpawnTagProperty, &request->spawnTag);
  if (c->behaviour) static_cast<AIActorBrain*>(c->behaviour)->RevealNearestHostile(request->knowPlayers);
  // Comes last because the trace prints the soldier's squadId and anchorId, which are set above.
  CorvaneSpawners_TraceSpawned(p, c);
}

void CorvaneSpawners_RegisterClasses() {
  // Ties the engine's class ids to the game's creators, so creating either class through its row
  // yields the game's type.
  EntityRegistry_RegisterEntity(EntityClassEntry{kSpawnPointClassId, "OrvexEntityClass_SpawnPoint", &CorvaneSpawnPoint_Create, nullptr});
  EntityRegistry_RegisterEntity(
      EntityClassEntry{kSpawnControllerClassId, "OrvexEntityClass_SpawnController", &CorvaneSpawnController_Create, nullptr});
}
