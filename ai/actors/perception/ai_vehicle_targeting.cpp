/*
 * Picks what a vehicle's AI aims at, in a way that depends on the vehicle's class. Trucks and
 * passenger cars keep one passenger record, tanks and armoured cars two marker records. Each
 * update empties these records and fills them again, from the shoot-at points the brain names or
 * by copying sight records, so they stay valid when the sensor drops its own. Entity id 999 stands
 * for no target throughout. Init has to run before the first update, since it finds the vehicle
 * and allocates the records; Stop gives them back.
 */
#include "ai/actors/perception/ai_vehicle_targeting.h"

#include <initializer_list>
#include <new>

#include "ai/actors/brains/ai_module.h"
#include "ai/actors/brains/ai_vehicle_brain.h"
#include "ai/actors/perception/vehicle_sight_sensor.h"
#include "game/flow/services/game_entities_player_info.h"
#include "ai/actors/tasks/services/game_entities_ai_markup.h"
#include "animation/services/shoot_at_view.h"
#include "animation/services/vehicle_service.h"
#include "app/console.h"
#include "entity/core/entity_core.h"
#include "entity/engine_classes/nodes/node.h"
#include "entity/objects/services/object_model.h"
#include "entity/scripts/message_scripts.h"
#include "foundation/math/matrix3.h"
#include "foundation/streams/chunk_stream.h"
#include "game/characters/character/character.h"
#include "game/entities/base/entity_registries.h"
#include "game/entities/base/game_entity.h"
#include "game/entities/base/game_entity_body.h"

