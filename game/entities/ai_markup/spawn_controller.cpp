/*
 * Decides when a controller may spawn, what it spawns and at which point, on top of the engine
 * controller's own rules. ChooseNew picks an entry first, because its definition is needed to
 * evaluate the points, and then picks one of the points. After a spawn RegisterSpawned draws a
 * pause, Update runs it down, and CanSpawnNow holds back later spawns until it is over. The limits
 * come from one of two sets of counts, chosen afresh at each call. Controllers join a file-local
 * set that serves lookups by guid.
 */
#include <new>

#include "entity/core/entity_set.h"
#include "entity/objects/physical/physical_object.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"
#include "game/characters/character/character.h"
#include "game/entities/ai_markup/spawn_spawners.h"
#include "game/entities/players/player_info.h"
#include "game/flow/levels/game_type.h"
#include "network/base/net_message.h"
#include "resources/blueprint.h"

namespace {

EntitySet& ControllerSet() {
  static struct Set {
    EntitySet set;
    Set() { EntitySet_InitEntities(&set, 5); }
    ~Set() { EntitySet_Destroy(&set); }
  } s;
  return s.set;
}

constexpr uint32_t kMaxCheckedPlayers = 16;

}  // namespace

// EntityCore is a virtual base, so the most derived class has to construct it itself.
CorvaneSpawnController::CorvaneSpawnController(EntityGuid id) : EntityCore(), SpawnController(id) {
  EntitySet_InsertEntity(&ControllerSet(), this);
}

CorvaneSpawnController::~CorvaneSpawnController() {
  // Queued requests are the game's: freed here while FreeRequest is ours.
  Release();
  EntitySet_RemoveEntityBoth(&ControllerSet(), this);
}

Entity* CorvaneSpawnController_Create(EntityGuid guid) { return new (std::nothrow) CorvaneSpawnController(guid); }

CorvaneSpawnController* CorvaneSpawnControllerRegistry_Find(EntityGuid guid) {
  return static_cast<CorvaneSpawnController*>(EntitySet_FindEntityByGuid(&ControllerSet(), guid));
}

bool CorvaneSpawnController_AlternatesApply(const CorvaneSpawnController* c) {
  const uint32_t type = GameType_Current();
  return c->useAlternateCounts && !GameType_IsSinglePlayer() && !(type >= 4 && type <= 13);
}

// The three getters ask AlternatesApply each time, so a change of game type or of
// useAlternateCounts takes effect at the next call.
int32_t CorvaneSpawnController::GetMaxInPlay() {
  return CorvaneSpawnController_AlternatesApply(this) ? altMaxInPlay : maxInPlay;
}
int32_t CorvaneSpawnController::GetBatchSize() {
  return CorvaneSpawnController_AlternatesApply(this) ? altBatch : batchSize;
}
int32_t CorvaneSpawnController::GetMaxToSpawn() {
  return CorvaneSpawnController_AlternatesApply(this) ? altMaxToSpawn : maxToSpawn;
}
// Writes to the same set of counts that GetMaxInPlay reads at this moment; the other set is left
// as it was.
void CorvaneSpawnController::SetMaxInPlay(int32_t v) {
  (CorvaneSpawnController_AlternatesApply(this) ? altMaxInPlay : maxInPlay) = v;
}
void CorvaneSpawnController::SetMaxToSpawn(int32_t v) {
  (CorvaneSpawnController_AlternatesApply(this) ? altMaxToSpawn : maxToSpawn) = v;
}

SpawnRequest* CorvaneSpawnController::CreateRequest() { return new (std::nothrow) CorvaneSpawnRequest(); }
// Deletes through the game's type so that ~CorvaneSpawnRequest releases spawnTag. The request must
// therefore be one that CreateRequest made.
void CorvaneSpawnController::FreeRequest(SpawnRequest* r) { delete static_cast<CorvaneSpawnRequest*>(r); }
SpawnEntry* CorvaneSpawnController::CreateEntry() { return new (std::nothrow) CorvaneSpawnEntry(); }

