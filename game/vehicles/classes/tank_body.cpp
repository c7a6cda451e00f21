// The tank's in-world body: the 124-byte record, the hatch requests for
// its rig, its own weapon holder, the two track speeds, the weak spots of
// its optional parts, the seven voices and the smoothed knowledge values.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "app/console.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/time/clock.h"
#include "game/flow/game_message_kinds.h"
#include "game/vehicles/classes/armed_vehicles.h"
#include "game/vehicles/rigs/vehicle_rig.h"
#include "game/weapons/items/weapon_holder.h"
#include "network/base/net_message.h"

namespace {
// Keys of group 0 do not depend on a switch; those of group 1 are taken only when the
// optional-parts switch is on. The position here is also the index into partValues, so reordering
// the table moves the stored values.
constexpr VehiclePartKey kTankParts[7] = {{0x4639548Fu, 0}, {0x81479E94u, 0}, {0x2289E7A4u, 1}, {0x2F096E1Fu, 1},
                                          {0x15183612u, 1}, {0x8E44ED71u, 1}, {0x5841BB6Bu, 0}};
// Each pair works in two steps: the value under the first key is compared with the hash asked
// about, and the second key names the property that holds the shot key.
constexpr uint32_t kTankWeakSpotA = 0xB9FB1D3Fu, kTankWeakSpotAShot = 0xE7F12CEBu;
constexpr uint32_t kTankWeakSpotB = 0x85BEEBE4u, kTankWeakSpotBShot = 0x168AD1B8u;
constexpr float kTankTwoOverPi = 0.63661975f;
constexpr float kTankKnowledgeNone = 1e30f;

TankRigMaker g_tankRigMaker = nullptr;

float TankGetF32(const uint8_t* r, uint32_t at) {
  float v;
  std::memcpy(&v, r + at, 4);
  return v;
}
uint32_t TankGetU32(const uint8_t* r, uint32_t at) {
  uint32_t v;
  std::memcpy(&v, r + at, 4);
  return v;
}

// The rig is stopped before it is deleted, and attachment is cleared so that it does not keep
// pointing at freed memory. Without a rig this does nothing, so teardown paths may overlap.
void TankDropRig(TankBody* b) {
  if (VehicleRig* rig = b->Rig()) {
    rig->Stop();
    delete rig;
    b->attachment = nullptr;
  }
}

// The shot key property of the weak spot the hash names (0: none).
uint32_t TankWeakSpotShotProperty(TankBody* b, uint32_t hash) {
  const AttribSet* bp = VehicleBody_Blueprint(b);
  if (!bp || !AttribSet_GetBool(bp, kTankAttrOptionalParts, false)) return 0;
  // The entry test matters: a missing property reads as 0, and a hash of 0 would then match it. If
  // both spots hold the same hash, this first one wins.
  if (AttribSet_FindEntry(bp, kTankWeakSpotA, true) && hash == AttribSet_GetHash(bp, kTankWeakSpotA, 0)) return kTankWeakSpotAShot;
  if (AttribSet_FindEntry(bp, kTankWeakSpotB, true) && hash == AttribSet_GetHash(bp, kTankWeakSpotB, 0)) return kTankWeakSpotBShot;
  return 0;
}

// The current item of each of the two weapon slots.
void TankForCurrentItems(WeaponHolder* h, void (*fn)(WeaponItem*)) {
  if (!h) return;
  for (uint32_t id : {kArmedSlotFirst, kArmedSlotSecond})
    if (WeaponSlot* slot = WeaponHolder_FindSlot(h, id))
      if (WeaponItem* item = slot->currentItem ? WeaponHolder_FindItem(h, slot->currentItem) : nullptr) fn(item);
}
}  // namespace

// Takes effect at a body's next activation; rigs already made stay. While no maker is set,
// OnActivated leaves the body without a rig.
void TankBody_SetRigMaker(TankRigMaker maker) { g_tankRigMaker = maker; }