namespace {

constexpr float kEyeRaise = 2.0f;  // y grows downwards
// The changed flag, the previous id and the event flag that Save appends: 1 + 4 + 1 bytes.
constexpr uint32_t kStreamTailBytes = 6;

bool IsMarkerClass(uint16_t cls) { return cls == kVehicleClassTank || cls == kVehicleClassArmouredCar; }
bool IsPassengerClass(uint16_t cls) { return cls == kVehicleClassTruck || cls == kVehicleClassPassengerCar; }

AIKnownTarget* NewEmptyRecord() {
  AIKnownTarget* r = AIKnowledgePool_Alloc();
  if (r) AIKnownTarget_Reset(r);
  return r;
}

void FreeRecord(AIKnownTarget** r) {
  AIKnowledgePool_Free(*r);
  *r = nullptr;
}

void ResetRecord(AIKnownTarget* r) {
  if (r) AIKnownTarget_Reset(r);
}

bool VehiclePosition(AIVehicleTargeting* t, Vec3* out) {
  Matrix3 basis;
  return VehicleService_Get()->Vehicle_Transform(t->VehicleId(), out, &basis);
}

// A marker record made from an entity: its class, the aim point, the
// direction and distance from the vehicle, seen (1) or hidden (2) by the
// vehicle's ray.
void FillFromEntity(AIVehicleTargeting* t, AIKnownTarget* w, uint32_t id, uint32_t cls, const Vec3& position,
                    const Vec3& from, bool aimFirst) {
  Character* c = CharacterRegistry_Find(id);
  Vec3 aim = position;
  if (c) Character_GetBodyTargetPosition(c, &aim, true);
  w->entityId = id;
  w->entityClass = cls;
  w->sense = kAISenseSight;
  w->kind = 1;
  w->age = 0.0f;
  // `aimFirst` only decides which point distance and direction are measured to; `knownPos` ends up
  // as the aim point either way. From the origin, with the position at (0, 0, 10) and the aim
  // point at (0, -1.5, 10), the distance is 10 without it and about 10.11 with it.
  w->knownPos = aimFirst ? aim : position;
  Vec3 d = Vec3_Sub(w->knownPos, from);
  w->distance = Vec3_Normalize(&d);
  w->direction = d;
  w->timer = 0.0f;
  AIVehicleSightSensor* sight = t->Sight();
  w->state = sight ? (sight->IsOccluded(id) ? kAIKnownRemembered : kAIKnownPerceived) : kAIKnownUnconfirmed;
  w->knownPos = aim;
}

// The player a marker targets: player-info 1000 in a one-player session,
// else the player whose character is nearest to the vehicle (999: none).
uint32_t MarkerPlayer(const Vec3& from) {
  GameEntitiesPlayerInfo* entities = GameEntitiesPlayerInfo_Get();
  const uint32_t count = entities->PlayerInfo_Count();
  uint32_t living = 0, nearest = 999;
  float best = 0.0f;
  for (uint32_t i = 0; i < count; ++i) {
    PlayerInfoView view;
    if (!entities->PlayerInfo_Get(i, &view)) continue;
    Character* c = view.characterId != 999 ? CharacterRegistry_Find(view.characterId) : nullptr;
    if (!c) continue;
    ++living;
    const float d = Vec3_DistanceSq(c->GetWorldPosition(), from);
    if (nearest == 999 || d < best) {
      nearest = c->guid;
      best = d;
    }
  }
  // What counts is the number of characters found, not of players: two players with one character
  // between them also come here. Getting 1000 back means it was not resolved, and the nearest
  // character, or 999, is the answer.
  if (living <= 1) {
    const uint32_t first = AIPerception_ResolvePlayerInfo(1000);
    if (first != 1000) return first;
  }
  return nearest;
}

// One marker's record: the entity the shoot-at point names, the player it
// targets, or the point itself; empty without the point or the vehicle.
void FillMarker(AIVehicleTargeting* t, uint32_t marker, AIKnownTarget* w) {
  Entity* p = marker != 999 ? ShootAtRegistry_Find(marker) : nullptr;
  Vec3 from;
  // The record is left as it came, so the caller has to reset it first for it to count as empty.
  if (!p || !VehiclePosition(t, &from)) return;
  ShootAtView view;
  GameEntitiesAiMarkup_Get()->ShootAt_Find(marker, &view);
  const bool hasTarget = view.hasTarget != 0, targetsPlayer = view.targetsPlayer != 0;
  const uint32_t targetId = view.target;
  // A named target found neither as a character nor as another game entity is not an error:
  // control falls through to the player, if the point targets one, and at last to the point
  // itself.
  if (hasTarget && targetId != 999) {
    if (Character* c = CharacterRegistry_Find(targetId)) {
      FillFromEntity(t, w, targetId, kCharacterClassId, c->GetWorldPosition(), from, false);
      return;
    }
    if (GameEntity* e = GameEntityRegistry_Find(targetId)) {
      FillFromEntity(t, w, targetId, e->classId, e->GetWorldPosition(), from, false);
      return;
    }
  }
  if (targetsPlayer) {
    const uint32_t player = MarkerPlayer(from);
    if (Character* c = player != 999 ? CharacterRegistry_Find(player) : nullptr) {
      FillFromEntity(t, w, player, kCharacterClassId, c->GetWorldPosition(), from, true);
      return;
    }
  }
  // The point stands in under its own id, so the record is not empty. No ray is cast for it, hence
  // the unconfirmed state; a point that is no node is placed at the origin.
  w->entityId = marker;
  w->entityClass = p->classId;
  w->sense = kAISenseSight;
  w->kind = 1;
  w->age = 0.0f;
  Vec3 at{0, 0, 0};
  if (p->IsA(kNodeClassId)) {
    const Node* node = static_cast<Node*>(p);
    at = Vec3{node->position[0], node->position[1], node->position[2]};
  }
  w->knownPos = at;
  Vec3 d = Vec3_Sub(at, from);
  w->distance = Vec3_Normalize(&d);
  w->direction = d;
  w->state = kAIKnownUnconfirmed;
  w->timer = 0.0f;
}

// What a walk of the sight table may take: records the filter does not
// exclude that are no character's, or a character's in an accepted state.
bool Usable(AIVehicleTargeting* t, const AIKnownTarget* r, bool rememberedToo) {
  if (AITargetFilter_Excludes(t, r->entityId)) return false;
  if (r->entityClass != kCharacterClassId) return true;
  return r->state == kAIKnownPerceived || (rememberedToo && r->state == kAIKnownRemembered);
}

// The nearest usable record to `from` passing `accept` (null: any), or the
// first preferred one (then *preferred is set).
using AcceptFn = bool (*)(const AIKnownTarget*);
AIKnownTarget* Walk(AIVehicleTargeting* t, bool rememberedToo, AcceptFn accept, const Vec3& from, bool* preferred) {
  *preferred = false;
  AIKnownTarget* best = nullptr;
  float bestD = 0.0f;
  AIKnownTargetTable* sight = t->sight;
  if (!sight) return nullptr;
  HashSetWalk walk(&sight->records);
  while (void* item = walk.Next()) {
    AIKnownTarget* r = static_cast<AIKnownTarget*>(item);
    if (!Usable(t, r, rememberedToo)) continue;
    // Tested before `accept` and without comparing distances. A preferred vehicle can therefore
    // come out of a walk for characters, and with several preferred records the first in table
    // order wins.
    if (r->preferred) {
      *preferred = true;
      return r;
    }
    if (accept && !accept(r)) continue;
    const float d = Vec3_DistanceSq(r->knownPos, from);
    if (!best || d < bestD) {
      best = r;
      bestD = d;
    }
  }
  return best;
}

bool IsCharacterRecord(const AIKnownTarget* r) { return r->entityClass == kCharacterClassId; }
bool IsArmourRecord(const AIKnownTarget* r) {
  return r->entityClass == kVehicleClassTruck || r->entityClass == kVehicleClassTank;
}

void CopyInto(AIKnownTarget* dst, const AIKnownTarget* src) {
  // A walk that found nothing passes null, and the target keeps the empty state its reset gave it.
  if (dst && src) *dst = *src;
}

void NoteMarkerAChange(AIVehicleTargeting* t) {
  const uint32_t id = t->markerATarget ? t->markerATarget->entityId : 999u;
  // Losing the target raises no flag, but finding it again does: ids 12, 999, 12 on three updates
  // raise it on the third, where the previous id is 999 and the new one 12.
  if (id != t->previousMarkerATargetId && id != 999) t->markerATargetChanged = 1;
}

void ChooseMarkerBFromSight(AIVehicleTargeting* t, const Vec3& from) {
  bool preferred = false;
  CopyInto(t->markerBTarget, Walk(t, false, &IsCharacterRecord, from, &preferred));
}

void ChooseMarkerAFromSight(AIVehicleTargeting* t, const Vec3& from) {
  bool preferred = false;
  CopyInto(t->markerATarget, Walk(t, true, nullptr, from, &preferred));
}

}  // namespace

