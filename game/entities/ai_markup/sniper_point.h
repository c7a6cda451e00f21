// The sniper point (class 32777): an oriented node where an AI marksman may
// take position. When it loads it analyses, for each of three stances and
// eight horizontal sectors, in which directions the view is clear; the
// marksman's tasks then ask whether a character can be seen from a stance,
// the sector of a direction, a random aim direction inside a sector and a
// new sector to look into.
//
//   SniperPoint* p = SniperPoint_FindById(guid);
//   uint32_t sector, stance;
//   if (p && SniperPoint_CanSeeCharacter(p, target, shooterGuid, &sector, &stance)) ...
#pragma once
#include <cstdint>

#include "entity/engine_classes/nodes/oriented_node.h"
#include "foundation/math/vec.h"

class Character;

constexpr uint16_t kSniperPointClassId = 32777;
constexpr const char* kSniperPointClassName = "CORVANE_ENTITYCLASS_SNIPERPOINT";
constexpr uint32_t kSniperPointVersion = 10;
constexpr uint32_t kSniperStances = 3;
constexpr uint32_t kSniperSectors = 8;
constexpr uint32_t kSniperLinkSlots = 10;
constexpr uint32_t kSniperSectorNone = 8;
constexpr float kSniperRayLength = 15.0f;
// Edges closer than 10 degrees leave no sector.
constexpr float kSniperNarrowestDot = 0.9848077f;
constexpr uint32_t kSniperPropPosture = 0x333ABD65u;
constexpr uint32_t kSniperPostureEnum = 0x3E341F83u;

struct SniperPointSector {
  int32_t index = 0;
  bool enabled = false;
  Vec3 edgeA{0, 0, 1};
  Vec3 edgeB{0, 0, 1};
};

class SniperPoint : public OrientedNode {
 public:
  explicit SniperPoint(EntityGuid guid);
  ~SniperPoint() override;
  bool IsA(uint32_t cls) override { return cls == kSniperPointClassId || OrientedNode::IsA(cls); }
  bool GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;

  uint32_t counterA = 0;
  int32_t counterB = 0;
  float baseScore = 20.0f;
  float penaltyPercent = 0.0f;
  bool restrictDirections = false;
  bool directionBlocked[kSniperSectors] = {};
  bool stanceDisabled[kSniperStances] = {};
  SniperPointSector sectors[kSniperStances][kSniperSectors];
  uint32_t links[kSniperLinkSlots] = {999, 999, 999, 999, 999, 999, 999, 999, 999, 999};
};

Entity* SniperPoint_Create(EntityGuid guid);
SniperPoint* SniperPoint_FindById(EntityGuid guid);
// The view point's drop below the node of a stance (y reduced by it) and
// the posture type the marksman takes for it; 0 past the last stance.
float SniperPoint_StanceOffset(uint32_t stance);
uint32_t SniperPoint_StancePosture(uint32_t stance);
Vec3 SniperPoint_ViewPoint(const SniperPoint* p, uint32_t stance);

void SniperPoint_ResetSectors(SniperPoint* p, uint32_t stance, bool stanceAllowed);
void SniperPoint_AnalyseStance(SniperPoint* p, uint32_t stance, const Vec3& position);
bool SniperPoint_TryEdgeRotation(SniperPoint* p, uint32_t stance, float degrees, Vec3* edge);
// The sector test: enabled and dot(A, d) > dot(A, B).
bool SniperPoint_SectorHolds(const SniperPointSector& s, const Vec3& d);

bool SniperPoint_CanSeeCharacter(SniperPoint* p, Character* c, uint32_t ignoreGuid, uint32_t* sector,
                                 uint32_t* stance);
uint32_t SniperPoint_SectorTowards(const SniperPoint* p, uint32_t stance, const Vec3& target);
bool SniperPoint_SectorForDirection(const SniperPoint* p, uint32_t stance, const Vec3& direction, uint32_t* sector);
bool SniperPoint_RandomDirectionInSector(const SniperPoint* p, uint32_t stance, uint32_t sector, Vec3* direction);
uint32_t SniperPoint_ChooseAimSector(const SniperPoint* p, uint32_t stance, const Vec3& facing);
// The first stance (2, 1, 0) with a sector holding the node's facing; 3 none.
uint32_t SniperPoint_FacingStance(const SniperPoint* p);

// The console trace of each stance's enabled sectors as points load
// (the console variable "Entities.TraceSniperPoints" over this flag).
bool* SniperPoint_TraceFlag();
void SniperPoint_TraceSectors(const SniperPoint* p);
