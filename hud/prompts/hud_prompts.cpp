/*
 * Raises, times and retires the HUD's short prompts, held in two linked queues (action and info)
 * and two single slots (tutorial and priority), all hanging off one manager. Raising calls build
 * an entry with HudPrompt_NewEntry and hand it to HudPrompt_Push, which files it by kind and by
 * its priority flag. Retiring only overwrites an entry's id with kPromptNone, so walks over a
 * queue stay valid; the memory goes when a later push purges that queue or refills that slot. Most
 * raising calls first ask HudPrompt_IsActive, which keeps an id from being shown twice. Per-frame
 * steps count timers down and drop prompts that nobody raised again.
 */
#include "hud/prompts/hud_prompts.h"

#include "animation/services/game_player_local.h"
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "animation/character/char_anim_ctrl.h"
#include "animation/services/game_characters_bodies.h"
#include "app/input/input_device.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/containers/string.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_queries.h"
#include "game/flow/profile/profile.h"
#include "game/player/controller/player_controller.h"
#include "hud/prompts/prompt_data.h"
#include "render/core/text/text.h"
#include "resources/blueprint.h"
#include "resources/text/text_table.h"

namespace {

HudPromptQueue* g_pq = nullptr;
// Lives apart from the manager: HudPrompt_Destroy leaves these values alone, and HudPrompt_Reset
// puts the defaults back even when no manager exists.
HudPromptVars g_pqVars;
// Blocks once-only tutorials in HudPrompt_CanShowOnce. HudPrompt_Reset does not touch it.
bool g_pqTutorialMission = false;
HudPromptMeasureFn g_pqMeasure = nullptr;

// Retired entries stay linked, so a walk must test this before it treats an entry as shown. Null
// counts as not live.
bool Live(const HudPromptEntry* e) { return e && e->promptId < int32_t(kPromptNone); }
bool Holds(const HudPromptEntry* e, uint32_t id) { return e && e->promptId == int32_t(id); }

void FreeList(HudPromptEntry*& head, HudPromptEntry*& tail, int32_t& count) {
  for (HudPromptEntry* e = head; e;) {
    HudPromptEntry* n = e->next;
    std::free(e);
    e = n;
  }
  head = tail = nullptr;
  count = 0;
}

// Unlinks and frees every retired entry.
void Purge(HudPromptEntry*& head, HudPromptEntry*& tail, int32_t& count) {
  HudPromptEntry* prev = nullptr;
  for (HudPromptEntry* e = head; e;) {
    // Read before the entry may be freed below.
    HudPromptEntry* n = e->next;
    if (e->promptId > 82) {
      (prev ? prev->next : head) = n;
      // Keeps the tail on the last survivor; if nothing survives, head and tail both end up null,
      // as HudPrompt_Push expects of an empty queue.
      if (tail == e) tail = prev;
      std::free(e);
      --count;
    } else {
      prev = e;
    }
    e = n;
  }
}

HudPromptEntry* FindIn(HudPromptEntry* head, uint32_t id) {
  for (HudPromptEntry* e = head; e; e = e->next)
    if (Holds(e, id)) return e;
  return nullptr;
}

// The first entry holding the id: tutorial slot, priority slot, action
// queue, info queue.
void RetireFirst(uint32_t id, int32_t value, bool anyValue) {
  HudPromptQueue* q = g_pq;
  auto match = [&](HudPromptEntry* e) { return Holds(e, id) && (anyValue || e->value == value); };
  // A slot that holds the id ends the search even when its value differs, so a mismatch leaves the
  // prompt standing and the queues are not tried.
  if (Holds(q->tutorial, id)) {
    if (match(q->tutorial)) q->tutorial->promptId = int32_t(kPromptNone);
    return;
  }
  if (Holds(q->priority, id)) {
    if (match(q->priority)) {
      q->priority->promptId = int32_t(kPromptNone);
      // The display flag goes down together with the priority prompt.
      g_pqVars.displayPriority = false;
    }
    return;
  }
  HudPromptEntry* e = FindIn(q->actionHead, id);
  if (!e) e = FindIn(q->infoHead, id);
  if (e && match(e)) e->promptId = int32_t(kPromptNone);
}

const AttribSet* HudRecord(const char* name) { return Blueprint_FindProperty(kPromptHudBlueprint, NameHash_Compute(name)); }

ProfileProgress& Progress() { return Profile_Get().progress; }
bool SeenCovered(uint32_t id) {
  // Both limits matter: the id must fit the flag array and lie below the count the profile
  // reports. Callers check this before they index tutorialFlags.
  return id < kProfileTutorialFlags && id < Progress().tutorialFlagCount;
}

// The body the local player controls: in the bodies' set by the body's own
// id, which is not the player's entity id.
Actor* LocalActor() {
  GamePlayerLocal* local = GamePlayerLocal_Get();
  // 999 stands for no entity here, and for no body two lines down.
  if (local->LocalPlayerEntityId() == 999) return nullptr;
  const uint32_t body = local->LocalPlayer_BodyId();
  return body == 999 ? nullptr : GameCharactersBodies_Get()->ActorSet_FindByGuid(body);
}

float DefaultMeasure(const char16_t* text, const float rect[4], float size, uint32_t flags) {
  const TextRect r{rect[0], rect[1], rect[2], rect[3]};
  return Text_MeasureHeight(text, &r, 1.0f, size, flags);
}

}  // namespace

