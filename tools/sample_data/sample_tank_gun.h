// The tank's main gun (the cannon of the "sample tank gun" weapon entry):
// a shell a shot that bursts where it strikes, and a firing sequence in
// which the shell leaves the time to its next shot after the gun asks for
// it (the first at once), so that the gun's aim holds while it waits.
//
//   weapons.properties.push_back(SampleTankGun_Cannon());
#pragma once
#include "tools/blueprint_writer.h"

// Seconds between the gun's asking for a shell and the shell leaving (after
// the first), and the name of its weapon entry.
constexpr float kSampleTankGunShellWait = 2.0f;
extern const char* const kSampleTankGun;

BlueprintWriterProperty SampleTankGun_Cannon();
