/*
 * Works out, per stance, which of eight 45-degree sectors around a node have a clear view, and
 * answers a marksman's questions from that table. Load reads the settings and then casts rays
 * along the sector edges, so the table reflects what stood around the node at that moment; the
 * queries do not recompute it. Of these, only SniperPoint_CanSeeCharacter casts a fresh ray,
 * towards its target. Searches over stances run from 2 down to 0, and 8 stands for no sector.
 */
#include "game/entities/ai_markup/sniper_point.h"

#include <cmath>
#include <new>

#include "app/console.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/variant.h"
#include "foundation/time/random.h"
#include "game/characters/character/character.h"
#include "game/entities/base/entity_registries.h"
#include "physics/geometry/ray_query.h"
#include "physics/queries/ray_cast.h"

namespace {
// Subtracted from the node's y: a node at y 10 views from 8.4, 8.7 and 9.5.
constexpr float kStanceOffset[kSniperStances] = {1.6f, 1.3f, 0.5f};
constexpr uint32_t kStancePosture[kSniperStances] = {2, 0, 1};
constexpr float kDiagonal = 0.70710677f;
// The eight directions at i x 45 degrees from +z towards +x.
constexpr Vec3 kResetEdge[kSniperSectors + 1] = {{0, 0, 1},         {kDiagonal, 0, kDiagonal}, {1, 0, 0},
                                                 {kDiagonal, 0, -kDiagonal}, {0, 0, -1},
                                                 {-kDiagonal, 0, -kDiagonal}, {-1, 0, 0},
                                                 {-kDiagonal, 0, kDiagonal}, {0, 0, 1}};
// One stored sector: 4 bytes of index, 12 for each edge and 1 for the flag. It has to follow any
// change to SniperReadSector.
constexpr uint32_t kSectorRecordBytes = 29;
bool g_trace = false;

RayHit SniperCast(const Vec3& origin, const Vec3& direction, float length, uint32_t ignoreGuid) {
  RayQuery q{};
  q.origin = origin;
  q.direction = direction;
  q.maxDistance = length;
  q.ignoreGuid = ignoreGuid;
  q.flags = 1;
  q.excludeMask = 8;
  q.includeMask = -1;
  RayHit hit;
  RayHit_Reset(&hit, q);
  RayQuery_Cast(q, &hit);
  return hit;
}

bool SniperBlocked(const RayHit& hit) { return hit.worldHit || hit.ownerGuid != 0; }

Vec3 SniperHorizontal(const Vec3& v) {
  Vec3 d{v.x, 0.0f, v.z};
  Vec3_Normalize(&d);
  return d;
}

uint32_t SniperFirstSector(const SniperPoint* p, uint32_t stance, const Vec3& d) {
  if (stance >= kSniperStances) return kSniperSectorNone;
  // The tests can overlap: with full sectors, a direction at 30 degrees passes both sector 0 and
  // sector 1, and the lowest index wins.
  for (uint32_t i = 0; i < kSniperSectors; ++i)
    if (SniperPoint_SectorHolds(p->sectors[stance][i], d)) return i;
  return kSniperSectorNone;
}

// Reading an edge through its x member relies on x, y and z lying next to each other.
void SniperReadSector(ChunkReader* r, SniperPointSector* s) {
  ChunkReader_ReadI32(r, &s->index);
  ChunkReader_ReadVec3(r, &s->edgeA.x);
  ChunkReader_ReadVec3(r, &s->edgeB.x);
  ChunkReader_ReadBool(r, &s->enabled);
}

void SniperWriteSector(ChunkWriter* w, const SniperPointSector& s) {
  ChunkWriter_WriteI32(w, s.index);
  ChunkWriter_WriteVec3(w, &s.edgeA.x);
  ChunkWriter_WriteVec3(w, &s.edgeB.x);
  ChunkWriter_WriteU8(w, s.enabled ? 1 : 0);
}
}  // namespace

SniperPoint::SniperPoint(EntityGuid id) : OrientedNode(id, kSniperPointClassId) {
  for (uint32_t s = 0; s < kSniperStances; ++s) SniperPoint_ResetSectors(this, s, true);
  EntityRegistry_Add(SniperPointRegistry(), this);
}

SniperPoint::~SniperPoint() { EntityRegistry_Remove(SniperPointRegistry(), this); }

Entity* SniperPoint_Create(EntityGuid guid) { return new (std::nothrow) SniperPoint(guid); }

SniperPoint* SniperPoint_FindById(EntityGuid guid) {
  Entity* e = SniperPointRegistry_Find(guid);
  return e && e->IsA(kSniperPointClassId) ? static_cast<SniperPoint*>(e) : nullptr;
}

