// The end-to-end runs' weapon hook: "Corvane.Test.EmptyMagazine <id>"
// empties the clip of the firearm a Character holds in its weapon group, so
// that a run can watch a soldier reload.
#pragma once

void WeaponTestHooks_Register();