HudPromptVars& HudPrompt_Vars() { return g_pqVars; }
HudPromptQueue* HudPrompt_Manager() { return g_pq; }
void HudPrompt_SetTutorialMission(bool tutorial) { g_pqTutorialMission = tutorial; }
void HudPrompt_SetMeasure(HudPromptMeasureFn fn) { g_pqMeasure = fn; }

void HudPrompt_Create() {
  if (g_pq) return;
  // Zeroed memory gives empty queues and empty slots. If the settings record is missing, capacity
  // stays 0 (unbounded) and both durations stay 0.
  g_pq = static_cast<HudPromptQueue*>(std::calloc(1, sizeof(HudPromptQueue)));
  if (!g_pq) return;
  HudPrompt_LoadSettings();
  HudPrompt_Reset();
}

void HudPrompt_Destroy() {
  if (!g_pq) return;
  HudPrompt_ClearAll();
  std::free(g_pq);
  g_pq = nullptr;
}

void HudPrompt_LoadSettings() {
  const AttribSet* s = HudRecord(kPromptSettingsRecord);
  if (!g_pq || !s) return;
  g_pq->actionCapacity = AttribSet_GetInt(s, NameHash_Compute(kPromptAttrCapacity), 3);
  // A negative capacity becomes 0, which HudPrompt_Push reads as no limit.
  if (g_pq->actionCapacity < 0) g_pq->actionCapacity = 0;
  g_pq->infoDuration = AttribSet_GetFloat(s, NameHash_Compute(kPromptAttrInfoDuration), 3.0f);
  g_pq->tutorialDuration = AttribSet_GetFloat(s, NameHash_Compute(kPromptAttrTutorialDuration), 3.0f);
}

void HudPrompt_ClearAll() {
  if (!g_pq) return;
  FreeList(g_pq->actionHead, g_pq->actionTail, g_pq->actionCount);
  FreeList(g_pq->infoHead, g_pq->infoTail, g_pq->infoCount);
  std::free(g_pq->tutorial);
  std::free(g_pq->priority);
  g_pq->tutorial = g_pq->priority = nullptr;
}

void HudPrompt_Reset() {
  HudPrompt_ClearAll();
  g_pqVars = HudPromptVars();
}