float SniperPoint_StanceOffset(uint32_t stance) { return stance < kSniperStances ? kStanceOffset[stance] : 0.0f; }
uint32_t SniperPoint_StancePosture(uint32_t stance) { return stance < kSniperStances ? kStancePosture[stance] : 0; }

Vec3 SniperPoint_ViewPoint(const SniperPoint* p, uint32_t stance) {
  return Vec3{p->position[0], p->position[1] - SniperPoint_StanceOffset(stance), p->position[2]};
}

// Compares angles measured from edge A, for unit vectors. The comparison is strict, so a direction
// exactly on B fails here; with full sectors it is then the A edge of the next one.
bool SniperPoint_SectorHolds(const SniperPointSector& s, const Vec3& d) {
  return s.enabled && Vec3_Dot(s.edgeA, d) > Vec3_Dot(s.edgeA, s.edgeB);
}

// ---- load and save

void SniperPoint::Load(ChunkReader* r) {
  // Each block is present from a certain version on, so the reads must keep this order. A failed
  // size check clears intact, and the blocks after it are skipped because their place in the
  // stream is no longer known.
  uint32_t version = 0;
  ChunkReader_ReadU32(r, &version);
  OrientedNode_LoadBlock(this, r);
  if (version >= 3) ChunkReader_ReadF32(r, &penaltyPercent);
  if (version >= 8) ChunkReader_ReadF32(r, &baseScore);
  // Version 8 stores a score that has to be read past, but 20 replaces it as in older data.
  if (version < 9) baseScore = 20.0f;
  bool intact = true;
  // Versions from 5 on hold 24 records, version 4 only the 8 of stance 0. The check divides the
  // bytes left by the record size: 24 records need 696 bytes, while 100 bytes left hold only 3.
  const uint32_t sectorCount = version >= 5 ? kSniperStances * kSniperSectors : version == 4 ? kSniperSectors : 0;
  if (sectorCount > ChunkReader_BytesLeft(r) / kSectorRecordBytes) {
    Console_PrintfNarrow("Sniper point %u: %u sector records past the end of its data", guid, sectorCount);
    intact = false;
  } else {
    for (uint32_t i = 0; i < sectorCount; ++i) SniperReadSector(r, &sectors[i / kSniperSectors][i % kSniperSectors]);
  }
  if (intact && version >= 6) {
    ChunkReader_ReadBool(r, &restrictDirections);
    for (bool& b : directionBlocked) ChunkReader_ReadBool(r, &b);
  }
  if (intact && version >= 7) {
    uint32_t count = 0;
    ChunkReader_ReadU32(r, &count);
    if (count > ChunkReader_BytesLeft(r) / 4) {
      // A count beyond the data (or a negative one) reads nothing further.
      Console_PrintfNarrow("Sniper point %u: %u links past the end of its data", guid, count);
      intact = false;
    } else {
      for (uint32_t& l : links) l = kEntityGuidNone;
      uint32_t kept = 0;
      // The loop reads all stored links, even those with no free slot, so that the stance flags
      // after them are read from the right place. Empty links are dropped, which packs the rest to
      // the front.
      for (uint32_t i = 0; i < count; ++i) {
        uint32_t link = kEntityGuidNone;
        ChunkReader_ReadU32(r, &link);
        if (link != kEntityGuidNone && kept < kSniperLinkSlots) links[kept++] = link;
      }
    }
  }
  if (intact && version >= 10)
    for (bool& b : stanceDisabled) ChunkReader_ReadBool(r, &b);
  const Vec3 at{position[0], position[1], position[2]};
  // Has to follow the reads, since it uses the direction and stance switches. It resets the
  // sectors first, so the records loaded above are replaced.
  for (uint32_t s = 0; s < kSniperStances; ++s) SniperPoint_AnalyseStance(this, s, at);
  SetOccupied(false);
  if (g_trace) SniperPoint_TraceSectors(this);
}

void SniperPoint::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kSniperPointVersion);
  OrientedNode_SaveBlock(this, w);
  ChunkWriter_WriteF32(w, penaltyPercent);
  ChunkWriter_WriteF32(w, baseScore);
  for (uint32_t s = 0; s < kSniperStances; ++s)
    for (uint32_t i = 0; i < kSniperSectors; ++i) SniperWriteSector(w, sectors[s][i]);
  ChunkWriter_WriteU8(w, restrictDirections ? 1 : 0);
  for (bool b : directionBlocked) ChunkWriter_WriteU8(w, b ? 1 : 0);
  // All ten slots are written, empty ones included, so the count is constant.
  ChunkWriter_WriteU32(w, kSniperLinkSlots);
  for (uint32_t l : links) ChunkWriter_WriteU32(w, l);
  for (bool b : stanceDisabled) ChunkWriter_WriteU8(w, b ? 1 : 0);
}

