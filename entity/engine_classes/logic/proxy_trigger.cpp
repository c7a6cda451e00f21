/*
 * Passes messages on to a list of target GUIDs: messages 52 to 56 steer the proxy itself and its
 * list, and other types are copied to the targets while it runs. In parent mode the proxy also
 * becomes the parent of listed entities that have none. The list holds GUIDs and not pointers, so
 * parenting looks each entity up again and passes over those it does not find. Adding, removing
 * and replacing targets must keep the list and parentGuid in step.
 */
#include "entity/engine_classes/logic/proxy_trigger.h"

#include <cstring>
#include <new>

#include "app/console.h"
#include "foundation/streams/chunk_stream.h"
#include "network/base/net_message.h"

namespace {
bool ProxyTriggerGuidOf(const ProxyTrigger* proxy, const NetMessage* m, EntityGuid* out) {
  if (!m->payload || m->payloadLength < 4) {
    Console_PrintfNarrow("ProxyTrigger %u: message %u with %u payload bytes dropped", proxy->guid, uint32_t(m->type),
                         m->payload ? uint32_t(m->payloadLength) : 0u);
    return false;
  }
  std::memcpy(out, m->payload, 4);
  return true;
}

bool ProxyTriggerListed(ProxyTrigger* proxy, EntityGuid guid) {
  for (ListNode* n = List_First(&proxy->targets); n != List_End(&proxy->targets); n = List_Next(n))
    if (EntityGuid(n->value) == guid) return true;
  return false;
}

// In parent mode every listed entity whose parent is the proxy gets 999.
void ProxyTriggerReleaseAll(ProxyTrigger* proxy) {
  if (!ProxyTrigger_InParentMode(proxy)) return;
  for (ListNode* n = List_First(&proxy->targets); n != List_End(&proxy->targets); n = List_Next(n)) {
    Entity* e = Entity_FindByGuid(EntityGuid(n->value));
    if (e && e->parentGuid == proxy->guid) e->parentGuid = kEntityGuidNone;
  }
}
}  // namespace

// The receiver gets a clone, so one message can go to several targets and the caller's stays
// unchanged. A target of kEntityGuidNone leaves the clone with the original target. False means
// that the clone could not be made.
bool EngineClass_Forward(const NetMessage* message, EntityGuid destination, EntityGuid target) {
  NetMessage* clone = NetMessage_Clone(message);
  if (!clone) return false;
  clone->flags |= kNetMessageForwarded;
  clone->destination = destination;
  if (target != kEntityGuidNone) clone->target = target;
  NetMessage_Route(clone, true, true);
  return true;
}

ProxyTrigger::ProxyTrigger(EntityGuid id) : Entity(kProxyTriggerClassId, id) {}

ProxyTrigger::~ProxyTrigger() { List_ClearNoThrow(&targets); }

Entity* ProxyTrigger_Create(EntityGuid guid) { return new (std::nothrow) ProxyTrigger(guid); }

bool ProxyTrigger_InParentMode(const ProxyTrigger* proxy) {
  // The flag alone is not enough. With the flag set and no links nothing is parented, yet
  // OnActivated and OnDeactivated, which test the flag alone, still hold back the base events.
  return (proxy->flags & kProxyTriggerParentMode) && proxy->linkCount > 0;
}

void ProxyTrigger::InitialiseState() {
  Entity::InitialiseState();
  if (!ProxyTrigger_InParentMode(this)) return;
  for (ListNode* n = List_First(&targets); n != List_End(&targets); n = List_Next(n)) {
    Entity* e = Entity_FindByGuid(EntityGuid(n->value));
    if (e && e->parentGuid == kEntityGuidNone) e->parentGuid = guid;
  }
}

// The proxy's own activation events belong to the entity only outside
// parent-mode data (flags bit 0).
void ProxyTrigger::OnActivated() {
  if (!(flags & kProxyTriggerParentMode)) Entity::OnActivated();
}
void ProxyTrigger::OnDeactivated() {
  if (!(flags & kProxyTriggerParentMode)) Entity::OnDeactivated();
}

bool ProxyTrigger::HandleMessage(NetMessage* message) { return ProxyTrigger_HandleMessage(this, message); }

void ProxyTrigger_AddTarget(ProxyTrigger* proxy, EntityGuid guid) {
  if (guid == kEntityGuidNone || ProxyTriggerListed(proxy, guid)) return;
  Entity* e = Entity_FindByGuid(guid);
  if (!e || (proxy->classFilter != 0 && proxy->classFilter != e->classId)) return;
  // The list comes first: when the push fails, the entity must not be left with a parent that does
  // not list it.
  if (!List_PushBack(&proxy->targets, int32_t(guid))) return;
  if (ProxyTrigger_InParentMode(proxy) && e->parentGuid == kEntityGuidNone) e->parentGuid = proxy->guid;
}