TankBody::TankBody(EntityGuid guid) : EntityCore(kVehicleClassTank, guid), VehicleBody(kVehicleClassTank, guid) {
  VehicleSoundSet_Init(&sounds, kTankSoundKeys, 7);
  knowledge1000 = knowledge1001 = kTankKnowledgeNone;
  const float now = GameClock_Time();
  NetFloat_Seed(&knowledgeSmoother1000, kTankKnowledgeNone, now);
  NetFloat_Seed(&knowledgeSmoother1001, kTankKnowledgeNone, now);
}

TankBody::~TankBody() {
  VehicleSoundSet_Release(&sounds);
  ArmedVehicle_DestroyHolder(&weaponHolder);
  TankDropRig(this);
}

TankBody* TankBodyRegistry_Find(EntityGuid id) {
  VehicleBody* b = VehicleBody_Find(id);
  return b && b->classId == kVehicleClassTank ? static_cast<TankBody*>(b) : nullptr;
}

// A body is made only from the host's announcement.
RuntimeObject* TankBody_Create(NetMessage* m) {
  if (!m || !VehicleMessage_FromHost(m->target, m)) return nullptr;
  VehicleBody* b = VehicleBody_KeepRegistered(new TankBody(m->target));
  // The announcement also goes through the new body's own handler, so a state message fills the
  // body at once.
  if (b) b->HandleMessage(m);
  return b;
}

// In drive states 1 to 3 the tracks run against each other, scaled so that a steer of pi/2 gives
// 1: a steer of 0.785 gives about 0.5 left and -0.5 right. In the other states both tracks take
// the speed.
float TankBody::GetLeftDriveSpeed() { return driveState >= 1 && driveState <= 3 ? steer * kTankTwoOverPi : speed; }
float TankBody::GetRightDriveSpeed() { return driveState >= 1 && driveState <= 3 ? -steer * kTankTwoOverPi : speed; }

bool TankBody_IsWeakSpot(TankBody* b, uint32_t hash) { return TankWeakSpotShotProperty(b, hash) != 0; }

// The result can be 0 for a hash that IsWeakSpot accepts, namely when the blueprint lacks the shot
// property.
uint32_t TankBody_GetWeakSpotShotKey(TankBody* b, uint32_t hash) {
  const uint32_t property = TankWeakSpotShotProperty(b, hash);
  return property ? AttribSet_GetHash(VehicleBody_Blueprint(b), property, 0) : 0;
}

bool TankBody::IsWeakSpot(uint32_t hash) { return TankBody_IsWeakSpot(this, hash); }
uint32_t TankBody::GetWeakSpotShotKey(uint32_t hash) { return TankBody_GetWeakSpotShotKey(this, hash); }

void TankBody::AfterDestroyed() { VehicleSoundSet_Release(&sounds); }

bool TankBody::ReadState(ChunkReader* stream, float time) {
  if (!VehicleBody::ReadState(stream, time)) return false;
  ArmedVehicleBody_SetUpHolder(this, &weaponHolder);
  uint8_t bytes[6];
  // A stream that ends early still counts as read: the base state is already applied, the turret
  // fields keep their values and the weapon data is not tried.
  if (ChunkReader_BytesAvailable(stream) < sizeof(bytes) || !ChunkReader_ReadChecked(stream, bytes, sizeof(bytes))) {
    Console_PrintfNarrow("Tank body %u: state without its turret; kept", guid);
    return true;
  }
  const float value = TankGetF32(bytes, 0);
  // A NaN or infinite value is ignored and the former turret value stays.
  if (std::isfinite(value)) turretValue = value;
  turretMode = bytes[4] != 0;
  commanderHit = bytes[5] != 0;
  if (weaponHolder && !destroyed && ChunkReader_BytesAvailable(stream) > 0) WeaponHolder_ReadState(weaponHolder, stream);
  return true;
}

