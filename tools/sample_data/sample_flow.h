// The sample level's flow: what its spawn point makes for the player to
// gather.
#pragma once
#include "tools/blueprint_writer.h"

// The "spawns" blueprint: its "crate" is a pickup (class 92) of the free
// kind, taken by walking over it.
BlueprintWriterBlueprint SampleFlow_Spawns();
