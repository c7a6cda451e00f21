// The game's own definition node types: the soldiers' and vehicles' actions
// (category 100, codes 1002 to 1035), the phase-cycle composite (2000), the
// game decorators (3000 to 3003), the game conditions (4001 to 4005) and the
// game versions of the send-command leaf (111) and the line-of-sight
// condition (905). The game factory below is asked before the engine's, so
// its 111 and 905 replace the engine classes in every tree loaded.
//
//   BTDefNode* d = BTDefNode_Create(1002, 1002);   // a BTShootAtTargetDef
//   d->Load(reader);                               // versions 0 to 4
//
// A record whose version a class does not read keeps the defaults and reads
// nothing after the version word.
#pragma once
#include <cstdint>

#include "ai/behaviour/nodes/bt_control_defs.h"
#include "ai/behaviour/nodes/bt_leaf_defs.h"
#include "ai/behaviour/nodes/bt_physics_conditions.h"
#include "ai/behaviour/nodes/bt_send_command_def.h"
#include "ai/behaviour/nodes/bt_world_condition.h"

// ---- category 100 -------------------------------------------------------------------

// A game action: versions oldest..newest read, newest written.
class BTGameLeafDef : public BTCategory100Def {
 public:
  BTGameLeafDef(uint32_t typeCode, uint32_t runtimeType, uint32_t oldest, uint32_t newest)
      : BTCategory100Def(typeCode, runtimeType, newest), oldest(oldest) {}
  // Its own code, 100, 99 and 1.
  bool IsA(uint32_t code) const override { return code == typeCode || BTCategory100Def::IsA(code); }
  bool IsTransparent() const override { return false; }
  bool Load(ChunkReader* reader) override;
  uint32_t oldest;
};

class BTShootAtTargetDef final : public BTGameLeafDef {
 public:
  BTShootAtTargetDef(uint32_t typeCode, uint32_t runtimeType);
  ~BTShootAtTargetDef() override;
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  BTParam target;
  uint8_t finishWhenEmpty = 0;
  uint8_t failWhenTargetDead = 1;
  uint8_t altFire = 0;
};

// The parameter is not part of the stream.
class BTReloadDef final : public BTGameLeafDef {
 public:
  BTReloadDef(uint32_t typeCode, uint32_t runtimeType);
  ~BTReloadDef() override;
  BTParam param;
};

class BTSwitchWeaponDef final : public BTGameLeafDef {
 public:
  BTSwitchWeaponDef(uint32_t typeCode, uint32_t runtimeType) : BTGameLeafDef(typeCode, runtimeType, 0, 0) {}
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  uint32_t weaponClass = 0;  // 0, 1 or 2
};

class BTPlanTacticalPathDef final : public BTGameLeafDef {
 public:
  BTPlanTacticalPathDef(uint32_t typeCode, uint32_t runtimeType);
  ~BTPlanTacticalPathDef() override;
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  BTParam from;
  BTParam to;
  uint32_t mode = 0;  // 0 direct, 1 flanking
};

class BTSetBrainPropertyDef final : public BTGameLeafDef {
 public:
  BTSetBrainPropertyDef(uint32_t typeCode, uint32_t runtimeType);
  ~BTSetBrainPropertyDef() override;
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  BTParam param;
  VariantPtr value{nullptr};
};

class BTPointBeforeNodeDef final : public BTGameLeafDef {
 public:
  BTPointBeforeNodeDef(uint32_t typeCode, uint32_t runtimeType);
  ~BTPointBeforeNodeDef() override;
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  BTParam node;
  BTParam distance;
  uint32_t outputScope = 0;
  uint32_t outputName = 0;
};

class BTChooseCoverPositionDef final : public BTGameLeafDef {
 public:
  BTChooseCoverPositionDef(uint32_t typeCode, uint32_t runtimeType);
  ~BTChooseCoverPositionDef() override;
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  BTParam p[6];  // p1 to p6
};

class BTNoOpDef final : public BTGameLeafDef {
 public:
  BTNoOpDef(uint32_t typeCode, uint32_t runtimeType);
  ~BTNoOpDef() override;
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  BTParam p[3];
};

// Flags of version 1: `flag` for 1018; `flagA`, `flagB` for 1022 and 1033.
class BTVehicleDriveDef final : public BTGameLeafDef {
 public:
  BTVehicleDriveDef(uint32_t typeCode, uint32_t runtimeType) : BTGameLeafDef(typeCode, runtimeType, 0, 1) {}
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  uint8_t flag = 1;
};

class BTVehicleGunDef : public BTGameLeafDef {
 public:
  BTVehicleGunDef(uint32_t typeCode, uint32_t runtimeType) : BTGameLeafDef(typeCode, runtimeType, 0, 1) {}
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  uint8_t flagA = 0;
  uint8_t flagB = 0;
};
class BTVehicleSecondGunDef final : public BTVehicleGunDef {
 public:
  using BTVehicleGunDef::BTVehicleGunDef;
};
class BTVehicleMainGunDef final : public BTVehicleGunDef {
 public:
  using BTVehicleGunDef::BTVehicleGunDef;
};