bool TankBody_ApplyState(TankBody* b, const uint8_t* r, uint32_t length, float time) {
  // The length is checked before the record is read, as TankGetF32 and TankGetU32 check no bounds.
  // The last field, at 120, ends at byte 124.
  if (!r || length < kTankRecordBytes) {
    Console_PrintfNarrow("Tank body %u: class record of %u bytes dropped, %u needed", b->guid, length, kTankRecordBytes);
    return false;
  }
  if (!VehicleBody_ApplyState(b, r, length, time)) return false;
  const float value = TankGetF32(r, 76);
  if (std::isfinite(value)) b->turretValue = value;
  b->turretMode = TankGetU32(r, 80) != 0;
  ArmedRecord_Vec3(r, 84, &b->secondAimVector);
  ArmedRecord_Vec3(r, 96, &b->aimVector);
  b->commanderHit = TankGetU32(r, 108) != 0;
  ArmedVehicleBody_SetUpHolder(b, &b->weaponHolder);
  const float now = GameClock_Time();
  const uint32_t frame = FrameClock_Get().frameCounter;
  // Here time is the stamp passed in with the record and now is the local clock. The smoothers get
  // both, and Update samples them for a body that is not destroyed.
  NetFloat_AddKnowledgeSample(&b->knowledgeSmoother1000, TankGetF32(r, 112), time, now, frame);
  NetFloat_AddKnowledgeSample(&b->knowledgeSmoother1001, TankGetF32(r, 116), time, now, frame);
  b->knowledgeState = TankGetU32(r, 120);
  return true;
}

bool TankBody::HandleMessage(NetMessage* m) {
  if (!m) return false;
  switch (m->type) {
    case 153:
      if (ArmedVehicleBody_ReadLaterState(this, &weaponHolder, m, 6)) return true;
      return VehicleBody::HandleMessage(m);
    case 152:
      if (VehicleMessage_FromHost(guid, m))
        TankBody_ApplyState(this, static_cast<const uint8_t*>(m->payload), m->payloadLength, m->time);
      return true;
    // The rig opens and closes the hatch on these requests.
    case kTankHatchOpenMessage:
      // An open request counts only while the hatch is shut, so a repeated message asks for
      // nothing. The message is reported as handled either way.
      if (VehicleMessage_FromHost(guid, m) && !hatchOpen) hatchOpenRequest = 1;
      return true;
    case kTankHatchCloseMessage:
      if (VehicleMessage_FromHost(guid, m) && hatchOpen) hatchCloseRequest = 1;
      return true;
    case kMsgItemSubState: case kMsgItemRequest: case kMsgItemAction: case kMsgItemUse:
      return ArmedVehicle_WeaponMessage(guid, weaponHolder, m);
    case kGameMsgVehicleStopped: case kGameMsgVehicleStarting:
      if (VehicleMessage_FromHost(guid, m) && Rig()) Rig()->HandleMessage(m);
      return true;
    case kGameMsgWeakPointDestroyed:
    case kGameMsgDestroyed: {
      if (!VehicleMessage_FromHost(guid, m)) return true;
      ArmedVehicle_DestroyHolder(&weaponHolder);
      // The flag is noted before the base handler can set it, so the rig hears of the destruction
      // once, on the change from false to true. The weapons are already gone by then, for either
      // message.
      const bool was = destroyed;
      const bool handled = VehicleBody::HandleMessage(m);
      if (destroyed && !was && Rig()) {
        Rig()->OnDestroyed(m);
        TankDropRig(this);
      }
      return handled;
    }
    default: return VehicleBody::HandleMessage(m);
  }
}

VehicleEngineFrame TankBody_EngineFrame(TankBody* b) {
  VehicleEngineFrame f;
  f.moving = b->driveState != 0;
  f.position = b->GetPosition();
  // The front and rear voices sit 2 units along column 0 of the orientation, where
  // VehicleEngineFrame_Wheeled uses column 2.
  const Vec3 axis = Matrix3_Column(b->GetOrientation(), 0);
  f.front = Vec3_Add(f.position, Vec3_Scale(axis, 2.0f));
  f.rear = Vec3_Sub(f.position, Vec3_Scale(axis, 2.0f));
  // The pitch is relative to the running voice's base pitch. In state 1 a steer of -1.5 gives 1.5
  // / 3 = 0.5 of it; in other states a speed of 10 gives 1.0 of it.
  f.target = b->driveState == 1 ? std::fabs(b->steer) * (1.0f / 3.0f) * b->sounds.basePitch
                                : b->speed * 0.1f * b->sounds.basePitch;
  f.riseLimited = false;
  return f;
}