void HudPrompt_Update(float dt) {
  HudPromptQueue* q = g_pq;
  if (!q) return;
  // Only the first live info entry is looked at, so notices wait their turn: with two 3 second
  // notices queued, the second keeps its full 3 seconds until the first is retired. A first entry
  // with an id outside 55 and 63..77 does not count down and holds back those behind it. Nothing
  // is retired here; an info timer below 0 is picked up by HudPrompt_RetireExpiredInfo or
  // HudPrompt_RetireOwnerless.
  for (HudPromptEntry* e = q->infoHead; e; e = e->next) {
    if (!Live(e)) continue;
    if (e->promptId == 55 || (e->promptId >= 63 && e->promptId <= 77)) e->timer -= dt;
    break;
  }
  for (HudPromptEntry** slot : {&q->tutorial, &q->priority}) {
    HudPromptEntry* e = *slot;
    // A negative timer means either untimed (-1 from HudPrompt_PushTutorial) or already run out,
    // and neither may count further.
    if (!e || e->timer < 0.0f) continue;
    e->timer -= dt;
    if (e->timer < 0.0f && Live(e)) RetireFirst(uint32_t(e->promptId), 0, true);
  }
}

void HudPrompt_RetireExpiredInfo() {
  if (!g_pq) return;
  for (HudPromptEntry* e = g_pq->infoHead; e; e = e->next)
    if (Live(e) && e->timer < 0.0f) e->promptId = int32_t(kPromptNone);
}

// Owner-less prompts are raised afresh every frame by whatever offers
// them; the player's step before the entity update retires last frame's.
// The timed info notices (55, 63..76) stay until their time is up, the
// cutscene notice 77 also goes with the cutscene or under the pause page.
void HudPrompt_RetireOwnerless(bool cutscenePlaying, bool pausePageOpen) {
  if (!g_pq) return;
  for (HudPromptEntry* e = g_pq->infoHead; e; e = e->next) {
    // Entries raised with a caller's own value are left for HudPrompt_Remove or their timer.
    if (!Live(e) || e->kind != 1 || e->value != kPromptNoValue) continue;
    const int32_t id = e->promptId;
    bool retire = true;
    if (id == 55 || (id >= 63 && id <= 76)) {
      retire = e->timer < 0.0f;
    } else if (id == 77) {
      retire = e->timer < 0.0f || !cutscenePlaying || pausePageOpen;
    }
    if (retire) e->promptId = int32_t(kPromptNone);
  }
  for (HudPromptEntry* e = g_pq->actionHead; e; e = e->next)
    if (Live(e) && e->kind == 0 && e->value == kPromptNoValue) e->promptId = int32_t(kPromptNone);
}

// ---- entries

void HudPrompt_InitEntry(HudPromptEntry* e, int32_t kind, uint32_t id) {
  e->kind = kind;
  e->promptId = int32_t(id);
  e->textOverride = nullptr;
  e->textTable = e->textKey = 0;
  // These ids have no display record; their text comes from the caller.
  if (id >= 31 && id <= 53) return;
  const AttribSet* r = Blueprint_FindProperty(kPromptHudBlueprint, HudPromptData_RecordKey(id));
  if (!r) return;
  e->textTable = AttribSet_GetHash(r, NameHash_Compute(kPromptAttrTable), 0);
  e->textKey = AttribSet_GetHash(r, NameHash_Compute(kPromptAttrKey), 0);
}

HudPromptEntry* HudPrompt_NewEntry(int32_t kind, uint32_t id) {
  HudPromptEntry* e = static_cast<HudPromptEntry*>(std::calloc(1, sizeof(HudPromptEntry)));
  if (!e) return nullptr;
  HudPrompt_InitEntry(e, kind, id);
  e->value = kPromptNoValue;
  return e;
}