// ---- the sector analysis

void SniperPoint_ResetSectors(SniperPoint* p, uint32_t stance, bool stanceAllowed) {
  if (stance >= kSniperStances) return;
  for (uint32_t i = 0; i < kSniperSectors; ++i) {
    SniperPointSector& s = p->sectors[stance][i];
    s.index = int32_t(i);
    s.edgeA = kResetEdge[i];
    // The table has nine entries, the last equal to the first, so sector 7 closes the circle.
    s.edgeB = kResetEdge[i + 1];
    s.enabled = stanceAllowed && !(p->restrictDirections && p->directionBlocked[i]);
  }
}

bool SniperPoint_TryEdgeRotation(SniperPoint* p, uint32_t stance, float degrees, Vec3* edge) {
  const float t = degrees * 0.017453292f;
  const float c = std::cos(t), s = std::sin(t);
  // A positive angle turns from +x towards +z: (1, 0, 0) by 45 degrees becomes about (0.707, 0,
  // 0.707). The edge is written only on success, so a caller can try growing angles from the same
  // start.
  const Vec3 turned{edge->x * c - edge->z * s, edge->y, edge->z * c + edge->x * s};
  const RayHit hit = SniperCast(SniperPoint_ViewPoint(p, stance), turned, kSniperRayLength, 0);
  if (hit.worldHit) return false;
  *edge = turned;
  return true;
}

void SniperPoint_AnalyseStance(SniperPoint* p, uint32_t stance, const Vec3& position) {
  if (stance >= kSniperStances) return;
  SniperPoint_ResetSectors(p, stance, !p->stanceDisabled[stance]);
  // SniperPoint_TryEdgeRotation casts from the node's own position instead, so the two agree only
  // when the caller passes that position, as Load does.
  const Vec3 eye{position.x, position.y - kStanceOffset[stance], position.z};
  for (SniperPointSector& s : p->sectors[stance]) {
    if (!s.enabled) continue;
    const bool blockedA = SniperBlocked(SniperCast(eye, s.edgeA, kSniperRayLength, 0));
    const bool blockedB = SniperBlocked(SniperCast(eye, s.edgeB, kSniperRayLength, 0));
    if (!blockedA && !blockedB) continue;
    if (blockedA && blockedB) {
      s.enabled = false;
      continue;
    }
    // Turn the blocked edge towards the other one, 2 degrees at a time.
    Vec3* edge = blockedA ? &s.edgeA : &s.edgeB;
    // Sector angles grow from +z towards +x, against the rotation's sign, so A moves towards B
    // with a negative step.
    const float step = blockedA ? -2.0f : 2.0f;
    bool found = false;
    for (int k = 0; k <= 22 && !found; ++k) found = SniperPoint_TryEdgeRotation(p, stance, step * float(k), edge);
    // If an edge clears after 34 degrees, 11 of the 45 remain and the sector is kept; after 36
    // only 9 remain and it is dropped.
    if (!found || Vec3_Dot(s.edgeA, s.edgeB) > kSniperNarrowestDot) s.enabled = false;
  }
}

// ---- the marksman's queries

bool SniperPoint_CanSeeCharacter(SniperPoint* p, Character* c, uint32_t ignoreGuid, uint32_t* sector,
                                 uint32_t* stance) {
  if (!p || !c) return false;
  Vec3 eyes{0, 0, 0};
  Character_GetEyesPosition(c, &eyes, true);
  const Vec3 node{p->position[0], p->position[1], p->position[2]};
  // Both sides are squares, so the limit is 200 units.
  if (Vec3_LengthSq(Vec3_Sub(eyes, node)) > 40000.0f) return false;
  for (int s = int(kSniperStances) - 1; s >= 0; --s) {
    const uint32_t found = SniperPoint_SectorTowards(p, uint32_t(s), eyes);
    if (found == kSniperSectorNone) continue;
    const Vec3 from = SniperPoint_ViewPoint(p, uint32_t(s));
    Vec3 d = Vec3_Sub(eyes, from);
    const float length = Vec3_Normalize(&d);
    const RayHit hit = SniperCast(from, d, length, ignoreGuid == kEntityGuidNone ? 0 : ignoreGuid);
    // The ray has to hit the character itself; a wall, another entity or no hit moves on to the
    // next stance.
    if (!hit.worldHit && hit.ownerGuid == c->guid) {
      if (sector) *sector = found;
      if (stance) *stance = uint32_t(s);
      return true;
    }
  }
  return false;
}

