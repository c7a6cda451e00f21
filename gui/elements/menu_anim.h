// What element records say about animation: the bindings of an element to
// named animation tracks, and event lists (what each element event does to
// an animation: play, stop, rewind, sounds, music states).
#pragma once
#include <cstdint>

#include "gui/elements/menu_script.h"

class ChunkReader;
struct MenuAnimTrack;

// Event list record versions 0 to 6; binding records 0 to 4.
constexpr uint32_t kMenuEventListLatest = 6;
constexpr uint32_t kMenuAnimBindingLatest = 4;

struct MenuEventEntry {
  MenuEventEntry() = default;
  MenuEventEntry(const MenuEventEntry&) = delete;
  MenuEventEntry& operator=(const MenuEventEntry&) = delete;
  ~MenuEventEntry() { delete condition; }
  uint32_t eventId = 0;
  uint32_t actions = 0;  // 0x1 play ... 0x200 sound event
  uint32_t soundDefId = 0;
  uint32_t musicState = 0;
  uint32_t soundEventId = 0;
  MenuCondition* condition = nullptr;  // condition events 25 to 28 only
};

struct MenuEventList {
  MenuEventList() = default;
  MenuEventList(const MenuEventList&) = delete;
  MenuEventList& operator=(const MenuEventList&) = delete;
  ~MenuEventList() { delete[] entries; }
  MenuEventEntry* entries = nullptr;
  uint32_t count = 0;  // entries dropped on reading leave zero entries at the end
};

// Reads an event list record into `list` (its old entries go). Entries
// without actions are dropped; old ids are renumbered. False when refused or
// the stream failed.
bool MenuEventList_Load(ChunkReader* s, MenuEventList* list);
MenuEventEntry* MenuEventList_Find(MenuEventList* list, uint32_t eventId);

// Binding flags.
enum : uint32_t {
  kMenuBindingFromStart = 0x1,
  kMenuBindingConditionHeld = 0x2,
  kMenuBindingResetToEnd = 0x4,
  kMenuBindingPlaying = 0x8,
  kMenuBindingReverse = 0x10,
};

struct MenuAnimBinding {
  MenuCondition condition;
  MenuAnimTrack* track = nullptr;  // not owned; null until a track of the name exists
  uint32_t trackNameHash = 0;      // the NameHash of the track's name (0: none)
  float time = 0.0f;
  float speed = 1.0f;
  uint32_t lastFrame = ~0u;
  float startTime = 0.0f;
  float delay = 0.0f;
  float smoothed = 0.0f;
  uint32_t eventBits = 0;
  uint32_t flags = kMenuBindingFromStart;
};

// Reads a binding record. False when refused (a version above 4) or the
// stream failed.
bool MenuAnimBinding_Load(ChunkReader* s, MenuAnimBinding* binding);