// Owns the entry from here on, and frees it at once when there is no manager. May also free older
// entries, so pointers into the target queue or slot must be read again afterwards.
void HudPrompt_Push(HudPromptEntry* e) {
  HudPromptQueue* q = g_pq;
  if (!e) return;
  if (!q) {
    std::free(e);
    return;
  }
  e->next = nullptr;
  if (e->kind == 0) {
    // Purging first keeps retired entries from taking up capacity.
    Purge(q->actionHead, q->actionTail, q->actionCount);
    // A full queue gives up its newest entry, not its oldest: with capacity 3 and 14, 15, 16
    // queued, pushing 19 leaves 14, 15, 19. The list is singly linked, so the entry before the
    // tail has to be found by walking. With capacity 1 there is none, and the head becomes null
    // before the new entry is linked.
    if (q->actionCapacity != 0 && q->actionCount == q->actionCapacity && q->actionTail) {
      HudPromptEntry* prev = nullptr;
      for (HudPromptEntry* p = q->actionHead; p != q->actionTail; p = p->next) prev = p;
      std::free(q->actionTail);
      q->actionTail = prev;
      (prev ? prev->next : q->actionHead) = nullptr;
      --q->actionCount;
    }
    (q->actionTail ? q->actionTail->next : q->actionHead) = e;
    q->actionTail = e;
    ++q->actionCount;
  } else if (e->kind == 1) {
    Purge(q->infoHead, q->infoTail, q->infoCount);
    (q->infoTail ? q->infoTail->next : q->infoHead) = e;
    q->infoTail = e;
    ++q->infoCount;
  } else if (e->count != 0) {
    std::free(q->priority);
    q->priority = e;
    g_pqVars.triggerPriorityAnim = true;
  } else {
    std::free(q->tutorial);
    q->tutorial = e;
  }
}

// ---- queries

bool HudPrompt_IsActive(uint32_t id) {
  HudPromptQueue* q = g_pq;
  // Rejecting 83 and above keeps retired entries from matching.
  if (!q || id >= kPromptNone) return false;
  return FindIn(q->actionHead, id) || FindIn(q->infoHead, id) || Holds(q->tutorial, id) || Holds(q->priority, id);
}

bool HudPrompt_IsActionEnabled(uint32_t action) {
  if (action >= 80) return false;
  const uint32_t id = GamePlayerLocal_Get()->LocalPlayerEntityId();
  if (id == 999) return false;
  PlayerController* pc = Actor_GetControllerIfPlayer(id);
  return pc && !PlayerCtrl_IsActionBlocked(pc, action);
}

namespace {
// Ties a game event to the player action that must be available and the prompt to raise. Events
// without a row are refused.
struct PromptEventRow {
  uint32_t event, action, prompt;
};
constexpr PromptEventRow kPromptEvents[] = {{1, 37, 14}, {2, 37, 15},  {3, 37, 16},  {4, 46, 19},  {5, 46, 7},
                                            {7, 37, 16}, {13, 13, 8},  {19, 45, 6},  {20, 37, 21}, {21, 37, 61},
                                            {22, 49, 0}, {26, 49, 13}, {28, 37, 10}};
const PromptEventRow* EventRow(uint32_t event) {
  for (const PromptEventRow& r : kPromptEvents)
    if (r.event == event) return &r;
  return nullptr;
}
}  // namespace

bool HudPrompt_IsEventAllowed(uint32_t event) {
  const PromptEventRow* r = EventRow(event);
  if (!r) return false;
  // Event 4 also needs a slow player: refused at speed 2 or more, or when a change to such a speed
  // is at least 0.8 blended in. Going from 1 to 2 at blend 0.5 still passes; at 0.85 it does not.
  if (event == 4) {
    Actor* a = LocalActor();
    const CharAnimCtrl* c = a ? a->animController : nullptr;
    if (!c || c->currentSpeed >= 2 || (c->nextSpeed >= 2 && c->speedBlend >= 0.8f)) return false;
  }
  return HudPrompt_IsActionEnabled(r->action);
}

uint32_t HudPrompt_PromptForEvent(uint32_t event) {
  const PromptEventRow* r = EventRow(event);
  return r ? r->prompt : kPromptNone;
}

bool HudPrompt_CanShowOnce(uint32_t id) {
  HudPromptQueue* q = g_pq;
  if (!q || g_pqTutorialMission || HudPrompt_IsActive(id)) return false;
  if (Live(q->tutorial)) return false;
  // The range check has to come before the flag is read below.
  if (!Progress().tutorialsEnabled || !SeenCovered(id)) return false;
  return Progress().tutorialFlags[id] == 0;
}

