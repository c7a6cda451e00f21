// The game's markup nodes and volumes: the oriented node (class 32771) with
// six designer words, and the markup volume (class 32795), a compound
// volume whose two blueprint flags reach the characters standing in it.
//
//   MarkupVolume* v = MarkupVolume_FindContaining(position, current);
//   bool flags[2] = {v && v->flag1, v && v->flag2};
#pragma once
#include <cstdint>

#include "entity/engine_classes/nodes/oriented_node.h"
#include "foundation/math/vec.h"

class Volume;
struct EntitySet;

constexpr uint16_t kCorvaneOrientedNodeClassId = 32771;
constexpr const char* kCorvaneOrientedNodeClassName = "CORVANE_ENTITYCLASS_ORIENTEDNODE";
constexpr uint32_t kCorvaneOrientedNodeVersion = 2;
constexpr uint16_t kMarkupVolumeClassId = 32795;
constexpr const char* kMarkupVolumeClassName = "CORVANE_ENTITYCLASS_MARKUPVOLUME";
constexpr uint32_t kMarkupVolumeVersion = 1;
constexpr uint32_t kMarkupVolumeFlag1Key = 0x18321BFDu;
constexpr uint32_t kMarkupVolumeFlag2Key = 0xF8077D64u;

class CorvaneOrientedNode : public OrientedNode {
 public:
  explicit CorvaneOrientedNode(EntityGuid guid);
  ~CorvaneOrientedNode() override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;

  int32_t settingA = 1;
  int32_t settingB = 1;
  float settingC = 10.0f;
  float settingD = 5.0f;
  int32_t settingE = 0;
  uint32_t flagWord = 0;
};

class MarkupVolume : public Entity {
 public:
  explicit MarkupVolume(EntityGuid guid);
  ~MarkupVolume() override;
  bool IsA(uint32_t cls) override { return cls == kMarkupVolumeClassId; }
  // ReapplyEnabled: the active bit, then the blueprint flags again.
  void InitialiseState() override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  virtual bool ContainsPoint(const Vec3& point);

  Volume* volume = nullptr;  // owned
  int32_t setting = 0;
  float position[3] = {0, 0, 0};
  bool flag1 = false;
  bool flag2 = false;
};

Entity* CorvaneOrientedNode_Create(EntityGuid guid);
Entity* MarkupVolume_Create(EntityGuid guid);
EntitySet* MarkupVolumeRegistry();
MarkupVolume* MarkupVolume_FindById(EntityGuid guid);
// Flag 1 and flag 2 from the entity's blueprint (false without one).
void MarkupVolume_ReadFlags(MarkupVolume* v);
// The active bit again, then the flags, so a changed blueprint takes effect.
void MarkupVolume_ReapplyEnabled(MarkupVolume* v);
bool MarkupVolume_ContainsPoint(MarkupVolume* v, const Vec3& point);
// The preferred volume while it still holds the point, else the first in
// registry order that does; null when none does.
MarkupVolume* MarkupVolume_FindContaining(const Vec3& point, EntityGuid preferredGuid);