AIVehicleTargeting::~AIVehicleTargeting() { Stop(); }

uint32_t AIVehicleTargeting::VehicleId() const { return vehicle ? vehicle->guid : 999u; }
uint16_t AIVehicleTargeting::VehicleClass() const { return vehicle ? vehicle->classId : 0; }
AIVehicleSightSensor* AIVehicleTargeting::Sight() { return static_cast<AIVehicleSightSensor*>(sight); }

// Gives null when memory runs out, so code that uses `sight` has to check it.
AIKnownTargetTable* AIVehicleTargeting::CreateSight() { return new (std::nothrow) AIVehicleSightSensor(this); }

void AIVehicleTargeting::Init() {
  // The vehicle comes first because the class, read from it below, decides which records are
  // allocated. Those already held are kept if Init runs again.
  vehicle = ownerBrain ? ownerBrain->Vehicle() : nullptr;
  CreateSensors();
  if (sight) sight->Configure();
  const uint16_t cls = VehicleClass();
  if (IsPassengerClass(cls) && !passengerTarget) passengerTarget = NewEmptyRecord();
  if (IsMarkerClass(cls)) {
    if (!markerBTarget) markerBTarget = NewEmptyRecord();
    if (!markerATarget) markerATarget = NewEmptyRecord();
  }
}

void AIVehicleTargeting::Update(float dt) {
  AISenseSettings_Refresh(&senses);
  if (sight) sight->Update(dt);
  if (touch) touch->Update(dt);
  const uint16_t cls = VehicleClass();
  if (IsPassengerClass(cls)) {
    // Without the reset, a target that is gone would leave its last data in the record.
    ResetRecord(passengerTarget);
    AIVehicleTargeting_ChoosePassengerTarget(this);
    return;
  }
  if (!IsMarkerClass(cls)) return;
  // Must be taken before the reset. Afterwards the record's id is gone, and a target that stayed
  // the same would look like a new one on each update.
  previousMarkerATargetId = markerATarget ? markerATarget->entityId : 999u;
  ResetRecord(markerATarget);
  ResetRecord(markerBTarget);
  const bool marked = ownerBrain && (ownerBrain->markerIdA != 999 || ownerBrain->markerIdB != 999);
  if (marked) AIVehicleTargeting_ChooseMarkerTargets(this);
  else AIVehicleTargeting_ChooseBothFromSight(this);
}

