// Feeds a container object lists of messages with arbitrary types, payloads
// and senders (the host, this machine or a stranger) after a full state from
// the host has made it: every refused payload must leave it whole.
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

constexpr EntityGuid kFuzzGuid = 4321;
constexpr uint16_t kFuzzTypes[] = {104, 152, 153, 184, 195, 196, 197, 198, 199, 200, 211};
constexpr uint32_t kFuzzSenders[] = {1, kNetMachineLocal, 7};

void FuzzDefine(BlockDefinition* d, uint32_t id) {
  d->id = id;
  if (!BlockDefinitionTable_Register(d)) delete d;
}

void FuzzSetUp() {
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
  FuzzDefine(body, 501);
  FuzzDefine(BlockDefinition_Create(kBlockType_Group), 502);
  auto* instance = static_cast<InstanceDefinition*>(BlockDefinition_Create(kBlockType_Instance));
  instance->referencedId = 501;
  FuzzDefine(instance, 503);
  auto* root = static_cast<GroupDefinition*>(BlockDefinition_Create(kBlockType_Group));
  Array_ReserveInt(root->children, 3);
  for (int32_t c : {501, 502, 503}) Array_Append(root->children, c);
  FuzzDefine(root, 500);
}

void FuzzDeliver(uint16_t type, uint32_t sender, const uint8_t* payload, uint32_t length) {
  std::vector<uint8_t> copy(payload, payload + length);  // the handler may not read past it
  NetMessage m{};
  m.destination = kNetDestLocalObject;
  m.target = kFuzzGuid;
  m.type = type;
  m.subtype = uint16_t(kContainerClassId);
  m.payload = copy.empty() ? nullptr : copy.data();
  m.payloadLength = uint16_t(copy.size());
  m.time = 1.0f;
  m.sender = sender;
  Entity_SendMessage(&m);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (FuzzSetUp(), true);
  (void)ready;
  if (size > (1u << 16)) return 0;
  ContainerFullState start;
  start.definitionId = 500;
  start.states = {kStateOn};
  start.savedValueCount = 4;
  const std::vector<uint8_t> full = ContainerMessageWriter_FullState(start);
  FuzzDeliver(153, 1, full.data(), uint32_t(full.size()));
  size_t at = 0;
  while (at + 4 <= size) {
    const uint8_t typeByte = data[at], senderByte = data[at + 1];
    uint32_t length = uint32_t(data[at + 2]) | uint32_t(data[at + 3]) << 8;
    at += 4;
    if (length > size - at) length = uint32_t(size - at);
    // Most types are the object's own; the rest go to the runtime base.
    const uint16_t type = typeByte < 200 ? kFuzzTypes[typeByte % 11] : uint16_t(typeByte);
    FuzzDeliver(type, kFuzzSenders[senderByte % 3], data + at, length);
    at += length;
  }
  // The object goes whatever the messages asked of it.
  while (ContainerObject* o = ContainerObjectTable_Find(kFuzzGuid, false)) delete o;
  *PendingDestroy_Get() = PendingDestroyList{};
  EntitySet_Clear(EntitySets_Runtime());
  Delivery_ResetLevel();
  ContainerRuntime_Reset();
  return 0;
}
