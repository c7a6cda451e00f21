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
  MenuAnimBinding() = default;
  MenuAnimBinding(const MenuAnimBinding&) = delete;
  MenuAnimBinding& operator=(const MenuAnimBinding&) = delete;
  ~MenuAnimBinding();  // stops the sounds its events started
  MenuCondition condition;
  // Not owned: looked up again by name whenever the registry changed, so a
  // cleared registry never leaves a binding pointing at a freed track.
  MenuAnimTrack* track = nullptr;
  uint32_t trackGeneration = 0;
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

// ---- tracks -------------------------------------------------------------------

constexpr uint32_t kMenuAnimTrackLatest = 5;

// Track flags.
enum : uint32_t {
  kMenuTrackWrap = 0x1,
  kMenuTrackInterpolate = 0x2,
  kMenuTrackPingPong = 0x4,
  kMenuTrackSelfActive = 0x8,
  kMenuTrackBlend = 0x10,
};

// One named keyframe track of an attribute (the element classes read
// `kind`); keys are positions in [0, 1] of the duration, ascending.
struct MenuAnimTrack {
  MenuAnimTrack() = default;
  MenuAnimTrack(const MenuAnimTrack&) = delete;
  MenuAnimTrack& operator=(const MenuAnimTrack&) = delete;
  ~MenuAnimTrack();
  uint32_t stateMask = 0;
  uint32_t kind = 0;
  uint32_t valueType = 0;
  uint32_t keyCount = 0;
  float* keyTimes = nullptr;
  uint32_t* keyValues = nullptr;  // keyCount x MenuAnimTrack_KeyWords words
  float duration = 0;
  VarRef driver;
  uint8_t useGuiTime = 0;
  uint8_t smooth = 0;
  float smoothTime = 0;
  uint32_t easing = 0;
  uint32_t flags = 0;
  uint32_t nameHash = 0;
  MenuEventList events;
};
// Words per key of a value type (1 and 2: one, 3: two, 4 and 5: four).
uint32_t MenuAnimTrack_KeyWords(uint32_t valueType);

// Names the track and registers it (refused when the name is taken or the
// registry is busy: the track stays unregistered).
void MenuAnimTrack_Construct(MenuAnimTrack* track, const char* name);
// Reads a track record (versions 0 to 5). False when refused or the stream
// failed.
bool MenuAnimTrack_Load(MenuAnimTrack* track, ChunkReader* s);
bool MenuAnimTrack_SkipRecord(ChunkReader* s);
// Unregisters (unless the registry is being cleared) and deletes.
void MenuAnimTrack_Destroy(MenuAnimTrack* track);
bool MenuAnimTrack_Register(MenuAnimTrack* track);
bool MenuAnimTrack_Unregister(uint32_t nameHash);
MenuAnimTrack* MenuAnimTrack_Find(uint32_t nameHash);
uint32_t MenuAnim_TrackCount();
void MenuAnim_FlushPendingRemovals();
// Deletes every track (GUI reset and shutdown).
void MenuAnim_ClearTracks();
// Installs the "UIAN" services.
void MenuAnim_InstallChunkServices();

// 1: tracks play by events; 0: bindings use their playing flag.
uint8_t MenuAnim_EventMode();
void MenuAnim_SetEventMode(uint8_t mode);

// The engine frame, its time and the GUI clock the bindings read; tests
// install a fixed one (null: the engine's).
struct MenuAnimClock {
  uint32_t frame;
  float frameTime;
  float guiTime;
};
void MenuAnim_SetClock(const MenuAnimClock* clock);

// The binding's track (looked up again after the registry changed).
MenuAnimTrack* MenuAnimBinding_Track(MenuAnimBinding* binding);
float MenuAnimBinding_EndPosition(MenuAnimBinding* binding);
// Advances the binding once per engine frame and finds its key i, the next
// key n and the weight t. False without a track or keys.
bool MenuAnimBinding_Advance(MenuAnimBinding* binding, uint32_t* key, uint32_t* next, float* weight);
float MenuAnimBinding_SampleFloat(MenuAnimBinding* binding);
void MenuAnimBinding_SampleVec2(MenuAnimBinding* binding, float out[2]);
void MenuAnimBinding_SampleColour(MenuAnimBinding* binding, float out[4]);
// True when it returned two keys to blend (value, second and weight).
bool MenuAnimBinding_SampleQuad(MenuAnimBinding* binding, float value[4], float second[4], float* weight);
bool MenuAnimBinding_IsActive(MenuAnimBinding* binding, uint32_t stateMask);
bool MenuAnimBinding_IsFinished(MenuAnimBinding* binding);
void MenuAnimBinding_Reset(MenuAnimBinding* binding, bool jumpToEnd);
void MenuAnimBinding_Rewind(MenuAnimBinding* binding);
// The actions an event applies to the binding (0x34 for a track without
// entries; 50 and 51 combine the enter and exit events).
uint32_t MenuAnimBinding_EventActions(MenuAnimBinding* binding, uint32_t eventId);
void MenuAnimBinding_HandleEvent(MenuAnimBinding* binding, uint32_t eventId);
void MenuAnimBinding_UpdateConditionEvents(MenuAnimBinding* binding);
// Bit k: the entry of event 25 + k has actions and its condition holds.
uint32_t MenuEventList_ConditionBits(MenuEventList* list);
// Whether any entry has actions.
bool MenuEventList_HasEntries(const MenuEventList* list);

// Installs the element hooks of bindings and event lists and where event
// sounds go (the GUI sound slots).
void MenuAnim_InstallElementHooks();
