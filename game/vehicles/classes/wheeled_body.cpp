// The wheeled vehicles' shared in-world body: the rig's lifetime, the
// class record, the engine voices and the switch-off.
#include <cstring>

#include "animation/model/attach_node.h"
#include "app/console.h"
#include "foundation/time/clock.h"
#include "game/flow/game_message_kinds.h"
#include "game/vehicles/classes/wheeled_vehicles.h"
#include "game/vehicles/rigs/vehicle_rig.h"
#include "network/base/net_message.h"

WheeledVehicleBody::WheeledVehicleBody(uint16_t classId, EntityGuid guid)
    : EntityCore(classId, guid), VehicleBody(classId, guid) {
  VehicleSoundSet_Init(&sounds, kWheeledSoundKeys, 4);
}

WheeledVehicleBody::~WheeledVehicleBody() {
  VehicleSoundSet_Release(&sounds);
  WheeledVehicleBody_DropRig(this);
}

bool WheeledVehicleBody::ModelHasBone(uint32_t bone) {
  ModelInstance* m = renderModel.modelInstance ? AttachNode_AsModelInstance(renderModel.modelInstance) : nullptr;
  return bone && m && ModelInstance_HasPoint(m, bone);
}

void WheeledVehicleBody::AfterDestroyed() { VehicleSoundSet_Release(&sounds); }

void WheeledVehicleBody_DropRig(WheeledVehicleBody* b) {
  if (WheeledRig* rig = b->Rig()) {
    rig->Stop();
    delete rig;
    b->attachment = nullptr;
  }
}

void WheeledVehicleBody_Activate(WheeledVehicleBody* b) {
  WheeledVehicleBody_DropRig(b);
  WheeledRig* rig = b->CreateRig();
  b->attachment = rig;
  rig->steerDirection = &b->steerDirection;
  rig->Init();
  if (!b->destroyed) {
    const AttribSet* bp = VehicleBody_Blueprint(b);
    if (!bp) {
      if (WheeledVehicles_Trace())
        Console_PrintfNarrow("Vehicle body %u: no vehicle blueprint (0x%x, 0x%x): no parts", b->guid, b->blueprintKey,
                             b->blueprintEntry);
      return;
    }
    b->RegisterParts(bp);
    rig->Build();
  }
  VehicleSoundSet_Read(&b->sounds, VehicleBody_Blueprint(b));
}

bool WheeledVehicleBody_ReadSteering(WheeledVehicleBody* b, const uint8_t* r, uint32_t length, uint32_t need) {
  if (!r || length < need) {
    Console_PrintfNarrow("Vehicle body %u: class record of %u bytes dropped, %u needed", b->guid, length, need);
    return false;
  }
  if (!VehicleBody_ApplyState(b, r, length, 0.0f)) return false;
  float f[7];
  std::memcpy(f, r + 76, sizeof(f));
  b->steerAngle = f[0];
  b->steerDirection = Vec3{f[1], f[2], f[3]};
  b->desiredMove = Vec3{f[4], f[5], f[6]};
  return true;
}

bool WheeledVehicleBody::HandleMessage(NetMessage* m) {
  if (!m) return false;
  switch (m->type) {
    case 152:
      if (VehicleMessage_FromHost(guid, m)) ApplyRecord(static_cast<const uint8_t*>(m->payload), m->payloadLength, m->time);
      return true;
    case kVehicleDoorMessage:
      if (VehicleMessage_FromHost(guid, m) && Rig()) Rig()->HandleMessage(m);
      return true;
    case kGameMsgWeakPointDestroyed:
    case kGameMsgDestroyed: {
      const bool was = destroyed;
      VehicleBody::HandleMessage(m);
      // The rig shows its end and goes; a later activation shows the wreck.
      if (destroyed && !was && Rig()) {
        Rig()->OnDestroyed(m);
        WheeledVehicleBody_DropRig(this);
      }
      return true;
    }
    default: return VehicleBody::HandleMessage(m);
  }
}

void WheeledVehicleBody_UpdateSound(WheeledVehicleBody* b) {
  // A destroyed vehicle's engine stays silent (its voices were released by
  // the destruction; the update would start the idle voice again).
  if (b->destroyed) {
    VehicleSoundSet_Release(&b->sounds);
    return;
  }
  if (b->engineOff) {
    if (b->engineOffSoundPlayed) return;
    b->engineOffSoundPlayed = 1;
    for (uint32_t slot = 0; slot < 4; ++slot) VehicleSound_Stop(&b->sounds, slot);
    if (!b->destroyed) VehicleSound_PlayOnce(VehicleBody_Blueprint(b), kVehicleAttrEngineOffSound, b->GetPosition(), b->guid);
    return;
  }
  const VehicleEngineFrame f = VehicleEngineFrame_Wheeled(&b->sounds, b->IsMoving(), b->GetPosition(), b->GetOrientation(),
                                                          b->speed, b->FrontDistance(), b->RearDistance());
  VehicleEngineSound_Update(&b->sounds, f, b->guid);
}

void WheeledVehicleBody::Update() {
  VehicleBody::Update();
  if (WheeledRig* rig = Rig()) rig->Update(GameClock_Step(), FrameClock_Get().frameCounter);
  WheeledVehicleBody_UpdateSound(this);
}

// The rig comes first: the body shows its model from the activation on.
void WheeledVehicleBody::OnActivated() {
  WheeledVehicleBody_Activate(this);
  VehicleBody::OnActivated();
}

// A body made from the entity's announcement starts without an activation
// of its own: its start is its first one.
void WheeledVehicleBody::Start() {
  if (!(bodyFlags & kBodyFlagActivated)) OnActivated();
}

void WheeledVehicleBody::OnDestroyNotice() {
  WheeledVehicleBody_DropRig(this);
  VehicleBody::OnDestroyNotice();
}
