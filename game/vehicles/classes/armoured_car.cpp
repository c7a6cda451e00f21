// The armoured car: two weapons in the entity's holder, six weak points
// that choose the wreck, the 136-byte record with the turret, aim and
// knowledge fields, and its body's holder, weak spots and voices.
#include <cmath>
#include <cstring>

#include "app/console.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "foundation/time/clock.h"
#include "game/flow/game_message_kinds.h"
#include "game/vehicles/classes/armed_vehicles.h"
#include "game/vehicles/rigs/vehicle_rig.h"
#include "game/weapons/items/weapon_holder.h"
#include "network/base/net_message.h"

namespace {
// Models the armoured car as an entity and a body that share a guid and find each other through
// the registries. Gun records set the entity's turret and aim fields, which go out both in a class
// state and in a fixed-offset record; the body takes them in through ReadState and ApplyRecord.
// Each half keeps its own weapon holder and drops it once the vehicle is destroyed. The entity
// creates its weapons after the base state is initialised and then sends its state again, because
// the body fills its holder from that state. Three blueprint switches, read when the body
// registers its parts, later decide which weak spots count.
constexpr uint32_t kCarSwitchA = 0x5FCC1211u, kCarSwitchB = 0x54C07E4Bu, kCarSwitchC = 0x1F93A184u;
// The second number runs from 0 to 3, while the switch indexes in kCarWeakSpots run from 0 to 2,
// so the two tables must not be given the same numbering. RegisterParts passes the length 13 as a
// literal and has to change with this table.
constexpr VehiclePartKey kArmouredCarParts[13] = {
    {0xE9D961A8u, 0}, {0x51A9349Bu, 0}, {0x8EEE4832u, 0}, {0x4F311F51u, 0}, {0x2E648A2Cu, 1},
    {0xA5C3A7C1u, 1}, {0xA5C3A7C2u, 1}, {0xA5C3A7C3u, 1}, {0xA5C3A7C4u, 1}, {0x3CE4BF31u, 2},
    {0x88CC4583u, 2}, {0x60098832u, 3}, {0x9112CC20u, 3}};
// The order is a contract: callers ask for these by index, and GetWreckVariant gives indexes 4 and
// 5 wreck properties of their own.
constexpr uint32_t kCarWeakPoints[6] = {0xA5C3A7C1u, 0xA5C3A7C2u, 0xA5C3A7C3u, 0xA5C3A7C4u, 0x88CC4583u, 0x9112CC20u};
constexpr uint32_t kCarWreckIntact = 0x8B12535Eu, kCarWreckPoint4 = 0x15FB245Au, kCarWreckPoint5 = 0xA9BFC829u,
                   kCarWreckPointOther = 0xA91AE436u;
// The weak spots: the property naming the part hash, the property naming
// the bullet camera's key, and the switch (0 A, 1 B, 2 C).
struct CarWeakSpotEntry {
  uint32_t spot, shotKey;
  // Used unchecked as an index into a three-element array, so it must stay within 0 to 2.
  uint8_t switchIndex;
};
constexpr CarWeakSpotEntry kCarWeakSpots[6] = {{0xA6B7D574u, 0x34219648u, 0}, {0xA6B7D575u, 0x34219649u, 0},
                                         {0xA6B7D576u, 0x3421964Au, 0}, {0xA6B7D577u, 0x3421964Bu, 0},
                                         {0x1D6BD276u, 0x9F0F50CEu, 1}, {0x9064DD8Du, 0x9F0F50CFu, 2}};

// Null until a maker is set. CreateRig reads it at the moment a rig is made, so a maker set later
// does not change rigs that exist already.
ArmouredCarRigMaker g_carRigMaker = nullptr;

// These helpers copy bytes with memcpy, so the record needs no particular alignment. They check no
// bounds: the caller must guarantee that at + 4 stays inside the buffer.
void CarPutF32(uint8_t* r, uint32_t at, float v) { std::memcpy(r + at, &v, 4); }
void CarPutU32(uint8_t* r, uint32_t at, uint32_t v) { std::memcpy(r + at, &v, 4); }
float CarGetF32(const uint8_t* r, uint32_t at) {
  float v;
  std::memcpy(&v, r + at, 4);
  return v;
}

// The first enabled weak-spot entry whose part hash is the hash (-1: none).
int32_t CarWeakSpotIndex(ArmouredCarBody* b, uint32_t hash) {
  const AttribSet* bp = VehicleBody_Blueprint(b);
  if (!bp) return -1;
  // The order A, B, C has to match the switchIndex values in the table.
  const uint8_t switches[3] = {b->switchA, b->switchB, b->switchC};
  // An entry needs its switch on, its property present and its hash equal, and the lowest index
  // wins if several match. With only switch B on, entries 0 to 3 and 5 are passed over, and the
  // result is 4 or -1.
  for (int32_t i = 0; i < 6; ++i)
    if (switches[kCarWeakSpots[i].switchIndex] && AttribSet_FindEntry(bp, kCarWeakSpots[i].spot, true) &&
        hash == AttribSet_GetHash(bp, kCarWeakSpots[i].spot, 0))
      return i;
  return -1;
}
}  // namespace

