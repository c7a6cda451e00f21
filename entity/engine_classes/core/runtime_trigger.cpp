/*
 * Turns messages, per-frame polls and level data into hook calls on trigger-like runtime objects.
 * The message handler picks a virtual hook by message type; RuntimeTrigger's hooks hand an event
 * key to RuntimeTrigger_FireEvent, which runs the matching links if the class allows it. The load
 * paths share one state-block reader and go on to their own fields only after it succeeds. A link
 * array belongs to its object and is replaced through RuntimeTriggerTakeLinks.
 */
#include "entity/engine_classes/core/runtime_trigger.h"

#include "entity/core/entity_set.h"
#include "entity/engine_classes/core/trigger.h"
#include "entity/scripts/message_scripts.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "network/base/net_message.h"

namespace {
// Takes ownership of the array: the old one is freed here, so the caller must neither free the new
// one nor pass the one already held.
void RuntimeTriggerTakeLinks(RuntimeTrigger* object, EventLink* links, uint32_t count) {
  Heap_Free(object->links);
  object->links = links;
  object->linkCount = int32_t(count);
}

// The state block into the own state (the initial state sent again at the
// next activation); false, nothing changed, for a damaged block.
bool RuntimeTriggerLoadState(RuntimeTriggerCore* object, ChunkReader* reader, RuntimeTrigger* linkTarget) {
  uint8_t state = object->ownState;
  if (!RuntimeTrigger_ReadStateBlock(reader, &state, linkTarget)) return false;
  object->ownState = state;
  object->coreFlags &= ~kCoreFlagStateAnnounced;
  return true;
}
}  // namespace

// ---- RuntimeTriggerCore -------------------------------------------------------

RuntimeTriggerCore::RuntimeTriggerCore(uint16_t cls, EntityGuid id) : RuntimeObject(id) { classId = cls; }

bool RuntimeTriggerCore::HandleMessage(NetMessage* message) { return RuntimeTrigger_HandleMessage(this, message); }

void RuntimeTriggerCore::Load(ChunkReader* reader) { RuntimeTriggerLoadState(this, reader, nullptr); }

bool RuntimeTrigger_HandleMessage(RuntimeTriggerCore* object, NetMessage* message) {
  if (EntityCore_IsPending(object->Core()) || EntityLevel_IsClearing()) return true;
  if (!message) return RuntimeObject_HandleMessage(object, message);
  switch (message->type) {
    case 2:
      object->OnDestroyMessage();
      // Follows the hook, so an override of OnDestroyMessage runs before this deactivation.
      EntityCore_SetActive(object->Core(), false);
      return true;
    case 5:
      if (EntityCore_IsRunning(object->Core())) object->OnTrigger();
      return true;
    case 10:
      if (EntityCore_IsRunning(object->Core())) object->OnUntrigger();
      return true;
    default:
      return RuntimeObject_HandleMessage(object, message);
  }
}

bool RuntimeTrigger_ReadStateBlock(ChunkReader* reader, uint8_t* state, RuntimeTrigger* linkTarget) {
  uint32_t version = 0;
  if (ChunkReader_BytesAvailable(reader) < 4) return false;
  ChunkReader_ReadU32(reader, &version);
  if (version == 1) return true;
  uint8_t result = *state;
  if (version >= 3) {
    EntityBaseRecord base;
    // Links are asked for only when an object is there to own them.
    base.wantLinks = linkTarget != nullptr;
    if (!EntityCore_ReadBase(reader, &base)) {
      EntityBaseRecord_Free(&base);
      return false;
    }
    // Only the two low bits are rebuilt; the others keep the caller's values. Own state 3 with
    // inherited state 1 gives 3: both are active, and one is frozen. Own 1 with inherited 2 gives
    // 2, because active needs both sides while frozen needs one.
    result = uint8_t(result & ~3u);
    if ((base.ownState & 1) && (base.inheritedState & 1)) result |= 1;
    if ((base.ownState | base.inheritedState) & 2) result |= 2;
    // The array passes to the target, so the record is not freed on this branch. A null array is
    // stored with count 0, which keeps the firing loop off it.
    if (linkTarget) RuntimeTriggerTakeLinks(linkTarget, base.links, base.links ? base.linkCount : 0);
    else EntityBaseRecord_Free(&base);
  }
  // Version 2 has this word alone, while version 3 has it after the base block, where it overrides
  // bit 0 and leaves the frozen bit as computed.
  if (version < 4) {
    uint32_t active = 0;
    ChunkReader_ReadU32(reader, &active);
    result = uint8_t((result & ~1u) | (active ? 1 : 0));
  }
  *state = result;
  return true;
}

// ---- RuntimeTrigger -----------------------------------------------------------

RuntimeTrigger::RuntimeTrigger(uint16_t cls, EntityGuid id) : RuntimeTriggerCore(cls, id) {
  // The flag mirrors membership of the update set, so an object already marked is not inserted
  // twice.
  if (!(runtimeFlags & kRuntimeInUpdateSet)) {
    EntitySet_InsertRuntime(EntitySets_RuntimeUpdate(), this);
    runtimeFlags |= kRuntimeInUpdateSet;
  }
}

