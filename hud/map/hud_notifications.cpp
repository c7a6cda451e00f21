/*
 * Queues a list of lines for each accepted objective change and plays the lists one after another.
 * HudNotification_ShowObjective builds a list, inserts it by objective number and fills it with
 * entries. HudNotification_Update then gives time to the current list and moves on when it
 * finishes, while HudNotification_RenderObjectiveInfo prints from that same list. All of them
 * share one global queue, which accepts nothing until HudNotification_Reserve has given it room.
 * Finished lists stay queued until they are removed or cleared.
 */
#include "hud/map/hud_notifications.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "app/console.h"
#include "audio/voices/sound_def.h"
#include "audio/voices/sound_voice.h"
#include "entity/engine_classes/objectives/objective_runtime.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include "game/flow/services/gui_service.h"
#include "hud/core/hud_object.h"
#include "resources/blueprint.h"
#include "resources/text/text_table.h"

namespace {

constexpr uint32_t kNoticeMenuTable = 0x0033155Fu;
// Indexed by entry kind 0 to 2; kind 3 has no heading and prints the objective's own text.
constexpr uint32_t kHeadingKeys[3] = {0x7D99AF7Eu, 0x364CC799u, 0x20BC261Bu};
constexpr uint32_t kNoticeScopePage = 0xC4C126C5u;
constexpr float kPauseTime = 0.5f;
// Counts characters without the terminator, so the buffer in Print is one larger.
constexpr uint32_t kTextLimit = 254;

// The array comes from malloc and owns the lists its pointers name. current only borrows one of
// them, or is null, so code that deletes a list must reset it as well.
struct Queue {
  HudNotificationList** lists = nullptr;
  uint32_t count = 0, capacity = 0;
  HudNotificationList* current = nullptr;
  float offset = 0.0f;
  uint32_t soundA = 0, soundB = 0;
  uint8_t paused = 0;
  float pauseTimer = 0.0f;
  bool comparing = false;
};
Queue g_queue;
HudNotificationFindFn g_find = nullptr;
HudNotificationSoundFn g_sound = nullptr;

// A negative runtime number becomes 0, because the queue stores numbers unsigned. When the lookup
// fails, out is left untouched.
bool FindRuntime(uint32_t id, HudNotificationObjective* out) {
  ObjectiveRuntime* o = ObjectiveRuntime_FindByGuid(id);
  if (!o) return false;
  *out = HudNotificationObjective();
  out->id = id;
  out->number = o->number < 0 ? 0u : uint32_t(o->number);
  out->state = o->state;
  out->primary = ObjectiveRuntime_IsPrimary(o);
  out->singleTarget = ObjectiveRuntime_IsSingleTarget(o);
  out->currentTarget = uint32_t(ObjectiveRuntime_CurrentTarget(o));
  out->progress = o->current;
  out->total = o->target;
  out->textTable = o->textTable;
  out->textKey = o->textKey;
  return true;
}

bool Find(uint32_t id, HudNotificationObjective* out) { return (g_find ? g_find : FindRuntime)(id, out); }

void DeleteList(HudNotificationList* list) {
  if (!list) return;
  for (uint32_t i = 0; i < list->count; ++i) delete list->entries[i];
  delete list;
}

// The array and its capacity stay, so new lists can be queued straight away. A running pause is
// not touched.
void DeleteAllLists() {
  for (uint32_t i = 0; i < g_queue.count; ++i) DeleteList(g_queue.lists[i]);
  g_queue.count = 0;
  g_queue.current = nullptr;
  g_queue.offset = 0.0f;
}

void StartPause() {
  g_queue.paused = 1;
  g_queue.pauseTimer = 0.0f;
}

// The objective-info display holds for its time and one second more.
void ArmObjectiveInfo() {
  HudState& s = Hud_State();
  s.infoShown = s.listShown = 1;
  s.infoTimer = s.objectiveInfoTime + 1.0f;
}

// The ranges overlap, hence memmove: with count 3 and at 1, two pointers shift up by one. A full
// queue refuses, and the list then still belongs to the caller.
bool InsertAt(uint32_t at, HudNotificationList* list) {
  if (g_queue.count == g_queue.capacity) return false;
  std::memmove(g_queue.lists + at + 1, g_queue.lists + at, (g_queue.count - at) * sizeof(g_queue.lists[0]));
  g_queue.lists[at] = list;
  ++g_queue.count;
  return true;
}

// Orders by number only while comparing is set, otherwise appends. Lists with an equal number are
// passed over, so a newcomer lands behind them. On false the caller keeps the list.
bool Insert(HudNotificationList* list) {
  if (g_queue.count == 0) {
    if (!InsertAt(0, list)) return false;
    g_queue.current = list;
    return true;
  }
  if (!g_queue.comparing) return InsertAt(g_queue.count, list);
  for (uint32_t i = 0; i < g_queue.count; ++i) {
    HudNotificationList* queued = g_queue.lists[i];
    // The sign of the difference decides: 3 against a queued 5 gives -2, so the new list goes in
    // front. A list that lands at the front also takes over as current.
    if (int32_t(list->number - queued->number) < 0) {
      if (!InsertAt(i, list)) return false;
      if (i == 0) g_queue.current = list;
      return true;
    }
    if (queued->number != list->number) continue;
    // Finished lists count here too, since they remain queued: a repeat of the same objective and
    // kind is refused, and so is a kind 3 list when a new or completed one has its number.
    if (queued->objectiveId == list->objectiveId && queued->kind == list->kind) return false;
    if (list->kind == 3 && (queued->kind == 0 || queued->kind == 2)) return false;
    // A completion cuts short the queued lists of its number. With state 2, Step returns at once
    // and Update moves past the list in the same call.
    if (list->kind == 2) {
      queued->state = 2;
      g_queue.offset = 0.0f;
      Hud_State().infoTimer = Hud_State().objectiveInfoTime + 1.0f;
    }
  }
  return InsertAt(g_queue.count, list);
}

// Kinds 0 and 1 share soundA, kind 2 has soundB and kind 3 is silent. An installed hook takes the
// place of the sound system.
void PlayListSound(const HudNotificationList* list) {
  const uint32_t key = list->kind <= 1 ? g_queue.soundA : list->kind == 2 ? g_queue.soundB : 0;
  if (!key) return;
  if (g_sound) {
    g_sound(key);
    return;
  }
  if (SoundDef* def = SoundDef_Find(key)) Sound_Play(def, nullptr, nullptr, 1.0f, 999);
}

bool PageShowsNotifications() {
  GuiService* gui = GuiService_Get();
  return gui->GUIMenu_IsPageOpen(kHudPageId) || gui->GUIMenu_IsPageOpen(kNoticeScopePage) ||
         gui->GUIMenu_IsPageOpen(NameHash_Compute("Binoculars"));
}

}  // namespace

