// The projectile's records on the wire and their checks.
#include "game/weapons/projectiles/projectile_messages.h"

#include <cmath>
#include <cstring>

#include "app/console.h"
#include "entity/objects/game_object_net_state.h"
#include "entity/objects/physical/physical_object.h"
#include "entity/objects/physical/physical_services.h"
#include "game/weapons/projectiles/projectile_def.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "resources/blueprint.h"

namespace {

// Packs and unpacks three fixed-layout records by byte offset, and refuses incoming ones that fail
// a check. The accepting functions test pointers first, then length, then sender, then the values,
// so nothing is read past the payload and a printed refusal names the first rule broken. Each
// fills a local copy and assigns it to the caller's only at the end, so a refusal leaves the
// output as it was. The create record must come from the host, the throw request and the launch
// from the thrower's machine.
template <typename T>
T ProjRead(const uint8_t* p, uint32_t offset) {
  T v;
  std::memcpy(&v, p + offset, sizeof(T));
  return v;
}
// Copies bytes instead of casting the pointer, so the offset needs no alignment for T; T must be
// trivially copyable.
template <typename T>
void ProjWrite(uint8_t* p, uint32_t offset, const T& v) {
  std::memcpy(p + offset, &v, sizeof(T));
}

// Some callers pass the address of a vector's x with a count, which relies on the components lying
// next to each other as floats.
bool ProjFinite(const float* f, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i)
    if (!std::isfinite(f[i])) return false;
  return true;
}

// Returns false so that a caller can print and refuse in one return statement. It reads m, so the
// null test has to come before it.
bool ProjDrop(const NetMessage* m, const char* what, const char* why) {
  Console_PrintfNarrow("Projectile %s (message %u) from machine %u dropped: %s", what, uint32_t(m->type), m->sender,
                       why);
  return false;
}

bool ProjFromHost(const NetMessage* m) {
  const NetGame* game = NetGame_Get();
  // This machine's own messages pass, and so does anything while no network game exists. The host
  // comparison comes last because it reads game.
  return NetGame_FromThisMachine(m) || !game || m->sender == game->hostPlayerId;
}

bool ProjFromThrower(const NetMessage* m, EntityGuid thrower) {
  return NetGame_FromThisMachine(m) || !NetGame_Get() || NetGame_SenderOwns(m, thrower);
}

// Both ends are allowed: 0 and 1.0 pass, 1.01 and -0.1 do not.
bool ProjScaleOk(float scale) { return std::isfinite(scale) && scale >= 0.0f && scale <= kProjectileMaxDamageScale; }

}  // namespace

// ---- the create record ---------------------------------------------------------

void ProjectileCreateRecord_Fill(uint8_t out[kProjectileCreateBytes], const ProjectileCreateFields& f) {
  // Clears the three bytes between the launched byte at 88 and the key at 92, which no field
  // writes.
  std::memset(out, 0, kProjectileCreateBytes);
  std::memcpy(out, f.transform, 80);
  ProjWrite(out, kProjectileCreateOwner, f.ownerId);
  ProjWrite(out, kProjectileCreateScale, f.damageScale);
  out[kProjectileCreateLaunched] = f.launched;
  ProjWrite(out, kProjectileCreateKey, f.blueprintKey);
  ProjWrite(out, kProjectileCreateDefId, f.defId);
  ProjWrite(out, kProjectileCreateAttach, f.attachId);
}

bool ProjectileCreateRecord_Accept(const NetMessage* m, ProjectileCreateFields* out) {
  if (!m || !out) return false;
  if (!m->payload || m->payloadLength < kProjectileCreateBytes) return ProjDrop(m, "create record", "too short");
  if (!ProjFromHost(m)) return ProjDrop(m, "create record", "not from the host");
  const uint8_t* p = static_cast<const uint8_t*>(m->payload);
  // Seven floats are taken in one copy, so the position must follow the rotation directly in the
  // replicated state.
  float head[7];  // rotation, position
  std::memcpy(head, p + kNetStateRotation, sizeof(head));
  const float health = ProjRead<float>(p, kNetStateHealth);
  const float scale = ProjRead<float>(p, kProjectileCreateScale);
  if (!ProjFinite(head, 7) || !std::isfinite(health) || !std::isfinite(scale))
    return ProjDrop(m, "create record", "values not finite");
  ProjectileCreateFields f;
  // The health checked above has no field of its own; it travels on inside these 80 bytes.
  std::memcpy(f.transform, p, 80);
  f.ownerId = ProjRead<uint32_t>(p, kProjectileCreateOwner);
  f.damageScale = scale;
  f.launched = p[kProjectileCreateLaunched];
  f.blueprintKey = ProjRead<uint32_t>(p, kProjectileCreateKey);
  f.defId = ProjRead<uint32_t>(p, kProjectileCreateDefId);
  f.attachId = ProjRead<uint32_t>(p, kProjectileCreateAttach);
  *out = f;
  return true;
}

