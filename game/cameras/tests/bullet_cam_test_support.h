// Shared by the bullet-camera tests: path points along the z axis, small
// attribute sets built in memory and a written world of square walls.
#pragma once
#include <cstdint>

#include <vector>

#include "foundation/streams/attrib_set.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/name_hash.h"
#include "game/cameras/bulletcam/bullet_cam_path.h"
#include "physics/world/world_collision.h"
#include "resources/chunk_dispatcher.h"
#include "tools/world_collision_writer.h"

// A path point of a kind at a place, flying along +z; guid is the point's
// entity word, extra its further flags, part its part count.
inline BulletPathEvent BulletCamTest_Point(uint32_t kind, const Vec3& at, uint32_t guid = 0, uint32_t extra = 0,
                                           uint32_t part = 5) {
  BulletPathEvent e;
  BulletPathEvent_Construct(&e);
  e.position = at;
  e.direction = Vec3{0, 0, 1};
  BulletPathEvent_SetKind(&e, kind, part);
  e.flags |= extra;
  e.word = guid;
  return e;
}

// An attribute set filled entry by entry (keys as hashes or as names).
struct BulletCamTestSet {
  AttribSet set;
  BulletCamTestSet() { AttribSet_Reserve(&set, 24); }
  BulletCamTestSet& F(uint32_t key, float v) {
    AttribEntry e{};
    e.key = key;
    AttribValue_SetFloat(&e.value, v);
    AttribSet_AddEntry(&set, &e);
    return *this;
  }
  BulletCamTestSet& F(const char* name, float v) { return F(NameHash_Compute(name), v); }
  BulletCamTestSet& I(uint32_t key, int32_t v) {
    AttribEntry e{};
    e.key = key;
    AttribValue_SetInt(&e.value, v);
    AttribSet_AddEntry(&set, &e);
    return *this;
  }
  BulletCamTestSet& B(uint32_t key, bool v) {
    AttribEntry e{};
    e.key = key;
    AttribValue_SetBool(&e.value, v);
    AttribSet_AddEntry(&set, &e);
    return *this;
  }
  BulletCamTestSet& H(uint32_t key, uint32_t v) {
    AttribEntry e{};
    e.key = key;
    AttribValue_SetHash(&e.value, v);
    AttribSet_AddEntry(&set, &e);
    return *this;
  }
  BulletCamTestSet& H(const char* name, uint32_t v) { return H(NameHash_Compute(name), v); }
};

// A square wall of half size h facing -z and +z (two one-sided faces) at z,
// centred on (x, y).
struct BulletCamTestWall {
  float x, y, z, h;
};

inline void BulletCamTest_Face(PhenWriterLevel* level, const BulletCamTestWall& w, bool towardMinusZ) {
  const uint32_t v = uint32_t(level->vertices.size());
  level->vertices.push_back(Vec3{w.x - w.h, w.y + w.h, w.z});
  level->vertices.push_back(Vec3{w.x + w.h, w.y + w.h, w.z});
  level->vertices.push_back(Vec3{w.x + w.h, w.y - w.h, w.z});
  level->vertices.push_back(Vec3{w.x - w.h, w.y - w.h, w.z});
  PhenWriterRecord r;
  if (towardMinusZ) r.a = v, r.b = v + 1, r.c = v + 2, r.d = v + 3;
  else r.a = v, r.b = v + 3, r.c = v + 2, r.d = v + 1;
  level->records.push_back(r);
}

// Installs the world collision of a written level (BulletCamTest_FreeWorld
// at the end).
inline bool BulletCamTest_LoadWorld(const PhenWriterLevel& level) {
  WorldCollision_Free();
  ChunkDispatcher_Reset();
  if (!WorldCollision_Install()) return false;
  const std::vector<uint8_t> file = PhenWriter_File(level);
  MemReadStream s(file.data(), uint32_t(file.size()));
  if (!ChunkReader_ReadFileHeader(&s)) return false;
  for (int guard = 0; Chunk_Dispatch(&s, -1) && guard < 100; ++guard) {
  }
  return true;
}

inline bool BulletCamTest_World(const std::vector<BulletCamTestWall>& walls) {
  PhenWriterLevel level;
  for (const BulletCamTestWall& w : walls) {
    BulletCamTest_Face(&level, w, true);
    BulletCamTest_Face(&level, w, false);
  }
  return BulletCamTest_LoadWorld(level);
}

inline void BulletCamTest_FreeWorld() {
  WorldCollision_Free();
  ChunkDispatcher_Reset();
}
