// The eight seats: taking a seat on the seat's bone, being put back after
// activation, release for getting out, the doors and the cab, and the
// truck's timed, randomised unload off the back.
#include <cstring>

#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/actors/brains/ai_vehicle_brain.h"
#include "app/console.h"
#include "entity/objects/physical/physical_object.h"
#include "game/flow/game_message_kinds.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/time/clock.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/random.h"
#include "game/characters/character/character.h"
#include "game/entities/base/entity_registries.h"
#include "game/vehicles/bases/vehicle.h"
#include "entity/core/entity_set.h"
#include "entity/objects/game_object.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "resources/blueprint.h"

namespace {

// Each pair is a seat and the kind of jump used from it. Every row holds seats 2 to 7 exactly
// once, since Vehicle_UnloadStep walks the row by step; the front seats 0 and 1 are not in it.
// Kind 0 selects the six-move message, kinds 1 and 3 one family of side jumps, 2 and 4 the other.
constexpr VehicleUnloadOrder kUnloadOrderValues[5] = {
    {{7, 0}, {4, 0}, {6, 0}, {3, 0}, {5, 0}, {2, 0}},  // default
    {{7, 0}, {4, 0}, {6, 0}, {3, 1}, {5, 0}, {2, 1}},  // A
    {{7, 0}, {4, 0}, {3, 0}, {6, 3}, {2, 0}, {5, 3}},  // B
    {{7, 0}, {4, 0}, {6, 3}, {3, 2}, {5, 3}, {2, 2}},  // C
    {{7, 0}, {4, 0}, {3, 3}, {6, 4}, {2, 3}, {5, 4}},  // D
};
// The tables the trucks read, written by VehicleUnloadOrders_Fill.
VehicleUnloadOrder g_unloadOrders[5] = {};
bool g_unloadOrdersFilled = false;

// Vehicles keep a pointer into this static table as their chosen order. A later fill rewrites the
// same values in place, so those pointers stay good.
const VehicleUnloadOrder* UnloadOrders() {
  if (!g_unloadOrdersFilled) VehicleUnloadOrders_Fill();
  return g_unloadOrders;
}
constexpr const char kPassengerIdle[] = "Corvane_Move_VehiclePassengerIdle";
constexpr const char kDeathIdle[] = "Corvane_Move_VehicleDeathIdleFromCheckPoint";
constexpr uint32_t kSeatAttrDeadMove = 0xE96F670Bu;
constexpr uint32_t kSeatAttrDeadMoveAlt = 0x447D7A86u;  // + 0..3
// The seat marks of a character's seat flags: the alternative lying moves,
// and the marks that make a dead occupant signal its vehicle.
constexpr uint32_t kSeatFlagsAltDeadMoves = 0x1F8u;
constexpr uint32_t kSeatFlagsSignal = 0x202u;
constexpr uint32_t kSeatFlagsSeatBits = 0x1FFFu;
// Keys into the seat definition, not moves themselves. Vehicle_UnloadStep adds a random offset to
// the third and fourth before looking them up, so those two are the first of a run of keys.
constexpr uint32_t kJumpKind0[6] = {0x96B70388u, 0xBA8B93D7u, 0x80B6ADECu, 0x91CC09F0u, 0x2D316652u, 0xCA4B04AFu};
constexpr uint32_t kJumpAlt7 = 0x91CC09F0u;
constexpr uint32_t kJumpKind13 = 0x63D98D15u;
constexpr uint32_t kJumpKind24 = 0x2E197FACu;
constexpr uint32_t kJumpKind24Last = 0x7A5D25D3u;

VehicleRandomFn g_random = nullptr;

// Draws an index from 0 to n - 1; n must be at least 1. The clamp covers a random source that
// returns exactly 1: with n = 4, 0.99 gives 3 and 1.0 gives 4, which becomes 3.
uint32_t Pick(uint32_t n) {
  const uint32_t i = uint32_t(Vehicle_Random() * float(n));
  return i < n ? i : n - 1;
}

// A message from the vehicle to one of its occupants (delivered to that
// character entity on the host).
void SendToOccupant(Vehicle* v, EntityGuid occupant, uint16_t type, const void* payload, uint32_t length) {
  NetMessage* m = NetMessage_Alloc(type, length, 0, payload);
  if (!m) return;
  m->destination = occupant;
  m->target = v->guid;
  m->flags |= kNetMessageReliable;
  NetMessage_Route(m, true, true);
}

// Gives null for an empty seat, an unknown id and a dead character alike, so callers need a single
// test.
Character* LivingCharacter(EntityGuid id) {
  Character* c = id != kEntityGuidNone ? CharacterRegistry_Find(id) : nullptr;
  return c && c->health > 0.0f ? c : nullptr;
}

// The seat bone and the exit bone are looked up in the model of the
// vehicle's in-world part.
bool BodyHasBone(Vehicle* v, uint32_t bone) {
  VehicleBody* body = VehicleBody_Find(v->guid);
  return bone && body && body->ModelHasBone(bone);
}

void SendSit(Vehicle* v, EntityGuid character, uint32_t seat, uint32_t sitMove, EntityGuid destination) {
  uint8_t payload[20] = {};
  const uint32_t words[4] = {NameHash_Compute(kPassengerIdle), 0, sitMove, v->guid};
  // The payload is four words, then one flag byte at offset 16 and zero padding. The flag is 1 for
  // a truck's seats above 1. SeatCopy builds the same layout, so a change here must be made there
  // too.
  std::memcpy(payload, words, 16);
  payload[16] = v->classId == kVehicleClassTruck && seat > 1 ? 1 : 0;
  NetMessage* m = NetMessage_Alloc(186, sizeof(payload), 0, payload);
  if (!m) return;
  m->destination = destination;
  m->target = destination == character ? character : v->guid;
  m->flags |= kNetMessageReliable;
  NetMessage_Route(m, true, true);
}

// The occupant leaves the vehicle logically before its get-out move: its
// seat marks cleared, its transform sent, and its physics body passing
// through the vehicle's body while it gets out.
void LeaveStep(Vehicle* v, Character* c) {
  v->OnOccupantLeaves(c->guid);
  c->seatFlags &= ~kSeatFlagsSeatBits;
  // The vehicle id is kept on purpose while the character gets out: CrushCharacters skips
  // characters that carry it, so the vehicle does not run over its own occupant.
  c->vehicleId = v->guid;
  Vehicle_SendOccupantTransform(c);
  // A vehicle without a physics handle stores -1 in place of a body id. A character without a body
  // has nothing to set.
  if (PhysicsBody* body = c->handle ? Physics_GetBody(c->handle->bodyId) : nullptr)
    body->ignoredBodyId = v->handle ? v->handle->bodyId : -1;
}

// The vehicle brain's target handed to the occupant's memory; true when
// there was one to share.
bool ShareEnemy(Vehicle* v, Character* c) {
  if (Vehicle_BrainTarget(v) == kEntityGuidNone || !c->behaviour || !c->IsAiControlled()) return false;
  // The cast relies on the IsAiControlled test above; another kind of behaviour must not reach
  // this line.
  static_cast<AIActorBrain*>(c->behaviour)->target = v->vehicleBrain->target;
  return true;
}

// A message from the vehicle handed straight to the character and freed.
void HandDirect(Vehicle* v, Character* c, uint16_t type, const void* payload, uint32_t length) {
  NetMessage* m = NetMessage_Alloc(type, length, 0, payload);
  if (!m) return;
  m->destination = c->guid;
  m->target = v->guid;
  c->HandleMessage(m);
  // This message is never routed, so it is freed here once the character has handled it.
  NetMessage_Free(m);
}

// The attach event at the seat bone, then the character on the vehicle's
// transform.
void AttachToSeat(Vehicle* v, Character* c, const AttribSet* def) {
  PhysicalObject_AttachToParent(c, v->guid, AttribSet_GetHash(def, kSeatAttrBone, 0), true);
  c->SetTransform(v->position, v->orientation, true);
}

// The occupant's way out, under the vehicle's trace.
void TraceGettingOut(Vehicle* v, Character* c, uint32_t seat, uint32_t move) {
  if (!Vehicle_Tracing(v)) return;
  const Vec3 p = c->GetWorldPosition();
  Console_PrintfNarrow("Vehicle %u: occupant %u gets out of seat %u (move %08x) at %.2f %.2f %.2f", v->guid, c->guid,
                       seat, move, double(p.x), double(p.y), double(p.z));
}

// The common gate of the door and cab dismounts. The seat must be released, not yet dismounted,
// and hold a living character whose body is registered. seatDismounted makes repeated calls
// harmless, so the updates can poll.
bool ReadyToGetOut(Vehicle* v, uint32_t seat) {
  return v->seatReleased[seat] && !v->seatDismounted[seat] && LivingCharacter(v->occupants[seat]) &&
         GameEntityBodyRegistry_Find(v->occupants[seat]);
}

}  // namespace

