// Conditions (category 900): nodes that answer a yes/no question and either
// finish at their start (Done, with Failed for a no) or, as monitors, keep
// running while the answer stays yes and fail at the first no. The answer
// of the last test is reused until more than the definition's interval has
// passed on the game clock (a negative interval re-tests every time, 0 once
// per game-clock step).
//
//   class BTMyNode : public BTConditionNode {   // a new question
//     bool Test(uint32_t reason) override { ... }
//   };
//
// The plain conditions built here: has-threat (901, the console switch
// "AI.Actor.SetHasThreat"), all-of (908), any-of (909), not (915), true
// (916) and false (917).
#pragma once
#include <cstdint>

#include "ai/behaviour/core/bt_def_node.h"
#include "ai/behaviour/core/bt_node.h"
#include "ai/behaviour/core/bt_param.h"

// The definition base (type 900): monitor and the re-test interval after
// the common fields.
class BTConditionDef : public BTDefNode {
 public:
  BTConditionDef(uint32_t typeCode, uint32_t runtimeType);
  ~BTConditionDef() override;
  // Its own code (for the six plain conditions), 900, 99 and 1.
  bool IsA(uint32_t code) const override;
  // The type block: u32 type version (0 for 901, 916, 917; 1 for 908, 909,
  // 915), then the condition block.
  bool Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;

  uint8_t monitor = 0;
  BTParam interval;
};

// The condition block (versions 0 to 2 read, 2 written) with the common
// level inside. False when the stream ran short.
bool BTConditionDef_LoadBlock(BTConditionDef* def, ChunkReader* reader);
void BTConditionDef_SaveBlock(const BTConditionDef* def, ChunkWriter* writer);

class BTConditionNode : public BTBoundNode {
 public:
  BTConditionNode(BTInstance* instance, uint32_t type) : BTBoundNode(instance, type) {}
  // Type version 0, then the condition state block.
  bool Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool IsA(uint32_t kind) override { return kind == type || kind == 900 || kind == 99; }
  void Bind(BTDefNode* definition) override;
  uint32_t GetRole() override { return Evaluate(0) ? 1 : 0; }
  bool Start() override;
  void PostLoad() override;
  void Tick(float dt) override;
  // reason 0 a role query, 1 at start, 2 on a tick.
  virtual bool Evaluate(uint32_t reason);
  virtual bool Test(uint32_t reason) = 0;

  float lastEvalTime = -1e30f;
  uint8_t monitor = 0;
  uint8_t lastResult = 0;
};

// The condition state block (version 2 written, 0 to 2 read).
bool BTConditionNode_LoadState(BTConditionNode* node, ChunkReader* reader);
void BTConditionNode_SaveState(BTConditionNode* node, ChunkWriter* writer);
// The definition's interval: -1 without a condition definition or when the
// binding gives no float.
float BTConditionNode_GetInterval(BTConditionNode* node);
// Start, then each child's Start in order (908, 909, 915).
bool BTConditionNode_StartWithChildren(BTConditionNode* node);

// The process-wide has-threat switch (off at start).
// "AI.Actor.SetHasThreat", registered by the first has-threat node made.
void BTHasThreat_RegisterCommand();
bool BTHasThreat_Get();
void BTHasThreat_Set(bool on);
// The console callback of "AI.Actor.SetHasThreat".
bool BTHasThreat_OnCommand(bool value, bool noArgument, bool helpRequested);

// Registers the condition definition and runtime classes of this file.
void BTConditions_Register();
