// The game's utility considerations, made by the game utility factory
// (AIUtilityGame_Create asks AIUtilityGame_Make first): game versions of
// the class test (0) and the candidate source (8: characters and tactical
// nodes too, node candidates filtered by the soldier's anchor), and the
// considerations of sniper points, tactical nodes, cover points, squads and
// characters (100000 to 100007). Each answers +1, -1, 0 or a value in
// [0, 1].
//
//   AIUtilityGame_Install(&AIUtilityGame_Make);
//   AIUtility* u = AIUtility_Create(100001);     // the sniper point rating
#pragma once
#include <cstdint>

#include "ai/behaviour/utility/ai_utility.h"
#include "foundation/ids/entity_ids.h"

class AIUtilityGameIsClass final : public AIUtility {
 public:
  AIUtilityGameIsClass() : AIUtility(0) {}
  // u32 game version (any), then the engine record.
  bool Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  AIUtility* Clone() const override;
  float Evaluate(BTNode* node, const UtilityCandidate& candidate) override;
  uint32_t classId = 56;
};

// Kinds: 2 node entities (within the soldier's anchor), 3 player
// characters, 1000 the other characters, 1001 tactical nodes, 4 physical
// objects.
class AIUtilityGameCandidateSource final : public AIUtilityCandidateSource {
 public:
  // u32 game version (any), then the engine record.
  bool Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  AIUtility* Clone() const override;
  uint32_t GetCandidateClass() const override;
  uint32_t GetCapacity() const override;
  void Gather(BTNode* node, float radius, const Vec3& position, UtilityCandidateList* out) override;
};

// The members without fields of their own: 100000 sniper point free,
// 100001 sniper point rating, 100004 cover back free, 100006 not the
// current sniper point.
class AIUtilityGameSimple final : public AIUtility {
 public:
  explicit AIUtilityGameSimple(uint32_t type) : AIUtility(type) {}
  AIUtility* Clone() const override;
  float Evaluate(BTNode* node, const UtilityCandidate& candidate) override;
};

class AIUtilityLinkedToTacticalNode final : public AIUtility {
 public:
  AIUtilityLinkedToTacticalNode();
  ~AIUtilityLinkedToTacticalNode() override;
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  // The node binding must name a tactical node (class 32783).
  bool Bind(BTNode* node) override;
  AIUtility* Clone() const override;
  float Evaluate(BTNode* node, const UtilityCandidate& candidate) override;
  uint32_t classId = 32783;
  uint32_t entityId = kEntityGuidNone;
  BTParam nodeParam;
  uint8_t bound = 0;  // the tactical node was found at Bind
};

class AIUtilityNodeFacesPoint final : public AIUtility {
 public:
  AIUtilityNodeFacesPoint();
  ~AIUtilityNodeFacesPoint() override;
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  bool Bind(BTNode* node) override;
  AIUtility* Clone() const override;
  float Evaluate(BTNode* node, const UtilityCandidate& candidate) override;
  BTParam pointParam;
  Vec3 point{0, 0, 0};
};

// 100005 squad member (isMember) and 100007 character dead (dead): one
// byte each.
class AIUtilityGameFlag final : public AIUtility {
 public:
  explicit AIUtilityGameFlag(uint32_t type) : AIUtility(type) {}
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  AIUtility* Clone() const override;
  float Evaluate(BTNode* node, const UtilityCandidate& candidate) override;
  uint8_t flag = 1;
};

// The game members of a type (null: the engine's).
AIUtility* AIUtilityGame_Make(uint32_t type);

// Blueprint category and records the cover-back test reads.
constexpr uint32_t kCoverBackCategory = 0x43563E73u;
constexpr uint32_t kCoverBackDistanceRecord = 0x090A20D2u;
constexpr uint32_t kCoverBackDistanceKey = 0x8177EB3Eu;
constexpr uint32_t kCoverBackBoxRecord = 0xDB68E62Du;
constexpr uint32_t kCurrentSniperPointProperty = 0x9C9A3590u;
