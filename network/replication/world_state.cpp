/*
 * Carries running contact effects and decal impacts from the host of a network game to the other
 * machines. On the host, WorldState_SendSnapshot and ContactDecal_SendImpact pack bits into a
 * message and route it; on a client, the matching Apply functions check message type and role
 * before reading. Snapshots are ordered by message time, while an impact stands alone and is
 * placed as it arrives. WorldState_Install hands the contact effects the two callbacks that tie
 * them to this code.
 */
#include "network/replication/world_state.h"

#include <cstring>

#include "app/console.h"
#include "foundation/streams/bit_stream.h"
#include "foundation/time/clock.h"
#include "network/base/net_bits.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "network/contact_effects/contact_effect.h"
#include "network/contact_effects/contact_snapshot.h"
#include "network/replication/net_replication.h"
#include "render/effects/decals/decal_defs.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_decals.h"

namespace {

bool NetworkedAuthority() { return NetGame_IsNetworked() && NetGame_IsHost(); }

// True when the reader has run dry anywhere but at the end noted beforehand. A record that ends
// exactly on its last bit has bitPosition equal to total and counts as whole.
bool Cut(const BitReader* r, uint32_t total) { return r->bitsLeft == 0 && r->bitPosition != total; }

bool Authority() { return NetGame_IsAuthority(); }

// Contacts drive effects here unless this machine is a client of a
// network game (outside a game too: the front end's own physics).
bool DrivesContacts() {
  const NetGame* game = NetGame_Get();
  return !game || game->host;
}

// The events of a snapshot as they arrive, read from a copy of its reader.
void TraceSnapshot(BitReader r, const char* who) {
  // Five bits hold the count less one, so a stored 0 means 1 event and 31 means 32. The reader is
  // passed by value, which leaves the caller's position untouched for the real read.
  const uint32_t events = BitReader_ReadBits(&r, 5) + 1;
  for (uint32_t i = 0; i < events; ++i) {
    ContactEvent e;
    if (!ContactEvent_Read(&e, &r)) break;
    Console_PrintfNarrow("Network.TraceReplication: %scontact effect of %u on %u, flags %08x", who, e.a, e.b, e.flags);
  }
}

}  // namespace

void ImpactEvent_Write(const DecalImpact& impact, BitWriter* w) {
  DecalRequest request;
  request.set = impact.decalId;
  request.variant = impact.variant;
  request.size = impact.scale;
  request.yaw = impact.rotation;
  // ImpactEvent_Read takes the set and its scale and angle back through a single
  // DecalRequest_Read, so these two writes must stay first and in this order.
  BitWriter_WriteBits(w, impact.decalId, 32);
  DecalRequest_WriteScaleAngle(request, w);
  NetBits_WriteQuantisedVector(impact.position, w);
  BitWriter_WriteBits(w, NetBits_PackDirection(impact.normal), 16);
  BitWriter_WriteBits(w, impact.hasDirection ? 1 : 0, 1);
  if (impact.hasDirection) {
    Vec3 d = impact.direction;
    const float len = Vec3_Length(d);
    // A zero-length direction is packed as it is, since dividing by its length would not give a
    // usable vector.
    if (len > 0.0f) d = Vec3{d.x / len, d.y / len, d.z / len};
    BitWriter_WriteBits(w, NetBits_PackDirection(d), 16);
  }
}

bool ImpactEvent_Read(DecalImpact* impact, BitReader* r) {
  *impact = DecalImpact{};
  // The end must be noted before the first read moves the position; a negative bitsLeft counts as
  // 0. Position 0 with 512 bits left gives 512.
  const uint32_t total = r->bitPosition + uint32_t(r->bitsLeft > 0 ? r->bitsLeft : 0);
  DecalRequest request;
  DecalRequest_Read(&request, r);
  impact->decalId = request.set;
  impact->variant = request.variant;
  impact->scale = request.size;
  impact->rotation = request.yaw;
  NetBits_ReadQuantisedVector(&impact->position, r);
  impact->normal = ContactDirection_Unpack(BitReader_ReadBits(r, 16));
  if (BitReader_ReadBit(r)) {
    impact->hasDirection = true;
    impact->direction = ContactDirection_Unpack(BitReader_ReadBits(r, 16));
  }
  return !Cut(r, total);
}

void WorldState_SendSnapshot() {
  if (!NetworkedAuthority() || TimedContacts_Count() == 0) return;
  uint8_t* buffer = ContactEffectHandler_Current()->GetSnapshotBuffer();
  std::memset(buffer, 0, kContactSnapshotBufferSize);
  BitWriter w;
  BitWriter_Init(&w, buffer, kContactSnapshotBufferSize, false);
  bool wrote = false;
  ContactEffectManager_WriteSnapshot(&w, &wrote);
  // With nothing written the message still goes out, without a payload. The client then skips
  // reading and goes straight to stopping the effects that were not refreshed.
  NetMessage* m = NetMessage_Alloc(kNetMsgContactSnapshot, wrote ? BitWriter_BytesUsed(&w) : 0, 0,
                                   wrote ? buffer : nullptr);
  if (!m) return;
  m->destination = kNetDestRemoteMachines;
  m->target = 0;
  NetMessage_Route(m, true, true);
}

