// Installation of the engine's behaviour-tree node classes: their
// definition makers and runtime classes go into bt_core's factory tables.
#pragma once

// The registrations alone (tests, fuzz targets); a class registered already
// keeps its first maker.
void AIBehaviour_RegisterClasses();
void AIBehaviour_Install();
