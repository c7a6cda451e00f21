// The vehicle's in-world part: the mirror of the replicated driving state,
// the counted holds of the bullet camera, the co-op knowledge levels and
// the reaction to the destruction messages.
#include <cmath>
#include <cstring>

#include "app/console.h"
#include "foundation/math/quat.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/time/clock.h"
#include "game/entities/base/entity_registries.h"
#include "game/vehicles/bases/vehicle.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"

namespace {

// Messages about the vehicle's state come from the host only.
bool FromHost(const VehicleBody* b, const NetMessage* m) { return VehicleMessage_FromHost(b->guid, m); }

uint32_t U32(const uint8_t* p, uint32_t at) {
  uint32_t v;
  std::memcpy(&v, p + at, 4);
  return v;
}
float F32(const uint8_t* p, uint32_t at) {
  float v;
  std::memcpy(&v, p + at, 4);
  return v;
}

}  // namespace

VehicleBody::VehicleBody(uint16_t classId, EntityGuid guid)
    : EntityCore(classId, guid), GameEntityBody(classId, guid) {
  blueprintKey = kVehicleBlueprintClass;
  inVehicleRegistry = EntitySet_InsertRuntimeUnique(VehicleBodyRegistry(), this);
}

VehicleBody::~VehicleBody() {
  if (inVehicleRegistry) EntitySet_RemoveRuntimeBoth(VehicleBodyRegistry(), this);
}

VehicleBody* VehicleBody_Find(EntityGuid id) { return static_cast<VehicleBody*>(VehicleBodyRegistry_Find(id)); }

VehicleBody* VehicleBody_KeepRegistered(VehicleBody* b) {
  if (!b || b->inVehicleRegistry) return b;
  Console_PrintfNarrow("Vehicle body %u: a body of that id exists; the new one is destroyed", b->guid);
  delete b;
  return nullptr;
}

float VehicleBody::GetPlayerKnowledge(uint32_t playerId) {
  if (playerId == 1000) return knowledge1000;
  if (playerId == 1001) return knowledge1001;
  return 1e30f;
}

void VehicleBody::AcquireHold(const Vec3& position, const Matrix3& orientation, bool force) {
  ++holdCount;
  if (holdCount != 1 && !force) return;
  held = 1;
  SetTransform(position, orientation);
}

void VehicleBody::ReleaseHold() {
  if (holdCount) --holdCount;
  if (!holdCount) held = 0;
}

bool VehicleBody::ReadState(ChunkReader* stream, float time) {
  if (!GameEntityBody_ReadState(this, stream, time)) return false;
  // The vehicle's byte and word follow the entity's bits; a stream
  // without them leaves both as they were.
  if (ChunkReader_BytesAvailable(stream) < 5) return true;
  uint8_t flag = 0;
  uint32_t mask = 0;
  ChunkReader_ReadU8(stream, &flag);
  ChunkReader_ReadU32(stream, &mask);
  destroyed = flag != 0;
  partPresetMask = mask;
  return true;
}

void VehicleBody::Update() {
  if (!destroyed) GameEntityBody::Update();
}

void VehicleBody::MarkDead() { bodyFlags |= kBodyFlagDead; }

bool VehicleBody::HandleMessage(NetMessage* m) {
  if (!m) return false;
  switch (m->type) {
    case 152:
      if (FromHost(this, m)) VehicleBody_ApplyState(this, static_cast<const uint8_t*>(m->payload), m->payloadLength, m->time);
      return true;
    case 32889:
    case 32890:
      if (FromHost(this, m)) VehicleBody_OnDestroyed(this, m);
      return true;
    default: return GameEntityBody::HandleMessage(m);
  }
}

bool VehicleBody_ApplyState(VehicleBody* b, const uint8_t* r, uint32_t length, float time) {
  if (!r || length < kVehicleStateRecordBytes) {
    Console_PrintfNarrow("Vehicle body %u: state record of %u bytes dropped, %u needed", b->guid, length,
                         kVehicleStateRecordBytes);
    return false;
  }
  Vec3 position{F32(r, 20), F32(r, 24), F32(r, 28)};
  const float q[4] = {F32(r, 4), F32(r, 8), F32(r, 12), F32(r, 16)};
  const float speed = F32(r, 52), steer = F32(r, 60);
  bool finite = std::isfinite(speed) && std::isfinite(steer);
  for (float f : q) finite = finite && std::isfinite(f);
  finite = finite && std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z);
  if (!finite) {
    Console_PrintfNarrow("Vehicle body %u: state record with values not finite dropped", b->guid);
    return false;
  }
  if (!b->held) {
    Matrix3 rotation;
    Quat_ToMatrix3(Quat{q[0], q[1], q[2], q[3]}, &rotation);
    b->SetTransform(position, rotation);
  }
  (void)time;
  const FrameClock& clock = FrameClock_Get();
  if (!clock.paused && clock.timeScale > 0.1f) {
    b->speed = speed;
    b->steer = steer;
  }
  b->driveState = U32(r, 56);
  b->destroyed = U32(r, 64) != 0;
  b->partPresetMask = U32(r, 68);
  b->occupantCount = U32(r, 72);
  return true;
}

bool VehicleBody_OnDestroyed(VehicleBody* b, const NetMessage* m) {
  const uint32_t need = m->type == 32889 ? 12 : 20;
  if (!m->payload || m->payloadLength < need) {
    Console_PrintfNarrow("Message %u for vehicle body %u dropped: %u payload bytes, %u needed", uint32_t(m->type),
                         b->guid, uint32_t(m->payloadLength), need);
    return false;
  }
  b->destroyed = 1;
  if (b->HasEngineShake()) b->shakeHandle = -1;
  b->AfterDestroyed();
  return true;
}
