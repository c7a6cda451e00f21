/*
 * Turns entity state into network messages and applies those messages to engine state.
 * EnvTextureAnimControl packs its frame and speed into a message on initialization and after each
 * change by message; AttractorController sends its id list when it is switched. On the receiving
 * side WorldEffects_HandleSystemMessage picks a handler by type, which checks length and sender
 * before it writes to the texture animation, the installed attractor hook or the region table.
 * Sender and receiver share the payload layouts, so both must change together.
 */
#include <cstring>
#include <new>

#include "app/console.h"
#include "entity/core/entity_set.h"
#include "entity/core/guid_table.h"
#include "entity/world_effects/world_effects.h"
#include "foundation/graphics/texture_anim.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "resources/regions/region_table.h"

namespace {
AttractorFlagsHook g_worldEffectsAttractorHook = nullptr;

// Copies the word because the payload need not be aligned for a uint32_t. The index is not checked
// here, so callers must have tested the length first.
uint32_t WorldEffectsWord(const NetMessage* m, uint32_t index) {
  uint32_t v = 0;
  std::memcpy(&v, static_cast<const uint8_t*>(m->payload) + 4 * index, 4);
  return v;
}

// Messages 176 and 190 change state on every machine: only the host and the
// machine that owns the sending entity may send them.
bool WorldEffectsSenderAllowed(const NetMessage* m) {
  // Local messages pass before the game is looked up, and a message also passes when there is no
  // game; otherwise the sender must be the host or the owner of the target.
  if (m->sender == kNetMachineLocal) return true;
  const NetGame* game = NetGame_Get();
  if (!game || m->sender == game->hostPlayerId || NetGame_SenderOwns(m, m->target)) return true;
  Console_PrintfNarrow("Message %u for %u from machine %u refused", uint32_t(m->type), m->target, m->sender);
  return false;
}

bool WorldEffectsTooShort(const NetMessage* m, uint32_t bytes) {
  // A missing payload counts as too short, whatever length the message states.
  if (m->payload && m->payloadLength >= bytes) return false;
  Console_PrintfNarrow("Message %u of %u bytes is shorter than its %u; dropped", uint32_t(m->type),
                       uint32_t(m->payloadLength), bytes);
  return true;
}

// The texture animation by its name hash takes the frame index (its clock
// restarts when the index changes) and the speed (the word x 0.01).
bool WorldEffectsApplyTextureAnim(const NetMessage* m) {
  // The eight bytes are the hash at 0, the speed word at 4 and the frame at 6; byte 7 is not read.
  if (WorldEffectsTooShort(m, 8) || !WorldEffectsSenderAllowed(m)) return false;
  const uint8_t* p = static_cast<const uint8_t*>(m->payload);
  const uint32_t hash = WorldEffectsWord(m, 0);
  uint16_t speedWord = 0;
  std::memcpy(&speedWord, p + 4, 2);
  const uint8_t frame = p[6];
  TextureAnim* anim = TextureAnim_Find(hash);
  // An animation that is not found still counts as a handled message.
  if (!anim) return true;
  // A message that repeats the current frame leaves the clock running, so a change of speed alone
  // does not restart the animation.
  if (anim->state.sequence != frame) {
    anim->state.sequence = frame;
    anim->state.time = 0.0f;
  }
  anim->speed = float(speedWord) * 0.01f;
  return true;
}

bool WorldEffectsApplyAttractors(const NetMessage* m) {
  if (WorldEffectsTooShort(m, 12) || !WorldEffectsSenderAllowed(m)) return false;
  const uint32_t mask = WorldEffectsWord(m, 0), value = WorldEffectsWord(m, 1), count = WorldEffectsWord(m, 2);
  // Dividing the length avoids the overflow that 4 * count could have with a huge count. The
  // subtraction cannot go below 0, since 12 bytes were checked above: a 20-byte payload allows 2
  // ids.
  if (count > (uint32_t(m->payloadLength) - 12) / 4) {
    Console_PrintfNarrow("Message 190: %u attractors in %u bytes; dropped", count, uint32_t(m->payloadLength));
    return false;
  }
  // Without a hook the ids are skipped here, but the region table below still gets the message.
  if (g_worldEffectsAttractorHook)
    for (uint32_t i = 0; i < count; ++i) g_worldEffectsAttractorHook(WorldEffectsWord(m, 3 + i), mask, value);
  // The level's attractor records take the same bits.
  RegionTable_OnMessage(RegionTable_Get(), {kRegionMessageSetState, true, static_cast<const uint8_t*>(m->payload),
                                            12 + 4 * count});
  return true;
}

// Message 206: an attractor record's new id list {GUID, count, count ids};
// a count past the payload drops it whole.
bool WorldEffectsApplyAttractorList(const NetMessage* m) {
  if (WorldEffectsTooShort(m, 8) || !WorldEffectsSenderAllowed(m)) return false;
  return RegionTable_OnMessage(RegionTable_Get(), {kRegionMessageSetList, true,
                                                   static_cast<const uint8_t*>(m->payload), m->payloadLength});
}

void WorldEffectsLeaveUpdateSet(Entity* e) {
  if (!(e->regFlags & kEntityRegInUpdateSet)) return;
  EntitySet_RemoveEntityBoth(EntitySets_Update(), e);
  e->regFlags &= ~kEntityRegInUpdateSet;
}
}  // namespace