// ---- the entity ----------------------------------------------------------------------

ArmouredCar::ArmouredCar(EntityGuid guid)
    : EntityCore(kVehicleClassArmouredCar, guid), Vehicle(kVehicleClassArmouredCar, guid) {}

// Damage and the destroy notice may have removed the holder before this runs. The pointer is
// passed by address from each of those places.
ArmouredCar::~ArmouredCar() { ArmedVehicle_DestroyHolder(&weaponHolder); }

// The class id is compared before the cast, so the guid of another kind of vehicle gives null and
// not a wrongly typed pointer.
ArmouredCar* ArmouredCarRegistry_Find(EntityGuid id) {
  Vehicle* v = Vehicle_Find(id);
  return v && v->classId == kVehicleClassArmouredCar ? static_cast<ArmouredCar*>(v) : nullptr;
}

ArmouredCarBody* ArmouredCarBodyRegistry_Find(EntityGuid id) {
  VehicleBody* b = VehicleBody_Find(id);
  return b && b->classId == kVehicleClassArmouredCar ? static_cast<ArmouredCarBody*>(b) : nullptr;
}

void ArmouredCar::ApplyBlueprint(const AttribSet* set) {
  Vehicle::ApplyBlueprint(set);
  // A key the set does not contain leaves the current one alone, so applying a partial set keeps
  // the earlier weapon.
  if (AttribSet_FindEntry(set, kArmedAttrWeaponKey1, true)) weaponKey1 = AttribSet_GetHash(set, kArmedAttrWeaponKey1, 0);
  if (AttribSet_FindEntry(set, kArmedAttrWeaponKey2, true)) weaponKey2 = AttribSet_GetHash(set, kArmedAttrWeaponKey2, 0);
}

void ArmouredCar::InitialiseState() {
  Vehicle::InitialiseState();
  if (destroyed) return;
  // An existing holder is reused, so running this twice does not leak the first one.
  if (!weaponHolder) weaponHolder = ArmedVehicle_CreateEntityHolder(this);
  if (!weaponHolder) return;
  ArmedVehicle_CreateWeapons(weaponHolder, weaponKey1, weaponKey2);
  WeaponHolder_Update(weaponHolder);
  // The body was made from the state sent when the vehicle was activated,
  // before it had its weapons: it reads them from the state sent again.
  if (VehicleBody_Find(guid)) SendRuntimeCreate(kEntityGuidNone, false);
}