void HudNotification_SetObjectiveSource(HudNotificationFindFn find) { g_find = find; }
void HudNotification_SetSoundHook(HudNotificationSoundFn play) { g_sound = play; }

// A primary objective starts below zero to stay longer: with a display time of 4 its entry lasts
// about 5 seconds, any other about 4.
HudNotificationEntry::HudNotificationEntry(uint32_t id, uint32_t k, bool primary, uint32_t p)
    : objectiveId(id), elapsed(primary ? -1.0f : 0.0f), kind(k), progress(p) {}

bool HudNotificationEntry::Print() const {
  if (done) {
    Console_Print(u"");
    return true;
  }
  if (kind < 3) {
    const char16_t* heading = TextTable_Find(kNoticeMenuTable, kHeadingKeys[kind]);
    Console_Print(heading ? heading : u"");
    return true;
  }
  HudNotificationObjective o;
  if (!Find(objectiveId, &o)) return false;
  const char16_t* text = TextTable_Find(o.textTable, o.textKey);
  char16_t cut[kTextLimit + 1];
  uint32_t n = 0;
  for (; text && text[n] && n < kTextLimit; ++n) cut[n] = text[n];
  cut[n] = 0;
  // The progress is the one stored when the entry was made, the total is looked up now. Progress 2
  // of 5 adds "(2/5)"; the final states 2 and 3 leave the count out.
  if (o.total != 0 && o.state != 2 && o.state != 3) Console_Printf(u"%s (%u/%u)", cut, progress, o.total);
  else Console_Print(cut);
  return true;
}