uint16_t EnvTextureAnim_SpeedWord(float speed) {
  const float scaled = speed * 100.0f;
  if (!(scaled > 0.0f)) return 0;  // negative and NaN
  // The limit comes before the cast because converting a float outside the range of uint16_t is
  // undefined. A speed of 1.5 gives 150, and 0.019 gives 1.
  if (scaled >= 65535.0f) return 0xFFFF;
  return uint16_t(scaled);
}

// ---- texture animation control ---------------------------------------------------

EnvTextureAnimControl::EnvTextureAnimControl(EntityGuid id) : EntityCore(), Entity(kEnvTextureAnimControlClassId, id) {
  EntityGuidTable_Add(this, false);
}

void EnvTextureAnimControl_InitialiseState(EnvTextureAnimControl* c) {
  // Bit 0 of ownState decides whether the control starts active; its frame and speed are sent
  // either way.
  EntityCore_SetActive(c, (c->ownState & 1) != 0);
  c->NetUpdate();
}

bool EnvTextureAnimControl_HandleMessage(EnvTextureAnimControl* c, NetMessage* m) {
  if (!m || m->type != kTextureAnimSetMessage) return Entity_HandleMessage(c, m);
  if (WorldEffectsTooShort(m, 12)) return false;
  // The payload is a mask, a frame and a float speed. Bit 0 takes the frame and bit 1 the speed,
  // so mask 2 changes only the speed; all 12 bytes must be there in each case.
  const uint32_t mask = WorldEffectsWord(m, 0);
  if (mask & 1) c->frameIndex = WorldEffectsWord(m, 1);
  if (mask & 2) std::memcpy(&c->speed, static_cast<const uint8_t*>(m->payload) + 8, 4);
  c->NetUpdate();
  return true;
}

void EnvTextureAnimControl_NetUpdate(EnvTextureAnimControl* c) {
  // Hash 0 means that no animation is set, so there is nothing to send.
  if (c->textureAnim == 0) return;
  uint8_t payload[8] = {};
  const uint16_t speedWord = EnvTextureAnim_SpeedWord(c->speed);
  std::memcpy(payload, &c->textureAnim, 4);
  std::memcpy(payload + 4, &speedWord, 2);
  // The message has one byte for the frame, so only the low 8 bits travel: frame 300 arrives as
  // 44.
  payload[6] = uint8_t(c->frameIndex & 0xFF);
  NetMessage* m = NetMessage_Alloc(kTextureAnimControlMessage, sizeof payload, c->classId, payload);
  if (!m) return;
  m->destination = kNetDestEveryone;
  m->target = c->guid;
  NetMessage_Route(m, true, true);
}

void EnvTextureAnimControl::InitialiseState() { EnvTextureAnimControl_InitialiseState(this); }
bool EnvTextureAnimControl::HandleMessage(NetMessage* m) { return EnvTextureAnimControl_HandleMessage(this, m); }
void EnvTextureAnimControl::NetUpdate() { EnvTextureAnimControl_NetUpdate(this); }

void EnvTextureAnimControl::Load(ChunkReader* r) {
  uint32_t version = 0;
  if (ChunkReader_ReadChecked(r, &version, 4)) {
    // Version 0 has no base entity data and starts with the hash.
    if (version >= 1) Entity::Load(r);
    uint32_t hash = 0, frame = 0;
    float s = 1.0f;
    // The values go into locals first, so data that ends early leaves all three fields as they
    // were.
    if (ChunkReader_ReadChecked(r, &hash, 4) && ChunkReader_ReadChecked(r, &frame, 4) &&
        ChunkReader_ReadChecked(r, &s, 4)) {
      textureAnim = hash;
      frameIndex = frame;
      speed = s;
    }
  }
  // Runs even when nothing could be read, so the control leaves the update set in each case.
  WorldEffectsLeaveUpdateSet(this);
}