// Destruction is tested on both sides of the base call: before it, to ignore hits on a wreck, and
// after it, because this very hit may have destroyed the car and its weapons must then go.
bool ArmouredCar::ApplyDamageRecord(const DamageRecord& record, bool forced, uint32_t extra) {
  if (destroyed) return false;
  const bool taken = Vehicle_TakeDamage(this, record, forced, extra);
  if (destroyed) ArmedVehicle_DestroyHolder(&weaponHolder);
  return taken;
}

// Gives 0 for an index above 5 and also while no armoured-car body exists for this guid. With a
// body, index 4 gives 0x88CC4583.
uint32_t ArmouredCar::GetWeakPointKey(uint32_t index) {
  return index < 6 && ArmouredCarBodyRegistry_Find(guid) ? kCarWeakPoints[index] : 0;
}

uint32_t ArmouredCar::GetWreckVariant(bool hit, uint32_t index) {
  const AttribSet* bp = Vehicle_Blueprint(this);
  if (!bp) return 0;
  // Without a hit the index is ignored. With one, 4 and 5 have their own properties and the rest
  // share one, so index 2 takes kCarWreckPointOther.
  const uint32_t property = !hit ? kCarWreckIntact : index == 4 ? kCarWreckPoint4 : index == 5 ? kCarWreckPoint5 : kCarWreckPointOther;
  return AttribSet_GetHash(bp, property, 0);
}

bool ArmouredCar::HandleMessage(NetMessage* m) {
  if (!m) return false;
  if (m->type == kMsgItemSubState || m->type == kMsgItemRequest) return ArmedVehicle_WeaponMessage(guid, weaponHolder, m);
  return Vehicle::HandleMessage(m);
}

void ArmouredCar::Update() {
  Vehicle::Update();
  if (weaponHolder) WeaponHolder_CallSlotsEvent11(weaponHolder);
}

void ArmouredCar::EnableUpdates() {
  Vehicle::EnableUpdates();
  if (weaponHolder) WeaponHolder_CallSlotsEvent8(weaponHolder);
}

// Undoes EnableUpdates in reverse order: the weapon slots get their events while the vehicle is
// still updating, and the base is switched off last.
void ArmouredCar::DisableUpdates() {
  if (weaponHolder) {
    WeaponHolder_CallSlotsEvent9(weaponHolder);
    WeaponHolder_CallSlotsEvent11(weaponHolder);
  }
  Vehicle::DisableUpdates();
}

void ArmouredCar::OnDestroyNotice() {
  Vehicle::OnDestroyNotice();
  ArmedVehicle_DestroyHolder(&weaponHolder);
}

// The car's own version number comes before the vehicle's data. An unknown version is refused
// before Vehicle_Load runs, so the car is left as it was. Nothing of the turret or aim is stored
// here.
bool ArmouredCar_Load(ArmouredCar* car, ChunkReader* r) {
  RecordReader in{r};
  const uint32_t version = in.U32();
  if (!in.ok || version > kArmouredCarSaveVersion) {
    Console_PrintfNarrow("Armoured car %u: record version %u not known (up to %u)", car->guid, version,
                         kArmouredCarSaveVersion);
    return false;
  }
  return Vehicle_Load(car, r);
}

// The version has to be written first, since the loader judges it before it reads anything else.
void ArmouredCar_Save(ArmouredCar* car, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kArmouredCarSaveVersion);
  Vehicle_Save(car, w);
}

void ArmouredCar::Load(ChunkReader* r) { ArmouredCar_Load(this, r); }
void ArmouredCar::Save(ChunkWriter* w) { ArmouredCar_Save(this, w); }

