/*
 * Switching messages change the light's stored state, put the entity in the update set and, while
 * it runs, are cloned and routed on to the local runtime object. Update then advances that state,
 * deactivates the entity when the state asks for it, and leaves the set once neither a transition
 * nor playback is under way. Full snapshots and packed updates are both built from the same two
 * members, params and state, so whatever changes them shows in the next send. Loading fills these
 * members in stages chosen by the stored version number.
 */
#include "entity/engine_classes/presentation/dynamic_light.h"

#include <new>

#include "entity/core/entity_set.h"
#include "entity/core/guid_table.h"
#include "entity/engine_classes/core/class_object_table.h"
#include "entity/engine_classes/core/engine_class_net.h"
#include "entity/engine_classes/core/update_set.h"
#include "entity/objects/physical/physical_services.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/variant.h"
#include "network/base/net_message.h"

namespace {
// The registration bit makes this safe to repeat: every handled switch message calls it, but the
// entity is inserted only once. Both bits are set together, so leaving has to clear the
// wants-updates bit too.
void DynamicLightJoinUpdateSet(DynamicLight* l) {
  if (l->regFlags & kEntityRegInUpdateSet) return;
  EntitySet_InsertEntity(EntitySets_Update(), l);
  l->regFlags |= kEntityRegInUpdateSet | kEntityRegWantsUpdates;
}

void DynamicLightLeaveUpdateSet(DynamicLight* l) {
  EngineClass_LeaveUpdateSet(l);
  l->regFlags &= ~kEntityRegWantsUpdates;
}
}  // namespace

ClassObjectTable* DynamicLight_Table() {
  static ClassObjectTable table;
  static bool made = ClassObjectTable_Init(&table, 64);
  (void)made;
  return &table;
}

// The cast relies on only the DynamicLight constructor inserting into this table.
DynamicLight* DynamicLight_FindByGuid(EntityGuid guid) {
  return static_cast<DynamicLight*>(ClassObjectTable_Find(DynamicLight_Table(), guid));
}

DynamicLight::DynamicLight(EntityGuid id) : Entity(kDynamicLightClassId, id) {
  // In the GUID table as active from the start (counting down, not
  // continuous).
  Entity_RemoveFromGuidTable(this);
  EntityGuidTable_Add(this, false);
  // No parameters have been loaded yet, so this state comes from the defaults. DynamicLight_Load
  // reads or resets it again afterwards.
  LightSwitchState_Reset(&state, params);
  ClassObjectTable_Insert(DynamicLight_Table(), this);
}

DynamicLight::~DynamicLight() {
  // Leaves the table first, so a lookup by GUID cannot return a light whose parameters are already
  // released.
  ClassObjectTable_Remove(DynamicLight_Table(), this);
  LightParams_Release(&params);
}

// Returns null when memory runs out, so the caller has to test the result.
Entity* DynamicLight_Create(EntityGuid guid) { return new (std::nothrow) DynamicLight(guid); }

bool DynamicLight::HandleMessage(NetMessage* m) { return DynamicLight_HandleMessage(this, m); }
void DynamicLight::Update() { DynamicLight_UpdateSwitch(this); }
void DynamicLight::OnActivated() {
  DynamicLight_ApplyActive(this);
  Entity::OnActivated();
}
bool DynamicLight::GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) {
  return DynamicLight_GetProperty(this, nameHash, out, argument);
}
void DynamicLight::Load(ChunkReader* r) { DynamicLight_Load(this, r); }
void DynamicLight::Save(ChunkWriter* w) { DynamicLight_Save(this, w); }
void DynamicLight::SendRuntimeCreate(uint32_t playerId, bool) { DynamicLight_SendState(this, playerId, true); }
void DynamicLight::NetUpdate() { DynamicLight_SendUpdate(this); }
void DynamicLight::SendInitialState(uint8_t s) {
  EntityCore_SendInitialState(this, s);
  // The full state goes out only at stage 1; other stages do just the core work.
  if (s == 1) DynamicLight_SendState(this, kEngineClassEveryPlayer, true);
}

// The version decides what is read. Version 10 has neither base data nor a state byte, version 11
// has the base data only, and version 12 and later have both. Without a stored state, the state is
// reset from the parameters just read, so the parameters must come first.
void DynamicLight_Load(DynamicLight* l, ChunkReader* r) {
  uint32_t v = 0;
  ChunkReader_ReadU32(r, &v);
  if (v >= 11) l->Entity::Load(r);
  LightParams_Load(&l->params, r, v);
  uint8_t hasState = 0;
  if (v >= 12) ChunkReader_ReadU8(r, &hasState);
  if (hasState) LightSwitchState_Load(&l->state, r, v);
  else LightSwitchState_Reset(&l->state, l->params);
  // A loaded light starts outside the update set, even if its stored state was playing. A handled
  // message 5, 10 or 85 puts it back.
  DynamicLightLeaveUpdateSet(l);
  // Only an animated light or the sun has work that freezing would stop.
  if (!(l->params.flags & kLightFlagAnimation) && l->params.kind != kLightSun) l->coreFlags &= ~kCoreFlagFreezable;
}