void AIVehicleTargeting::Stop() {
  FreeRecord(&markerBTarget);
  FreeRecord(&markerATarget);
  FreeRecord(&passengerTarget);
  DestroySensors();
  vehicle = nullptr;
}

void AIVehicleTargeting::GetEye(Vec3* outPos, Vec3* outDir) {
  Vec3 at{0, 0, 0};
  Matrix3 basis = Matrix3_Identity();
  VehicleService_Get()->Vehicle_Transform(VehicleId(), &at, &basis);
  *outPos = at;
  *outDir = Matrix3_Column(basis, 2);
  const uint16_t cls = VehicleClass();
  uint32_t bone = 0;
  // Tanks and armoured cars look from the cupola bone, which the sight sensor holds, and trucks
  // from a fixed bone. Other classes, and a tank without a sight sensor, keep the bare vehicle
  // position without the raise.
  if (IsMarkerClass(cls) && sight) bone = Sight()->bones[kVehicleConeCupola];
  else if (cls == kVehicleClassTruck) bone = kTruckEyeBone;
  else return;
  GameEntityBody* body = GameEntityBodyRegistry_Find(VehicleId());
  ObjectModel* model = body ? body->GetModelInstance() : nullptr;
  Matrix3 rotation;
  Vec3 bonePos;
  // Stays set once a model has been found. The bone moves only the eye's position; the direction
  // is still the vehicle's facing.
  if (model) eyeOnBone = 1;
  if (eyeOnBone && bone && model && ObjectModel_FindBoneByHash(model, bone, &rotation, &bonePos, 1, -1)) {
    *outPos = bonePos;
    return;
  }
  outPos->y -= kEyeRaise;
}

bool AIVehicleTargeting::Load(ChunkReader* r) {
  if (ChunkReader_BytesAvailable(r) < 4) return false;
  uint32_t version = 0;
  ChunkReader_ReadU32(r, &version);
  if (version > kAIVehicleTargetingVersion) {
    Console_PrintfNarrow("AI vehicle targeting: stream version %u is newer than %u", version,
                         kAIVehicleTargetingVersion);
    return false;
  }
  if (!AITargeting::Load(r)) return false;
  // The base stream sits between this version word and the tail. Streams before version 2 end with
  // it and leave the three tail fields as they are; for later ones the six bytes are checked
  // together, so the tail is read whole or not at all.
  if (version < 2) return true;
  if (ChunkReader_BytesAvailable(r) < kStreamTailBytes) return false;
  uint8_t changed = 0, fired = 0;
  uint32_t previous = 999;
  ChunkReader_ReadU8(r, &changed);
  ChunkReader_ReadU32(r, &previous);
  ChunkReader_ReadU8(r, &fired);
  markerATargetChanged = changed ? 1 : 0;
  previousMarkerATargetId = previous;
  spottedEventFired = fired ? 1 : 0;
  return true;
}

void AIVehicleTargeting::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kAIVehicleTargetingVersion);
  AITargeting::Save(w);
  ChunkWriter_WriteU8(w, markerATargetChanged);
  ChunkWriter_WriteU32(w, previousMarkerATargetId);
  ChunkWriter_WriteU8(w, spottedEventFired);
}

uint32_t AIVehicleTargeting::CurrentTargetId() { return passengerTarget ? passengerTarget->entityId : 999u; }
// The first target is marker B's and the second marker A's.
uint32_t AIVehicleTargeting::FirstTargetId() { return markerBTarget ? markerBTarget->entityId : 999u; }
uint32_t AIVehicleTargeting::SecondTargetId() { return markerATarget ? markerATarget->entityId : 999u; }

bool AIVehicleTargeting::TargetPosition(uint32_t id, Vec3* out) {
  if (id == 999) return false;
  // The chosen records go before the sight table, since a marker record may name an entity or
  // point that the table does not hold. When nothing matches, `out` is left alone.
  for (AIKnownTarget* r : {markerATarget, markerBTarget, passengerTarget})
    if (r && r->entityId == id) {
      *out = r->knownPos;
      return true;
    }
  AIKnownTarget* r = sight ? sight->FindByEntity(id) : nullptr;
  if (!r) return false;
  *out = r->knownPos;
  return true;
}