bool ProjectileNetDesc_Create(uint32_t messageType, uint32_t classId) {
  if (messageType != 152) return false;
  NetMsgDescService* service = NetMsgDescService_Get();
  // The field count covers the six added below as well as those from PhysicalObject_AddNetFields,
  // so 22 leaves 16 for the physical object. Another field in the tail needs a higher count and,
  // for its bytes, a larger record.
  NetMsgDesc* d = service->Create(152, classId, kProjectileNetDescFields, kProjectileCreateBytes);
  if (!d) return false;
  PhysicalObject_AddNetFields(d);
  service->AddField(d, 5, kProjectileCreateOwner, 32, 1, 1, 0.0f, 0.0f);
  service->AddField(d, 6, kProjectileCreateScale, 32, 1, 1, 0.0f, 0.0f);
  service->AddField(d, 0, kProjectileCreateLaunched, 8, 1, 1, 0.0f, 0.0f);
  service->AddField(d, 5, kProjectileCreateKey, 32, 1, 1, 0.0f, 0.0f);
  service->AddField(d, 5, kProjectileCreateDefId, 32, 1, 1, 0.0f, 0.0f);
  service->AddField(d, 18, kProjectileCreateAttach, 32, 1, 1, 0.0f, 0.0f);
  service->Finalise(d);
  return true;
}

// ---- the throw request (32834) ----------------------------------------------------

void ThrowRequest_Write(uint8_t out[kThrowRequestBytes], const ThrowRequest& r) {
  // Bytes 12 to 23, 49 to 55 and 57 to 59 belong to no field and go out as zero.
  std::memset(out, 0, kThrowRequestBytes);
  ProjWrite(out, 0, r.position);
  ProjWrite(out, 24, r.rotation);
  ProjWrite(out, 40, r.damageScale);
  ProjWrite(out, 44, r.defId);
  out[48] = r.launched;
  out[56] = r.fuseZero;
}

bool ThrowRequest_Accept(const NetMessage* m, EntityGuid thrower, ThrowRequest* out) {
  if (!m || !out) return false;
  if (!m->payload || m->payloadLength < kThrowRequestBytes) return ProjDrop(m, "throw request", "too short");
  if (!ProjFromThrower(m, thrower)) return ProjDrop(m, "throw request", "not from the thrower's machine");
  const uint8_t* p = static_cast<const uint8_t*>(m->payload);
  ThrowRequest r;
  r.position = ProjRead<Vec3>(p, 0);
  r.rotation = ProjRead<Quat>(p, 24);
  r.damageScale = ProjRead<float>(p, 40);
  r.defId = ProjRead<uint32_t>(p, 44);
  r.launched = p[48];
  r.fuseZero = p[56];
  if (!ProjFinite(&r.position.x, 3) || !ProjFinite(&r.rotation.x, 4))
    return ProjDrop(m, "throw request", "values not finite");
  const Quat& q = r.rotation;
  // The squared length is compared, so a quaternion shorter than about 0.000001 is refused; unit
  // length is not required.
  if (!(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w > 1e-12f)) return ProjDrop(m, "throw request", "no orientation");
  if (!ProjScaleOk(r.damageScale)) return ProjDrop(m, "throw request", "damage scale out of range");
  // The id is the sender's choice, so it must name a known definition before a projectile is
  // spawned from the request.
  if (!Blueprint_FindProperty(kProjectileBlueprintKey, r.defId))
    return ProjDrop(m, "throw request", "no such projectile definition");
  *out = r;
  return true;
}

// ---- the launch (32835) -----------------------------------------------------------

void ProjectileLaunch_Write(uint8_t out[kProjectileLaunchBytes], const ProjectileLaunch& l) {
  std::memset(out, 0, kProjectileLaunchBytes);
  ProjWrite(out, 0, l.classId);
  ProjWrite(out, 4, l.projectileId);
  ProjWrite(out, 8, l.position);
  ProjWrite(out, 20, l.rotation);
  ProjWrite(out, 36, l.velocity);
  ProjWrite(out, 48, l.damageScale);
  ProjWrite(out, 52, l.fuse);
}

bool ProjectileLaunch_Read(const void* payload, uint32_t length, ProjectileLaunch* out) {
  if (!payload || !out || length < kProjectileLaunchBytes) return false;
  const uint8_t* p = static_cast<const uint8_t*>(payload);
  ProjectileLaunch l;
  l.classId = ProjRead<uint16_t>(p, 0);
  l.projectileId = ProjRead<uint32_t>(p, 4);
  l.position = ProjRead<Vec3>(p, 8);
  l.rotation = ProjRead<Quat>(p, 20);
  l.velocity = ProjRead<Vec3>(p, 36);
  l.damageScale = ProjRead<float>(p, 48);
  l.fuse = ProjRead<float>(p, 52);
  float all[12];
  // Bytes 8 to 55 are all floats: position 3, rotation 4, velocity 3, then scale and fuse, twelve
  // in total.
  std::memcpy(all, p + 8, sizeof(all));
  if (!ProjFinite(all, 12)) return false;
  *out = l;
  return true;
}

bool ProjectileLaunch_Accept(const NetMessage* m, EntityGuid thrower, ProjectileLaunch* out) {
  if (!m || !out) return false;
  if (!m->payload || m->payloadLength < kProjectileLaunchBytes) return ProjDrop(m, "launch", "too short");
  if (!ProjFromThrower(m, thrower)) return ProjDrop(m, "launch", "not from the thrower's machine");
  ProjectileLaunch l;
  // Pointers and length have passed already, so a failure here can only mean a value that is not
  // finite.
  if (!ProjectileLaunch_Read(m->payload, m->payloadLength, &l)) return ProjDrop(m, "launch", "values not finite");
  if (l.classId != kProjectileClassId) return ProjDrop(m, "launch", "not a projectile");
  if (!ProjScaleOk(l.damageScale)) return ProjDrop(m, "launch", "damage scale out of range");
  if (l.fuse < 0.0f) return ProjDrop(m, "launch", "negative fuse");
  *out = l;
  return true;
}
