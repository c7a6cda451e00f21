// The utility choice leaf (109): gathers candidate entities around a point,
// scores them with the definition's weighted considerations (a negative
// product removes a candidate), lets the policy pick one and writes it as
// an entity reference through the output binding. It finishes in Start:
// success when an entity was chosen and written, else Failed with the
// output left alone.
#pragma once

void BTUtilityChoiceNode_Register();
