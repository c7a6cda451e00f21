// The tank: two weapons, the commander seated at his bone once the body
// and he exist, hits on his part alerting the tank's AI, the crew counted
// by side, the hatch requests passed to the commander and the body, the
// saved record (versions 0 to 5) and the 124-byte state record.
#include <cstring>

#include "app/console.h"
#include "entity/core/entity_set.h"
#include "entity/objects/game_object.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "game/characters/character/character.h"
#include "game/entities/base/entity_registries.h"
#include "game/vehicles/classes/armed_vehicles.h"
#include "game/weapons/items/weapon_holder.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "resources/blueprint.h"

namespace {
// Runs the tank's entity side: its two weapons, its commander and the records it saves and sends.
// Update seats the commander once, when the tank's body and the commander's runtime object both
// exist, and the seating differs according to whether this machine has his Character or just a
// body copy. Hatch requests are checked for their sender and then forwarded as clones to the
// commander and to the local object with the tank's guid. Gun records feed the turret and aim
// fields that go out in the class state and the fixed-offset record. The weapon holder is made in
// InitialiseState and destroyed with the tank.
constexpr uint32_t kTankWeakPoint0 = 0x15183612u, kTankWeakPoint1 = 0x8E44ED71u;
// Chosen in GetWreckVariant: the first without a weak-point hit, the second for point 0, the third
// for any other point.
constexpr uint32_t kTankWreckIntact = 0x8B12535Eu, kTankWreckPoint0 = 0x15FB245Au, kTankWreckPointOther = 0xA9BFC829u;
// The commander's set-up message: four vehicle-blueprint hashes.
constexpr uint32_t kTankCommanderSetupKeys[4] = {0xE829CC5Bu, 0x7E90A1BAu, 0x17CADB88u, 0xCFA103D3u};
constexpr uint32_t kTankAttrDeathIdleAnim = 0x0F7B099Eu;
constexpr uint32_t kTankSeatFlagCommander = 0x1u;

void TankPutF32(uint8_t* r, uint32_t at, float v) { std::memcpy(r + at, &v, 4); }
void TankPutU32(uint8_t* r, uint32_t at, uint32_t v) { std::memcpy(r + at, &v, 4); }
void TankPutVec3(uint8_t* r, uint32_t at, const Vec3& v) {
  TankPutF32(r, at, v.x);
  TankPutF32(r, at + 4, v.y);
  TankPutF32(r, at + 8, v.z);
}

// Looks among runtime objects, not characters, so it also succeeds where the commander is present
// only as a body copy. TankCommander returns null in that case.
bool TankNamesRuntimeObject(EntityGuid id) {
  return id != kEntityGuidNone && EntitySet_FindRuntimeByGuid(EntitySets_Runtime(), id);
}

Character* TankCommander(const Tank* t) {
  return t->commanderId != kEntityGuidNone ? CharacterRegistry_Find(t->commanderId) : nullptr;
}

// A message from the tank to its commander, routed.
void TankSendToCommander(Tank* t, uint16_t type, const void* payload, uint32_t length, uint32_t destination) {
  NetMessage* m = NetMessage_Alloc(type, length, 0, payload);
  if (!m) return;
  // If a payload was asked for but could not be attached, the message is freed and nothing is
  // sent, so the receiver never gets a type without its data.
  if (length && !m->payload) {
    NetMessage_Free(m);
    return;
  }
  m->destination = destination;
  // For the local-object destination the target must name the commander himself. When the
  // destination is already the commander's guid, the target names the tank, so he can tell which
  // vehicle is speaking.
  m->target = destination == kNetDestLocalObject ? t->commanderId : t->guid;
  m->flags |= kNetMessageReliable;
  NetMessage_Route(m, true, true);
}

// The hatch requests come from the host or from the commander's machine.
bool TankHatchRequestAccepted(const Tank* t, const NetMessage* m) {
  // Local requests, requests without a network game and those from the host pass at once. The
  // middle test also guards the dereference after it.
  if (m->sender == kNetMachineLocal || !NetGame_Get() || m->sender == NetGame_Get()->hostPlayerId) return true;
  // Any other machine must own the commander, so with no commander assigned its request is
  // refused.
  if (t->commanderId != kEntityGuidNone && NetGame_SenderOwns(m, t->commanderId)) return true;
  Console_PrintfNarrow("Tank %u: hatch request %u from machine %u refused", t->guid, uint32_t(m->type), m->sender);
  return false;
}

void TankForwardHatch(const NetMessage* m, uint32_t destination, EntityGuid tank) {
  // The routed message is a clone because the original still belongs to the caller, who may
  // forward it more than once.
  NetMessage* copy = NetMessage_Clone(m);
  if (!copy) return;
  copy->flags |= kNetMessageForwarded;
  copy->destination = destination;
  if (tank != kEntityGuidNone) copy->target = tank;
  NetMessage_Route(copy, true, false);
}
}  // namespace