const VehicleUnloadOrder* VehicleUnloadOrders() { return UnloadOrders(); }

// The AI fills them at its start; a truck that unloads before that fills
// them itself.
void VehicleUnloadOrders_Fill() {
  std::memcpy(g_unloadOrders, kUnloadOrderValues, sizeof g_unloadOrders);
  g_unloadOrdersFilled = true;
}

// Passing null goes back to Random_Float01. A replacement should return values from 0 to 1, as
// Pick and the unload timers scale its result directly.
void Vehicle_SetRandom(VehicleRandomFn random) { g_random = random; }
float Vehicle_Random() { return g_random ? g_random() : Random_Float01(); }

// Follows two links: the vehicle's blueprint names a definition, and the definition names each
// seat under kVehicleDefSeatKey plus the seat number, so seat 3 is read at the key plus 3. A seat
// out of range or without a key gives null.
const AttribSet* Vehicle_GetSeatDefinition(const Vehicle* v, uint32_t seat) {
  if (seat >= kVehicleSeatCount) return nullptr;
  const uint32_t definition = AttribSet_GetHash(Vehicle_Blueprint(v), kVehicleAttrDefinition, 0);
  const AttribSet* def = definition ? Blueprint_FindProperty(kVehicleBlueprintClass, definition) : nullptr;
  const uint32_t seatKey = AttribSet_GetHash(def, kVehicleDefSeatKey + seat, 0);
  return seatKey ? Blueprint_FindProperty(kVehicleBlueprintClass, seatKey) : nullptr;
}

