/*
 * Sends area damage on a timer and holds the helpers for it: the authority test, the radius check
 * and the repeat-or-hide step. The first attach on the deciding machine arms a timer with the
 * definition's delay. When it fires, OnEvent first re-arms or hides the block, then checks the
 * damage definition, fills the payload and routes the message.
 */
#include "entity/containers/blocks/timed_message_block.h"

#include <cmath>
#include <cstring>
#include <new>

#include "app/console.h"
#include "entity/containers/blocks/restore_flags.h"
#include "entity/containers/definitions/definition_types.h"
#include "entity/containers/runtime/container_runtime.h"
#include "entity/core/explosion_definition.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"

bool ContainerBlocks_Authoritative() {
  return NetGame_IsRunning() && (!NetGame_IsNetworked() || NetGame_IsHost());
}

bool AreaDamageInfo_RadiiUsable(const ExplosionDefinition& info, const char* kind) {
  // Zero radii pass; infinities and NaN are refused along with negative values.
  const bool usable = std::isfinite(info.innerRadius) && std::isfinite(info.outerRadius) &&
                      info.innerRadius >= 0.0f && info.outerRadius >= 0.0f;
  if (!usable) {
    Console_PrintfNarrow("Containers: %s refuses area damage %08X: inner radius %g, outer radius %g", kind,
                         info.definitionKey, double(info.innerRadius), double(info.outerRadius));
  }
  return usable;
}

void TimedBlock_RepeatOrHide(ContainerBlock* b, float repeatInterval, uint32_t eventId) {
  // A NaN interval fails this comparison and hides the block, just as zero or a negative one does.
  if (repeatInterval > 0.0f) {
    Block_AddTimer(b, repeatInterval, eventId);
  } else {
    b->flags |= kBlockHidden;
    b->OnHidden();
  }
}

namespace {
const TimedMessageDefinition* TimedMessageDef(const TimedMessageBlock* b) {
  return static_cast<const TimedMessageDefinition*>(b->definition);
}
}  // namespace

void TimedMessageBlock::Attach(ContainerBlock* p, EntityGuid guid) {
  const bool first = !(flags & kBlockAttached);
  ContainerBlock::Attach(p, guid);
  if (first && ContainerBlocks_Authoritative()) Block_AddTimer(this, TimedMessageDef(this)->delay, kEventTimedMessage);
}

void TimedMessageBlock_FillPayload(const TimedMessageBlock* b, uint8_t out[kTimedMessagePayloadBytes]) {
  const TimedMessageDefinition* d = TimedMessageDef(b);
  const float position[3] = {b->position.x, b->position.y, b->position.z};
  // With only kDamageHitsOthers set, the own object is excluded and the restriction is 999. With
  // only kDamageHitsOwnContainer set, the exclusion is 999 and the damage is restricted to the own
  // object.
  const uint32_t words[3] = {
      d->settingsKey,
      (d->messageFlags & kDamageHitsOwnContainer) ? 999u : b->objectGuid,
      (d->messageFlags & kDamageHitsOthers) ? 999u : b->objectGuid,
  };
  std::memcpy(out, position, 12);
  std::memcpy(out + 12, words, 12);
}

void TimedMessageBlock::OnEvent(uint32_t eventId) {
  // Returning before the re-arm means that hiding a repeating block also ends its chain of timers.
  if (eventId != kEventTimedMessage || (flags & kBlockHidden)) return;
  const TimedMessageDefinition* d = TimedMessageDef(this);
  // Done ahead of the checks below, so a refused definition or a dropped message does not stop
  // later repeats.
  TimedBlock_RepeatOrHide(this, d->repeatInterval, kEventTimedMessage);
  // With neither bit set, the payload would exclude the own object and also restrict the damage to
  // it, leaving nothing to hit.
  if (!(d->messageFlags & (kDamageHitsOthers | kDamageHitsOwnContainer))) return;
  ExplosionDefinition info{};
  if (ExplosionDefinition_Read(&info, d->settingsKey) && !AreaDamageInfo_RadiiUsable(info, "a timed message")) return;
  uint8_t payload[kTimedMessagePayloadBytes];
  TimedMessageBlock_FillPayload(this, payload);
  NetMessage* m = NetMessage_Alloc(kAreaEffectMessage, kTimedMessagePayloadBytes, kAreaEffectContainerSubtype, payload);
  if (!m) return;  // a full pool drops the message
  m->destination = 0;  // the server
  m->target = objectGuid;
  NetMessage_Route(m, true, true);
}

ContainerBlock* TimedMessageBlock_Create(BlockDefinition* d, BlockOwner* owner, ContainerBlock* /*parent*/) {
  if (!d || d->typeId != kBlockType_TimedMessage) return nullptr;
  auto* b = new (std::nothrow) TimedMessageBlock(d, owner);
  // Applied after construction, so OnHidden runs on the complete object. The type check above is
  // what makes the cast valid.
  if (b) ContainerBlock_ApplyRestoreRule(b, (static_cast<TimedMessageDefinition*>(d)->messageFlags & kDamageRestoreHidden) != 0);
  return b;
}