// Takes over the entry in either case: a refused one is deleted here, so the caller must not use
// the pointer after false.
bool HudNotificationList_AddEntry(HudNotificationList* list, HudNotificationEntry* entry) {
  bool keep = list->count < kHudNotificationEntries;
  for (uint32_t i = 0; keep && i < list->count; ++i) {
    const HudNotificationEntry* e = list->entries[i];
    if (e->objectiveId == entry->objectiveId && e->kind == entry->kind && (e->kind != 3 || e->progress == entry->progress))
      keep = false;
  }
  if (!keep) {
    delete entry;
    return false;
  }
  list->entries[list->count++] = entry;
  return true;
}

// Only the first unfinished entry gains time in a call, so the heading runs out before the text
// begins. The sound plays once, on the step that leaves state 0.
void HudNotificationList_Step(HudNotificationList* list) {
  if (list->state == 0) {
    PlayListSound(list);
    list->state = 1;
  }
  if (list->state != 1) return;
  const float displayTime = Hud_State().objectiveInfoTime;
  for (uint32_t i = 0; i < list->count; ++i) {
    HudNotificationEntry* e = list->entries[i];
    if (e->done) continue;
    HudNotificationObjective o;
    // An objective that is gone or inactive ends its entry at once, whatever time is left, and the
    // loop tries the next entry in the same call.
    if (e->elapsed < displayTime && Find(e->objectiveId, &o) && o.state != 0) {
      e->elapsed += FrameClock_Get().frameDelta;
      return;
    }
    e->done = 1;
    if (i + 1 < list->count) list->offset -= 1.0f;
  }
  list->state = 2;
}

// Without the property the sound keys keep their earlier values and the answer is 0.
uint32_t HudNotification_LockSettings() {
  const AttribSet* s = Blueprint_FindProperty(kHudPageId, 0x94FD5E8Fu);
  if (!s) return 0;
  g_queue.soundA = AttribSet_GetHash(s, 0x4E6C076Bu, 0);
  g_queue.soundB = AttribSet_GetHash(s, 0x0D34BA4Eu, 0);
  return AttribSet_GetHash(s, 0xFF8F5E92u, 0);
}

// Only grows. The lists themselves do not move, just the array of pointers, so current stays
// valid.
bool HudNotification_Reserve(uint32_t capacity) {
  if (g_queue.capacity >= capacity) return true;
  auto** grown = static_cast<HudNotificationList**>(std::malloc(size_t(capacity) * sizeof(HudNotificationList*)));
  if (!grown) return false;
  if (g_queue.count) std::memcpy(grown, g_queue.lists, g_queue.count * sizeof(grown[0]));
  std::free(g_queue.lists);
  g_queue.lists = grown;
  g_queue.capacity = capacity;
  return true;
}

// Capacity drops to 0 as well, so HudNotification_Reserve must run again before another list is
// accepted.
void HudNotification_ClearAll() {
  DeleteAllLists();
  std::free(g_queue.lists);
  g_queue.lists = nullptr;
  g_queue.capacity = 0;
  g_queue.paused = 0;
  g_queue.pauseTimer = 0.0f;
}

void HudNotification_HideObjectiveInfo() { DeleteAllLists(); }

