/*
 * Sets off an explosion at a position, for one named receiver or for the owners of the bodies
 * around it. AreaEffect_Deliver checks the message, finds the position and definition, then takes
 * the first route that applies: the receiver in the message, the installed game handler, or its
 * own search while a net game runs. Bodies, objects and containers are reached through two
 * replaceable interfaces, which fall back to do-nothing defaults when set to null.
 */
#include "entity/core/area_effect.h"

#include <algorithm>
#include <cstring>

#include "app/console.h"
#include "entity/core/entity_delivery.h"
#include "entity/core/explosion_definition.h"
#include "foundation/ids/entity_ids.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"

namespace {
AreaEffectBroadphase g_areaNoBroadphase;
AreaEffectBroadphase* g_areaBroadphase = &g_areaNoBroadphase;
AreaEffectReceivers g_areaNoReceivers;
AreaEffectReceivers* g_areaReceivers = &g_areaNoReceivers;
AreaEffectGameHandler g_areaGameHandler = nullptr;

bool AreaEffectPositionOf(EntityGuid guid, float* out) {
  return g_areaReceivers->PhysicalObjectPosition(guid, out) || g_areaReceivers->ContainerPosition(guid, out);
}

// Only the success of the position lookup matters here: it tells a physical object from a
// container.
void AreaEffectReceive(EntityGuid guid, const float* pos, const ExplosionDefinition& def, NetMessage* m) {
  float at[3];
  if (g_areaReceivers->PhysicalObjectPosition(guid, at)) {
    g_areaReceivers->PhysicalObjectReceive(guid, pos, def, m);
    return;
  }
  g_areaReceivers->ContainerReceive(guid, pos, def, m);
}

// Copies the word out because the payload may not be aligned. The caller must already have checked
// that the word lies inside it.
uint32_t AreaEffectRead32(const NetMessage* m, uint32_t index) {
  uint32_t v;
  std::memcpy(&v, static_cast<const uint8_t*>(m->payload) + 4 * index, 4);
  return v;
}
}  // namespace

void AreaEffect_SetBroadphase(AreaEffectBroadphase* b) { g_areaBroadphase = b ? b : &g_areaNoBroadphase; }
void AreaEffect_SetReceivers(AreaEffectReceivers* r) { g_areaReceivers = r ? r : &g_areaNoReceivers; }
void AreaEffect_SetGameHandler(AreaEffectGameHandler handler) { g_areaGameHandler = handler; }
bool AreaEffect_GameHandlerInstalled() { return g_areaGameHandler != nullptr; }

bool AreaEffect_Deliver(NetMessage* m) {
  if (!m || (m->type != kMessageExplode && m->type != 201)) return false;
  const uint32_t needed = m->type == kMessageExplode ? 8u : 24u;
  if (!m->payload || m->payloadLength < needed) {
    Console_PrintfNarrow("Area effect %u dropped: payload of %u bytes, %u needed", uint32_t(m->type),
                         uint32_t(m->payloadLength), needed);
    return false;
  }
  if (!Delivery_PeerAllowed(m, m->target)) return false;
  float pos[3];
  uint32_t definitionKey;
  EntityGuid excluded = kEntityGuidNone, receiver = kEntityGuidNone;
  if (m->type == kMessageExplode) {
    const EntityGuid source = AreaEffectRead32(m, 0);
    definitionKey = AreaEffectRead32(m, 1);
    // The source's position is preferred, and the message target's is used when the source has
    // none.
    if (!AreaEffectPositionOf(source, pos) && !AreaEffectPositionOf(m->target, pos)) return false;
  } else {
    std::memcpy(pos, m->payload, 12);
    definitionKey = AreaEffectRead32(m, 3);
    excluded = AreaEffectRead32(m, 4);
    receiver = AreaEffectRead32(m, 5);
  }
  ExplosionDefinition def{};
  if (!ExplosionDefinition_Read(&def, definitionKey)) return false;

  if (receiver != kEntityGuidNone) {
    float at[3];
    // A container gets the effect with no distance test here, while a physical object must lie
    // within the outer radius. With radius 5, an offset of (3, 4, 0) gives 25 <= 25 and still
    // counts. Naming a receiver ends the delivery even when it is out of range.
    if (g_areaReceivers->ContainerReceive(receiver, pos, def, m)) return true;
    if (g_areaReceivers->PhysicalObjectPosition(receiver, at)) {
      const float dx = at[0] - pos[0], dy = at[1] - pos[1], dz = at[2] - pos[2];
      if (dx * dx + dy * dy + dz * dz <= def.outerRadius * def.outerRadius)
        g_areaReceivers->PhysicalObjectReceive(receiver, pos, def, m);
    }
    return true;
  }
  if (g_areaGameHandler) return g_areaGameHandler(m, pos, def, excluded);
  if (!NetGame_IsRunning()) return false;
  const float r = def.outerRadius;
  const float lo[3] = {pos[0] - r, pos[1] - r, pos[2] - r};
  const float hi[3] = {pos[0] + r, pos[1] + r, pos[2] + r};
  EntityGuid found[kAreaEffectMaxOwners];
  // The cap keeps the loop inside the array should the broadphase report more owners than it had
  // room for.
  const uint32_t n = std::min(g_areaBroadphase->OwnersInBox(lo, hi, found, kAreaEffectMaxOwners), kAreaEffectMaxOwners);
  EntityGuid owners[kAreaEffectMaxOwners];
  uint32_t count = 0;
  for (uint32_t i = 0; i < n; ++i) {
    if (found[i] == kEntityGuidNone) continue;
    // An owner with several bodies must receive the effect once. Neighbouring repeats go here, the
    // rest after sorting: 7, 7, 3, 7 becomes 7, 3, 7 and then 3, 7.
    if (count > 0 && owners[count - 1] == found[i]) continue;
    owners[count++] = found[i];
  }
  std::sort(owners, owners + count);
  count = uint32_t(std::unique(owners, owners + count) - owners);
  for (uint32_t i = 0; i < count; ++i)
    if (owners[i] != excluded) AreaEffectReceive(owners[i], pos, def, m);
  return true;
}