bool AIVehicleTargeting::TargetVisible(uint32_t id) {
  if (id == 999) return false;
  // The first chosen record with this id settles the answer: if it is hidden or unconfirmed the
  // result is false, and the sight table is not asked.
  for (AIKnownTarget* r : {markerATarget, markerBTarget, passengerTarget})
    if (r && r->entityId == id) return r->state == kAIKnownPerceived;
  AIKnownTarget* r = sight ? sight->FindByEntity(id) : nullptr;
  return r && r->state == kAIKnownPerceived;
}

void AIVehicleTargeting_ChooseMarkerTargets(AIVehicleTargeting* t) {
  AIVehicleBrain* brain = t->ownerBrain;
  if (!brain) return;
  Vec3 from{0, 0, 0};
  VehiclePosition(t, &from);
  if (t->markerATarget) {
    FillMarker(t, brain->markerIdA, t->markerATarget);
    const uint32_t id = t->markerATarget->entityId;
    // With marker id 999 FillMarker leaves the record empty, so the first test fails and sight
    // takes over. A marker that is set but whose point cannot be found leaves the record empty
    // too, yet gets no target from sight.
    if (id != t->previousMarkerATargetId && id != 999) t->markerATargetChanged = 1;
    else if (brain->markerIdA == 999) ChooseMarkerAFromSight(t, from);
  }
  if (t->markerBTarget) {
    FillMarker(t, brain->markerIdB, t->markerBTarget);
    if (brain->markerIdB == 999) ChooseMarkerBFromSight(t, from);
  }
}

void AIVehicleTargeting_ChooseBothFromSight(AIVehicleTargeting* t) {
  Vec3 from{0, 0, 0};
  VehiclePosition(t, &from);
  bool preferred = false;
  // A preferred record takes both markers. Without one, marker B gets the nearest character, seen
  // or remembered, and marker A the nearest truck or tank.
  AIKnownTarget* first = Walk(t, true, &IsCharacterRecord, from, &preferred);
  if (preferred) {
    CopyInto(t->markerATarget, first);
    CopyInto(t->markerBTarget, first);
  } else {
    CopyInto(t->markerBTarget, first);
    CopyInto(t->markerATarget, Walk(t, true, &IsArmourRecord, from, &preferred));
    if (preferred) CopyInto(t->markerBTarget, t->markerATarget);
  }
  // Marker A found no truck or tank, so it takes the nearest usable record of whatever class. With
  // character 40 as the one record in the table, the first walk gives B 40, the second finds
  // nothing, and this one gives A 40 as well.
  if (t->markerATarget && t->markerATarget->entityId == 999) {
    AIKnownTarget* any = Walk(t, true, nullptr, from, &preferred);
    CopyInto(t->markerATarget, any);
    if (preferred) CopyInto(t->markerBTarget, any);
  }
  NoteMarkerAChange(t);
}

void AIVehicleTargeting_ChoosePassengerTarget(AIVehicleTargeting* t) {
  if (!t->passengerTarget || !t->sight) return;
  Vec3 from{0, 0, 0};
  VehiclePosition(t, &from);
  AIKnownTarget* best = nullptr;
  float bestD = 0.0f;
  HashSetWalk walk(&t->sight->records);
  // Unlike Walk, this applies no filter, state or preference: the nearest sight record wins.
  while (void* item = walk.Next()) {
    AIKnownTarget* r = static_cast<AIKnownTarget*>(item);
    const float d = Vec3_DistanceSq(r->knownPos, from);
    if (!best || d < bestD) {
      best = r;
      bestD = d;
    }
  }
  if (!best) return;
  *t->passengerTarget = *best;
  // The event fires once, for the first target found, and the flag is part of the checkpoint so
  // that loading does not bring it back. It is set before the links run, so a link that leads back
  // here does not fire them again.
  if (t->spottedEventFired || !t->vehicle) return;
  t->spottedEventFired = 1;
  Entity_FireEventLinks(t->vehicle, kVehicleSpottedEvent);
}
