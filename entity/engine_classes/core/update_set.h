// Leaving the per-frame update set for entities that never update (markers)
// or stop after their first update.
#pragma once

class Entity;

// Out of the update set unless already out (removal is deferred while the
// set is walked).
void EngineClass_LeaveUpdateSet(Entity* entity);
