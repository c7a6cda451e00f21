// AnchorPoint (class 32782): a placed node that ties AI soldiers to an area,
// a sphere around the node or a compound volume. It keeps the characters
// that use it, hands them its GUID when it becomes active and takes it back
// from those still on it when it becomes inactive.
//
//   if (Entity* e = AnchorPointRegistry_Find(id))
//     inside = static_cast<AnchorPoint*>(static_cast<Node*>(e))->ContainsPoint(p);
#pragma once
#include <cstdint>

#include "entity/engine_classes/nodes/node.h"
#include "foundation/math/vec.h"

class Volume;

constexpr uint16_t kAnchorPointClassId = 32782;
constexpr const char* kAnchorPointClassName = "CORVANE_ENTITYCLASS_ANCHORPOINT";
constexpr uint32_t kAnchorPointVersion = 100;
constexpr uint32_t kAnchorPointPropExposed = 0x8BAFF477u;

struct AnchorUser {
  AnchorUser* prev;
  AnchorUser* next;
  uint32_t* guid;  // a cell of its own
};

class AnchorPoint : public Node {
 public:
  explicit AnchorPoint(EntityGuid guid);
  ~AnchorPoint() override;

  // Only the host drives anchor points (level scripts); a message from
  // another machine is dropped.
  bool HandleMessage(NetMessage* message) override;
  bool GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) override;
  void OnActivated() override;    // AnchorPoint_Activate
  void OnDeactivated() override;  // AnchorPoint_Deactivate
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  virtual bool ContainsPoint(const Vec3& point);

  Volume* volume = nullptr;
  int32_t mode = 0;
  uint8_t useVolume = 0;
  uint8_t exposedFlag = 1;
  float radius = 10.0f;
  AnchorUser* usersHead = nullptr;
  AnchorUser* usersTail = nullptr;
  uint32_t userCount = 0;
  bool registered = false;
};

Entity* AnchorPoint_Create(EntityGuid guid);
// Appends a GUID unless it is already in the list.
void AnchorPoint_AddUser(AnchorPoint* anchor, uint32_t guid);
// Removes the first entry of the GUID; nothing when it is absent.
void AnchorPoint_RemoveUser(AnchorPoint* anchor, uint32_t guid);
void AnchorPoint_ClearUsers(AnchorPoint* anchor);
bool AnchorPoint_ContainsPoint(AnchorPoint* anchor, const Vec3& point);
AnchorPoint* AnchorPoint_Find(uint32_t guid);