// ---- raising

void HudPrompt_OnGameEvent(uint32_t event, int32_t value) {
  HudPromptQueue* q = g_pq;
  if (!q || !HudPrompt_IsEventAllowed(event)) return;
  const uint32_t id = HudPrompt_PromptForEvent(event);
  // Ids below 9 get their once-only tutorial first. If it goes up, the id is active and
  // HudPrompt_QueueAction below refuses it; so event 19 (prompt 6) can show a tutorial the first
  // time and an action prompt later. Prompt 7 is tutorial only.
  if (id < 9) HudPrompt_ShowImmediate(id, value);
  if (id == kPromptNone || (Holds(q->tutorial, id) && Holds(q->priority, id))) return;
  if (id != 7) HudPrompt_QueueAction(id, nullptr, value);
}

void HudPrompt_QueueAction(uint32_t id, const char16_t* text, int32_t value) {
  if (!g_pq || id >= kPromptNone || HudPrompt_IsActive(id)) return;
  HudPromptEntry* e = HudPrompt_NewEntry(0, id);
  if (!e) return;
  // Only the pointer is kept, and freeing an entry does not free it, so the text must outlive the
  // prompt.
  e->textOverride = text;
  e->value = value;
  HudPrompt_Push(e);
}

namespace {
void PushWeaponAction(uint32_t id, uint32_t weaponKey) {
  // The value stays 999, so HudPrompt_RetireOwnerless takes this prompt down and it must be raised
  // again each frame to remain.
  if (!g_pq || HudPrompt_IsActive(id) || !LocalActor() || !HudPrompt_IsActionEnabled(50)) return;
  HudPromptEntry* e = HudPrompt_NewEntry(0, id);
  if (!e) return;
  if (Blueprint_FindProperty(NameHash_Compute(kPromptWeaponRecords), weaponKey)) e->recordKey = int32_t(weaponKey);
  if (id == 25) e->count = 0, e->timer = 0.0f;
  HudPrompt_Push(e);
}
void PushInfo(int32_t count, uint32_t id, uint32_t recordKey, const char* records) {
  if (!g_pq || id >= kPromptNone || HudPrompt_IsActive(id)) return;
  HudPromptEntry* e = HudPrompt_NewEntry(1, id);
  if (!e) return;
  e->count = count;
  // An unknown key leaves recordKey at 0, and the notice is still pushed.
  if (recordKey != 0 && Blueprint_FindProperty(NameHash_Compute(records), recordKey)) e->recordKey = int32_t(recordKey);
  e->timer = g_pq->infoDuration;
  HudPrompt_Push(e);
}
}  // namespace

void HudPrompt_PushWeaponAction(uint32_t weaponKey) { PushWeaponAction(22, weaponKey); }
void HudPrompt_PushWeaponAction25(uint32_t weaponKey) { PushWeaponAction(25, weaponKey); }
void HudPrompt_PushItemInfo(int32_t count, uint32_t weaponKey, uint32_t id) {
  PushInfo(count, id, weaponKey, kPromptWeaponRecords);
}
void HudPrompt_PushItemCountInfo(int32_t count, uint32_t id, uint32_t itemKey) {
  PushInfo(count, id, itemKey, kPromptItemRecords);
}

void HudPrompt_RaiseItemInfo(uint32_t itemKey) {
  if (!g_pq || itemKey == 0) return;
  const AttribSet* r = Blueprint_FindProperty(NameHash_Compute(kPromptItemRecords), itemKey);
  if (!r) return;
  uint32_t id = 71;
  if (AttribSet_GetInt(r, NameHash_Compute(kPromptAttrClass), 0) == 10) {
    id = 76;
  } else {
    // Takes the id after the last queued notice of 71..75 that names another item: with 71 and 72
    // held by others the new one gets 73, and past 75 it is dropped. If the only such notice is
    // for this same item, the id stays 71 and the push is refused when 71 is active.
    for (HudPromptEntry* e = g_pq->infoHead; e; e = e->next)
      if (e->promptId >= 71 && e->promptId <= 75 && e->recordKey != int32_t(itemKey)) id = uint32_t(e->promptId) + 1;
    if (id > 75) return;
  }
  HudPrompt_PushItemCountInfo(0, id, itemKey);
}