void TankBody::Update() {
  VehicleBody::Update();
  if (VehicleRig* rig = Rig()) rig->Update(GameClock_Step(), FrameClock_Get().frameCounter);
  // A wreck ends here: its voices are released, and its weapons, turret sound and knowledge values
  // are no longer updated.
  if (destroyed) {
    VehicleSoundSet_Release(&sounds);
    return;
  }
  if (weaponHolder) WeaponHolder_CallSlotsEvent11(weaponHolder);
  VehicleEngineSound_Update(&sounds, TankBody_EngineFrame(this), guid);
  ArmedVehicle_UpdateTurretSound(&sounds, this, Rig(), turretValue, aimVector, &previousAimVector);
  // The second aim's voice runs with or without a rig.
  const Vec3 p = Vec3_Add(GetPosition(), Vec3{0.0f, -1.5f, 0.0f});
  // The squared length is compared, so the aim must have moved by 0.001 or more since the last
  // update. A slower drift counts as standing still.
  if (Vec3_LengthSq(Vec3_Sub(secondAimVector, previousSecondAimVector)) >= 1e-6f)
    VehicleSound_Keep(&sounds, kTankSoundSecondAim, p, guid);
  else
    VehicleSound_Stop(&sounds, kTankSoundSecondAim);
  previousSecondAimVector = secondAimVector;
  const float now = GameClock_Time();
  const uint32_t frame = FrameClock_Get().frameCounter;
  knowledge1000 = NetFloat_Sample(&knowledgeSmoother1000, now, frame);
  knowledge1001 = NetFloat_Sample(&knowledgeSmoother1001, now, frame);
}

// The rig comes first (as for the wheeled bodies): the body shows its
// model from the activation on. A wreck makes no rig.
void TankBody::OnActivated() {
  // A repeated activation would otherwise leak the earlier rig.
  TankDropRig(this);
  if (!destroyed && g_tankRigMaker) {
    if (VehicleRig* rig = g_tankRigMaker(this)) {
      attachment = rig;
      rig->Init();
    }
  }
  if (!destroyed) {
    if (const AttribSet* bp = VehicleBody_Blueprint(this)) {
      // This one byte is the whole switch array handed to the registration: group 1 reads
      // switches[0], which is optionalParts.
      optionalParts = AttribSet_GetBool(bp, kTankAttrOptionalParts, false) ? 1 : 0;
      const uint32_t n = VehiclePartKeys_Register(this, bp, kTankParts, 7, &optionalParts, partValues);
      if (ArmedVehicles_Trace()) Console_PrintfNarrow("Tank body %u: %u parts registered", guid, n);
      if (VehicleRig* rig = Rig()) rig->Build();
      if (weaponHolder) WeaponHolder_Update(weaponHolder);
      VehicleSoundSet_Read(&sounds, bp);
    }
  }
  VehicleBody::OnActivated();
}

void TankBody::Start() {
  if (!(bodyFlags & kBodyFlagActivated)) OnActivated();
}

void TankBody::OnDestroyNotice() {
  TankDropRig(this);
  ArmedVehicle_DestroyHolder(&weaponHolder);
  VehicleBody::OnDestroyNotice();
}

void TankBody::EnableUpdates() {
  // The order mirrors DisableUpdates: here the base comes first and the weapon items follow, there
  // the items go first.
  VehicleBody::EnableUpdates();
  TankForCurrentItems(weaponHolder, +[](WeaponItem* item) { WeaponItem_GetState(item, true); });
}

void TankBody::DisableUpdates() {
  TankForCurrentItems(weaponHolder, +[](WeaponItem* item) { WeaponItem_PollState(item, true); });
  VehicleBody::DisableUpdates();
}