// Lays out the record that ArmouredCarBody::ApplyRecord reads back: steering data first, the
// turret value at 104, its mode at 108, the aim at 112 to 123 and the knowledge fields at 124, 128
// and 132. The last one ends at byte 136. An offset moved here must be moved there too.
void ArmouredCar_WriteRecord(ArmouredCar* car, uint8_t r[kArmouredCarRecordBytes]) {
  // The caller's buffer is an uninitialised stack array, so clearing it keeps bytes that no field
  // covers from going out with random contents.
  std::memset(r, 0, kArmouredCarRecordBytes);
  WheeledVehicle_WriteSteering(car, r, car->steerAngle, car->steerDirection);
  CarPutF32(r, 104, car->turretValue);
  CarPutU32(r, 108, car->turretMode ? 1 : 0);
  CarPutF32(r, 112, car->aimVector.x);
  CarPutF32(r, 116, car->aimVector.y);
  CarPutF32(r, 120, car->aimVector.z);
  ArmedVehicle_WriteKnowledge(car, r, 124, 128, 132);
}

bool ArmouredCar_SendFullState(ArmouredCar* car) {
  uint8_t record[kArmouredCarRecordBytes];
  ArmouredCar_WriteRecord(car, record);
  return ArmedVehicle_SendRecord(car, record, sizeof(record));
}

void ArmouredCar::NetUpdate() { ArmouredCar_SendFullState(this); }

// The turret value and mode lead this state, and ReadState on the body expects them directly after
// the base part. The tank passes its commander-hit flag where this passes -1.
uint32_t ArmouredCar::WriteClassState(uint8_t* out, uint32_t capacity) {
  return ArmedVehicle_WriteClassState(this, weaponHolder, turretValue, turretMode, -1, out, capacity);
}

void ArmouredCar::OnGunRecord(uint32_t gun) {
  // Only gun 0 drives the turret fields. A record for another gun is ignored, so it cannot swing
  // the turret.
  if (gun != 0) return;
  turretValue = gunRecords[0].yawFraction;
  turretMode = gunRecords[0].sideFlag ? 1 : 0;
  aimVector = gunRecords[0].aimDirection;
}

Entity* ArmouredCar_Create(EntityGuid guid) {
  Vehicle* v = Vehicle_KeepRegistered(new ArmouredCar(guid));
  // The result may be null, so behaviour starts only on a vehicle that was kept.
  if (!v) return nullptr;
  v->StartBehaviour();
  return v;
}

// ---- the body --------------------------------------------------------------------------

void ArmouredCarBody_SetRigMaker(ArmouredCarRigMaker maker) { g_carRigMaker = maker; }

ArmouredCarBody::ArmouredCarBody(EntityGuid guid)
    : EntityCore(kVehicleClassArmouredCar, guid), WheeledVehicleBody(kVehicleClassArmouredCar, guid) {
  // The literal 6 is the number of sound keys handed over.
  VehicleSoundSet_Init(&sounds, kArmouredCarSoundKeys, 6);
  const float now = GameClock_Time();
  // Both smoothers start at zero at the current time, so Update has something to sample before the
  // first record arrives.
  NetFloat_Seed(&knowledgeSmoother1000, 0.0f, now);
  NetFloat_Seed(&knowledgeSmoother1001, 0.0f, now);
}

ArmouredCarBody::~ArmouredCarBody() {
  VehicleSoundSet_Release(&sounds);
  ArmedVehicle_DestroyHolder(&weaponHolder);
}

// A body is made only from the host's announcement.
RuntimeObject* ArmouredCarBody_Create(NetMessage* m) {
  // The host test uses the target guid from the message, as no body exists yet to ask.
  if (!m || !VehicleMessage_FromHost(m->target, m)) return nullptr;
  VehicleBody* b = VehicleBody_KeepRegistered(new ArmouredCarBody(m->target));
  // The announcement is also the body's first message, so its contents go through the same
  // handling as later ones.
  if (b) b->HandleMessage(m);
  return b;
}

// Without the armoured-car rig the body animates as a plain wheeled
// vehicle (no turret, no guns).
WheeledRig* ArmouredCarBody::CreateRig() { return g_carRigMaker ? g_carRigMaker(this) : new WheeledRig(this, 0.1f, 2); }