bool ProxyTrigger_HandleMessage(ProxyTrigger* proxy, NetMessage* m) {
  // Tested before the null check, so in these states even a null message counts as taken, and no
  // message changes the list.
  if (EntityCore_IsPending(proxy) || EntityLevel_IsClearing()) return true;
  if (!m) return false;
  EntityGuid guid = kEntityGuidNone;
  switch (m->type) {
    case 52:
      EntityCore_SetActive(proxy, true);
      return true;
    case 53:
      EntityCore_SetActive(proxy, false);
      return false;
    case 54:
      if (ProxyTriggerGuidOf(proxy, m, &guid)) ProxyTrigger_AddTarget(proxy, guid);
      return true;
    case 55:
      if (!ProxyTriggerGuidOf(proxy, m, &guid)) return true;
      for (ListNode* n = List_First(&proxy->targets); n != List_End(&proxy->targets); n = List_Next(n)) {
        if (EntityGuid(n->value) != guid) continue;
        List_Remove(&proxy->targets, n);
        if (ProxyTrigger_InParentMode(proxy)) {
          Entity* e = Entity_FindByGuid(guid);
          if (e && e->parentGuid == proxy->guid) e->parentGuid = kEntityGuidNone;
        }
        break;
      }
      return true;
    case 56:
      if (!ProxyTriggerGuidOf(proxy, m, &guid)) return true;
      // The release walks the list, so it must come before the clearing, or former targets would
      // keep the proxy as parent. The new GUID can still be refused, for example by the class
      // filter, which leaves the list empty.
      ProxyTriggerReleaseAll(proxy);
      List_Clear(&proxy->targets);
      ProxyTrigger_AddTarget(proxy, guid);
      return true;
    default:
      // A proxy that is not running swallows the message. Otherwise the target field of each copy
      // becomes the proxy's GUID instead of the original one.
      if (EntityCore_IsRunning(proxy)) {
        // A copy of the GUIDs: a target's handling may change the list.
        uint32_t count = proxy->targets.count;
        if (count == 0) return true;
        EntityGuid* guids = new (std::nothrow) EntityGuid[count];
        if (!guids) return true;
        uint32_t i = 0;
        for (ListNode* n = List_First(&proxy->targets); n != List_End(&proxy->targets) && i < count; n = List_Next(n))
          guids[i++] = EntityGuid(n->value);
        for (uint32_t k = 0; k < i; ++k)
          if (guids[k] != kEntityGuidNone) EngineClass_Forward(m, guids[k], proxy->guid);
        delete[] guids;
      }
      return true;
  }
}

void ProxyTrigger::Save(ChunkWriter* writer) {
  ChunkWriter_WriteU32(writer, kProxyTriggerVersion);
  Entity::Save(writer);
  ChunkWriter_WriteU32(writer, flags);
  ChunkWriter_WriteU32(writer, classFilter);
  ChunkWriter_WriteU32(writer, targets.count);
  for (ListNode* n = List_First(&targets); n != List_End(&targets); n = List_Next(n))
    ChunkWriter_WriteU32(writer, uint32_t(n->value));
}

void ProxyTrigger::Load(ChunkReader* reader) {
  uint32_t version = 0;
  ChunkReader_ReadU32(reader, &version);
  if (version > kProxyTriggerVersion) return;
  if (version > 0) Entity::Load(reader);
  ChunkReader_ReadU32(reader, &flags);
  ChunkReader_ReadU32(reader, &classFilter);
  uint32_t count = 0;
  ChunkReader_ReadU32(reader, &count);
  // The product is taken in 64 bits: a count of 0x40000000 would wrap to 0 in 32 bits and pass the
  // test.
  if (uint64_t(count) * 4 > ChunkReader_BytesAvailable(reader)) {
    Console_PrintfNarrow("ProxyTrigger %u: %u targets do not fit the data; none read", guid, count);
    count = 0;
  }
  List_Clear(&targets);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t g = 0;
    ChunkReader_ReadU32(reader, &g);
    // The GUIDs are stored without looking the entities up; InitialiseState does that later and
    // skips the ones it cannot find.
    List_PushBack(&targets, int32_t(g));
  }
  if (version < 2) {
    // Old data: the flags word was the start-active word.
    ownState = flags ? 1 : 0;
    coreFlags &= ~kCoreFlagStateAnnounced;
    // Left in place, an old start-active word of 1 would read as the parent-mode bit.
    flags = 0;
  }
}