uint32_t SniperPoint_SectorTowards(const SniperPoint* p, uint32_t stance, const Vec3& target) {
  const Vec3 d = SniperHorizontal(Vec3{target.x - p->position[0], 0.0f, target.z - p->position[2]});
  return SniperFirstSector(p, stance, d);
}

bool SniperPoint_SectorForDirection(const SniperPoint* p, uint32_t stance, const Vec3& direction, uint32_t* sector) {
  const uint32_t found = SniperFirstSector(p, stance, SniperHorizontal(direction));
  if (found == kSniperSectorNone) return false;
  if (sector) *sector = found;
  return true;
}

bool SniperPoint_RandomDirectionInSector(const SniperPoint* p, uint32_t stance, uint32_t sector, Vec3* direction) {
  if (stance >= kSniperStances || sector >= kSniperSectors) return false;
  const SniperPointSector& s = p->sectors[stance][sector];
  if (!s.enabled) return false;
  // The two edges are opposite corners of this box, since a sector stays within one quarter of the
  // circle, so a point in it lies between them. A full sector 0 spans x 0 to 0.707 and z 0.707 to
  // 1; two draws of 0.5 give about 22.5 degrees.
  const float x0 = std::fmin(s.edgeA.x, s.edgeB.x), x1 = std::fmax(s.edgeA.x, s.edgeB.x);
  const float z0 = std::fmin(s.edgeA.z, s.edgeB.z), z1 = std::fmax(s.edgeA.z, s.edgeB.z);
  const float x = x0 + (x1 - x0) * Random_Float01();
  const float z = z0 + (z1 - z0) * Random_Float01();
  Vec3 d{x, 0.0f, z};
  Vec3_Normalize(&d);
  if (direction) *direction = d;
  return true;
}

// Unlike the other direction queries, this one uses facing as given, so the caller has to pass a
// horizontal unit vector.
uint32_t SniperPoint_ChooseAimSector(const SniperPoint* p, uint32_t stance, const Vec3& facing) {
  if (stance >= kSniperStances) return kSniperSectorNone;
  uint32_t enabled[kSniperSectors];
  uint32_t count = 0;
  uint32_t current = kSniperSectorNone;
  for (uint32_t i = 0; i < kSniperSectors; ++i) {
    const SniperPointSector& s = p->sectors[stance][i];
    if (!s.enabled) continue;
    enabled[count++] = i;
    if (current == kSniperSectorNone && SniperPoint_SectorHolds(s, facing)) current = i;
  }
  // Returning here also keeps the modulo below from dividing by zero.
  if (count == 0) return kSniperSectorNone;
  if (count == 1) return enabled[0];
  const uint32_t pick = enabled[Random_Next() % count];
  const int32_t diff = int32_t(pick) - int32_t(current);
  // Only a pick within two sectors of the current one is taken: from 3, a pick of 5 is returned,
  // while a pick of 7 leaves it at 3.
  return diff >= -2 && diff <= 2 ? pick : current;
}

uint32_t SniperPoint_FacingStance(const SniperPoint* p) {
  const Vec3 d = SniperHorizontal(Matrix3_Column(OrientedNode_Matrix(p), 2));
  for (int s = int(kSniperStances) - 1; s >= 0; --s)
    if (SniperFirstSector(p, uint32_t(s), d) != kSniperSectorNone) return uint32_t(s);
  return kSniperStances;
}

bool SniperPoint::GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) {
  if (nameHash != kSniperPropPosture) return OrientedNode::GetProperty(nameHash, out, argument);
  const uint32_t stance = SniperPoint_FacingStance(this);
  // The same mapping as kStancePosture, except that 3, when no stance has a sector holding the
  // facing, gives 2.
  const int32_t posture = stance == 1 ? 0 : stance == 2 ? 1 : 2;
  VariantPtr_SetTaggedInt(out, posture, kSniperPostureEnum);
  return true;
}

// ---- the trace

bool* SniperPoint_TraceFlag() { return &g_trace; }

void SniperPoint_TraceSectors(const SniperPoint* p) {
  for (uint32_t s = 0; s < kSniperStances; ++s) {
    char line[kSniperSectors + 1];
    // With sectors 2 and 5 closed the line reads 01-34-67.
    for (uint32_t i = 0; i < kSniperSectors; ++i) line[i] = p->sectors[s][i].enabled ? char('0' + i) : '-';
    line[kSniperSectors] = 0;
    Console_PrintfNarrow("Sniper point %u stance %u: sectors %s", p->guid, s, line);
  }
}