// One binding after the header (1025: every version; 1029: version 1).
class BTGameParamDef : public BTGameLeafDef {
 public:
  BTGameParamDef(uint32_t typeCode, uint32_t runtimeType, uint32_t fromVersion);
  ~BTGameParamDef() override;
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  BTParam param;
  uint32_t fromVersion;
};
class BTSetSniperPointDef final : public BTGameParamDef {
 public:
  BTSetSniperPointDef(uint32_t typeCode, uint32_t runtimeType) : BTGameParamDef(typeCode, runtimeType, 0) {}
};
// `line` gives the line kind.
class BTSayLineDef final : public BTGameParamDef {
 public:
  BTSayLineDef(uint32_t typeCode, uint32_t runtimeType) : BTGameParamDef(typeCode, runtimeType, 1) {}
  BTParam& line = param;
};

class BTStepAsideDef final : public BTGameLeafDef {
 public:
  BTStepAsideDef(uint32_t typeCode, uint32_t runtimeType);
  ~BTStepAsideDef() override;
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  BTParam p[4];  // p1 to p4
};

// One plain word after the header: 1032 an i32 (-1), 1035 a u32 (0).
class BTGameWordDef : public BTGameLeafDef {
 public:
  BTGameWordDef(uint32_t typeCode, uint32_t runtimeType, uint32_t version, uint32_t value)
      : BTGameLeafDef(typeCode, runtimeType, version, version), word(value) {}
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  uint32_t word;
};
class BTSetBehaviourTagDef final : public BTGameWordDef {
 public:
  BTSetBehaviourTagDef(uint32_t typeCode, uint32_t runtimeType) : BTGameWordDef(typeCode, runtimeType, 1, ~0u) {}
  int32_t value() const { return int32_t(word); }
};
class BTStopMoveDef final : public BTGameWordDef {
 public:
  BTStopMoveDef(uint32_t typeCode, uint32_t runtimeType) : BTGameWordDef(typeCode, runtimeType, 0, 0) {}
  uint32_t value() const { return word; }
};

// The actions without fields of their own.
#define ORVEX_BT_GAME_EMPTY_DEF(Name, oldest, newest)                                                            \
  class Name final : public BTGameLeafDef {                                                                      \
   public:                                                                                                       \
    Name(uint32_t typeCode, uint32_t runtimeType) : BTGameLeafDef(typeCode, runtimeType, oldest, newest) {}     \
  };
ORVEX_BT_GAME_EMPTY_DEF(BTAdvanceTacticalPathDef, 0, 6)  // 1010
ORVEX_BT_GAME_EMPTY_DEF(BTUseItemDef, 0, 1)              // 1012
ORVEX_BT_GAME_EMPTY_DEF(BTMountTurretDef, 0, 1)          // 1016
ORVEX_BT_GAME_EMPTY_DEF(BTDismountTurretDef, 0, 1)       // 1017
ORVEX_BT_GAME_EMPTY_DEF(BTPickUpBodyDef, 0, 1)           // 1019
ORVEX_BT_GAME_EMPTY_DEF(BTDropBodyDef, 0, 1)             // 1020
ORVEX_BT_GAME_EMPTY_DEF(BTAttendBodyDef, 0, 1)           // 1021
ORVEX_BT_GAME_EMPTY_DEF(BTSetCharacterFlagDef, 0, 0)     // 1023
ORVEX_BT_GAME_EMPTY_DEF(BTVehicleMachineGunDef, 0, 0)    // 1024
ORVEX_BT_GAME_EMPTY_DEF(BTReleaseSniperPointDef, 0, 1)   // 1026
ORVEX_BT_GAME_EMPTY_DEF(BTWatchFromSniperPointDef, 0, 1) // 1027
ORVEX_BT_GAME_EMPTY_DEF(BTSnipeFromSniperPointDef, 0, 1) // 1028
ORVEX_BT_GAME_EMPTY_DEF(BTGrenadeReactionDef, 1, 1)      // 1031
ORVEX_BT_GAME_EMPTY_DEF(BTLeaveVolumeDef, 1, 1)          // 1034
#undef ORVEX_BT_GAME_EMPTY_DEF

// Game version of 111: the engine record after a u32 game version (0), then
// the command-specific object its command type makes and reads.
class BTGameSendCommandDef final : public BTSendCommandDef {
 public:
  BTGameSendCommandDef(uint32_t typeCode, uint32_t runtimeType) : BTSendCommandDef(typeCode, runtimeType) {}
  ~BTGameSendCommandDef() override;
  // Tells the game form from the engine's (the actor brain reads gameData).
  static constexpr uint32_t kForm = 0x111A1000u;
  bool IsA(uint32_t code) const override { return code == kForm || BTSendCommandDef::IsA(code); }
  bool Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  void DropGameData();
  void* gameData = nullptr;  // owned through gameDataOwner
  BTCommandType* gameDataOwner = nullptr;
};

