/*
 * Sends damage to Characters according to whether they stand in a volume, at an interval or on
 * every step for a lethal volume. The step counts a timer down, takes its candidates from the
 * character tree or, when damaging outside, from the whole Character registry, and sends one
 * damage record for each that the inside test selects. In a networked game this runs on the
 * authority alone. Load and Save append the game's own words to the engine's record, and the
 * constructor and destructor maintain the set behind the lookup by GUID.
 */
#include "game/entities/triggers/multi_damage_volume.h"
#include "network/base/net_game.h"

#include <cstring>
#include <new>

#include "game/flow/services/damage_record.h"
#include "animation/services/game_entities_phys_objects.h"
#include "animation/services/game_flow_view.h"
#include "game/flow/services/game_weapons_damage_records.h"
#include "animation/model/model_instance.h"
#include "app/console.h"
#include "entity/core/entity_globals.h"
#include "entity/core/entity_set.h"
#include "foundation/math/matrix3.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/time/clock.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_tree.h"
#include "game/entities/base/game_entity_body.h"
#include "game/entities/base/host_messages.h"

namespace {
bool g_traceDamageVolumes = false;

// Built on the first call, so the set exists before the first volume inserts itself, whatever the
// order of static initialisation. The 4 is an exponent: 16 buckets.
EntitySet& VolumeRegistry() {
  static struct Registry {
    EntitySet set;
    Registry() { EntitySet_InitEntities(&set, 4); }
    ~Registry() { EntitySet_Destroy(&set); }
  } registry;
  return registry.set;
}

void Damage(CorvaneMultiDamageVolume* v, Character* c) {
  const bool lethal = (v->flags & kMultiDamageVolumeLethal) != 0;
  DamageRecord r;
  DamageRecord_SetDamageType(&r, v->damageKind);
  DamageRecord_SetInstigator(&r, v->guid);  // the attacker: the volume
  DamageRecord_SetOwner(&r, kEntityGuidNone);
  // The lethal flag replaces the stored amount instead of adding to it: a volume storing 5.0 with
  // bit 0x4 set sends 1023.0.
  DamageRecord_SetAmount(&r, lethal ? kMultiDamageVolumeLethalAmount : MultiDamageVolume_Amount(v));
  DamageRecord_SetTarget(&r, c->guid);
  DamageRecord_SetVector(&r, 0, c->GetWorldPosition());
  DamageRecord_SetDirection(&r, Vec3{0.0f, 0.0f, -1.0f});
  DamageRecord_SetImpulseStrength(&r, 1.0f);
  DamageRecord_SetReactionStrength(&r, 1.0f);
  DamageRecord_SetImpactDef(&r, c->GetContactEffectTableKey());
  DamageRecord_SetHitPart(&r, -1);
  DamageRecord_SetHitZone(&r, -1);
  DamageRecord_SetHitZone2(&r, -1);
  DamageRecord_SetRange(&r, -1.0f);
  if (g_traceDamageVolumes)
    Console_PrintfNarrow("Damage volume %u hits %u: health %.2f", v->guid, c->guid, double(c->health));
  GameWeaponsDamageRecords_Get()->DamageRecord_Send(r, v->guid, c->guid, 0.0f);
}
}  // namespace

CorvaneMultiDamageVolume::CorvaneMultiDamageVolume(EntityGuid id) : MultiDamageVolumeEntity(id) {
  EntitySet_InsertEntity(&VolumeRegistry(), this);
}

CorvaneMultiDamageVolume::~CorvaneMultiDamageVolume() {
  EntitySet_RemoveEntityBoth(&VolumeRegistry(), this);
  MultiDamageVolumeEntity_RemoveFromTable(this);
}

void CorvaneMultiDamageVolume::Load(ChunkReader* reader) { MultiDamageVolume_Load(this, reader); }
void CorvaneMultiDamageVolume::Save(ChunkWriter* writer) { MultiDamageVolume_Save(this, writer); }
void CorvaneMultiDamageVolume::DamageStep() { MultiDamageVolume_Step(this, GameClock_Step()); }

bool CorvaneMultiDamageVolume::HandleMessage(NetMessage* message) {
  // A refused message also returns true, so the result does not tell a caller whether the message
  // had an effect.
  if (!HostMessage_Accepted(message, "damage volume", guid)) return true;
  return MultiDamageVolumeEntity::HandleMessage(message);
}

Entity* CorvaneMultiDamageVolume_Create(EntityGuid guid) {
  auto* v = new (std::nothrow) CorvaneMultiDamageVolume(guid);
  if (!v) return nullptr;
  // Without this bit the step runs its timer but hits nobody. It is ORed in so that other bits of
  // the word survive.
  v->subclassFlags |= kMultiDamageVolumeEnabled;
  v->damageKind = kMultiDamageVolumeDefaultKind;
  v->interval = 1.0f;
  return v;
}

CorvaneMultiDamageVolume* MultiDamageVolumeRegistry_Find(EntityGuid guid) {
  return static_cast<CorvaneMultiDamageVolume*>(EntitySet_FindEntityByGuid(&VolumeRegistry(), guid));
}

float MultiDamageVolume_Amount(const CorvaneMultiDamageVolume* v) {
  float amount = 0.0f;
  // The engine's word holds the float's bit pattern, not a converted number: 1.0 is stored as
  // 0x3F800000. Copying the bytes avoids the undefined behaviour of reading the word through a
  // float pointer.
  std::memcpy(&amount, &v->subclassWord, 4);
  return amount;
}

void MultiDamageVolume_SetAmount(CorvaneMultiDamageVolume* v, float amount) {
  std::memcpy(&v->subclassWord, &amount, 4);
}