// The switches are stored on the body as well as used here, because the weak-spot lookups read
// them later. A switch missing from the blueprint counts as off.
void ArmouredCarBody::RegisterParts(const AttribSet* bp) {
  switchA = AttribSet_GetBool(bp, kCarSwitchA, false) ? 1 : 0;
  switchB = AttribSet_GetBool(bp, kCarSwitchB, false) ? 1 : 0;
  switchC = AttribSet_GetBool(bp, kCarSwitchC, false) ? 1 : 0;
  const uint8_t switches[3] = {switchA, switchB, switchC};
  const uint32_t n = VehiclePartKeys_Register(this, bp, kArmouredCarParts, 13, switches, partValues);
  if (ArmedVehicles_Trace()) Console_PrintfNarrow("Armoured car body %u: %u parts registered", guid, n);
}

bool ArmouredCarBody_IsWeakSpot(ArmouredCarBody* b, uint32_t hash) { return CarWeakSpotIndex(b, hash) >= 0; }

uint32_t ArmouredCarBody_GetWeakSpotShotKey(ArmouredCarBody* b, uint32_t hash) {
  const int32_t i = CarWeakSpotIndex(b, hash);
  // An index of 0 or more already proves that the blueprint exists, since the lookup returns -1
  // without one.
  return i >= 0 ? AttribSet_GetHash(VehicleBody_Blueprint(b), kCarWeakSpots[i].shotKey, 0) : 0;
}

bool ArmouredCarBody::IsWeakSpot(uint32_t hash) { return ArmouredCarBody_IsWeakSpot(this, hash); }
uint32_t ArmouredCarBody::GetWeakSpotShotKey(uint32_t hash) { return ArmouredCarBody_GetWeakSpotShotKey(this, hash); }

bool ArmouredCarBody::ReadState(ChunkReader* stream, float time) {
  if (!VehicleBody::ReadState(stream, time)) return false;
  // The holder has to be set up before the weapon state at the end of the stream can be read into
  // it.
  ArmedVehicleBody_SetUpHolder(this, &weaponHolder);
  float value = 0.0f;
  uint8_t mode = 0;
  // The turret takes five bytes, a four-byte float and a one-byte mode. With only four left
  // nothing is read; the turret keeps its values and the call still succeeds, because the base
  // part has been applied.
  if (ChunkReader_BytesAvailable(stream) < 5 || !ChunkReader_ReadChecked(stream, &value, 4) ||
      !ChunkReader_ReadChecked(stream, &mode, 1)) {
    Console_PrintfNarrow("Armoured car body %u: state without its turret; kept", guid);
    return true;
  }
  // A NaN or infinite value is dropped and the last good one stays, so it cannot spread into the
  // rig or the turret sound.
  if (std::isfinite(value)) turretValue = value;
  turretMode = mode != 0;
  if (weaponHolder && !destroyed && ChunkReader_BytesAvailable(stream) > 0) WeaponHolder_ReadState(weaponHolder, stream);
  return true;
}

bool ArmouredCarBody::ApplyRecord(const uint8_t* r, uint32_t length, float time) {
  // The length and the required size go into this call, and the fixed offsets below rely on its
  // refusing a shorter record.
  if (!WheeledVehicleBody_ReadSteering(this, r, length, kArmouredCarRecordBytes)) return false;
  const float value = CarGetF32(r, 104);
  if (std::isfinite(value)) turretValue = value;
  uint32_t mode = 0;
  std::memcpy(&mode, r + 108, 4);
  turretMode = mode != 0;
  ArmedRecord_Vec3(r, 112, &aimVector);
  ArmedVehicleBody_SetUpHolder(this, &weaponHolder);
  const float now = GameClock_Time();
  const uint32_t frame = FrameClock_Get().frameCounter;
  // Samples carry the time of the message, while now and the frame number describe the moment of
  // arrival. Update later samples the smoothers by now and frame.
  NetFloat_AddKnowledgeSample(&knowledgeSmoother1000, CarGetF32(r, 124), time, now, frame);
  NetFloat_AddKnowledgeSample(&knowledgeSmoother1001, CarGetF32(r, 128), time, now, frame);
  // The state word is copied as it stands, without smoothing.
  std::memcpy(&knowledgeState, r + 132, 4);
  return true;
}