void EnvTextureAnimControl::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 1);
  Entity::Save(w);
  ChunkWriter_WriteU32(w, textureAnim);
  ChunkWriter_WriteU32(w, frameIndex);
  ChunkWriter_WriteF32(w, speed);
}

// ---- attractor controller ----------------------------------------------------------

AttractorController::AttractorController(EntityGuid id) : EntityCore(), Entity(kAttractorControllerClassId, id) {
  Entity_RemoveFromGuidTable(this);
  WorldEffectsLeaveUpdateSet(this);
}

// The controller owns the id list; Load replaces it and the destructor frees it.
AttractorController::~AttractorController() { Heap_Free(attractors); }

void AttractorController::PostState(bool active) {
  // The upper limit keeps the size within the 16-bit payload length: 16380 ids take 12 + 65520 =
  // 65532 bytes.
  if (attractorCount == 0 || attractorCount > kAttractorControllerMaxIds) return;
  const uint32_t bytes = 12 + 4 * attractorCount;
  NetMessage* m = NetMessage_Alloc(kAttractorSwitchMessage, bytes, classId, nullptr);
  if (!m) return;
  uint8_t* p = static_cast<uint8_t*>(m->payload);
  // Mask 1 restricts the change to the lowest flag bit. By the hook's rule, flags of 6 become 7
  // when switched on and stay 6 when switched off.
  const uint32_t head[3] = {1, active ? 1u : 0u, attractorCount};
  std::memcpy(p, head, sizeof head);
  std::memcpy(p + 12, attractors, 4 * attractorCount);
  m->destination = kNetDestEveryone;
  m->target = guid;
  NetMessage_Route(m, true, true);
}

void AttractorController::OnActivated() {
  // The message goes out before the base class handles the activation; OnDeactivated keeps the
  // same order.
  PostState(true);
  Entity::OnActivated();
}

void AttractorController::OnDeactivated() {
  PostState(false);
  Entity::OnDeactivated();
}

void AttractorController::Load(ChunkReader* r) {
  uint32_t version = 0;
  if (!ChunkReader_ReadChecked(r, &version, 4)) return;
  Entity::Load(r);
  uint32_t s = 0, count = 0;
  if (!ChunkReader_ReadChecked(r, &s, 4) || !ChunkReader_ReadChecked(r, &count, 4)) return;
  // Stored before the list is checked, so it changes even if the list is then refused.
  setting = s;
  // The product is taken in 64 bits so that a huge count cannot wrap and pass. Both limits are
  // tested before memory is requested.
  if (count > kAttractorControllerMaxIds || uint64_t(count) * 4 > ChunkReader_BytesAvailable(r)) {
    Console_PrintfNarrow("Attractor controller %u: %u attractors refused (at most %u, or past the data)", guid, count,
                         kAttractorControllerMaxIds);
    r->state = kChunkFailed;
    return;
  }
  uint32_t* list = count ? static_cast<uint32_t*>(Heap_AllocArray(4, count)) : nullptr;
  if (count && !list) return;
  if (count && !ChunkReader_ReadChecked(r, list, 4 * count)) {
    Heap_Free(list);
    return;
  }
  // The old list is freed only once the new one is complete. The earlier returns therefore leave
  // attractors and attractorCount as a matching pair.
  Heap_Free(attractors);
  attractors = list;
  attractorCount = count;
}

void AttractorController::Save(ChunkWriter* w) {
  // Load reads this word but does not choose a layout by it.
  ChunkWriter_WriteU32(w, 0);
  Entity::Save(w);
  ChunkWriter_WriteU32(w, setting);
  ChunkWriter_WriteU32(w, attractorCount);
  for (uint32_t i = 0; i < attractorCount; ++i) ChunkWriter_WriteU32(w, attractors[i]);
}

Entity* EnvTextureAnimControl_Create(EntityGuid guid) { return new (std::nothrow) EnvTextureAnimControl(guid); }
Entity* AttractorController_Create(EntityGuid guid) { return new (std::nothrow) AttractorController(guid); }

// There is one hook for the whole program; installing another replaces it, and null removes it.
void AttractorFlagsHook_Install(AttractorFlagsHook hook) { g_worldEffectsAttractorHook = hook; }

// False covers both a type that is not handled here and a message that was dropped, so the caller
// cannot tell the two apart.
bool WorldEffects_HandleSystemMessage(const NetMessage* m) {
  if (!m) return false;
  if (m->type == kTextureAnimControlMessage) return WorldEffectsApplyTextureAnim(m);
  if (m->type == kAttractorSwitchMessage) return WorldEffectsApplyAttractors(m);
  if (m->type == kAttractorListMessage) return WorldEffectsApplyAttractorList(m);
  return false;
}
