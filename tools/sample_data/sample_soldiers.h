// The sample soldiers' minds: the perception keys of their blueprint sets,
// the AI settings blueprint (class 3112) with their vision, hearing and
// touch blocks for each alert state, and the soldier tree their brains run.
#pragma once
#include "tools/blueprint_writer.h"
#include "tools/bt_tree_writer.h"

// Adds the sense blocks, the AI settings and the tree to a soldier's set.
void SampleSoldiers_AddSenses(BlueprintWriterProperty& soldier);
// The class-3112 blueprint the sense blocks name.
BlueprintWriterBlueprint SampleSoldiers_Settings();
// "Soldier BT", a priority selector over three branches: engaging (a
// threat seen or told of lately: alert state 3, to a cover node of his own,
// turn to the target, shoot, reloading when the clip runs dry; flanked
// there, to another), investigating (a threat only heard or not perceived
// for a while: alert state 2, to the place it was last perceived, wait
// there; one seen and lost he reaches by a flanking route planned over the
// tactical nodes, node by node) and calm (the squad told he calmed down,
// alert state 0, idle).
BTTreeSpec SampleSoldiers_Tree();
// The tactical nodes round the yard (8200-8203), the soldiers' covers.
void SampleSoldiers_TacticalNodes(ChunkBuilder& b);
// The waypoint the yard's north-east cover (8201) stands on, linked with
// the yard's corners (8 0) and (0 8).
struct NavChunkSpec;
void SampleSoldiers_CoverWaypoint(NavChunkSpec* nav);
