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
// "Soldier BT": with a threat the soldier walks to cover, turns to his
// current target and shoots at it from there (reloading when his clip runs
// dry); else he idles.
BTTreeSpec SampleSoldiers_Tree();
// The tactical nodes round the yard (8200-8203); 8200 is the cover.
void SampleSoldiers_TacticalNodes(ChunkBuilder& b);
