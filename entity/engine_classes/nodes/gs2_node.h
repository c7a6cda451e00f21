// GS2 nodes (class 80) are the AI's script points: characters attach to a
// node, the node may carry a behaviour tree of its own that sees its
// messages first, and it passes selected messages on to the characters
// attached to it (newest first). A GS2 attractor (class 82) is a GS2 node
// that, while active, looks for a suitable object near it and invites it
// with message 193 (194 releases it); its en-route tree is what the invited
// character runs on its way.
//
//   GS2Node* n = GS2Node_FindById(guid);     // attractors too
//   if (n && n->IsAvailable()) GS2Node_Attach(n, actorGuid);
#pragma once
#include <cstdint>

#include "entity/engine_classes/nodes/oriented_node.h"
#include "foundation/containers/list.h"

class BTDefNode;
class PhysicalObject;

constexpr uint16_t kGS2NodeClassId = 80;
constexpr uint16_t kGS2AttractorClassId = 82;
constexpr uint32_t kGS2NodeVersion = 10;
constexpr uint32_t kGS2AttractorVersion = 5;

constexpr uint32_t kGS2FlagWeighted = 0x8u;
constexpr uint32_t kGS2FlagCountMask = 0xFF0u;  // must be 0 for the node to be available
constexpr uint32_t kGS2FlagTree = 0x2000u;
constexpr uint32_t kGS2FlagArrivalRadius = 0x4000u;

constexpr uint16_t kGS2MessageLinkWeights = 102;
constexpr uint16_t kGS2MessageAttract = 193;
constexpr uint16_t kGS2MessageRelease = 194;
constexpr uint16_t kGS2EventAttached = 11;
// The first attached GUID (an entity reference {GUID, 2}).
constexpr uint32_t kGS2PropFirstAttached = 0x171B2721u;
// The blueprint of version-8 GS2 nodes.
constexpr uint32_t kGS2NodeOldBlueprint = 0xCE7C09B1u;

class GS2Node : public OrientedNode {
 public:
  GS2Node(EntityGuid guid, uint16_t classId = kGS2NodeClassId);
  ~GS2Node() override;
  bool HandleMessage(NetMessage* message) override;
  bool IsA(uint32_t cls) override { return cls == kGS2NodeClassId || OrientedNode::IsA(cls); }
  bool GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool IsAvailable() override;

  uint32_t gs2Flags = 1;
  float* linkWeights = nullptr;  // LinkCount() weights, owned
  List attached;                 // GUIDs, newest first
  uint32_t treeId = 0;
  uint16_t scriptIndex = 0xFFFF;
  uint32_t extra = 0;            // the arrival radius (f32 bits) when bit 14 is set
};

class GS2Attractor : public GS2Node {
 public:
  GS2Attractor(EntityGuid guid, uint16_t classId = kGS2AttractorClassId);
  ~GS2Attractor() override;
  bool HandleMessage(NetMessage* message) override;
  void Update() override;
  bool IsA(uint32_t cls) override { return cls == kGS2AttractorClassId || GS2Node::IsA(cls); }
  void OnActivated() override;
  void OnDeactivated() override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;

  virtual void Search();
  virtual void Release();
  virtual void Attract(PhysicalObject* object);

  uint32_t searchCounter = 0;
  float searchTimer = 0.0f;
  float radius = 0.0f;  // 0: unlimited
  uint32_t sortMode = 0;
  uint32_t filterMode = 0;
  EntityGuid targetGuid = kEntityGuidNone;
  uint32_t keyA = 0;
  uint32_t keyB = 0;
  EntityGuid currentTarget = kEntityGuidNone;
  uint32_t routeTreeId = 0;
  bool hasRouteTree = false;
};

Entity* GS2Node_Create(EntityGuid guid);
Entity* GS2Attractor_Create(EntityGuid guid);
GS2Node* GS2Node_FindById(EntityGuid guid);
GS2Attractor* GS2Attractor_FindById(EntityGuid guid);
// Occupied, the GUID at the front of the attached list, event 11.
void GS2Node_Attach(GS2Node* node, EntityGuid guid);
// The node's registered tree (null: no tree bit, or not registered).
BTDefNode* GS2Node_GetTree(GS2Node* node);

// ---- what the GS2 classes share: their trees and their attached lists.
// The id of a tree named prefix + GUID + suffix: its name hash, raised by 1
// while the registry holds the id.
uint32_t GS2Tree_ChooseId(const char* prefix, EntityGuid guid, const char* suffix);
// Reads a definition record and registers it under a chosen id; false (the
// record gone, *treeId 0) when reading or adding fails.
bool GS2Tree_Read(ChunkReader* reader, const char* prefix, EntityGuid guid, const char* suffix, uint32_t* treeId);
// The older nested form: a tree frame that, read whole, is registered.
bool GS2Tree_ReadNested(ChunkReader* reader, const char* prefix, EntityGuid guid, const char* suffix,
                        uint32_t* treeId);
// The registered definition block (an empty one when the registry lacks it).
void GS2Tree_Write(ChunkWriter* writer, uint32_t treeId);
BTDefNode* GS2Tree_Root(uint32_t treeId);
// Copies of the message to every GUID of the list (flag bit 1, `from` as
// target), over a snapshot taken before the first is routed.
void GS2_ForwardToAttached(List* attached, const NetMessage* message, EntityGuid from);
void GS2_ForwardTo(EntityGuid to, const NetMessage* message, EntityGuid from);
// Attached GUIDs: count and GUIDs, head first; reading appends (PushBack),
// a count above what the bytes left can hold is cut.
void GS2_SaveAttached(ChunkWriter* writer, List* attached);
void GS2_LoadAttached(ChunkReader* reader, List* attached, EntityGuid owner);
// The property answer {tail GUID or 999, 2}.
void GS2_FirstAttachedProperty(List* attached, VariantPtr* out);