void CorvaneSpawnController::Update() {
  SpawnController::Update();
  // Asks the engine's test, not this class's override. The override is false while a pause is
  // left, so using it here would stop the countdown for good. Time during which the engine itself
  // would not spawn does not count towards the pause.
  if (SpawnController::CanSpawnNow()) pauseLeft -= FrameClock_Get().gameDelta;
}

bool CorvaneSpawnController::CanSpawnNow() {
  // The first wave comes at the engine's pace; the pauses start after it.
  if (totalSpawned < GetMaxInPlay()) return SpawnController::CanSpawnNow();
  return SpawnController::CanSpawnNow() && pauseLeft <= 0.0f;
}

void CorvaneSpawnController::RegisterSpawned(PhysicalObject* object) {
  SpawnController::RegisterSpawned(object);
  // Scales a 31-bit draw to the range 0 to 1 and spreads it between the two pauses. With minPause
  // 2 and maxPause 6, a draw of 0x80000000 becomes 0.5 and the pause 4. Equal limits give a fixed
  // pause.
  pauseLeft = minPause + float(Random_Next() >> 1) * (1.0f / 2147483648.0f) * (maxPause - minPause);
}

// Returns false at the first step that fails, which can leave the request partly filled; its
// contents count only after true.
bool CorvaneSpawnController::ChooseNew(SpawnRequest* base) {
  auto* request = static_cast<CorvaneSpawnRequest*>(base);
  // CorvaneSpawnPoint_OnSpawned uses the owner to find this controller again for its squad and
  // anchor point.
  request->owner = this;
  uint32_t index = 0;
  if (!entryPicker || !entryPicker->Pick(entryCount, entries, &index)) return false;
  const auto* e = static_cast<const CorvaneSpawnEntry*>(entries[index]);
  request->definition = Blueprint_FindProperty(e->blueprintKey, e->propertyKey);
  if (!request->definition) return false;
  request->blueprintKey = e->blueprintKey;
  request->propertyKey = e->propertyKey;
  request->requestFlags = e->entryFlags;
  Variant_Assign(&request->spawnTag, &e->spawnTag);
  request->knowPlayers = e->knowPlayers;
  uint32_t point = 0;
  // The evaluation has to come before the pick: with checkAllPlayers it rewrites currentWeight in
  // the very records that PickPoint is handed.
  if (!EvaluatePoints(request->definition) || !pointPicker || !pointPicker->PickPoint(pointCount, points, &point))
    return false;
  request->spawnPoint = SpawnPoint_FindById(points[point].guid);
  return request->spawnPoint != nullptr;
}

bool CorvaneSpawnController::ChooseForMessage(SpawnRequest* base, const NetMessage* message) {
  if (!SpawnController::ChooseForMessage(base, message)) return false;
  auto* request = static_cast<CorvaneSpawnRequest*>(base);
  int32_t tag = 0;
  CorvaneSpawnOrder_ReadExtras(message, &tag, &request->knowPlayers);
  // The tag carries kSpawnTagEnumType, as an entry's own default tag does.
  VariantPtr_SetTaggedInt(&request->spawnTag, tag, kSpawnTagEnumType);
  return true;
}

