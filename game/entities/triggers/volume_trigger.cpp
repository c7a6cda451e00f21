/*
 * Answers what stands inside a trigger volume and guards who may talk to the triggers. The entity
 * walks mask bits 0 to 9 through one search per bit, either to find a first object or to count,
 * and those searches end in the same inside test. Bit 10 belongs to the runtime object, which gets
 * its mask from the state the entity writes and tests the local player's item and the trip-mine
 * bodies. Incoming messages pass the host check before the engine's handlers, and both kinds of
 * object keep themselves in registries for their lifetime.
 */
#include "game/entities/triggers/volume_trigger.h"

#include <new>

#include "foundation/ids/entity_ids.h"
#include "game/characters/services/game_weapons_item_state.h"
#include "app/console.h"
#include "entity/core/entity_set.h"
#include "entity/objects/services/object_model.h"
#include "foundation/streams/chunk_stream.h"
#include "game/characters/actor/actor.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_tree.h"
#include "game/characters/shared/trap_registry.h"
#include "game/entities/base/entity_registries.h"
#include "game/entities/base/game_entity.h"
#include "game/entities/base/game_entity_body.h"
#include "game/entities/game_entities.h"
#include "game/entities/game_entities_service.h"
#include "game/entities/players/player_info.h"
#include "game/entities/triggers/interaction_trigger.h"
#include "game/weapons/items/weapon_holder.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "physics/geometry/oriented_box.h"