int32_t HudPrompt_FirstFreeItemLine() {
  for (uint32_t id = 66; id <= 70; ++id)
    if (!HudPrompt_IsActive(id)) return int32_t(id);
  return -1;
}

void HudPrompt_PushObjectInfo(uint32_t textTable, uint32_t textKey) {
  if (!g_pq || HudPrompt_IsActive(65)) return;
  HudPromptEntry* e = HudPrompt_NewEntry(1, 65);
  if (!e) return;
  // Without this text the notice falls back on the display record's table and key.
  if (TextTable_Contains(textTable, textKey)) e->textOverride = TextTable_Find(textTable, textKey);
  e->timer = g_pq->infoDuration;
  HudPrompt_Push(e);
}

void HudPrompt_PushInfo55() {
  if (!g_pq || HudPrompt_IsActive(55)) return;
  HudPromptEntry* e = HudPrompt_NewEntry(1, 55);
  if (!e) return;
  e->timer = g_pq->infoDuration;
  HudPrompt_Push(e);
}

void HudPrompt_ShowImmediate(uint32_t id, int32_t value) {
  if (!HudPrompt_CanShowOnce(id)) return;
  const uint32_t key = HudPromptData_TutorialKey(id);
  const char16_t* text = TextTable_Find(kPromptTutorialTable, key);
  // Marked as seen before the entry is made, so the tutorial counts as shown even if the
  // allocation fails.
  Progress().tutorialFlags[id] = 1;
  if (!HudPrompt_IsActive(id)) {
    HudPromptEntry* e = HudPrompt_NewEntry(2, id);
    if (e) {
      e->textOverride = text;
      e->value = value;
      e->timer = g_pq->tutorialDuration;
      HudPrompt_Push(e);
    }
  }
  // Replaces the display record's table and key, because HudPrompt_EntryText tries the key's
  // keyboard variant before the override text.
  if (Holds(g_pq->tutorial, id)) {
    g_pq->tutorial->textTable = kPromptTutorialTable;
    g_pq->tutorial->textKey = key;
  }
}

void HudPrompt_ShowTutorial(uint32_t id, bool priority, bool timed, const char16_t* text) {
  HudPromptQueue* q = g_pq;
  if (!q || id >= kPromptNone || HudPrompt_IsActive(id)) return;
  // Ids with caller-supplied text ignore the profile's tutorial switch, but are refused without a
  // text.
  const bool supplied = id >= 31 && id <= 53;
  if (!Progress().tutorialsEnabled && !supplied) return;
  if (supplied && !text) return;
  HudPromptEntry* slot = priority ? q->priority : q->tutorial;
  // A once-only tutorial pushed out of its slot gets its seen flag cleared, so it can come up
  // again: if 3 is showing and 12 takes the slot, flag 3 returns to 0.
  if (Live(slot) && slot->promptId < 9) {
    if (SeenCovered(uint32_t(slot->promptId))) Progress().tutorialFlags[slot->promptId] = 0;
    RetireFirst(uint32_t(slot->promptId), 0, true);
  }
  HudPrompt_PushTutorial(id, priority, timed, text, kPromptNoValue);
}

void HudPrompt_ShowFromMessage(uint32_t id, bool priority, bool timed, uint32_t textKey, uint32_t textTable) {
  if (!g_pq || id >= kPromptIdCount) return;
  HudPrompt_ShowTutorial(id, priority, timed, TextTable_Find(textTable, textKey));
  HudPromptEntry* slot = priority ? g_pq->priority : g_pq->tutorial;
  // Fills in the message's table and key only where no display record gave any, and only if the
  // prompt really went up.
  if (Holds(slot, id) && slot->textTable == 0 && slot->textKey == 0) {
    slot->textTable = textTable;
    slot->textKey = textKey;
  }
}

