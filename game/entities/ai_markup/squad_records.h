// The squad's records: one SquadMember per member Character and one
// SquadThreat per threat any member reported, each in a block of a fixed
// pool shared by every squad (made when the AI module starts). An exhausted
// pool answers null: the record is not made.
//
//   SquadPools_Create();
//   SquadMember* m = SquadPool_Alloc<SquadMember>(SquadPools_Members());
#pragma once
#include <cstdint>

#include "foundation/ids/entity_ids.h"
#include "foundation/math/vec.h"
#include "foundation/memory/block_pool.h"

class Character;
class ChunkReader;
using ChunkWriter = ChunkReader;
class Squad;
struct VariantPtr;

// The role a squad gives a member (enum type 0x443025f7).
enum SquadOrder : uint32_t { kSquadClose = 0, kSquadEngage = 1, kSquadTurret = 2, kSquadUnassigned = 3, kSquadFar = 4 };
constexpr uint32_t kSquadOrderType = 0x443025F7u;

constexpr uint32_t kSquadMemberVersion = 2;
constexpr uint32_t kSquadThreatVersion = 5;
constexpr uint32_t kSquadMemberWantsRole = 0x1u;  // property 0x482d5a9e read false
constexpr uint32_t kSquadMemberPreferred = 0x2u;  // the target passes the preference filter

struct SquadMember {
  uint32_t member = kEntityGuidNone;
  uint32_t target = kEntityGuidNone;
  float valueA = 1e30f;
  float valueB = 1e30f;
  Vec3 targetPosition{0, 0, 0};
  int32_t value = -1;
  Character* character = nullptr;
  Vec3 position{0, 0, 0};
  uint32_t order = kSquadUnassigned;
  uint32_t orderType = kSquadOrderType;
  uint32_t memberFlags = 0;
};

struct SquadThreat {
  Squad* squad = nullptr;
  uint32_t threat = kEntityGuidNone;
  float time = 0.0f;
  bool hasReport = false;  // the first report is always taken in
  Vec3 position{0, 0, 0};
  Vec3 direction{0, 0, 0};
  int32_t kind = -1;
  uint32_t reporter = kEntityGuidNone;
  uint32_t value = 0;
  bool expired = false;
};

// What a member's AI reports of a target: the knowledge entry's target, its
// kind, age, two vectors and two values.
struct SquadReport {
  uint32_t target = kEntityGuidNone;
  int32_t kind = 0;
  float age = 0.0f;
  Vec3 position{0, 0, 0};
  Vec3 direction{0, 0, 0};
  uint32_t value0 = 0;
  uint32_t value1 = 0;
};

// A pool of a fixed number of blocks.
struct SquadPool {
  BlockPool blocks;
  uint32_t capacity;
  uint32_t used = 0;
  SquadPool(uint32_t capacity, uint32_t blockSize) : blocks(256, (blockSize + 7) & ~7u), capacity(capacity) {}
};
void* SquadPool_Take(SquadPool* pool);
void SquadPool_Give(SquadPool* pool, void* block);

constexpr uint32_t kSquadMemberPoolBlocks = 9216;
constexpr uint32_t kSquadThreatPoolBlocks = 8192;
constexpr uint32_t kSquadTurretPoolBlocks = 2048;
// The three pools (members, threats, turret entries); the sized form is for
// tests that exhaust them. Nothing while they exist.
void SquadPools_Create();
void SquadPools_CreateSized(uint32_t members, uint32_t threats, uint32_t turrets);
void SquadPools_Destroy();
SquadPool* SquadPools_Members();
SquadPool* SquadPools_Threats();
SquadPool* SquadPools_Turrets();

// Record blocks. A member record is read whole, and false when the stream
// ran short or held a newer version; a threat record the same.
void SquadMember_Save(const SquadMember* m, ChunkWriter* w);
bool SquadMember_Load(SquadMember* m, ChunkReader* r);
void SquadMember_Update(SquadMember* m);
void SquadThreat_Save(const SquadThreat* t, ChunkWriter* w);
bool SquadThreat_Load(SquadThreat* t, ChunkReader* r);
void SquadThreat_Merge(SquadThreat* t, const SquadReport& report, uint32_t reporterGuid);
void SquadThreat_Update(SquadThreat* t);
void SquadMember_ShareThreat(SquadMember* m, const SquadThreat* t);
// A member's property as its Character answers it, else as its AI brain
// does (the brain holds the keys the squad reads and sets).
bool SquadMember_GetProperty(Character* c, uint32_t key, VariantPtr* out);
bool SquadMember_SetProperty(Character* c, uint32_t key, const VariantPtr* value);