namespace {
// Size of the arrays on the stack in the player searches, and the limit handed to the listing that
// fills them.
constexpr uint32_t VtkMaxPlayers = 32;

struct VtRegistries {
  EntitySet entities;
  EntitySet runtimes;
  VtRegistries() {
    // Entities and runtime objects need different initialisers, so they can't share one set.
    EntitySet_InitEntities(&entities, 3);
    EntitySet_InitRuntime(&runtimes, 3);
  }
  ~VtRegistries() {
    EntitySet_Destroy(&entities);
    EntitySet_Destroy(&runtimes);
  }
};
VtRegistries& VtRegs() {
  static VtRegistries r;
  return r;
}

// The character a player-info entity controls (null without one).
Character* VtPlayerCharacter(PlayerInfoEntity* player) {
  return player ? CharacterRegistry_Find(player->playerId) : nullptr;
}

uint32_t VtPlayers(PlayerInfoEntity** out) { return PlayerInfoEntities_List(out, VtkMaxPlayers); }

bool VtCharacterInside(VolumeTrigger* t, Character* c) {
  return c && VolumeTrigger_IsInside(t, c, Character_IsPlayer(c));
}

bool VtRoleMatches(Character* c, uint32_t bit) {
  // Starts at a value that neither bit accepts: bit 7 wants 1 and bit 8 wants 0. A character
  // without a known role matches neither.
  uint32_t role = 2;
  if (!GameEntities_Service()->PlayerInfo_RoleOfCharacter(c->guid, &role)) return false;
  return (bit == 7 && role == 1) || (bit == 8 && role == 0);
}

// Bit 3: the vehicle's level entity (the vehicle registry's) tested like a
// character: running, health above 0, its body's model box or its position.
bool VtVehicleInside(VolumeTrigger* t, EntityGuid vehicle) {
  // The GUID must be known to the vehicle registry, so a character's GUID stored in vehicleGuid
  // finds nothing. The object itself comes from the general registry, and a null from there fails
  // in the inside test.
  if (vehicle == kEntityGuidNone || !VehicleRegistry_Find(vehicle)) return false;
  return VolumeTrigger_IsInside(t, GameEntityRegistry_Find(vehicle), false);
}

// The characters whose tree nodes meet the volume's bounds, in tree order;
// with `playersToo` clear only the running non-players. Stops at the first
// one inside unless `count` is given, which then receives how many are.
EntityGuid VtTreeSearch(VolumeTrigger* t, bool playersToo, int32_t* count) {
  const CharacterTree* tree = CharacterTree_Get();
  if (!tree || !tree->nodes) return kEntityGuidNone;
  Aabb bounds;
  Volume_GetBounds(t->volume, &bounds);
  CharacterQueryList hits;
  // A coarse pass over the bounding box. A hit may still lie outside the volume's real shapes, so
  // the loop below tests each candidate again.
  CharacterTree_QueryBox(tree, bounds, &hits);
  EntityGuid found = kEntityGuidNone;
  // The stop condition sits in both loop heads instead of a return in the body, so that the hit
  // list is freed below on every path once the query has run.
  for (CharacterQueryBlock* b = hits.first; b && (count || found == kEntityGuidNone); b = b->next) {
    for (uint32_t i = 0; i < b->count && (count || found == kEntityGuidNone); ++i) {
      Character* c = b->entries[i].character;
      if (!c || (!playersToo && (Character_IsPlayer(c) || !EntityCore_IsRunning(c)))) continue;
      if (!VtCharacterInside(t, c)) continue;
      if (count) ++*count;
      else found = c->guid;
    }
  }
  CharacterQueryList_Free(&hits);
  return found;
}

// Bit 4: every player with a character inside (true also when none has one).
bool VtAllPlayersInside(VolumeTrigger* t, uint32_t* players) {
  PlayerInfoEntity* list[VtkMaxPlayers];
  const uint32_t n = VtPlayers(list);
  if (players) *players = n;
  for (uint32_t i = 0; i < n; ++i) {
    // A player without a character is passed over and does not spoil the answer; one character
    // outside settles it as false.
    Character* c = VtPlayerCharacter(list[i]);
    if (c && !VtCharacterInside(t, c)) return false;
  }
  return true;
}

// Bits 1, 7 and 8: the players (by role for 7 and 8) inside; the first one
// or, with `count`, how many.
EntityGuid VtPlayerSearch(VolumeTrigger* t, uint32_t bit, int32_t* count) {
  PlayerInfoEntity* list[VtkMaxPlayers];
  const uint32_t n = VtPlayers(list);
  for (uint32_t i = 0; i < n; ++i) {
    Character* c = VtPlayerCharacter(list[i]);
    if (!c || (bit != 1 && !VtRoleMatches(c, bit)) || !VtCharacterInside(t, c)) continue;
    // Without a counter the listing order decides which player is named when several are inside.
    if (!count) return c->guid;
    ++*count;
  }
  return kEntityGuidNone;
}

Character* VtPlayerNumber(EntityGuid id) { return VtPlayerCharacter(PlayerInfoEntity_Find(id, true)); }

// One bit's search: the GUID found (999 none); with `count` the number
// inside instead.
EntityGuid VtSearchBit(CorvaneVolumeTrigger* t, uint32_t bit, int32_t* count) {
  EntityGuid found = kEntityGuidNone;
  switch (bit) {
    case 0: {
      Character* c = CharacterRegistry_Find(t->referenceGuid);
      if (VtCharacterInside(t, c)) found = c->guid;
      break;
    }
    case 1:
    case 7:
    case 8:
      return VtPlayerSearch(t, bit, count);
    case 2:
      return VtTreeSearch(t, true, count);
    case 3:
      if (VtVehicleInside(t, t->vehicleGuid)) found = t->vehicleGuid;
      break;
    case 4: {
      uint32_t players = 0;
      const bool all = VtAllPlayersInside(t, &players);
      if (count) *count += all ? int32_t(players) : 0;
      return all ? kVolumeTriggerAllPlayers : kEntityGuidNone;
    }
    case 5:
    case 6: {
      Character* c = VtPlayerNumber(bit == 5 ? 1000 : 1001);
      if (VtCharacterInside(t, c)) found = c->guid;
      break;
    }
    case 9:
      return VtTreeSearch(t, false, count);
    default:
      break;
  }
  if (count && found != kEntityGuidNone) ++*count;
  return found;
}

// Messages 5 and 10 (and the rest) of a replicated game trigger come from
// the host only.
bool VtFromHostOrDrop(NetMessage* m, const char* what) {
  if (!m || TriggerMessage_FromHost(m)) return false;
  return TriggerMessage_Drop(m, what, "not from the host");
}
}  // namespace