void DynamicLight_Save(DynamicLight* l, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kDynamicLightVersion);
  l->Entity::Save(w);
  LightParams_Save(l->params, w);
  // This is the state-present byte that DynamicLight_Load tests from version 12 on. It must stay
  // directly before the state.
  ChunkWriter_WriteU8(w, 1);
  LightSwitchState_Save(l->state, w);
}

bool DynamicLight_HandleMessage(DynamicLight* l, NetMessage* m) {
  if (!m) return false;
  switch (m->type) {
    case 5:
      LightSwitchState_PlayForward(&l->state);
      break;
    case 10:
      LightSwitchState_PlayBackward(&l->state);
      break;
    case 85:
      // A short transition request is dropped whole.
      if (!m->payload || m->payloadLength < kLightTransitionBytes) return true;
      LightSwitchState_SetTransition(&l->state, static_cast<const uint8_t*>(m->payload));
      // Activation comes before the running test below, so that test sees its result and the same
      // message can still be forwarded.
      if (l->state.transitionMask & kLightMaskActivate) EntityCore_SetActive(l, true);
      break;
    default:
      return Entity_HandleMessage(l, m);
  }
  DynamicLightJoinUpdateSet(l);
  // The runtime object follows only while the entity runs.
  if (EntityCore_IsRunning(l)) {
    // If the clone cannot be made, the entity keeps its new state and the message still counts as
    // handled.
    if (NetMessage* copy = NetMessage_Clone(m)) {
      copy->flags |= kNetMessageForwarded;
      copy->destination = kNetDestLocalObject;
      if (l->guid != kEntityGuidNone) copy->target = l->guid;
      NetMessage_Route(copy, true, true);
    }
  }
  return true;
}

void DynamicLight_UpdateSwitch(DynamicLight* l) {
  // A false result from the state's update means the light should stop being active. The flags are
  // tested after the update because it may have ended the transition or playback.
  if (!LightSwitchState_Update(&l->state, l->params)) EntityCore_SetActive(l, false);
  if (!(l->state.flags & (kLightStateTransition | kLightStatePlaying))) DynamicLightLeaveUpdateSet(l);
}

void DynamicLight_ApplyActive(DynamicLight* l) {
  // The light shaft it drives learns its light when the shaft class is
  // present; until then the GUID is kept for the runtime object.
  (void)l;
}

bool DynamicLight_GetProperty(DynamicLight* l, uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) {
  // Answers with the placed position from the parameters, not one moved by motion or a parent.
  if (nameHash == kDynamicLightPropPosition) {
    VariantPtr_SetVec3(out, l->params.position.x, l->params.position.y, l->params.position.z);
    return true;
  }
  return EntityCore_GetProperty(l, nameHash, out, argument);
}

void DynamicLight_WriteState(Entity* e, ChunkWriter* w) {
  DynamicLight* l = static_cast<DynamicLight*>(e);
  // The order must match the reading of message 153 in the runtime object: parameters, then state.
  // No version is written here, and the reader assumes its own constant, so both ends need the
  // same layout.
  LightParams_WriteNet(l->params, w);
  LightSwitchState_Save(l->state, w);
}

bool DynamicLight_SendState(DynamicLight* l, uint32_t playerId, bool reliable) {
  return EngineClass_SendState(l, playerId, reliable, &DynamicLight_WriteState);
}

bool DynamicLight_SendUpdate(DynamicLight* l) {
  uint8_t payload[kLightPackedBytes];
  LightSwitchState_Pack(payload, l->state);
  NetMessage* m = NetMessage_Alloc(152, kLightPackedBytes, l->classId, payload);
  if (!m) return false;
  m->destination = kNetDestLocalObject;
  m->target = l->guid;
  return NetMessage_Route(m, true, true);
}

bool DynamicLight_DescribeMessage(uint32_t messageType, uint32_t classId) {
  if (messageType != 152) return false;
  NetMsgDescService* service = NetMsgDescService_Get();
  // The seven fields cover the packed form exactly: four of 8 bits at offsets 0 to 3 and three of
  // 32 bits at offsets 4, 8 and 12, which makes 16 bytes. A change to the packing must be repeated
  // here.
  NetMsgDesc* d = service->Create(152, classId, 7, kLightPackedBytes);
  if (!d) return false;
  service->AddField(d, 0, 0, 8, 1, 1, 0.0f, 0.0f);
  for (uint32_t i = 1; i <= 3; ++i) service->AddField(d, 1, i, 8, 1, 1, 0.0f, 0.0f);
  for (uint32_t offset = 4; offset <= 12; offset += 4) service->AddField(d, 6, offset, 32, 1, 1, 0.0f, 0.0f);
  service->Finalise(d);
  return true;
}
