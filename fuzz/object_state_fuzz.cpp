// Feeds replicated object states (message 152) to a game object that can
// attach to a parent object: the first byte picks the sender and the
// object flags, the rest is cut into records of 80 bytes (the last one may
// be short) applied at rising times.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "entity/core/entity_core.h"
#include "entity/objects/game_object.h"
#include "entity/objects/services/object_model.h"
#include "network/base/net_message.h"

namespace {
class ObjectStateFuzzMesh : public ObjectModel {
 public:
  ObjectStateFuzzMesh() : ObjectModel(1) { partMaskCount = 8; }
  bool FindBoneByHash(uint32_t hash, Matrix3* r, Vec3* p, uint32_t, int32_t) override {
    if (hash != 0xB0A0u) return false;
    *r = rotation;
    *p = position;
    return true;
  }
};

class ObjectStateFuzzObject : public ReplicatedGameObject {
 public:
  ObjectStateFuzzObject(EntityGuid id) : EntityCore(3002, id), GameObject(id), ReplicatedGameObject(id) {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 16)) return 0;
  auto* parent = new ObjectStateFuzzObject(900);
  parent->renderModel.modelInstance = new ObjectStateFuzzMesh();
  auto* object = new ObjectStateFuzzObject(901);
  if (data[0] & 1) object->renderModel.modelInstance = new ObjectStateFuzzMesh();
  if (data[0] & 2) object->objectFlags |= kGameObjIgnoreNetRender;
  float time = 0.0f;
  for (size_t at = 1; at < size; at += kGameObjNetStateBytes) {
    const size_t n = size - at < kGameObjNetStateBytes ? size - at : kGameObjNetStateBytes;
    uint8_t record[kGameObjNetStateBytes];
    std::memcpy(record, data + at, n);
    NetMessage m{};
    m.type = 152;
    m.payload = record;
    m.payloadLength = uint16_t(n);
    m.time = (time += 0.5f);
    m.sender = kNetMachineLocal;
    object->HandleMessage(&m);
    object->SyncModel();
    object->Update();
  }
  if (data[0] & 4) {
    delete parent;
    parent = nullptr;
  }
  GameObject_OnDestroyNotice(object);
  delete object;
  delete parent;
  return 0;
}