void Vehicle_TransformForSeat(const Vec3& seatPosition, const Matrix3& seatRotation, const Vec3& position,
                              const Matrix3& orientation, Vec3* outPosition, Matrix3* outRotation) {
  // Solves for where the vehicle must stand so that its seat meets the given pose. The transpose
  // of a rotation is its inverse. The rotation comes first because the position uses it: with no
  // rotation, a seat at (1, 0, 2) and a target of (11, 0, 22) put the vehicle at (10, 0, 20).
  Matrix3_Mul(orientation, outRotation, Matrix3_Transpose(seatRotation));
  *outPosition = Vec3_Sub(position, Matrix3_MulVec3(*outRotation, seatPosition));
}

// A character still attached is detached first; its current world position and orientation are
// then set on it as its own transform.
void Vehicle_SendOccupantTransform(Character* c) {
  if (c->parentGuid != kEntityGuidNone) PhysicalObject_Detach(c);
  c->SetTransform(c->GetWorldPosition(), c->GetOrientation(), true);
}

// Applies on a networked machine without authority, where the occupant exists as a plain game
// object and not as a character. True means this very call attached it; a copy already attached
// gives false, so SeatCopy does not start the sitting move again.
bool Vehicle_SeatBodyCopy(Vehicle* v, EntityGuid id, uint32_t bone) {
  if (!NetGame_IsNetworked() || NetGame_IsAuthority() || id == kEntityGuidNone || CharacterRegistry_Find(id))
    return false;
  GameObject* body = GameObject_FindByGuid(id);
  if (!body || body->IsAttached() || !BodyHasBone(v, bone)) return false;
  const uint32_t payload[2] = {v->guid, bone};
  Vehicle_HandToBodyCopy(id, 180, payload, sizeof(payload));
  return body->IsAttached();
}