bool ArmouredCarBody::HandleMessage(NetMessage* m) {
  if (!m) return false;
  switch (m->type) {
    case 153:
      // The 5 equals the float and mode byte that ReadState takes. A message this call does not
      // handle goes on to the base.
      if (ArmedVehicleBody_ReadLaterState(this, &weaponHolder, m, 5)) return true;
      return VehicleBody::HandleMessage(m);
    case 152:
      // A record from anyone but the host is swallowed: it changes nothing, yet true is returned
      // so that it goes no further.
      if (VehicleMessage_FromHost(guid, m))
        ApplyRecord(static_cast<const uint8_t*>(m->payload), m->payloadLength, m->time);
      return true;
    case kMsgItemSubState: case kMsgItemRequest: case kMsgItemAction: case kMsgItemUse:
      return ArmedVehicle_WeaponMessage(guid, weaponHolder, m);
    case kGameMsgWeakPointDestroyed: case kGameMsgDestroyed:
      if (!VehicleMessage_FromHost(guid, m)) return true;
      // The weapons go before the base reacts to the destruction. A destroyed weak point removes
      // them just as full destruction does.
      ArmedVehicle_DestroyHolder(&weaponHolder);
      return WheeledVehicleBody::HandleMessage(m);
    case kGameMsgVehicleStopped: case kGameMsgVehicleStarting:
      // The rig may not exist, in which case the message is consumed without effect.
      if (VehicleMessage_FromHost(guid, m) && Rig()) Rig()->HandleMessage(m);
      return true;
    // The door request is the car's and the truck's; here it is an
    // ordinary body message.
    default: return VehicleBody::HandleMessage(m);
  }
}

void ArmouredCarBody::OnActivated() {
  WheeledVehicleBody::OnActivated();
  if (weaponHolder) WeaponHolder_Update(weaponHolder);
}

void ArmouredCarBody::AfterDestroyed() { VehicleSoundSet_Release(&sounds); }

void ArmouredCarBody::Update() {
  VehicleBody::Update();
  if (WheeledRig* rig = Rig()) rig->Update(GameClock_Step(), FrameClock_Get().frameCounter);
  if (weaponHolder) WeaponHolder_CallSlotsEvent11(weaponHolder);
  const float now = GameClock_Time();
  const uint32_t frame = FrameClock_Get().frameCounter;
  knowledge1000 = NetFloat_Sample(&knowledgeSmoother1000, now, frame);
  knowledge1001 = NetFloat_Sample(&knowledgeSmoother1001, now, frame);
  // Destruction latches the silence; nothing in Update clears it again.
  if (destroyed) silenced = 1;
  if (silenced) {
    // Only slots 0 to 3 of the six are stopped here. The turret sound is updated below in either
    // case.
    for (uint32_t slot = 0; slot < 4; ++slot) VehicleSound_Stop(&sounds, slot);
  } else {
    const VehicleEngineFrame f = VehicleEngineFrame_Wheeled(&sounds, IsMoving(), GetPosition(), GetOrientation(), speed,
                                                            FrontDistance(), RearDistance());
    VehicleEngineSound_Update(&sounds, f, guid);
  }
  // The previous aim vector is passed by address, so the call can keep it from one frame to the
  // next.
  ArmedVehicle_UpdateTurretSound(&sounds, this, Rig(), turretValue, aimVector, &previousAimVector);
}

void ArmouredCarBody::OnDestroyNotice() {
  // The body drops its weapons before the base notice, whereas the entity drops them after it.
  ArmedVehicle_DestroyHolder(&weaponHolder);
  WheeledVehicleBody::OnDestroyNotice();
}