Tank::Tank(EntityGuid guid) : EntityCore(kVehicleClassTank, guid), Vehicle(kVehicleClassTank, guid) {}

Tank::~Tank() { ArmedVehicle_DestroyHolder(&weaponHolder); }

Tank* TankRegistry_Find(EntityGuid id) {
  Vehicle* v = Vehicle_Find(id);
  return v && v->classId == kVehicleClassTank ? static_cast<Tank*>(v) : nullptr;
}

void Tank::ReadWeaponKeys(const AttribSet* set) {
  // A key missing from the set keeps its present value.
  if (AttribSet_FindEntry(set, kArmedAttrWeaponKey1, true)) weaponKey1 = AttribSet_GetHash(set, kArmedAttrWeaponKey1, 0);
  if (AttribSet_FindEntry(set, kArmedAttrWeaponKey2, true)) weaponKey2 = AttribSet_GetHash(set, kArmedAttrWeaponKey2, 0);
}

void Tank::ApplyBlueprint(const AttribSet* set) {
  Vehicle::ApplyBlueprint(set);
  ReadWeaponKeys(set);
}

void Tank::CreateWeapons() { ArmedVehicle_CreateWeapons(weaponHolder, weaponKey1, weaponKey2); }

void Tank::InitialiseState() {
  Vehicle::InitialiseState();
  if (destroyed) return;
  // A second call reuses the holder. The destroyed test above keeps a tank loaded as a wreck from
  // getting weapons.
  if (!weaponHolder) weaponHolder = ArmedVehicle_CreateEntityHolder(this);
  if (!weaponHolder) return;
  CreateWeapons();
  WeaponHolder_Update(weaponHolder);
  // The body was made from the state sent when the vehicle was activated,
  // before it had its weapons: it reads them from the state sent again.
  if (VehicleBody_Find(guid)) SendRuntimeCreate(kEntityGuidNone, false);
}

bool Tank::ApplyDamageRecord(const DamageRecord& record, bool forced, uint32_t extra) {
  if (destroyed) return false;
  // Byte 11 of the record's body is compared with the commander's part, before the damage is
  // applied. The alert therefore goes out even if this hit then destroys the tank.
  if (record.body[11] == kTankCommanderPart) {
    // The tank's AI learns of it through the vehicle's own message handling.
    const uint8_t one = 1;
    // The message is handled directly and not routed, so it has taken effect when HandleMessage
    // returns, and it is freed here. HandleMessage has no case of its own for this type, so it
    // reaches the base class.
    if (NetMessage* m = NetMessage_Alloc(kTankCommanderHitMessage, 1, 0, &one)) {
      m->destination = kNetDestLocalObject;
      m->target = guid;
      HandleMessage(m);
      NetMessage_Free(m);
    }
    // Set even if the message could not be allocated. It goes out with both the class state and
    // the network record, and is saved.
    commanderHit = 1;
  }
  const bool taken = Vehicle_TakeDamage(this, record, forced, extra);
  // Vehicle_TakeDamage may have set the flag just now, so it is tested again.
  if (destroyed) ArmedVehicle_DestroyHolder(&weaponHolder);
  return taken;
}

bool Tank::IsOccupant(EntityGuid id) { return id != kEntityGuidNone && id == commanderId; }

uint32_t Tank::CountOccupants() { return Tank_GetCrewCount(this); }

// The count comes from the side in the blueprint, less one for a dead commander. A German tank
// gives 5, or 4 once his health is 0 or below; a Russian one gives 4 or 3. A commander who has no
// Character here counts as alive, and any other side gives 0.
uint32_t Tank_GetCrewCount(Tank* t) {
  const AttribSet* bp = Vehicle_Blueprint(t);
  if (!bp) return 0;
  const Character* c = TankCommander(t);
  const bool dead = c && c->health <= 0.0f;
  const uint32_t side = AttribSet_GetHash(bp, kTankAttrSide, 0);
  if (side == kFactionGerman) return dead ? 4 : 5;
  if (side == kFactionRussian) return dead ? 3 : 4;
  return 0;
}