void Vehicle_HandToBodyCopy(EntityGuid id, uint16_t type, const void* payload, uint32_t length) {
  RuntimeObject* body = EntitySet_FindRuntimeByGuid(EntitySets_Runtime(), id);
  if (!body) return;
  NetMessage* m = NetMessage_Alloc(type, length, 0, payload);
  if (!m) return;
  // A message that came back without its requested payload is freed and not delivered, since the
  // receiver would have nothing to read.
  if (length && !m->payload) {
    NetMessage_Free(m);
    return;
  }
  m->destination = kNetDestLocalObject;
  m->target = id;
  // The message skips NetMessage_Route and goes straight to the object, so its sender and time are
  // filled in by hand.
  m->sender = kNetMachineLocal;
  m->time = GameClock_Time();
  body->HandleMessage(m);
  NetMessage_Free(m);
}

// A living copy sits as the host's rider does.
static void SeatCopy(Vehicle* v, EntityGuid id, const AttribSet* def, uint32_t seat) {
  if (!Vehicle_SeatBodyCopy(v, id, AttribSet_GetHash(def, kSeatAttrBone, 0))) return;
  GameObject* body = GameObject_FindByGuid(id);
  const uint32_t sit = AttribSet_GetHash(def, kSeatAttrSitMove, 0);
  // A dead copy stays attached at the seat but is sent no sitting move.
  if (!body || !(body->GetHealth() > 0.0f) || !sit) return;
  uint8_t payload[20] = {};
  const uint32_t words[4] = {NameHash_Compute(kPassengerIdle), 0, sit, v->guid};
  std::memcpy(payload, words, 16);
  payload[16] = v->classId == kVehicleClassTruck && seat > 1 ? 1 : 0;
  Vehicle_HandToBodyCopy(id, 186, payload, sizeof(payload));
}

// Attaches the character, records it in the seat, then starts either the sitting move or the dead
// pose. Where the id has no character on this machine, SeatCopy handles it instead and the seat is
// not recorded.
void Vehicle::SeatOccupant(EntityGuid characterId, uint32_t seatDefinition, uint32_t seat) {
  if (seat >= kVehicleSeatCount || !seatDefinition) return;
  const AttribSet* def = Blueprint_FindProperty(kVehicleBlueprintClass, seatDefinition);
  Character* c = characterId != kEntityGuidNone ? CharacterRegistry_Find(characterId) : nullptr;
  if (def && !c) SeatCopy(this, characterId, def, seat);
  if (!def || !c) return;
  AttachToSeat(this, c, def);
  // The seat is recorded only when the body's model has the seat bone, so this test must stay
  // ahead of the write to occupants.
  if (!BodyHasBone(this, AttribSet_GetHash(def, kSeatAttrBone, 0))) return;
  occupants[seat] = characterId;
  c->vehicleId = guid;
  if (c->health != 0.0f) {
    const uint32_t sit = AttribSet_GetHash(def, kSeatAttrSitMove, 0);
    if (!sit) return;
    const uint8_t sitting[8] = {0, 0, 0, 0, 1, 0, 0, 0};
    HandDirect(this, c, 42, sitting, sizeof(sitting));
    SendSit(this, characterId, seat, sit, characterId);
    return;
  }
  // A dead occupant lies on the seat, and signals the vehicle when its
  // seat marks ask it.
  const uint32_t key =
      (c->seatFlags & kSeatFlagsAltDeadMoves) ? kSeatAttrDeadMoveAlt + Pick(4) : kSeatAttrDeadMove;
  // With an alternative mark set the key is one of four drawn at random, otherwise the single one.
  // A seat that has no such move sends no pose, but the signal below is still considered.
  if (const uint32_t lying = AttribSet_GetHash(def, key, 0)) {
    uint8_t payload[64] = {};
    const uint32_t action = NameHash_Compute(kDeathIdle);
    std::memcpy(payload, &action, 4);
    // The lying move fills the last four bytes of the 64-byte payload; the words between it and
    // the action stay zero.
    std::memcpy(payload + 60, &lying, 4);
    if (NetMessage* m = NetMessage_Alloc(186, sizeof(payload), 0, payload)) {
      m->destination = kNetDestLocalObject;
      m->target = characterId;
      m->flags |= kNetMessageReliable;
      NetMessage_Route(m, true, true);
    }
  }
  if (c->seatFlags & kSeatFlagsSignal) {
    const uint8_t one = 1;
    NetMessage* m = NetMessage_Alloc(kGameMsgVehicleHalt, 1, 0, &one);
    if (!m) return;
    m->destination = parentGuid;  // the link id the PhysicalObject part keeps
    m->target = characterId;
    m->flags |= kNetMessageReliable;
    NetMessage_Route(m, true, true);
  }
}