bool MultiDamageVolume_IsInside(const CorvaneMultiDamageVolume* v, Character* c) {
  // False covers more than being elsewhere: a dead, stopped or pending Character gives false too,
  // which the outside branch of the step counts as outside. Writing the health test as a negated
  // comparison also rejects NaN.
  if (!v->volume || !c || !EntityCore_IsRunning(c) || !c->handle || !(c->health > 0.0f) ||
      EntityCore_IsPending(c) || EntityLevel_IsClearing())
    return false;
  // The model of the Character, else of its body (both live under its
  // GUID): its own box, in the model's space, turned and moved by the
  // body's orientation and position (the Character's without a body).
  if (ModelInstance* model = GameEntitiesPhysObjects_Get()->ObjectTable_FindModelById(c->guid)) {
    // The box has to be brought up to date before it is copied on the next line.
    ModelBounds_UpdateBox(&model->bounds, model);
    const Aabb local = model->bounds.box;
    if (Aabb_IsValid(local)) {
      GameEntityBody* body = GameEntityBodyRegistry_Find(c->guid);
      const Vec3 at = body ? body->GetPosition() : c->GetWorldPosition();
      const Matrix3 turn = body ? body->GetOrientation() : c->GetOrientation();
      Aabb world;
      Aabb_Transform(&world, local, turn, false);
      // The turn is applied first and the position added afterwards. Unturned, a local x range of
      // -1 to 1 at x = 10 becomes 9 to 11.
      world = Aabb{world.minX + at.x, world.maxX + at.x, world.minY + at.y,
                   world.maxY + at.y, world.minZ + at.z, world.maxZ + at.z};
      // Overlap is enough here, so a Character can count as inside while its position is still
      // outside. The point test below serves Characters with no model or no valid box.
      return Volume_IntersectsBox(v->volume, world);
    }
  }
  return Volume_ContainsPoint(v->volume, c->GetWorldPosition());
}

void MultiDamageVolume_Step(CorvaneMultiDamageVolume* v, float frameSeconds) {
  // Nothing while game time stands.
  if (GameFlowView_Get()->IsPaused() || !(frameSeconds > 0.0f)) return;
  // The host deals the damage: a client's copy of the volume would send the
  // host damage from an attacker it does not own.
  if (NetGame_IsNetworked() && !NetGame_IsAuthority()) return;
  // The timer starts at 0, so the first step hits at once. With interval 1.0 and frames of 0.3 it
  // then runs 0.7, 0.4, 0.1, -0.2 and hits on the fourth frame; the overshoot is discarded, as the
  // timer is set to the interval and not increased by it.
  v->timer -= frameSeconds;
  if (!(v->flags & kMultiDamageVolumeLethal) && v->timer > 0.0f) return;
  if ((v->subclassFlags & kMultiDamageVolumeEnabled) && v->volume) {
    if (!v->damageOutside) {
      Aabb bounds;
      // The bounds merely narrow the candidates; MultiDamageVolume_IsInside decides for each one
      // against the volume itself.
      Volume_GetBounds(v->volume, &bounds);
      CharacterQueryList hits;
      CharacterTree_QueryBox(CharacterTree_Get(), bounds, &hits);
      for (CharacterQueryBlock* b = hits.first; b; b = b->next)
        for (uint32_t i = 0; i < b->count; ++i)
          if (MultiDamageVolume_IsInside(v, b->entries[i].character)) Damage(v, b->entries[i].character);
      // The blocks are walked above, so the list can be released no earlier than here.
      CharacterQueryList_Free(&hits);
    } else {
      // Dead and stopped Characters too: the damage step ignores them.
      EntitySetListWalk walk(CharacterRegistry(), false);
      while (void* m = walk.Next()) {
        Character* c = static_cast<Character*>(static_cast<Entity*>(m));
        if (!MultiDamageVolume_IsInside(v, c)) Damage(v, c);
      }
    }
  }
  // Reached by a disabled volume as well, so one that is enabled later may wait up to an interval
  // before its first hit.
  v->timer = v->interval;
}

void MultiDamageVolume_Load(CorvaneMultiDamageVolume* v, ChunkReader* reader) {
  // The first word is the engine record's own version.
  const uint32_t engineVersion = ChunkReader_BytesAvailable(reader) >= 4 ? reader->PeekU32() : 0;
  // This call consumes the version word, which is why it was peeked beforehand.
  MultiDamageVolumeEntity_Load(v, reader);
  // The game's words follow engine versions 4 and up, and fields the inner version lacks keep
  // their values: inner 5 brings damageOutside but leaves damageKind alone. Versions 2 and 3 add
  // nothing. Version 1 and below, including the 0 used for a short stream, count as enabled.
  if (engineVersion >= 4) {
    uint32_t inner = 0;
    ChunkReader_ReadU32(reader, &inner);
    ChunkReader_ReadF32(reader, &v->interval);
    if (inner >= 5) ChunkReader_ReadU8(reader, &v->damageOutside);
    if (inner >= 6) ChunkReader_ReadU32(reader, &v->damageKind);
  } else if (engineVersion <= 1) {
    v->subclassFlags |= kMultiDamageVolumeEnabled;
  }
}

void MultiDamageVolume_Save(CorvaneMultiDamageVolume* v, ChunkWriter* writer) {
  MultiDamageVolumeEntity_Save(v, writer);
  // Load reads these words in the same order, and version 6 makes it expect both optional fields.
  // A new field belongs at the end, with a higher version.
  ChunkWriter_WriteU32(writer, kMultiDamageVolumeGameVersion);
  ChunkWriter_WriteF32(writer, v->interval);
  ChunkWriter_WriteU8(writer, v->damageOutside);
  ChunkWriter_WriteU32(writer, v->damageKind);
}

bool* MultiDamageVolume_TraceSwitch() { return &g_traceDamageVolumes; }