// ---- who may send

bool TriggerMessage_FromHost(const NetMessage* m) {
  const NetGame* game = NetGame_Get();
  const bool localHost = !game || game->host;
  if (m->sender == kNetMachineLocal) return localHost;
  if (!game) return false;
  if (m->sender == game->localPlayerId) return localHost;
  return m->sender == game->hostPlayerId;
}

bool TriggerMessage_AnnouncesHere() { return !NetGame_IsNetworked() || NetGame_IsAuthority(); }

// Messages made here, and any message while there is no game, pass without a look at the actor.
// From another machine an actor of 999 is refused before ownership is asked.
bool TriggerMessage_FromOwnerOf(const NetMessage* m, EntityGuid actor) {
  if (NetGame_FromThisMachine(m) || !NetGame_Get()) return true;
  return actor != kEntityGuidNone && NetGame_SenderOwns(m, actor);
}

// The message is read for the printed line, so it must not be null.
bool TriggerMessage_Drop(const NetMessage* m, const char* what, const char* why) {
  Console_PrintfNarrow("%s %u: message %u from machine %u dropped: %s", what, m->target, uint32_t(m->type), m->sender,
                       why);
  return true;
}

// ---- the inside test

bool VolumeTrigger_IsInside(VolumeTrigger* t, GameEntity* object, bool isPlayer) {
  if (!t || !object || !EntityCore_IsRunning(object)) return false;
  // Players skip the health test, so a player's character at 0 health still counts as inside while
  // it runs. Written as a negated comparison, the test also refuses a health that is not a number.
  if (!isPlayer && !(object->GetHealth() > 0.0f)) return false;
  GameEntityBody* body = GameEntityBodyRegistry_Find(object->guid);
  ObjectModel* model = body ? body->GetModelInstance() : nullptr;
  if (model) {
    // The model answers its bounds where its pose stands in the world (the
    // box of its bounding sphere), so they are tested as they are: moved by
    // the body's place again they lay twice as far from the origin.
    Aabb world;
    model->GetBounds(&world);
    // Overlap is enough here, while an object without a model must have its position inside. A
    // large model can therefore trigger with its position still outside the volume.
    return t->IntersectsBox(world);
  }
  return t->ContainsPoint(object->GetWorldPosition());
}

// Lower bits win. With mask 0x12 a player inside is named by bit 1, and bit 4 is asked only if bit
// 1 found nobody. Bit 10 is not looked at here.
EntityGuid VolumeTrigger_FindInside(CorvaneVolumeTrigger* t) {
  for (uint32_t bit = 0; bit <= 9; ++bit) {
    if (!(t->triggerMask & (1u << bit))) continue;
    const EntityGuid found = VtSearchBit(t, bit, nullptr);
    // Bit 4 decides either way: one player outside ends the search.
    if (found != kEntityGuidNone || bit == 4) return found;
  }
  return kEntityGuidNone;
}

int32_t VolumeTrigger_CountInside(CorvaneVolumeTrigger* t) {
  int32_t count = 0;
  // Unlike the search for one object, bit 4 does not end this walk: bits 5 to 9 are still added.
  for (uint32_t bit = 0; bit <= 9; ++bit)
    if (t->triggerMask & (1u << bit)) VtSearchBit(t, bit, &count);
  return count;
}

bool VolumeTrigger_LocalItemInside(VolumeTriggerRuntime* o) {
  Actor* actor = InteractionTrigger_LocalActor();
  WeaponHolder* holder = actor ? actor->GetWeaponHolder() : nullptr;
  WeaponSlot* slot = holder ? WeaponHolder_FindSlot(holder, kWeaponGroupItem) : nullptr;
  // A current item of 0 means that none is selected, so the container is not searched.
  if (!slot || slot->currentItem == 0) return false;
  auto* item = static_cast<WeaponItem*>(ItemContainer_FindById(&slot->items, slot->currentItem));
  if (!item || item->kind != kVolumeTriggerItemKind) return false;
  Vec3 at{0, 0, 0};
  // The position is filled in by the service, so it is tested only after the service reports
  // success; otherwise the origin would be tested in its place.
  return GameWeaponsItemState_Get()->WeaponItem_WorldPosition(holder, item->id, &at) && o->ContainsPoint(at);
}