// Repeats the attachment and the sitting move without writing occupants or vehicleId, so the
// character must already be recorded in the seat.
void Vehicle::ReseatOccupant(EntityGuid characterId, uint32_t seat) {
  const AttribSet* def = Vehicle_GetSeatDefinition(this, seat);
  Character* c = CharacterRegistry_Find(characterId);
  if (!def || !c) return;
  AttachToSeat(this, c, def);
  const uint32_t sit = AttribSet_GetHash(def, kSeatAttrSitMove, 0);
  if (sit) SendSit(this, characterId, seat, sit, characterId);
}

// Marks the seats in the mask as released; the update functions then start the actual get-out
// moves. True means the vehicle has a seat definition, not that a seat was released. Seats that
// are empty, dead or without an exit bone are skipped.
bool Vehicle_ReleaseSeats(Vehicle* v, const uint8_t mask[kVehicleSeatCount]) {
  const uint32_t definition = AttribSet_GetHash(Vehicle_Blueprint(v), kVehicleAttrDefinition, 0);
  if (!definition || !Blueprint_FindProperty(kVehicleBlueprintClass, definition)) return false;
  for (uint32_t i = 0; i < kVehicleSeatCount; ++i) {
    if (!mask[i] || v->occupants[i] == kEntityGuidNone || v->seatReleased[i]) continue;
    Character* c = LivingCharacter(v->occupants[i]);
    const AttribSet* def = Vehicle_GetSeatDefinition(v, i);
    if (!c || !def || !BodyHasBone(v, AttribSet_GetHash(def, kSeatAttrExitBone, 0))) continue;
    // The truck's back seats leave at their jump-off.
    if (v->classId != kVehicleClassTruck || i <= 1) LeaveStep(v, c);
    v->seatReleased[i] = 1;
  }
  return true;
}

void Vehicle_UpdateDoorDismounts(Vehicle* v) {
  // Seat number to door: seats 0 and 2 use side 1, seats 1 and 3 side 0; seats 0 and 1 are front,
  // 2 and 3 rear. Seat 2 therefore calls DismountDoor with side 1 and rear 1.
  static constexpr uint32_t kSide[4] = {1, 0, 1, 0}, kRear[4] = {0, 0, 1, 1};
  for (uint32_t i = 0; i < 4; ++i) {
    if (!ReadyToGetOut(v, i)) continue;
    Character* c = LivingCharacter(v->occupants[i]);
    const bool shared = ShareEnemy(v, c);
    const AttribSet* def = Vehicle_GetSeatDefinition(v, i);
    const uint32_t move = AttribSet_GetHash(def, kSeatAttrDismountMove, 0);
    // A seat without a move or an exit bone is left unmarked, so the next update tries it again.
    if (!move || !AttribSet_GetHash(def, kSeatAttrExitBone, 0)) continue;
    SendToOccupant(v, c->guid, kGameMsgDismountClip, &move, 4);
    TraceGettingOut(v, c, i, move);
    v->DismountDoor(shared, kSide[i], kRear[i]);
    v->seatDismounted[i] = 1;
  }
}

