// Puts animation in place for the program: the model factory the resource
// layer makes models through, the "AXAT", "FACE" and "FAAN" chunk handlers,
// the IK chain factory, and at the second engine initialisation the face
// sets' per-frame update and the move managers' deferred-update flush in
// their stages of the update list.
#pragma once

void Animation_Install();
// The second-initialisation step: the face update handler and the two
// update-list stages (the engine's stages must be registered).
void Animation_InitSecond();
