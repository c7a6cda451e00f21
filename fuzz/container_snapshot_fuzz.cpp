// Applies one full state (message 153) read from arbitrary bytes to a
// container object, either one a sound full state from the host made first
// or none yet: the counts inside are checked against the payload's bytes,
// and a state that does not fit must leave the object as it was.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "entity/containers/blocks/body_block.h"
#include "entity/containers/blocks/group_block.h"
#include "entity/containers/definitions/block_definition.h"
#include "entity/containers/definitions/definition_table.h"
#include "entity/containers/definitions/definition_types.h"
#include "entity/containers/factory/container_factory.h"
#include "entity/containers/object/container_object.h"
#include "entity/containers/runtime/container_runtime.h"
#include "entity/core/entity_core.h"
#include "entity/core/entity_delivery.h"
#include "entity/core/entity_registry.h"
#include "entity/core/entity_set.h"
#include "foundation/containers/resource_registry.h"
#include "foundation/text/log_hook.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "tools/container_message_writer.h"

namespace {

constexpr EntityGuid kSnapshotFuzzGuid = 4322;

void SnapshotFuzzDefine(BlockDefinition* d, uint32_t id) {
  d->id = id;
  if (!BlockDefinitionTable_Register(d)) delete d;
}

void SnapshotFuzzSetUp() {
  LogHook_Install([](const char*) {});
  ResourceRegistry_SetCurrentContext(0);
  ContainerFactory_InstallEngineCreators();
  ContainerFactory_Get()->objectCreator = &ContainerObject_CreateDefault;
  EntityRegistry_SetCapacity(kEntityRegistryEngineCapacity);
  ContainerFactory_RegisterClass();
  EntityRegistry_RegisterEngineClasses();
  ContainerObject_InstallPeerRules();
  NetGame_Begin([](NetMessage*) { return true; });
  NetGame* g = NetGame_Get();
  g->networked = true;
  g->host = false;
  g->hostPlayerId = 1;
  g->localPlayerId = 2;
  // A root group with a body, a nested group and an instance of the body.
  auto* body = static_cast<BodyDefinition*>(BlockDefinition_Create(kBlockType_Body));
  body->bodyFlags = kBodyDefNoBody;
  SnapshotFuzzDefine(body, 501);
  SnapshotFuzzDefine(BlockDefinition_Create(kBlockType_Group), 502);
  auto* instance = static_cast<InstanceDefinition*>(BlockDefinition_Create(kBlockType_Instance));
  instance->referencedId = 501;
  SnapshotFuzzDefine(instance, 503);
  auto* root = static_cast<GroupDefinition*>(BlockDefinition_Create(kBlockType_Group));
  Array_ReserveInt(root->children, 3);
  for (int32_t c : {501, 502, 503}) Array_Append(root->children, c);
  SnapshotFuzzDefine(root, 500);
}

void SnapshotFuzzDeliver(const uint8_t* payload, uint32_t length) {
  std::vector<uint8_t> copy(payload, payload + length);  // the handler may not read past it
  NetMessage m{};
  m.destination = kNetDestLocalObject;
  m.target = kSnapshotFuzzGuid;
  m.type = 153;
  m.subtype = uint16_t(kContainerClassId);
  m.payload = copy.empty() ? nullptr : copy.data();
  m.payloadLength = uint16_t(copy.size());
  m.time = 1.0f;
  m.sender = 1;  // the host
  Entity_SendMessage(&m);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (SnapshotFuzzSetUp(), true);
  (void)ready;
  if (size < 1 || size > 0xFFFFu) return 0;
  if (data[0] & 1) {
    ContainerFullState start;
    start.definitionId = 500;
    start.states = {kStateOn};
    start.savedValueCount = 4;
    const std::vector<uint8_t> full = ContainerMessageWriter_FullState(start);
    SnapshotFuzzDeliver(full.data(), uint32_t(full.size()));
  }
  SnapshotFuzzDeliver(data + 1, uint32_t(size - 1));
  while (ContainerObject* o = ContainerObjectTable_Find(kSnapshotFuzzGuid, false)) delete o;
  *PendingDestroy_Get() = PendingDestroyList{};
  EntitySet_Clear(EntitySets_Runtime());
  Delivery_ResetLevel();
  ContainerRuntime_Reset();
  return 0;
}