bool VolumeTrigger_RuntimeTest(CorvaneVolumeTriggerRuntime* o) {
  // A new runtime object has the default mask 0x2, without bit 10, so it answers false until a
  // state with that bit has been read.
  if (!(o->triggerMask & kVolumeTriggerMaskTripMines)) return false;
  if (VolumeTrigger_LocalItemInside(o)) return true;
  // The trip mines' bodies: the class group of the body registry (none
  // until the trip mines make bodies).
  ClassGroup* group = EntitySet_FindClassGroup(GameEntityBodyRegistry(), kTripMineClassId);
  if (!group) return false;
  for (SetNode* n = group->first; n; n = n->next) {
    // Removed or empty nodes are skipped but still followed, so the walk reaches the live ones
    // behind them.
    EntityCore* core = n->removed || !n->member ? nullptr : EntitySet_CoreOf(GameEntityBodyRegistry(), n->member);
    GameEntityBody* body = core ? GameEntityBodyRegistry_Find(core->guid) : nullptr;
    if (body) {
      Vec3 point = body->GetPosition();
      ObjectModel* model = body->GetModelInstance();
      Matrix3 rotation;
      Vec3 bone{0, 0, 0};
      // The body's own position stays the test point when there is no model or the model lacks the
      // bone. The rotation is asked for because the call takes it and is not used.
      if (model && model->FindBoneByHash(kTripMineTestBone, &rotation, &bone, 0, 0)) point = bone;
      if (o->ContainsPoint(point)) return true;
    }
    // The group ends at its last node, so whatever is linked behind that node is not tested as a
    // trip mine.
    if (n == group->last) break;
  }
  return false;
}

EntitySet* CorvaneVolumeTriggerRegistry() { return &VtRegs().entities; }
EntitySet* CorvaneVolumeTriggerRuntimeRegistry() { return &VtRegs().runtimes; }

// ---- the entity

CorvaneVolumeTrigger::CorvaneVolumeTrigger(EntityGuid id) : VolumeTrigger(kVolumeTriggerClassId, id) {
  EntitySet_InsertEntity(CorvaneVolumeTriggerRegistry(), this);
}

CorvaneVolumeTrigger::~CorvaneVolumeTrigger() { EntitySet_RemoveEntityBoth(CorvaneVolumeTriggerRegistry(), this); }

Entity* CorvaneVolumeTrigger_Create(EntityGuid guid) { return new (std::nothrow) CorvaneVolumeTrigger(guid); }

void CorvaneVolumeTrigger::InitialiseState() {
  Entity::InitialiseState();
  // The mask is read at this moment, so it must be loaded by now; setting bit 10 later would not
  // set the flag here.
  if (triggerMask & kVolumeTriggerMaskTripMines) flags |= kVolumeTriggerReplicated;
}

bool CorvaneVolumeTrigger::HandleMessage(NetMessage* message) {
  if (VtFromHostOrDrop(message, "Volume trigger")) return true;
  return VolumeTrigger::HandleMessage(message);
}

void CorvaneVolumeTrigger::Save(ChunkWriter* writer) {
  ChunkWriter_WriteU32(writer, kCorvaneVolumeTriggerVersion);
  VolumeTrigger::Save(writer);
  ChunkWriter_WriteU32(writer, triggerMask);
  ChunkWriter_WriteU32(writer, vehicleGuid);
}

