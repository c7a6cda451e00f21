// Entity GUIDs and the few global switches every entity operation reads:
// the dynamic GUID counter, the level-clear flag and whether the level's
// runtime objects have been started.
#pragma once
#include <cstdint>

#include "foundation/ids/entity_ids.h"

constexpr EntityGuid kEntityGuidFirstDynamic = 10000000;

// The next dynamic GUID (post-increment).
EntityGuid EntityGuid_TakeDynamic();
EntityGuid EntityGuid_NextDynamic();
void EntityGuid_SetNextDynamic(EntityGuid next);

// While set, no lookup finds anything (the level is being cleared).
bool EntityLevel_IsClearing();
void EntityLevel_SetClearing(bool clearing);
// Set once the level's runtime objects were started; objects created later
// are started at once.
bool EntityLevel_RuntimeStarted();
void EntityLevel_SetRuntimeStarted(bool started);
