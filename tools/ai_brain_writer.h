// Writers of the actor brain's saved state in every version (1 to 12, and
// others as their version word alone), of known-target records (version 9)
// and of the sensor streams (list and table, version 1), on a ChunkBuilder:
// the brain's tests and the fuzz seeds.
//
//   AIBrainStreamSpec s;
//   s.version = 7;
//   ChunkBuilder b;
//   AIBrainWriter_Stream(b, s);
#pragma once
#include <cstdint>
#include <vector>

#include "tools/bt_tree_writer.h"

class ChunkBuilder;

struct AIBrainStreamSpec {
  uint32_t version = 12;
  BTStateSpec base;  // the instance's record (its version 0 is one word)
  uint32_t treeId = 0;       // versions 1 and 2
  bool values = false;       // from version 2: an empty value set (version 7)
  uint32_t skipped = 0;      // versions 4 to 6
  uint32_t profileState = 2;
  uint8_t wasAlerted = 0;
  uint32_t sniperPointId = 999, warningShots = 3, burstIndex = 4, pendingTreeId = 0xFFFFFFFFu;
  uint32_t scriptedGuid = 999, scriptedWord = 0;
  uint32_t scriptedTreeId = 0xFFFFFFFFu;
  uint32_t alertState = 0;
  uint8_t justAlerted = 0, orderModeChanged = 1;
  uint32_t engageTargetId = 999, engageValue = 3, engageHash = 0x443025f7u;
  float engagePosition[3] = {0, 0, 0};
  uint32_t turretId = 999;
  uint8_t turretInUse = 0, turretValid = 0;
  uint32_t runningTreeId = 0;
  uint8_t targeting = 0;  // from version 11: the targeting record's flag (no record follows)
  std::vector<uint32_t> claimedNodes;
  int64_t claimedCountOverride = -1;  // a stored count other than the nodes written
};
void AIBrainWriter_Stream(ChunkBuilder& b, const AIBrainStreamSpec& s);

struct AIKnownTargetSpec {
  uint32_t serial = 1, entityId = 999, entityClass = 0;
  int32_t sense = -1;
  uint32_t kind = 0;
  float age = 0, score = 0;
  float knownPos[3] = {0, 0, 0}, direction[3] = {0, 0, 0};
  float distance = 0, timer = 1e30f;
  uint32_t state = 0;
  uint8_t preferred = 0;
  float sinceNoticed = 0;
  uint32_t reporterId = 999;
  float sourcePos[3] = {0, 0, 0};
  uint32_t sequence = 0, originId = 999;
  float sinceShared = 0;
};
void AIBrainWriter_KnownTarget(ChunkBuilder& b, const AIKnownTargetSpec& t);
// A list or table stream: version 1, gains, count and records (a leading
// sensor word when given, as the concrete sensors write one).
void AIBrainWriter_SensorStream(ChunkBuilder& b, float gainA, float gainB, const std::vector<AIKnownTargetSpec>& records,
                                int64_t sensorWord = -1);

// Seeds of fuzz_ai_brain_stream_fuzz: a selector byte (0 brain, 1 hearing
// list, 2 touch table, 3 one record) and the stream.
std::vector<std::vector<uint8_t>> AIBrainWriter_FuzzSeeds();

// ---- the vehicle brain's saved state: the version, the instance's record,
// then in versions 2 and 3 the saved target and in 3 marker A.
struct AIVehicleBrainStreamSpec {
  uint32_t version = 3;
  BTStateSpec base;
  uint32_t savedTargetId = 999;
  uint32_t markerIdA = 999;
};
void AIBrainWriter_VehicleStream(ChunkBuilder& b, const AIVehicleBrainStreamSpec& s);
