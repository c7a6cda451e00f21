/*
 * Answers a set of unrelated requests from the engine and other modules, mostly by querying the
 * player, front-end and HUD services. Two pieces of static state live here: the binding options,
 * which must be stored before PlayerBindings_Setup reads them, and the event blueprint index,
 * which is empty until EventBlueprintIndex_Build has run. The remaining functions keep nothing
 * between calls.
 */
#include "game/flow/levels/game_glue.h"

#include <cstddef>
#include <vector>

#include "animation/services/game_player_manager.h"
#include "app/input/input_device.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/name_hash.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/frontend_service.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/game_player_input_state.h"
#include "game/flow/services/game_player_records.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_level_state.h"
#include "resources/blueprint.h"
#include "resources/text/text_table.h"

namespace {

constexpr int32_t kGluePausablePage = 12;
constexpr uint32_t kGluePausableElement = 77;
constexpr int32_t kGlueResetState = 9;
constexpr int32_t kGlueDirectState = 4;

// The two binding sets of a group, loaded into its slots 0 and 1.
struct GlueBindingGroup {
  uint32_t primary;
  uint32_t alternate;
};
// The row number plus one is the group number handed to BindingSet_Load, so the order of the rows
// matters.
const GlueBindingGroup kGlueBindingGroups[4] = {
    {0x40CBEB87u, 0xE2B25465u},
    {0x17294730u, 0x3ACB5CC9u},
    {0x250DC833u, 0x3D0505E6u},
    {0x3EB88795u, 0x39D4B144u},
};
constexpr uint32_t kGlueGroup1AlternateByWord = 0x3CBC1016u;

BindingProfileOptions g_glueBindingOptions;

// The position of a key in the list is its index, so the order must not change once built. The
// bits field is the width needed to write an index.
struct GlueEventIndex {
  bool built = false;
  std::vector<uint32_t> keys;
  uint32_t bits = 0;
};
GlueEventIndex g_glueEventIndex;

// A missing array, a channel past the end and an empty entry all give null, so the callers can
// treat them alike and try a fallback channel.
const void* GlueGlyphAt(const InputGlyphRecord* record, uint32_t channel) {
  if (!record->glyphs || channel >= record->channelCount) return nullptr;
  return record->glyphs[channel];
}

}  // namespace

const char16_t* TextRef_ResolvePlatform(const TextRef& ref, const char16_t* cachedText) {
  // Continuing the stored hash over the suffix gives the key of the variant without needing the
  // text of the original key.
  const uint32_t extended = NameHash_Continue(ref.keyHash, "_PC");
  const char16_t* variant = TextTable_Find(kPlatformTextTable, extended);
  if (variant && !Input_PadActive()) return variant;
  if (cachedText) return cachedText;
  if (ref.tableId != 0 && ref.keyHash != 0) return TextTable_Find(ref.tableId, ref.keyHash);
  return nullptr;
}

void PlayerBindings_SetProfileOptions(const BindingProfileOptions& options) { g_glueBindingOptions = options; }
const BindingProfileOptions& PlayerBindings_ProfileOptions() { return g_glueBindingOptions; }

void PlayerBindings_Setup(void* controller) {
  const BindingProfileOptions& o = g_glueBindingOptions;
  for (uint32_t g = 0; g < 4; ++g) {
    uint32_t alternate = kGlueBindingGroups[g].alternate;
    // Only the first group has a choice of alternate; the other three load the table's word
    // whatever the options say.
    if (g == 0 && o.optionWord == 1) alternate = kGlueGroup1AlternateByWord;
    GamePlayerInputState_Get()->BindingSet_Load(controller, g + 1, 0, kGlueBindingGroups[g].primary);
    GamePlayerInputState_Get()->BindingSet_Load(controller, g + 1, 1, alternate);
  }
  GamePlayerInputState_Get()->Bindings_Apply(controller);
  // These edits follow Bindings_Apply, so they are made to the bindings as it left them. Missing
  // bindings and those of another kind are passed over.
  for (uint32_t i = 0; i < 10; ++i) {
    InputBindingRecord* b = GamePlayerInputState_Get()->Binding_Get(controller, 1, i);
    if (!b || b->kind != 4) continue;
    if (!o.optionB) b->value0 = 0.0f;
    if (!o.optionC) {
      for (uint32_t a = 0; a < 2; ++a) {
        b->axis[a] = 0.0f;
        // The target is pointed at the record's own axis value, so reading through it gives the
        // zero just stored. The pointer holds only while the record stays where it is.
        b->axisTarget[a] = &b->axis[a];
      }
    }
  }
}

