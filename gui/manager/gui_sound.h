// The GUI sound slots: the voices that element events start, each kept with
// the sound and the element that owns it (30 at most), so that an element's
// sounds can be stopped, finished voices let go each frame and everything
// stopped on reset.
//
//   GUISound_Play(soundId, element);   // nothing when full or not loaded
//   GUISound_Update();                 // each GUI frame
//   GUISound_StopOwner(element);       // its page closed, or it is destroyed
//
// Main thread only.
#pragma once
#include <cstdint>

constexpr uint32_t kGuiSoundSlots = 30;

struct GUISoundSlot {
  uint32_t soundId = 0;
  int32_t voice = -1;  // -1: free
  const void* owner = nullptr;
};

// Starts a sound definition the GUI plays (no position, volume 1, owner
// GUID 999) into *voice; false (voice -1) when no definition of the id is
// loaded. Every GUI sound starts here.
bool GUIMenu_StartSound(uint32_t soundId, int32_t* voice);

void GUISound_Play(uint32_t soundId, const void* owner);
void GUISound_StopOwner(const void* owner);
void GUISound_Update();
void GUISound_StopAll();
// Empties every slot without touching the voices (start-up).
void GUISound_Clear();
const GUISoundSlot& GUISound_Slot(uint32_t index);