bool WorldState_ApplySnapshot(NetMessage* m) {
  if (!m || m->type != kNetMsgContactSnapshot || Authority()) return false;
  // The time is worked on in a local and stored back, so WorldState_ReadSnapshot can serve another
  // keeper of the time as well. A refused snapshot leaves it unchanged.
  float latest = ContactSnapshot_LatestTime();
  const bool applied = WorldState_ReadSnapshot(m, &latest, "");
  ContactSnapshot_SetLatestTime(latest);
  return applied;
}

bool WorldState_ReadSnapshot(const NetMessage* m, float* latest, const char* who) {
  const float now = GameClock_Time();
  // With now at 100.0, a snapshot stamped 98.9 is refused, while one stamped 99.5 is read. If the
  // latest is already 99.8, the second is read as old and does not move the latest time back.
  if (m->time - now < -1.0f) return false;
  const bool old = m->time < *latest;
  if (!old) *latest = m->time;
  if (m->payload && m->payloadLength) {
    // The length is capped at the size the sender's buffer has, and the reader counts in bits,
    // hence the factor of 8.
    const uint32_t length = m->payloadLength < kContactSnapshotBufferSize ? m->payloadLength : kContactSnapshotBufferSize;
    BitReader r;
    BitReader_Init(&r, static_cast<const uint8_t*>(m->payload), length * 8);
    if (NetReplication_Tracing()) TraceSnapshot(r, who);
    if (!ContactEffectManager_ReadSnapshot(&r, old))
      Console_PrintfNarrow("Network: contact-effect snapshot of %u bytes cut short", m->payloadLength);
  }
  // An old snapshot must not stop anything: effects started since it was sent are missing from it.
  if (old) return true;
  ContactEffectManager_StopUnrefreshed(now);
  return true;
}

void ContactDecal_SendImpact(const DecalRequest& decal, const Vec3& position, const Vec3& normal,
                             const Vec3* direction) {
  if (!NetworkedAuthority()) return;
  uint8_t buffer[kNetImpactBytes] = {};
  BitWriter w;
  BitWriter_Init(&w, buffer, sizeof buffer, false);
  DecalImpact impact;
  impact.decalId = decal.set;
  impact.variant = decal.variant;
  impact.scale = decal.size;
  impact.rotation = decal.yaw;
  impact.position = position;
  impact.normal = normal;
  // Direction may be null; the record then carries a single 0 bit in its place, and the receiver
  // falls back to the normal.
  if (direction) {
    impact.hasDirection = true;
    impact.direction = *direction;
  }
  ImpactEvent_Write(impact, &w);
  NetMessage* m = NetMessage_Alloc(kNetMsgDecalImpact, BitWriter_BytesUsed(&w), 0, buffer);
  if (!m) return;
  m->destination = kNetDestRemoteMachines;
  m->target = 0;
  NetMessage_Route(m, true, true);
}

bool WorldState_ApplyImpact(NetMessage* m) {
  if (!m || m->type != kNetMsgDecalImpact || Authority() || !m->payload || !m->payloadLength) return false;
  const uint32_t length = m->payloadLength < kNetImpactBytes ? m->payloadLength : kNetImpactBytes;
  BitReader r;
  BitReader_Init(&r, static_cast<const uint8_t*>(m->payload), length * 8);
  DecalImpact impact;
  // A cut record is dropped whole, because its remaining fields would not hold what was sent.
  if (!ImpactEvent_Read(&impact, &r)) {
    Console_PrintfNarrow("Network: decal impact of %u bytes cut short, dropped", m->payloadLength);
    return false;
  }
  if (NetReplication_Tracing())
    Console_PrintfNarrow("Network.TraceReplication: decal impact of set %u at %.2f %.2f %.2f", impact.decalId,
                         double(impact.position.x), double(impact.position.y), double(impact.position.z));
  return WorldState_PlaceImpact(impact);
}

bool WorldState_PlaceImpact(const DecalImpact& impact) {
  RenderEffectsDecals* fx = RenderEffectsDecals_Get();
  DecalSetInfo set;
  if (!fx->Decal_FindSet(impact.decalId, &set)) {
    Console_PrintfNarrow("Network: decal impact of unknown decal %u, dropped", impact.decalId);
    return false;
  }
  DecalRequest request;
  request.set = impact.decalId;
  request.variant = impact.variant;
  request.size = impact.scale;
  request.yaw = impact.rotation;
  // Positions travel as the sender was given them and become relative to this machine's decal
  // origin only here.
  request.position = Vec3_Sub(impact.position, fx->Decal_Origin());
  // A decal is projected into the surface, against the normal: a normal of (0, -1, 0) gives the
  // direction (0, 1, 0).
  request.direction = impact.hasDirection ? impact.direction : Vec3_Neg(impact.normal);
  return fx->Decal_Place(request);
}

namespace {
void SendDecal(const DecalRequest& decal, const Vec3& position, const Vec3& normal, const Vec3* direction) {
  ContactDecal_SendImpact(decal, position, normal, direction);
}
}  // namespace

void WorldState_Install() {
  ContactEffects_SetAuthorityQuery(&DrivesContacts);
  ContactEffects_SetDecalSender(&SendDecal);
}
