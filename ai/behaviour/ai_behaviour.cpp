#include "ai/behaviour/ai_behaviour.h"

#include "ai/actors/navigation/waypoint_graph.h"
#include "ai/behaviour/nodes/bt_action_defs.h"
#include "ai/behaviour/nodes/bt_compare.h"
#include "ai/behaviour/nodes/bt_condition.h"
#include "ai/behaviour/nodes/bt_leaf_defs.h"
#include "ai/behaviour/nodes/bt_leaf_nodes.h"
#include "ai/behaviour/nodes/bt_send_command_def.h"
#include "ai/behaviour/utility/ai_utility.h"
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
  // The facing, keep-distance, cover-use, messaging and utility choice leaves.
  BTFacingNodes_Register();
  BTKeepDistanceNode_Register();
  BTCoverUseNode_Register();
  BTMessageNodes_Register();
  BTUtilityChoiceNode_Register();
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

void AIBehaviour_Install() {
  AIBehaviour_RegisterClasses();
  AIUtility_SetWaypointSearch(&AIBehaviour_NearestWaypoint);
}
