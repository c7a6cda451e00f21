#include "ai/behaviour/ai_behaviour.h"

#include "ai/actors/navigation/waypoint_graph.h"
#include "ai/behaviour/core/bt_instance.h"
#include "ai/behaviour/game/bt_game_defs.h"
#include "ai/behaviour/nodes/bt_action_defs.h"
#include "ai/behaviour/nodes/bt_compare.h"
#include "ai/behaviour/nodes/bt_composite_nodes.h"
#include "ai/behaviour/nodes/bt_control_defs.h"
#include "ai/behaviour/nodes/bt_decorator_nodes.h"
#include "ai/behaviour/nodes/bt_condition.h"
#include "ai/behaviour/nodes/bt_leaf_commands.h"
#include "ai/behaviour/nodes/bt_entity_conditions.h"
#include "ai/behaviour/nodes/bt_leaf_defs.h"
#include "ai/behaviour/nodes/bt_leaf_nodes.h"
#include "ai/behaviour/nodes/bt_physics_conditions.h"
#include "ai/behaviour/nodes/bt_query_conditions.h"
#include "ai/behaviour/nodes/bt_send_command_def.h"
#include "ai/behaviour/nodes/bt_spatial_conditions.h"
#include "ai/behaviour/utility/ai_utility.h"
// Locomotion: the move node.
#include "ai/behaviour/locomotion/bt_move_node.h"
#include "ai/behaviour/nodes/bt_movement_nodes.h"
// The GS2 walker and the roam leaf.
#include "ai/behaviour/locomotion/bt_gs2_walker.h"
#include "ai/behaviour/nodes/bt_roam_node.h"
// The GS2 walk's steps.
#include "ai/behaviour/locomotion/bt_gs2_spline_node.h"
#include "ai/behaviour/locomotion/bt_gs2_steps.h"
// The steering, messaging and choosing leaves.
#include "ai/behaviour/nodes/bt_cover_use_node.h"
#include "ai/behaviour/nodes/bt_facing_nodes.h"
#include "ai/behaviour/nodes/bt_keep_distance_node.h"
#include "ai/behaviour/nodes/bt_message_nodes.h"
#include "ai/behaviour/nodes/bt_utility_choice_node.h"
#include "foundation/navigation/waypoint_filter.h"
#include "foundation/navigation/waypoint_table.h"

void AIBehaviour_RegisterClasses() {
  BTConditions_Register();
  BTCompare_Register();
  BTLeafDefs_Register();
  BTActionDefs_Register();
  BTSendCommandDef_Register();
  BTLeafNodes_Register();
  // The conditions on the world: entity state, geometry, collision, paths and target choice.
  BTEntityConditions_Register();
  BTSpatialConditions_Register();
  BTPhysicsConditions_Register();
  BTQueryConditions_Register();
  // Decorators and composites: their definitions and runtime classes.
  BTControlDefs_Register();
  BTDecoratorNodes_Register();
  BTCompositeNodes_Register();
  // The facing, keep-distance, cover-use, messaging and utility choice leaves.
  BTFacingNodes_Register();
  BTKeepDistanceNode_Register();
  BTCoverUseNode_Register();
  BTMessageNodes_Register();
  BTUtilityChoiceNode_Register();
  // Locomotion: the move node (runtime type 5) with its two behaviours, and
  // the move-away and move-near leaves that run one.
  BTMoveNode_Register();
  BTMovementNodes_Register();
  // The GS2 network walker (runtime type 6) and the roam leaf (101).
  BTGS2Walker_Register();
  BTRoamNode_Register();
  // The GS2 walk's steps: wait (7), spline follower (8) and approach (9).
  BTGS2Steps_Register();
  BTGS2SplineNode_Register();
}

// The waypoint considerations' search: the nearest waypoint the default
// filter accepts.
bool AIBehaviour_NearestWaypoint(const Vec3& point, uint32_t* outIndex) {
  WaypointFilter filter;
  const uint16_t w = Waypoint_FindNearest(point, &filter);
  if (w == kWaypointNone) return false;
  *outIndex = w;
  return true;
}

namespace {
// The leaves reach their instance's animation request and teleport.
class InstanceLeafCommands : public BTLeafCommands {
 public:
  void PlayAnimation(BTInstance* instance, int32_t animationId, bool loop, const Vec3& target,
                     const Matrix3& rotation) override {
    if (instance) BTInstance_PlayAnimation(instance, uint32_t(animationId), loop, target, rotation);
  }
  void StopAnimation(BTInstance* instance) override {
    if (instance) BTInstance_StopAnimation(instance);
  }
  bool IsAnimationDone(BTInstance* instance, int32_t animationId) override {
    return !instance || BTInstance_IsAnimationDone(instance, uint32_t(animationId));
  }
  void TeleportActor(BTInstance* instance, const Vec3& position, const Matrix3& rotation, bool send) override {
    if (instance) instance->TeleportActor(position, rotation, send);
  }
};
InstanceLeafCommands g_instanceLeafCommands;
}  // namespace

BTLeafCommands* AIBehaviour_LeafCommands() { return &g_instanceLeafCommands; }

void AIBehaviour_Install() {
  AIBehaviour_RegisterClasses();
  AIUtility_SetWaypointSearch(&AIBehaviour_NearestWaypoint);
  BTLeafCommands_Install(&g_instanceLeafCommands);
  // The moving leaves' calls go to their move node child.
  BTMoveNode_InstallCommands();
  // The game's definition types, asked before the engine's.
  BTGameDefs_Install();
}
