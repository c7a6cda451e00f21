#include "ai/behaviour/ai_behaviour.h"

#include "ai/behaviour/nodes/bt_action_defs.h"
#include "ai/behaviour/nodes/bt_compare.h"
#include "ai/behaviour/nodes/bt_condition.h"
#include "ai/behaviour/nodes/bt_leaf_defs.h"
#include "ai/behaviour/nodes/bt_leaf_nodes.h"
#include "ai/behaviour/nodes/bt_send_command_def.h"

void AIBehaviour_RegisterClasses() {
  BTConditions_Register();
  BTCompare_Register();
  BTLeafDefs_Register();
  BTActionDefs_Register();
  BTSendCommandDef_Register();
  BTLeafNodes_Register();
}

void AIBehaviour_Install() { AIBehaviour_RegisterClasses(); }
