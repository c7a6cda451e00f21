// ProxyTrigger (class 52): relays every message it receives while running
// to each GUID of its target list, in list order, with its own GUID as the
// clone's target. Messages 52 to 56 switch it on and off and manage the
// list; in parent mode (flags bit 0 and at least one event link) it is the
// parent of the targets it holds. It has no runtime half.
#pragma once
#include <cstdint>

#include "entity/core/entity_core.h"
#include "foundation/containers/list.h"

struct NetMessage;

constexpr uint16_t kProxyTriggerClassId = 52;
constexpr uint32_t kProxyTriggerVersion = 2;
constexpr uint32_t kProxyTriggerParentMode = 0x1u;

class ProxyTrigger : public Entity {
 public:
  explicit ProxyTrigger(EntityGuid guid);
  ~ProxyTrigger() override;

  void InitialiseState() override;
  bool HandleMessage(NetMessage* message) override;
  void OnActivated() override;
  void OnDeactivated() override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;

  uint32_t classFilter = 0;  // 0: any class
  List targets;              // GUIDs, in insertion order
  uint32_t flags = 0;
};

Entity* ProxyTrigger_Create(EntityGuid guid);
bool ProxyTrigger_HandleMessage(ProxyTrigger* proxy, NetMessage* message);
bool ProxyTrigger_InParentMode(const ProxyTrigger* proxy);
// Message 54's work: 999 and listed GUIDs ignored, the class filter applied.
void ProxyTrigger_AddTarget(ProxyTrigger* proxy, EntityGuid guid);

// Sends a clone of `message` (flag bit 1 set) to the entity `destination`;
// `target` goes into the clone's target word unless it is 999. False when
// the pool had no message to clone into.
bool EngineClass_Forward(const NetMessage* message, EntityGuid destination, EntityGuid target);