void CorvaneVolumeTrigger::Load(ChunkReader* reader) {
  uint32_t version = 0;
  ChunkReader_ReadU32(reader, &version);
  VolumeTrigger::Load(reader);
  ChunkReader_ReadU32(reader, &triggerMask);
  // Data of version 0 ends with the mask. Reading on would take bytes that belong to something
  // else, so vehicleGuid keeps its value, which on a new entity is 999 and lets bit 3 find
  // nothing.
  if (version >= 1) ChunkReader_ReadU32(reader, &vehicleGuid);
}

void CorvaneVolumeTrigger::SendRuntimeCreate(uint32_t playerId, bool notInGuidTable) {
  if (TriggerMessage_AnnouncesHere()) VolumeTrigger::SendRuntimeCreate(playerId, notInGuidTable);
}

// The mask must follow the engine block, since the runtime object's ReadState takes them in that
// order. The vehicle GUID is not sent, as bit 3 is searched by the entity.
void CorvaneVolumeTrigger::WriteState(ChunkWriter* writer) {
  VolumeTrigger::WriteState(writer);
  ChunkWriter_WriteU32(writer, triggerMask);
}

EntityGuid CorvaneVolumeTrigger::FindTriggeringObject() { return VolumeTrigger_FindInside(this); }

void CorvaneVolumeTrigger::OnTrigger() {
  // The number printed before "inside" is the GUID of the triggering object, not a count.
  if (*GameTriggers_TraceSwitch())
    Console_PrintfNarrow("Corvane.TraceTriggers: volume trigger %u fires its event links (%u inside)", guid,
                         triggeringGuid);
  VolumeTrigger::OnTrigger();
}
int32_t CorvaneVolumeTrigger::QueryCount() { return VolumeTrigger_CountInside(this); }

// ---- the runtime object

CorvaneVolumeTriggerRuntime::CorvaneVolumeTriggerRuntime(EntityGuid id)
    : VolumeTriggerRuntime(kVolumeTriggerClassId, id) {
  EntitySet_InsertRuntime(CorvaneVolumeTriggerRuntimeRegistry(), this);
}

CorvaneVolumeTriggerRuntime::~CorvaneVolumeTriggerRuntime() {
  EntitySet_RemoveRuntimeBoth(CorvaneVolumeTriggerRuntimeRegistry(), this);
}

RuntimeObject* CorvaneVolumeTriggerRuntime_Create(NetMessage* message) {
  if (!message || message->type != 153) return nullptr;
  auto* o = new (std::nothrow) CorvaneVolumeTriggerRuntime(message->target);
  if (!o) return nullptr;
  o->ownState = 1;
  o->inheritedState = 1;
  // The creating message takes the normal way in, so the host check applies to it as well.
  o->HandleMessage(message);
  return o;
}

bool CorvaneVolumeTriggerRuntime::HandleMessage(NetMessage* message) {
  if (VtFromHostOrDrop(message, "Volume trigger runtime")) return true;
  return VolumeTriggerRuntime::HandleMessage(message);
}

// The engine block, then the mask; a payload without the mask keeps the
// mask as it was.
bool CorvaneVolumeTriggerRuntime::ReadState(ChunkReader* reader) {
  if (!VolumeTriggerRuntime::ReadState(reader)) return false;
  // By now the engine block has been read, so a false answer here does not mean that nothing
  // changed.
  if (ChunkReader_BytesAvailable(reader) < 4) return false;
  ChunkReader_ReadU32(reader, &triggerMask);
  return true;
}

bool CorvaneVolumeTriggerRuntime::EvaluateCondition() { return VolumeTrigger_RuntimeTest(this); }

void TriggerMessage_Send(EntityGuid guid, uint16_t type, const EntityGuid* actor, bool toRuntimes) {
  // The payload is the four-byte actor GUID, or empty without an actor.
  NetMessage* m = NetMessage_Alloc(type, actor ? 4u : 0u, 0, actor);
  if (!m) return;
  m->destination = toRuntimes ? uint32_t(kNetDestLocalObject) : guid;
  // The target names the trigger in both cases, since with toRuntimes the destination no longer
  // carries its GUID.
  m->target = guid;
  m->flags |= kNetMessageReliable;
  NetMessage_Route(m, true, true);
}
