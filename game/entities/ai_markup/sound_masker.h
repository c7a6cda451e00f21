// The sound masker (class 32788): an area (a sphere around the node, or a
// compound volume plus that sphere) in which stimuli of chosen kinds are
// masked from the AI. A masker may follow a placed object, taking its
// position at every update.
//
//   if (SoundMasker_IsMasked(position, kind)) return;  // nobody hears it
#pragma once
#include <cstdint>

#include "entity/engine_classes/nodes/node.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/math/vec.h"

class Volume;
struct EntitySet;

constexpr uint16_t kSoundMaskerClassId = 32788;
constexpr const char* kSoundMaskerClassName = "CORVANE_ENTITYCLASS_SOUNDMASKER";
constexpr uint32_t kSoundMaskerVersion = 0;
// maskBits bit 0: every kind.
constexpr uint32_t kSoundMaskAll = 0x1u;

class SoundMasker : public Node {
 public:
  explicit SoundMasker(EntityGuid guid);
  ~SoundMasker() override;
  void Update() override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  // The node's area test.
  virtual bool VolumeContains(const Vec3& point);

  Volume* volume = nullptr;  // owned
  int32_t mode = 0;
  bool useVolume = false;
  float radius = 1.0f;
  uint32_t follow = kEntityGuidNone;
  uint32_t maskBits = 0;
};

Entity* SoundMasker_Create(EntityGuid guid);
EntitySet* SoundMaskerRegistry();
void SoundMasker_Update(SoundMasker* m);
bool SoundMasker_VolumeContains(SoundMasker* m, const Vec3& point);
bool SoundMasker_MasksKind(const SoundMasker* m, uint32_t kind);
// Whether a running masker covers the point and masks the kind.
bool SoundMasker_IsMasked(const Vec3& point, uint32_t kind);
