// Objective notifications: each objective change queues a list of up to two
// lines (a heading and the objective's text), ordered by the objectives'
// numbers. The HUD posts and removes them from its objective hooks, steps
// the queue each frame and ends the display; the "hud" page prints the
// current list's lines through "Qel.HUD.RenderObjectiveInfo".
//
//   HudNotification_Reserve(8);
//   HudNotification_ShowObjective(objectiveId, 0, true, false);  // new
//   HudNotification_Update();                 // once per HUD frame
//   HudNotification_RenderObjectiveInfo(0);   // prints the heading
#pragma once
#include <cstdint>

// What a notification needs of an objective.
struct HudNotificationObjective {
  uint32_t id = 999;
  uint32_t number = 0;
  uint32_t state = 0;  // 0 inactive, 1 active, 2 and 3 final
  bool primary = false;
  bool singleTarget = false;
  uint32_t currentTarget = 999;
  uint32_t progress = 0, total = 0;
  uint32_t textTable = 0, textKey = 0;
};
// Looks up an objective by id; false when there is none. The default reads
// the objective runtime objects.
using HudNotificationFindFn = bool (*)(uint32_t id, HudNotificationObjective* out);
void HudNotification_SetObjectiveSource(HudNotificationFindFn find);

class HudNotificationEntry {
 public:
  HudNotificationEntry(uint32_t objectiveId, uint32_t kind, bool primary, uint32_t progress = 0);
  virtual ~HudNotificationEntry() = default;
  // Prints the entry's line; false when its objective is gone.
  virtual bool Print() const;

  uint32_t objectiveId;
  float elapsed;
  uint8_t done = 0;
  uint32_t kind;  // 0 new, 1 updated, 2 completed, 3 text
  uint32_t progress;
};

constexpr uint32_t kHudNotificationEntries = 2;
struct HudNotificationList {
  uint32_t objectiveId = 999;
  uint32_t number = 0;
  float offset = 0.0f;
  uint32_t kind = 0;   // 0 new, 1 updated, 2 completed, 3 other
  uint32_t state = 0;  // 0 waiting, 1 showing, 2 finished
  HudNotificationEntry* entries[kHudNotificationEntries] = {};
  uint32_t count = 0;
};
// Drops an entry of the same objective and kind (and progress, for text
// entries), and any entry past the second; the list owns what it keeps.
bool HudNotificationList_AddEntry(HudNotificationList* list, HudNotificationEntry* entry);
void HudNotificationList_Step(HudNotificationList* list);

// Reads the sound keys from the HUD tuning; answers its 0xFF8F5E92 hash.
uint32_t HudNotification_LockSettings();
bool HudNotification_Reserve(uint32_t capacity);
void HudNotification_ClearAll();
void HudNotification_HideObjectiveInfo();
void HudNotification_ShowObjective(uint32_t objectiveId, uint32_t unused, bool isNew, bool isUpdate);
bool HudNotification_RemoveObjective(uint32_t objectiveId);
// The text entries of the first queued list start their time again (a
// primary objective's from -1.0, a second longer).
void HudNotification_RestartTextEntries();
void HudNotification_Update();
bool HudNotification_RenderObjectiveInfo(uint32_t index);

// The queue as it stands.
uint32_t HudNotification_ListCount();
uint32_t HudNotification_Capacity();
const HudNotificationList* HudNotification_ListAt(uint32_t index);
const HudNotificationList* HudNotification_Current();
float HudNotification_Offset();
bool HudNotification_Paused();
// True when every queued list is finished (or none is queued).
bool HudNotification_AllFinished();
// The sound played for a list's kind; tests and the audio may watch it.
using HudNotificationSoundFn = void (*)(uint32_t soundKey);
void HudNotification_SetSoundHook(HudNotificationSoundFn play);
