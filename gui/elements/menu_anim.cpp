#include "gui/elements/menu_anim.h"

#include "app/console.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/text/name_hash.h"
#include "gui/elements/menu_record.h"

namespace {

uint32_t RenumberOldEvent(uint32_t id) {
  switch (id) {
    case 18: return 15;
    case 19: return 18;
    case 20: return 16;
    case 26: return 50;
    case 27: return 51;
    default: return id;
  }
}

bool IsConditionEvent(uint32_t id) { return id >= 25 && id <= 28; }

}  // namespace

bool MenuEventList_Load(ChunkReader* s, MenuEventList* list) {
  MenuRecordReader r{s};
  uint32_t w = r.U32();
  if (!r.ok) return false;
  if (w > kMenuEventListLatest)
    return r.Fail("GUIMenu: event list version %u is newer than this build reads (%u)", w, kMenuEventListLatest);
  uint32_t count = r.U32();
  // Each entry takes at least its id and its actions.
  if (r.ok && count > r.Left() / 8) return r.Fail("GUIMenu: an event list of %u entries does not fit its chunk", count);
  if (!r.ok) return false;
  delete[] list->entries;
  list->entries = count ? new MenuEventEntry[count] : nullptr;
  list->count = count;
  uint32_t kept = 0;
  for (uint32_t i = 0; i < count && r.ok; ++i) {
    uint32_t id = r.U32();
    uint32_t actions = r.U32();
    if (!r.ok || actions == 0) continue;
    MenuEventEntry& e = list->entries[kept++];
    e.eventId = w <= 2 ? RenumberOldEvent(id) : id;
    e.actions = actions;
    if (w >= 1) e.soundDefId = r.U32();
    if (w >= 2) e.musicState = r.U32();
    if (w >= 6) e.soundEventId = r.U32();
    if (IsConditionEvent(e.eventId)) e.condition = new MenuCondition;
    if (w >= 4 && r.U8() != 0) {
      MenuCondition scratch;
      MenuCondition* into = e.condition ? e.condition : &scratch;
      if (w == 4) {
        MenuCondition_SetTermCount(into, 1);
        MenuConditionTerm_Read(s, &into->terms[0]);
      } else {
        MenuCondition_Read(s, into);
      }
    }
    if (s->state == kChunkFailed) r.ok = false;
  }
  if (!r.ok) return r.Fail("GUIMenu: an event list ends early");
  return true;
}

MenuEventEntry* MenuEventList_Find(MenuEventList* list, uint32_t eventId) {
  if (!list) return nullptr;
  for (uint32_t i = 0; i < list->count; ++i)
    if (list->entries[i].actions && list->entries[i].eventId == eventId) return &list->entries[i];
  return nullptr;
}

bool MenuAnimBinding_Load(ChunkReader* s, MenuAnimBinding* b) {
  MenuRecordReader r{s};
  uint32_t v = r.U32();
  if (!r.ok) return false;
  if (v > kMenuAnimBindingLatest)
    return r.Fail("GUIMenu: animation binding version %u is newer than this build reads (%u)", v,
                  kMenuAnimBindingLatest);
  char name[128];
  r.Str(name, sizeof name);
  b->trackNameHash = name[0] ? NameHash_Compute(name) : 0;
  b->track = nullptr;
  if (v >= 2) {
    MenuCondition_Read(s, &b->condition);
    if (s->state == kChunkFailed) r.ok = false;
    if (r.U8() != 0) b->flags |= kMenuBindingFromStart;
    else b->flags &= ~kMenuBindingFromStart;
  }
  b->speed = r.F32();
  if (v >= 1) r.Skip(4);
  if (v >= 3) {
    b->startTime = r.F32();
    b->delay = b->startTime;
  }
  if (v == 4 && r.U8() != 0) b->flags |= kMenuBindingResetToEnd;
  if (!r.ok) return r.Fail("GUIMenu: an animation binding ends early");
  return true;
}