// ---- category 700 and 800 -----------------------------------------------------------

class BTPhaseCycleDef final : public BTCompositeDef {
 public:
  BTPhaseCycleDef(uint32_t typeCode, uint32_t runtimeType);
  ~BTPhaseCycleDef() override;
  bool IsA(uint32_t code) const override { return code == 2000 || BTCompositeDef::IsA(code); }
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  uint32_t w[6] = {0, 0, 0, 0, 0, 0};  // w1 to w6
  BTParam param;
};

// A game decorator: its own code, 800, 99 and 1.
class BTGameDecoratorDef : public BTDecoratorDef {
 public:
  BTGameDecoratorDef(uint32_t typeCode, uint32_t runtimeType, uint32_t newest)
      : BTDecoratorDef(typeCode, runtimeType, newest) {}
  bool IsA(uint32_t code) const override { return code == typeCode || BTDecoratorDef::IsA(code); }
  bool IsTransparent() const override { return false; }
};

class BTWatchBodyDef final : public BTGameDecoratorDef {
 public:
  BTWatchBodyDef(uint32_t typeCode, uint32_t runtimeType) : BTGameDecoratorDef(typeCode, runtimeType, 0) {}
};

class BTAttachToEntityDef final : public BTGameDecoratorDef {
 public:
  BTAttachToEntityDef(uint32_t typeCode, uint32_t runtimeType);
  ~BTAttachToEntityDef() override;
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  BTParam p1;
  BTParam p2;
};

class BTFlagGateDef final : public BTGameDecoratorDef {
 public:
  BTFlagGateDef(uint32_t typeCode, uint32_t runtimeType);
  ~BTFlagGateDef() override;
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  BTParam p[3];  // p1 to p3
};

class BTTagByOutcomeDef final : public BTGameDecoratorDef {
 public:
  BTTagByOutcomeDef(uint32_t typeCode, uint32_t runtimeType) : BTGameDecoratorDef(typeCode, runtimeType, 0) {}
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  uint8_t flags[4] = {0, 0, 0, 0};
  int32_t values[4] = {-1, -1, -1, -1};
};

// ---- category 900 -------------------------------------------------------------------

// Game conditions: the condition block, then up to four bindings.
class BTGameConditionDef : public BTWorldConditionDef {
 public:
  BTGameConditionDef(uint32_t typeCode, uint32_t runtimeType, uint32_t paramCount, float interval = -1.0f);
  ~BTGameConditionDef() override;
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  BTParam p[4];  // p1 to p4 (4001's single `param` is p[0])
  uint32_t paramCount;
};

// Reads its version word and goes on whatever its value; writes 1.
class BTConditionParamDef final : public BTGameConditionDef {
 public:
  BTConditionParamDef(uint32_t typeCode, uint32_t runtimeType) : BTGameConditionDef(typeCode, runtimeType, 1) {
    newest = 1;
  }
  bool Load(ChunkReader* reader) override;
  BTParam& param = p[0];
};

class BTNearCoverPositionDef final : public BTGameConditionDef {
 public:
  BTNearCoverPositionDef(uint32_t typeCode, uint32_t runtimeType);
};

class BTPerceivedWithinDef final : public BTGameConditionDef {
 public:
  BTPerceivedWithinDef(uint32_t typeCode, uint32_t runtimeType);
};

class BTTurretCanAimDef final : public BTGameConditionDef {
 public:
  BTTurretCanAimDef(uint32_t typeCode, uint32_t runtimeType) : BTGameConditionDef(typeCode, runtimeType, 2) {}
};

// `kind`, `queryType`, the query definition's own record, then p1 and p2.
class BTWaypointQueryFindsDef final : public BTGameConditionDef {
 public:
  BTWaypointQueryFindsDef(uint32_t typeCode, uint32_t runtimeType);
  ~BTWaypointQueryFindsDef() override;
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  void DropQuery();
  uint32_t kind = 2003;
  uint32_t queryType = 0;
  WaypointQueryDef* query = nullptr;  // owned, through the query-definition service
};

// Game version of 905: {1000, the engine record, gameFlag}; a record that
// starts below 1000 is the engine's alone.
class BTGameLineOfSightDef final : public BTLineOfSightDef {
 public:
  BTGameLineOfSightDef(uint32_t typeCode, uint32_t runtimeType) : BTLineOfSightDef(typeCode, runtimeType) {}
  // Tells the game form from the engine's (the actor brain reads gameFlag).
  static constexpr uint32_t kForm = 0x905A1000u;
  bool IsA(uint32_t code) const override { return code == kForm || BTLineOfSightDef::IsA(code); }
  bool Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  uint8_t gameFlag = 0;
};

// The game definition factory: a new node of the game class of the code
// (1004, 1005, 1007, 1008 and every unknown code: null).
BTDefNode* GameBTNodeDef_Create(uint32_t typeCode, uint32_t runtimeType);
// Puts it in the definition factory's game slot.
void BTGameDefs_Install();