// Handles seats 0 and 1, which have two get-out moves: the cab one is used when there was an enemy
// to share, the ordinary one when not. Both must be defined, or the seat is skipped whichever
// would have been chosen.
void Vehicle_UpdateCabDismounts(Vehicle* v) {
  for (uint32_t i = 0; i < 2; ++i) {
    if (!ReadyToGetOut(v, i)) continue;
    Character* c = LivingCharacter(v->occupants[i]);
    const bool shared = ShareEnemy(v, c);
    const AttribSet* def = Vehicle_GetSeatDefinition(v, i);
    const uint32_t move = AttribSet_GetHash(def, kSeatAttrDismountMove, 0);
    const uint32_t alt = AttribSet_GetHash(def, kSeatAttrCabDismountMove, 0);
    if (!move || !alt || !AttribSet_GetHash(def, kSeatAttrExitBone, 0)) continue;
    const uint32_t chosen = shared ? alt : move;
    SendToOccupant(v, c->guid, kGameMsgDismountClip, &chosen, 4);
    TraceGettingOut(v, c, i, chosen);
    if (i == 0) v->DismountSeat0(shared);
    else v->DismountSeat1(shared);
    v->seatDismounted[i] = 1;
  }
}

// The first call after a back seat is released picks the order, and later calls advance it through
// Vehicle_UnloadStep. The choice is made once, so a target that moves afterwards does not change
// it.
void Vehicle_UpdateUnload(Vehicle* v) {
  bool any = false;
  for (uint32_t i = 2; i < kVehicleSeatCount; ++i) any = any || v->seatReleased[i];
  if (!any) return;
  if (v->unloadOrderChosen) {
    Vehicle_UnloadStep(v);
    return;
  }
  const EntityGuid targetId = v->classId == kVehicleClassTruck ? Vehicle_BrainTarget(v) : kEntityGuidNone;
  Entity* target = targetId != kEntityGuidNone ? Entity_FindByGuid(targetId) : nullptr;
  bool deadOccupant = false;
  // Every seat is looked at, the front ones included: a single dead occupant is enough to keep the
  // default order.
  for (EntityGuid id : v->occupants) {
    Character* c = id != kEntityGuidNone ? CharacterRegistry_Find(id) : nullptr;
    deadOccupant = deadOccupant || (c && c->health <= 0.0f);
  }
  const VehicleUnloadOrder* orders = UnloadOrders();
  const VehicleUnloadPair* order = orders[0];
  auto* targetObject = target && target->IsA(kPhysicalObjectClassId) ? static_cast<PhysicalObject*>(target) : nullptr;
  if (targetObject && !v->fixedUnloadOrder && !deadOccupant) {
    const Vec3 axis = Matrix3_Column(v->orientation, 0);
    // Compares the two positions along the vehicle's first axis. With that axis on x, a vehicle at
    // 10 and a target at 4 give 6, so side is true and row 1 or 3 is drawn; a target at 16 gives
    // -6 and row 2 or 4.
    const bool side = Vec3_Dot(axis, v->position) - Vec3_Dot(axis, targetObject->GetWorldPosition()) > 0.0f;
    const float r = Vehicle_Random();
    order = side ? orders[r > 0.5f ? 1 : 3] : orders[r > 0.5f ? 2 : 4];
  }
  v->unloadOrder = order;
  v->unloadOrderChosen = 1;
}