const void* InputGlyph_Get(const InputGlyphSet* set, uint32_t channel, int32_t* deviceId) {
  if (!set) return nullptr;
  if (Input_PadActive() && set->records) {
    const int32_t device = int32_t(Input_ActiveSlot());
    for (uint32_t i = 0; i < set->recordCount; ++i) {
      const InputGlyphRecord* r = &set->records[i];
      // The first record of the active device decides, even if its glyph is null. The default
      // record is used only when no record matches the device.
      if (r->deviceIndex != device) continue;
      const void* g = GlueGlyphAt(r, channel);
      // On a pad record, channel 76 borrows the glyph of channel 63; this is the only fallback
      // there.
      if (!g && channel == 76) g = GlueGlyphAt(r, 63);
      if (deviceId) *deviceId = r->deviceIndex;
      return g;
    }
  }
  const InputGlyphRecord* d = set->defaultRecord;
  if (!d) return nullptr;
  const void* g = GlueGlyphAt(d, channel);
  if (!g) {
    // The default record pairs 13 with 59, 14 with 60 and 15 with 63, in both directions. One step
    // is tried and no more: if 13 and 59 are both empty, the answer is null.
    uint32_t fallback = channel;
    switch (channel) {
      case 13: fallback = 59; break;
      case 14: fallback = 60; break;
      case 15: fallback = 63; break;
      case 59: fallback = 13; break;
      case 60: fallback = 14; break;
      case 63: fallback = 15; break;
      default: break;
    }
    if (fallback != channel) g = GlueGlyphAt(d, fallback);
  }
  // The device id is written even when no glyph was found, but left untouched when there is no set
  // or no default record.
  if (deviceId) *deviceId = d->deviceIndex;
  return g;
}

void Window_OnMinimise() {
  FrontEndService* fe = FrontEndService_Get();
  if (HudLevelState_Get()->LevelTimerValue() == 0 || fe->Blocking() || !GameType_IsSinglePlayer()) return;
  // A negative page means none is open, and the pause is requested directly. An open page must be
  // the pausable one and hold the element, which is acted on before the request.
  const int32_t page = fe->InGamePage();
  if (page >= 0) {
    if (page != kGluePausablePage || !fe->InGamePage_HasElement(page, kGluePausableElement)) return;
    fe->InGamePage_ActOn(page, kGluePausableElement);
  }
  fe->SetPauseRequest();
}

void LocalPlayer_ResetStates() {
  const int32_t slot = GamePlayerRecords_Get()->LocalPlayerSlot();
  // Slots other than 0 and 1 have no record to reset.
  if (slot != 0 && slot != 1) return;
  if (!GamePlayerRecords_Get()->PlayerRecord_InUse(slot)) return;
  for (int32_t which = 0; which < 2; ++which) {
    int32_t state = 0;
    if (!GamePlayerRecords_Get()->PlayerStateObject_State(slot, which, &state)) continue;
    // An object in state 4 is set straight to state 9; from another state it goes there through
    // the change call. A missing object is skipped without stopping the other.
    if (state == kGlueDirectState) {
      GamePlayerRecords_Get()->PlayerStateObject_SetDirect(slot, which, kGlueResetState);
    } else {
      GamePlayerRecords_Get()->PlayerStateObject_Change(slot, which, kGlueResetState);
    }
  }
}

void EventBlueprintIndex_Build() {
  GlueEventIndex& t = g_glueEventIndex;
  if (t.built) return;
  t.keys.clear();
  BlueprintIterator it;
  for (BlueprintIterator_Begin(&it, kEventBlueprintCategory); const AttribSet* s = BlueprintIterator_Current(&it);
       BlueprintIterator_Next(&it)) {
    // Takes the base blueprint itself and those that carry its id.
    if (s->key == kEventBlueprintBase || AttribSet_HasId(s, kEventBlueprintBase, false)) t.keys.push_back(s->key);
  }
  BlueprintIterator_Destroy(&it);
  // Added after the walk, so a built list is never empty. If the walk met the base too, Find
  // answers with the earlier place.
  t.keys.push_back(kEventBlueprintBase);
  const uint64_t count = t.keys.size();
  // Finds the smallest k with 2^k at least count + 1, which leaves one value beyond the indices.
  // Three keys need 2 bits (0 to 2, with 3 spare); four keys need 3.
  uint32_t k = 0;
  while ((uint64_t(1) << k) < count + 1) ++k;
  t.bits = k;
  t.built = true;
}

uint32_t EventBlueprintIndex_Count() { return uint32_t(g_glueEventIndex.keys.size()); }
uint32_t EventBlueprintIndex_KeyAt(uint32_t index) {
  return index < g_glueEventIndex.keys.size() ? g_glueEventIndex.keys[index] : 0;
}
uint32_t EventBlueprintIndex_Bits() { return g_glueEventIndex.bits; }
// A linear search, which gives -1 for each key while the index is not built.
int32_t EventBlueprintIndex_Find(uint32_t key) {
  for (size_t i = 0; i < g_glueEventIndex.keys.size(); ++i) {
    if (g_glueEventIndex.keys[i] == key) return int32_t(i);
  }
  return -1;
}
// Also clears the built mark, so the next Build walks the blueprints again.
void EventBlueprintIndex_Reset() { g_glueEventIndex = GlueEventIndex(); }

// Having nothing to write counts as success: a null stream, no local manager or no controller
// returns true with no bytes written.
bool InputStateChunk_Write(MemoryStream* stream) {
  if (!stream || !GamePlayerManager_Get()->LocalPlayerManagerExists() ||
      !GamePlayerControllers_Get()->LocalControllerExists())
    return true;
  MemoryStreamWriter writer(stream);
  // The size word is patched at the end to the chunk's length with its
  // 16-byte header.
  if (!ChunkWriter_BeginChunk(&writer, ChunkTag("inpt"), 0, 0)) return false;
  GamePlayerInputState_Get()->WriteInputStateBody(&writer);
  // The body is not checked on its own; a write that failed there shows in the writer's state,
  // which is negative after an error.
  return ChunkWriter_EndChunk(&writer) && writer.state >= 0;
}