void Tank::KillOccupants(const DamageRecord& record) {
  if (commanderId != kEntityGuidNone) Vehicle_KillOccupant(this, commanderId, record);
}

uint32_t Tank::GetWeakPointKey(uint32_t index) {
  // There are two weak points, and neither is reported while the tank has no body.
  if (index > 1 || !TankBodyRegistry_Find(guid)) return 0;
  return index == 0 ? kTankWeakPoint0 : kTankWeakPoint1;
}

uint32_t Tank::GetWreckVariant(bool hit, uint32_t index) {
  const AttribSet* bp = Vehicle_Blueprint(this);
  if (!bp) return 0;
  return AttribSet_GetHash(bp, !hit ? kTankWreckIntact : index == 0 ? kTankWreckPoint0 : kTankWreckPointOther, 0);
}

bool Tank::HandleMessage(NetMessage* m) {
  if (!m) return false;
  switch (m->type) {
    case kTankHatchOpenMessage:
    case kTankHatchCloseMessage:
      // A refused request, or one with no commander present, is still consumed and does not reach
      // the base class.
      if (TankHatchRequestAccepted(this, m) && TankNamesRuntimeObject(commanderId)) {
        // Two clones go out, one to the commander and one to the local object, both with the
        // tank's guid as target.
        TankForwardHatch(m, commanderId, guid);
        TankForwardHatch(m, kNetDestLocalObject, guid);
      }
      return true;
    case kMsgItemSubState:
    case kMsgItemRequest: return ArmedVehicle_WeaponMessage(guid, weaponHolder, m);
    default: return Vehicle::HandleMessage(m);
  }
}

void Tank::EnableUpdates() {
  Vehicle::EnableUpdates();
  if (weaponHolder) WeaponHolder_CallSlotsEvent8(weaponHolder);
  // The commander is told after the vehicle and its weapons have been enabled, and only if his
  // Character exists here.
  if (TankCommander(this)) TankSendToCommander(this, 3, nullptr, 0, commanderId);
}

void Tank::DisableUpdates() {
  if (Character* c = TankCommander(this)) {
    // Delivered by a direct call, so he has reacted before the transform below is sent and before
    // the vehicle stops updating.
    if (NetMessage* m = NetMessage_Alloc(4, 0, 0, nullptr)) {
      m->destination = c->guid;
      m->target = guid;
      c->HandleMessage(m);
      NetMessage_Free(m);
    }
    // Sent only while he is attached to a parent.
    if (c->parentGuid != kEntityGuidNone) Vehicle_SendOccupantTransform(c);
  }
  if (weaponHolder) {
    WeaponHolder_CallSlotsEvent9(weaponHolder);
    WeaponHolder_CallSlotsEvent11(weaponHolder);
  }
  Vehicle::DisableUpdates();
}

void Tank::Update() {
  Vehicle::Update();
  if (weaponHolder) WeaponHolder_CallSlotsEvent11(weaponHolder);
  if (!commanderSeated && TankBodyRegistry_Find(guid) && TankNamesRuntimeObject(commanderId)) {
    Tank_SeatCommander(this);
    // Set whatever the seating achieved, so Tank_SeatCommander is called from here only once.
    commanderSeated = 1;
    if (ArmedVehicles_Trace()) {
      WeaponSlot* first = weaponHolder ? WeaponHolder_FindSlot(weaponHolder, kArmedSlotFirst) : nullptr;
      WeaponSlot* second = weaponHolder ? WeaponHolder_FindSlot(weaponHolder, kArmedSlotSecond) : nullptr;
      Console_PrintfNarrow("Tank %u: commander %u seated, crew %u, weapon slots 0x%x item %u and 0x%x item %u", guid,
                           commanderId, CountOccupants(), kArmedSlotFirst, first ? first->currentItem : 0u,
                           kArmedSlotSecond, second ? second->currentItem : 0u);
    }
  }
}

