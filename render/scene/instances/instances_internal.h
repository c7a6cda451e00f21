// The instanced scenery's loaded data, shared by its reader and its
// per-frame code (not for other modules).
#pragma once
#include <vector>

#include "render/scene/instances/instances.h"

struct SceneryCollision {
  std::vector<uint16_t> flags;
  std::vector<SceneryTriangle> triangles;
  std::vector<Vec3> vertices;
  Bvh4 tree;
};

struct ScenerySet {
  std::vector<SceneryInstance> instances;
  Bvh4 tree;
};

struct InstancesData {
  ScenerySet sets[2];
  uint32_t setCount = 0;
  std::vector<SceneryType> types;
  std::vector<SceneryPart> parts;
  std::vector<SceneryCollision> collision;
};

// Reads the chunk body into `out` (empty on entry); false with a console
// line when anything does not fit. The caller frees `out` either way.
bool InstancesLoad_Read(ChunkReader* r, uint32_t version, InstancesData* out);
void InstancesData_Free(InstancesData* d);