RuntimeTrigger::~RuntimeTrigger() {
  Heap_Free(links);
  links = nullptr;
  linkCount = 0;
}

void RuntimeTrigger::Update() { RuntimeTrigger_Update(this); }
void RuntimeTrigger::Load(ChunkReader* reader) { RuntimeTrigger_LoadFromLevel(this, reader); }

void RuntimeTrigger::OnActivate() {
  RuntimeTrigger_FireEvent(this, 0);
  OnActivateHook();
}
void RuntimeTrigger::OnDeactivate() { RuntimeTrigger_FireEvent(this, 1); }
void RuntimeTrigger::OnTrigger() { RuntimeTrigger_FireEvent(this, kTriggerKeyTriggered); }
void RuntimeTrigger::OnUntrigger() { RuntimeTrigger_FireEvent(this, kTriggerKeyUntriggered); }

void RuntimeTrigger::OnDestroyMessage() {
  // Links run before the destruction is requested.
  RuntimeTrigger_FireEvent(this, kTriggerKeyDestroyed);
  RequestDestroy();
}

bool RuntimeTrigger::ReadState(ChunkReader* reader) {
  uint32_t count = 0;
  if (ChunkReader_BytesAvailable(reader) < 4) return false;
  ChunkReader_ReadU32(reader, &count);
  if (count == 0) {
    // The old array stays allocated but unused; the next take-over or the destructor frees it.
    linkCount = 0;
    return true;
  }
  // Each link takes 4 bytes, so 10 bytes left hold 10 / 4 = 2 links and a count of 3 is refused.
  // Checking before the allocation keeps a bad count from sizing it.
  if (count > kEntityBaseMaxLinks || uint64_t(count) > ChunkReader_BytesAvailable(reader) / 4u) return false;
  auto* fresh = static_cast<EventLink*>(Heap_AllocArray(sizeof(EventLink), count));
  if (!fresh) return false;
  for (uint32_t i = 0; i < count; ++i) {
    // Preset to no script, a value that RuntimeTrigger_FireEvent skips.
    fresh[i].eventKey = 0;
    fresh[i].scriptIndex = kEventLinkNoScript;
    ChunkReader_ReadU16(reader, &fresh[i].eventKey);
    ChunkReader_ReadU16(reader, &fresh[i].scriptIndex);
  }
  // Swapped in only once filled, so the earlier failures leave the current links working.
  RuntimeTriggerTakeLinks(this, fresh, count);
  return true;
}

void RuntimeTrigger_FireEvent(RuntimeTrigger* object, uint16_t eventKey) {
  if (!object->MayFireEvents(eventKey)) return;
  for (int32_t i = 0; i < object->linkCount; ++i) {
    const EventLink& link = object->links[i];
    // Several links may share a key; they run in array order.
    if (link.eventKey != eventKey || link.scriptIndex == kEventLinkNoScript) continue;
    const MessageScriptIndex script{link.scriptIndex};
    MessageScript_RunByIndex(&script, object->Core()->guid, 0.0f);
  }
}

void RuntimeTrigger_Update(RuntimeTrigger* object) {
  EntityCore* core = object->Core();
  if (EntityCore_IsPending(core) || EntityLevel_IsClearing() || !EntityCore_IsRunning(core)) return;
  // At most one of the two hooks runs per update: ShouldUntrigger is not asked when ShouldTrigger
  // answers true.
  if (object->ShouldTrigger()) object->OnTrigger();
  else if (object->ShouldUntrigger()) object->OnUntrigger();
}

void RuntimeTrigger_LoadFromLevel(RuntimeTrigger* object, ChunkReader* reader) {
  // A failed block leaves the reader short of the fields below, so nothing more is read.
  if (!RuntimeTriggerLoadState(object, reader, object)) return;
  uint32_t version = 0;
  ChunkReader_ReadU32(reader, &version);
  if (version < 6) ChunkReader_SkipChecked(reader, 10);
  EngineClass_AlignRead(reader);
}

// ---- PositionedRuntimeTrigger --------------------------------------------------

void PositionedRuntimeTrigger::Load(ChunkReader* reader) { PositionedRuntimeTrigger_Load(this, reader); }

void PositionedRuntimeTrigger::SetTransform(const Vec3& p, const Matrix3& r) {
  position = p;
  rotation = r;
}

void PositionedRuntimeTrigger_Load(PositionedRuntimeTrigger* object, ChunkReader* reader) {
  // With no link target, links stored in the block are not kept.
  if (!RuntimeTriggerLoadState(object, reader, nullptr)) return;
  uint32_t ignored = 0;
  ChunkReader_ReadU32(reader, &ignored);
  float p[3] = {0, 0, 0};
  ChunkReader_ReadF32(reader, &p[0]);
  ChunkReader_ReadF32(reader, &p[1]);
  ChunkReader_ReadF32(reader, &p[2]);
  Matrix3 r;
  for (auto& row : r.m)
    for (float& v : row) ChunkReader_ReadF32(reader, &v);
  // One virtual call with both parts, made after all twelve floats are read, so an override sees
  // the whole transform at once.
  object->SetTransform(Vec3{p[0], p[1], p[2]}, r);
}
