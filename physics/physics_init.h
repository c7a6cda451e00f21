// Adds the physics world's start-up, level-unload and shutdown steps to the
// engine and binds Physics_Update to its frame stage.
#pragma once
#include <cstdint>

// The update-list stage Physics_Update runs in.
constexpr uint32_t kPhysicsUpdateStage = 0xD97B6CC2u;

void Physics_Install();