void HudNotification_ShowObjective(uint32_t objectiveId, uint32_t, bool isNew, bool isUpdate) {
  HudNotificationObjective o;
  if (!Find(objectiveId, &o)) return;
  auto* list = new (std::nothrow) HudNotificationList;
  if (!list) return;
  list->objectiveId = objectiveId;
  list->number = o.number;
  // isNew wins over isUpdate, and both win over the objective's state.
  list->kind = isNew ? 0 : isUpdate ? 1 : o.state == 2 ? 2 : 3;
  g_queue.comparing = true;
  const bool accepted = Insert(list);
  g_queue.comparing = false;
  if (!accepted) {
    DeleteList(list);
    return;
  }
  ArmObjectiveInfo();
  // The list is already queued here, so an entry that cannot be allocated is just left out. Kinds
  // 0 and 1 fill both places with heading and text; kind 2 has only a heading, kind 3 only the
  // text.
  auto add = [&](uint32_t kind) {
    if (auto* e = new (std::nothrow) HudNotificationEntry(objectiveId, kind, o.primary, o.progress))
      HudNotificationList_AddEntry(list, e);
  };
  if (isNew) {
    add(0);
    StartPause();
  } else if (isUpdate) {
    add(1);
  } else if (o.state == 2) {
    add(2);
    StartPause();
    return;
  }
  add(3);
}

void HudNotification_RestartTextEntries() {
  if (g_queue.count == 0) return;
  HudNotificationList* first = g_queue.lists[0];
  HudNotificationObjective o;
  const bool primary = Find(first->objectiveId, &o) && o.primary;
  for (uint32_t i = 0; i < first->count; ++i)
    if (first->entries[i]->kind == 3) first->entries[i]->elapsed = primary ? -1.0f : 0.0f;
}

// Removes the first list of the objective and no further ones. current is cleared before the
// delete so that it never points at freed memory.
bool HudNotification_RemoveObjective(uint32_t objectiveId) {
  for (uint32_t i = 0; i < g_queue.count; ++i) {
    HudNotificationList* list = g_queue.lists[i];
    if (list->objectiveId != objectiveId) continue;
    if (g_queue.current == list) g_queue.current = nullptr;
    DeleteList(list);
    std::memmove(g_queue.lists + i, g_queue.lists + i + 1, (g_queue.count - i - 1) * sizeof(g_queue.lists[0]));
    --g_queue.count;
    return true;
  }
  return false;
}

void HudNotification_Update() {
  if (g_queue.paused) {
    g_queue.pauseTimer += FrameClock_Get().frameDelta;
    // The frame that ends the pause still returns, so stepping begins one frame later.
    if (g_queue.pauseTimer > kPauseTime) g_queue.paused = 0, g_queue.pauseTimer = 0.0f;
    return;
  }
  if (!g_queue.count || !g_queue.current || !PageShowsNotifications()) return;
  HudNotificationList* list = g_queue.current;
  HudNotificationList_Step(list);
  if (list->state != 2) {
    g_queue.offset = list->offset;
    return;
  }
  g_queue.offset = 0.0f;
  g_queue.current = nullptr;
  // When the finished list was the last one, no successor is found and current stays null.
  for (uint32_t i = 0; i + 1 < g_queue.count; ++i)
    if (g_queue.lists[i] == list) g_queue.current = g_queue.lists[i + 1];
}

// During a pause, or with no current list, any index prints an empty line and succeeds. Otherwise
// an index past the list's entries answers false.
bool HudNotification_RenderObjectiveInfo(uint32_t index) {
  if (!g_queue.current || g_queue.paused) {
    Console_Print(u"");
    return true;
  }
  if (index >= g_queue.current->count) return false;
  return g_queue.current->entries[index]->Print();
}

uint32_t HudNotification_ListCount() { return g_queue.count; }
uint32_t HudNotification_Capacity() { return g_queue.capacity; }
const HudNotificationList* HudNotification_ListAt(uint32_t i) { return i < g_queue.count ? g_queue.lists[i] : nullptr; }
const HudNotificationList* HudNotification_Current() { return g_queue.current; }
float HudNotification_Offset() { return g_queue.offset; }
bool HudNotification_Paused() { return g_queue.paused != 0; }
bool HudNotification_AllFinished() {
  for (uint32_t i = 0; i < g_queue.count; ++i)
    if (g_queue.lists[i]->state != 2) return false;
  return true;
}