// Works in two branches. Without a Character, a body copy is put at the bone and given its set-up
// and idle action. With one, he is attached, linked to the tank and then, depending on his health,
// set up alive or put into the death pose.
void Tank_SeatCommander(Tank* t) {
  const AttribSet* bp = Vehicle_Blueprint(t);
  Character* c = TankCommander(t);
  if (bp && !c && Vehicle_SeatBodyCopy(t, t->commanderId, AttribSet_GetHash(bp, kTankAttrCommanderBone, 0))) {
    // A client's copy of the host's commander, set up as the host's is.
    GameObject* body = GameObject_FindByGuid(t->commanderId);
    const uint32_t idle = AttribSet_GetHash(bp, kTankCommanderSetupKeys[0], 0);
    // A copy that is dead, or a blueprint without the first set-up hash, gets no set-up and no
    // idle action.
    if (body && body->GetHealth() > 0.0f && idle) {
      uint32_t setup[4];
      for (uint32_t i = 0; i < 4; ++i) setup[i] = AttribSet_GetHash(bp, kTankCommanderSetupKeys[i], 0);
      Vehicle_HandToBodyCopy(t->commanderId, kTankCommanderSetupMessage, setup, sizeof(setup));
      uint8_t action[60] = {};
      // The action starts with the move's four-byte id; the rest of the 60 bytes stays zero.
      std::memcpy(action, &kMoveTankCommanderIdle, 4);
      Vehicle_HandToBodyCopy(t->commanderId, kCharacterActionMessage, action, sizeof(action));
    }
  }
  // The body-copy branch ends here as well, since everything below needs the Character.
  if (!bp || !c) return;
  const uint32_t bone = AttribSet_GetHash(bp, kTankAttrCommanderBone, 0);
  PhysicalObject_AttachToParent(c, t->guid, bone, true);
  VehicleBody* body = VehicleBody_Find(t->guid);
  // The attachment has already been made when the bone is checked. If the bone is missing, he
  // stays attached but gets no vehicle id and no set-up.
  if (!body || !body->ModelHasBone(bone)) {
    if (ArmedVehicles_Trace()) Console_PrintfNarrow("Tank %u: no commander bone 0x%x on the body's model", t->guid, bone);
    return;
  }
  c->vehicleId = t->guid;
  const uint32_t idle = AttribSet_GetHash(bp, kTankCommanderSetupKeys[0], 0);
  if (c->GetHealth() != 0.0f && idle) {
    uint32_t setup[4];
    for (uint32_t i = 0; i < 4; ++i) setup[i] = AttribSet_GetHash(bp, kTankCommanderSetupKeys[i], 0);
    // The set-up goes out before the idle action, the same order as for a body copy.
    TankSendToCommander(t, kTankCommanderSetupMessage, setup, sizeof(setup), c->guid);
    uint8_t action[60] = {};
    std::memcpy(action, &kMoveTankCommanderIdle, 4);
    TankSendToCommander(t, kCharacterActionMessage, action, sizeof(action), c->guid);
    // Marks him as having been set up in this role. The dead branch below requires the mark, so a
    // dead commander who never had it gets no pose.
    c->seatFlags |= kTankSeatFlagCommander;
    if (ArmedVehicles_Trace()) Console_PrintfNarrow("Tank %u: commander %u set up at bone 0x%x", t->guid, c->guid, bone);
  } else if (c->GetHealth() == 0.0f && (c->seatFlags & kTankSeatFlagCommander)) {
    const uint32_t anim = AttribSet_GetHash(bp, kTankAttrDeathIdleAnim, 0);
    if (!anim) return;
    // This action is four bytes longer than the idle one: the move's id is at 0 and the animation
    // hash at 60, which fills the 64 bytes exactly.
    uint8_t action[64] = {};
    std::memcpy(action, &kMoveVehicleDeathIdleFromCheckPoint, 4);
    std::memcpy(action + 60, &anim, 4);
    // Local destination, so TankSendToCommander puts the commander's guid in the target.
    TankSendToCommander(t, kCharacterActionMessage, action, sizeof(action), kNetDestLocalObject);
  }
}

// ---- saved and replicated records --------------------------------------------------------

