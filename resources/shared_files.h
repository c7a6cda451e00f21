// The shared files "Misc\Shared.ovx" and "Misc\SharedPatch.ovx": chunks that
// many files use are stored once there, and a "SOVX" chunk of any file
// processes the one chunk at its offset in one of them (flags bit 0 selects
// the patch one). Both stay open in their slots from start-up to shutdown.
#pragma once
#include <cstdint>

// Shared-file slots (-1 when absent). Open/Close manage both files.
void Resource_SetSharedSlots(int32_t sharedSlot, int32_t sharedPatchSlot);
int32_t Resource_SharedSlot(bool patch);
// Opens and probes "Misc\Shared.ovx" and "Misc\SharedPatch.ovx" where they
// exist; answers how many were opened.
int32_t Resource_OpenSharedFiles();
void Resource_CloseSharedFiles();