// Lets at most one occupant jump per call. It works out the current step, runs the timer down, and
// when the timer allows and the seat is ready sends the jump and sets the next wait.
void Vehicle_UnloadStep(Vehicle* v) {
  if (!v->unloadOrder) return;
  uint32_t s = v->unloadStep < 6 ? v->unloadStep : 5;
  uint32_t seat = v->unloadOrder[s].seat;
  bool skipped = false;
  // Passes over one empty or dead seat per call, stopping at the last step. If step 0 is seat 7
  // and it is empty, step 1 with seat 4 is taken up at once.
  if (!LivingCharacter(v->occupants[seat])) {
    s = s + 1 < 5 ? s + 1 : 5;
    v->unloadStep = s;
    seat = v->unloadOrder[s].seat;
    skipped = true;
  }
  // A timer of exactly 0 means no wait has been set yet, so the first occupant need not wait. A
  // negative one means the wait has run out and the next step is due.
  if (v->unloadTimer != 0.0f) {
    if (v->unloadTimer < 0.0f) {
      // A skip has already moved the step on; counting again would pass over an occupant.
      if (!skipped) ++v->unloadStep;
      // Step 6 would lie outside the six pairs, so the walk stays at 5 and starts a new wait of
      // 1.0 to 1.3.
      if (v->unloadStep > 5) {
        v->unloadStep = 5;
        v->unloadTimer = 1.0f + 0.3f * Vehicle_Random();
      }
      seat = v->unloadOrder[v->unloadStep].seat;
    }
    v->unloadTimer -= FrameClock_Get().gameDelta;
  }
  Character* c = LivingCharacter(v->occupants[seat]);
  if (v->unloadTimer > 0.0f || !v->seatReleased[seat] || v->seatDismounted[seat] || !c) return;
  LeaveStep(v, c);
  if (!GameEntityBodyRegistry_Find(c->guid)) return;
  ShareEnemy(v, c);
  const AttribSet* def = Vehicle_GetSeatDefinition(v, seat);
  if (!def) return;
  const uint32_t kind = v->unloadOrder[v->unloadStep].kind;
  if (kind == 0) {
    uint32_t words[6];
    for (uint32_t i = 0; i < 6; ++i) words[i] = kJumpKind0[i];
    // The offsets are added to the keys before the loop below turns keys into moves: the third
    // word gets one of two variants, the fourth one of seven. Adding them after the lookup would
    // corrupt the move hashes.
    words[2] += Pick(2);
    words[3] += Pick(7);
    for (uint32_t& w : words) w = AttribSet_GetHash(def, w, 0);
    SendToOccupant(v, c->guid, kGameMsgDismountMoves, words, sizeof(words));
  } else {
    // Kinds 1 and 3 share one set of keys with three variants; 2 and 4 share the other with two.
    // The message has the same three-word shape for both.
    const bool k13 = kind == 1 || kind == 3;
    uint32_t words[3] = {k13 ? kJumpKind13 + Pick(3) : kJumpKind24 + Pick(2), kJumpAlt7 + Pick(7),
                         k13 ? kSeatAttrExitBone : kJumpKind24Last};
    for (uint32_t& w : words) w = AttribSet_GetHash(def, w, 0);
    SendToOccupant(v, c->guid, kGameMsgDismountSideJump, words, sizeof(words));
  }
  if (Vehicle_Tracing(v)) {
    const Vec3 p = c->GetWorldPosition();
    Console_PrintfNarrow("Vehicle %u: occupant %u jumps off seat %u (kind %u) at %.2f %.2f %.2f", v->guid, c->guid, seat,
                         kind, double(p.x), double(p.y), double(p.z));
  }
  v->seatDismounted[seat] = 1;
  const uint32_t next = v->unloadStep + 1;
  // The wait depends on the jump that comes next, not on the one just made. In row A, after seat 6
  // the next pair is {3, 1}, so the wait is 1.0 to 1.4; before kinds 0, 2 and 4, or after the last
  // step, it is 0.6 to 1.5.
  const bool slowNext = next <= 5 && (v->unloadOrder[next].kind == 1 || v->unloadOrder[next].kind == 3);
  v->unloadTimer = slowNext ? 1.0f + 0.4f * Vehicle_Random() : 0.6f + 0.9f * Vehicle_Random();
}