bool Tank_Load(Tank* t, ChunkReader* r) {
  RecordReader in{r};
  const uint32_t version = in.U32();
  if (!in.ok || version > kTankSaveVersion) {
    Console_PrintfNarrow("Tank %u: record version %u not known (up to %u)", t->guid, version, kTankSaveVersion);
    return false;
  }
  if (!Vehicle_Load(t, r)) return false;
  // The locals start from the current values, so a field that an older version lacks keeps what
  // the tank already has.
  uint8_t kept = t->keptFlag, hit = t->commanderHit, exposed = t->commanderExposed;
  EntityGuid commander = t->commanderId;
  kept = in.U8() != 0;
  // The fields after the vehicle data depend on the version. Versions 0 and 1 have one byte,
  // version 2 has five and version 3 has six. Versions 4 and 5 both have seven, but the sixth byte
  // is dropped in version 4 and is the hit flag in version 5.
  if (version >= 2) commander = in.U32();
  if (version == 3 || version == 4) in.U8();  // a byte of those versions, dropped
  if (version >= 4) hit = in.U8() != 0;
  if (version >= 5) exposed = in.U8() != 0;
  // One test covers all the reads above. The tank's own fields are assigned only after it, so a
  // short record changes none of them, though the base vehicle has been loaded.
  if (!in.ok) {
    Console_PrintfNarrow("Tank %u: record of version %u cut short; its fields are kept", t->guid, version);
    return false;
  }
  t->keptFlag = kept;
  t->commanderId = commander;
  t->commanderHit = hit;
  t->commanderExposed = exposed;
  return true;
}

// Writes the newest layout, and the order must stay the one Tank_Load reads: kept flag, commander,
// hit, exposed. A new field needs a higher version and a matching test in the loader.
void Tank_Save(Tank* t, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kTankSaveVersion);
  Vehicle_Save(t, w);
  ChunkWriter_WriteU8(w, t->keptFlag);
  ChunkWriter_WriteU32(w, t->commanderId);
  ChunkWriter_WriteU8(w, t->commanderHit);
  ChunkWriter_WriteU8(w, t->commanderExposed);
}

void Tank::Load(ChunkReader* r) { Tank_Load(this, r); }
void Tank::Save(ChunkWriter* w) { Tank_Save(this, w); }

void Tank_WriteRecord(Tank* t, uint8_t r[kTankRecordBytes]) {
  // Clears the stack buffer so that bytes no field covers go out as zero.
  std::memset(r, 0, kTankRecordBytes);
  VehicleState_Write(r, t);
  // The vehicle state comes first and the tank's fields start at 76: turret value and mode, the
  // second gun's aim at 84, the first gun's at 96, the hit flag at 108. The knowledge fields at
  // 112, 116 and 120 end the record at 124 bytes.
  TankPutF32(r, 76, t->turretValue);
  TankPutU32(r, 80, t->turretMode ? 1 : 0);
  TankPutVec3(r, 84, t->secondAimVector);
  TankPutVec3(r, 96, t->aimVector);
  TankPutU32(r, 108, t->commanderHit ? 1 : 0);
  ArmedVehicle_WriteKnowledge(t, r, 112, 116, 120);
}

bool Tank_SendFullState(Tank* t) {
  uint8_t record[kTankRecordBytes];
  Tank_WriteRecord(t, record);
  return ArmedVehicle_SendRecord(t, record, sizeof(record));
}

void Tank::NetUpdate() { Tank_SendFullState(this); }

uint32_t Tank::WriteClassState(uint8_t* out, uint32_t capacity) {
  // The hit flag is sent as 0 or 1, where the armoured car passes -1.
  return ArmedVehicle_WriteClassState(this, weaponHolder, turretValue, turretMode, commanderHit ? 1 : 0, out, capacity);
}

void Tank::OnGunRecord(uint32_t gun) {
  // Gun 1 changes only the second aim. Any other number falls through and updates the turret and
  // main aim from record 0.
  if (gun == 1) {
    secondAimVector = gunRecords[1].aimDirection;
    return;
  }
  turretValue = gunRecords[0].yawFraction;
  turretMode = gunRecords[0].sideFlag ? 1 : 0;
  aimVector = gunRecords[0].aimDirection;
}

void Tank::OnDestroyNotice() {
  Vehicle::OnDestroyNotice();
  // The base handles the notice while the weapons still exist; they are destroyed after it.
  ArmedVehicle_DestroyHolder(&weaponHolder);
}

Entity* Tank_Create(EntityGuid guid) {
  Vehicle* v = Vehicle_KeepRegistered(new Tank(guid));
  // Null here means the tank was not kept, so no behaviour is started and the caller gets null.
  if (!v) return nullptr;
  v->StartBehaviour();
  return v;
}