void HudPrompt_PushTutorial(uint32_t id, bool priority, bool timed, const char16_t* text, int32_t value) {
  if (!g_pq || id >= kPromptNone || HudPrompt_IsActive(id)) return;
  HudPromptEntry* e = HudPrompt_NewEntry(2, id);
  if (!e) return;
  e->textOverride = text;
  e->value = value;
  e->count = priority ? 1 : 0;
  // -1 makes HudPrompt_Update skip the entry, so it stays until removed or replaced.
  e->timer = timed ? g_pq->tutorialDuration : -1.0f;
  HudPrompt_Push(e);
  if (priority && Progress().tutorialsEnabled) g_pqVars.displayPriority = true;
}

void HudPrompt_Remove(uint32_t id, int32_t value) {
  if (!g_pq || id >= kPromptNone) return;
  // 999 matches any value; another value must equal the entry's own, so removing 14 with value 7
  // leaves a 14 raised with value 5.
  RetireFirst(id, value, value == kPromptNoValue);
}

void HudPrompt_RemoveTutorial(uint32_t id) {
  HudPromptQueue* q = g_pq;
  if (!q || id >= kPromptNone) return;
  // Unlike HudPrompt_Remove, this ignores the value, checks both slots and leaves the queues
  // alone.
  if (Holds(q->tutorial, id)) q->tutorial->promptId = int32_t(kPromptNone);
  if (Holds(q->priority, id)) {
    q->priority->promptId = int32_t(kPromptNone);
    g_pqVars.displayPriority = false;
  }
}

// ---- texts

const char16_t* HudPrompt_EntryText(const HudPromptEntry* e) {
  if (!e) return nullptr;
  // On keyboard and mouse a platform variant beats even the caller's override, provided the entry
  // has a key.
  if (e->textKey != 0 && Input_ActiveKind() == kInputKindKeyboardMouse) {
    // The key's platform variant: the key's name hash continued over "_PC".
    const uint32_t pcKey = NameHash_Continue(e->textKey, "_PC");
    if (const char16_t* t = TextTable_Find(kPromptPlatformTable, pcKey)) return t;
  }
  if (e->textOverride) return e->textOverride;
  if (e->textTable != 0 && e->textKey != 0) return TextTable_Find(e->textTable, e->textKey);
  return nullptr;
}

const char16_t* HudPrompt_LookupObjectName(uint32_t blueprintKey, uint32_t recordKey, bool weaponName) {
  const AttribSet* r = Blueprint_FindProperty(blueprintKey, recordKey);
  if (!r) return nullptr;
  String table;
  AttribSet_GetString(r, &table, NameHash_Compute(kPromptAttrNameTable), "");
  // The record names its table as a string, while lookups go by the hash of that name.
  const uint32_t tableId = String_NameHash(&table);
  const uint32_t key =
      AttribSet_GetHash(r, NameHash_Compute(weaponName ? kPromptAttrWeaponName : kPromptAttrItemName), 0);
  return TextTable_Find(tableId, key);
}

// Returns the largest n from entryCount - 1 down to 1 whose n line breaks measure no taller than
// the text. With entryCount 5, a text height of 60 and breaks measuring 100, 80 and 60 for n = 4,
// 3 and 2, the result is 2. An entryCount of 1 or less gives 0.
int32_t HudPrompt_TemplateLines(const char16_t* text, int32_t entryCount, const float rect[4], float size) {
  HudPromptMeasureFn measure = g_pqMeasure ? g_pqMeasure : &DefaultMeasure;
  char16_t lines[64];
  for (int32_t n = entryCount - 1; n >= 1; --n) {
    // The buffer holds 63 breaks and the terminator, so larger n are compared as if they were 63.
    const int32_t k = n < 63 ? n : 63;
    for (int32_t i = 0; i < k; ++i) lines[i] = u'\n';
    lines[k] = 0;
    if (measure(text, rect, size, 0x82) >= measure(lines, rect, size, 2)) return n;
  }
  return 0;
}