// With checkAllPlayers set and more than one player listed, a point passes only if PlacementPasses
// accepts it for each listed player who has a character. In the other cases the engine's
// evaluation decides.
bool CorvaneSpawnController::EvaluatePoints(const AttribSet* definition) {
  if (!checkAllPlayers) return SpawnController::EvaluatePoints(definition);
  PlayerInfoEntity* players[kMaxCheckedPlayers];
  const uint32_t count = PlayerInfoEntities_List(players, kMaxCheckedPlayers);
  if (count <= 1) return SpawnController::EvaluatePoints(definition);
  bool any = false;
  for (uint32_t i = 0; i < pointCount; ++i) {
    SpawnPointRecord& rec = points[i];
    // Cleared before any test, so a rejected point keeps weight 0 and no weight from an earlier
    // evaluation survives.
    rec.currentWeight = 0.0f;
    SpawnPoint* p = SpawnPoint_FindById(rec.guid);
    if (!p || !EntityCore_IsRunning(p) || !p->AcceptsDefinition(definition)) continue;
    bool passes = true;
    bool looked = false;
    // Stops at the first player for whom the point fails. With three players and a failure on the
    // second, the third is not tried.
    for (uint32_t k = 0; k < count && passes; ++k) {
      Character* c = players[k]->playerId != kPlayerIdNone ? CharacterRegistry_Find(players[k]->playerId) : nullptr;
      if (!c) continue;
      looked = true;
      placementViewer = c;
      passes = PlacementPasses(p, false);
    }
    // The viewer is set only for the length of these checks; clearing it keeps the last player's
    // character from affecting later ones.
    placementViewer = nullptr;
    // No listed player has a character, so the point is tested once without a viewer instead of
    // passing untested.
    if (!looked) passes = PlacementPasses(p, false);
    if (!passes) continue;
    rec.currentWeight = rec.weight;
    any = true;
  }
  return any;
}

void CorvaneSpawnController::Load(ChunkReader* r) { CorvaneSpawnController_Load(this, r); }
void CorvaneSpawnController::Save(ChunkWriter* w) { CorvaneSpawnController_Save(this, w); }

void CorvaneSpawnController_Save(CorvaneSpawnController* c, ChunkWriter* w) {
  // The version goes ahead of the engine's block, since Load looks at the first word to tell the
  // two formats apart. The fields after the block must keep the order in which Load reads them.
  ChunkWriter_WriteU32(w, kCorvaneSpawnControllerVersion);
  c->SpawnController::Save(w);
  ChunkWriter_WriteU32(w, c->squad);
  ChunkWriter_WriteU32(w, c->anchorPoint);
  ChunkWriter_WriteI32(w, c->altMaxInPlay);
  ChunkWriter_WriteI32(w, c->altMaxToSpawn);
  ChunkWriter_WriteI32(w, c->altBatch);
  ChunkWriter_WriteU8(w, c->useAlternateCounts);
  ChunkWriter_WriteF32(w, c->minPause);
  ChunkWriter_WriteF32(w, c->maxPause);
  ChunkWriter_WriteF32(w, c->pauseLeft);
  ChunkWriter_WriteU8(w, c->checkAllPlayers);
}

// Each version step adds fields at the end, and fields missing from an older block mostly keep
// their present values. Version 1002, for example, supplies squad and anchorPoint but no alternate
// counts.
void CorvaneSpawnController_Load(CorvaneSpawnController* c, ChunkReader* r) {
  uint32_t version = 0;
  if (!CorvaneSpawner_ReadVersion(r, &version)) {
    c->SpawnController::Load(r);
    return;
  }
  c->SpawnController::Load(r);
  if (version > 1000) ChunkReader_ReadU32(r, &c->squad);
  if (version > 1001) ChunkReader_ReadU32(r, &c->anchorPoint);
  if (version > 1002) {
    ChunkReader_ReadI32(r, &c->altMaxInPlay);
    ChunkReader_ReadI32(r, &c->altMaxToSpawn);
  }
  if (version < 1004) {
    // Version 1003 has alternate counts but no stored switch, so having them turns the switch on.
    // Older blocks have no such counts and turn it off. altBatch is not read in either case.
    c->useAlternateCounts = version == 1003 ? 1 : 0;
  } else {
    ChunkReader_ReadI32(r, &c->altBatch);
    ChunkReader_ReadU8(r, &c->useAlternateCounts);
  }
  if (version > 1004) {
    ChunkReader_ReadF32(r, &c->minPause);
    ChunkReader_ReadF32(r, &c->maxPause);
    ChunkReader_ReadF32(r, &c->pauseLeft);
  }
  // Cleared first, so a block older than 1006 leaves the check off whatever the field held before.
  c->checkAllPlayers = 0;
  if (version >= 1006) ChunkReader_ReadU8(r, &c->checkAllPlayers);
}
