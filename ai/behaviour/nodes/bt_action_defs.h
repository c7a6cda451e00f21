// Category-100 definitions of the leaves whose runtime classes move, turn,
// talk to the GS2 walker, choose by utility or command the owner: their
// fields, defaults and every stored version. (The runtime classes come
// with their own libraries' parts.)
#pragma once
#include <cstdint>

#include "ai/behaviour/nodes/bt_leaf_defs.h"

class AIUtility;
class AIUtilityCandidateSource;
class UtilityPolicy;

// Up to four bindings and a few plain fields, by type code:
//   101 roam: node.                      102 keep distance: target, min, max.
//   104 turn to: target, tolerance; attribute, finishWhenFacing.
//   105 wander: centre; radius, waitMin, waitMax.
//   106 GS2 walk: startNode; hostWalker, snapToNode.
//   107 move near: position, minOffset, maxOffset, arrivalRadius.
//   112 look at: target, tolerance; attribute, finishWhenFacing, keepUpright.
//   114 GS2 leave: entity.               115 GS2 end walk: flag.
//   117 move away: position, radius.     118 cover use: coverPoint, waitTime, holdTime.
class BTActionDef final : public BTCategory100Def {
 public:
  BTActionDef(uint32_t typeCode, uint32_t runtimeType);
  ~BTActionDef() override;
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;

  BTParam params[4];
  uint32_t attribute = 0;
  float radius = 10.0f, waitMin = 1.0f, waitMax = 2.0f;
  uint8_t flags[3] = {0, 0, 0};
};

// 109: candidates from the source within radius of position, scored by the
// considerations, picked by the policy, written to output.
class BTUtilityChoiceDef final : public BTCategory100Def {
 public:
  BTUtilityChoiceDef(uint32_t typeCode, uint32_t runtimeType);
  ~BTUtilityChoiceDef() override;
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  void ClearConsiderations();

  BTParam radius;
  BTParam position;
  AIUtility* source = nullptr;  // owned
  AIUtility** considerations = nullptr;
  uint32_t considerationCount = 0;
  uint32_t considerationCapacity = 0;
  UtilityPolicy* policy = nullptr;  // owned
  BTParam output;
};

void BTActionDefs_Register();
