// Writer of the weapon holder's checkpoint and network-state records.
#include "tools/weapon_holder_writer.h"

#include <cstring>

#include "game/flow/game_message_kinds.h"
#include "game/weapons/items/weapon_def_layout.h"
#include "tools/chunk_builder.h"

namespace {
// Fills fields the writer has no value for with a conspicuous pattern, so a reader that takes a
// skipped word for a real field gets an obviously odd value instead of a plausible zero.
void Words(ChunkBuilder& b, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) b.U32(0xA5A5A5A5u);
}

void Definition(ChunkBuilder& b, const WeaponDefWriterRecord& d) {
  b.U32(d.version);
  // This return must stay ahead of the table lookup, since the version is used directly as the
  // index.
  if (d.version > 14) return;
  const WeaponDefRecordLayout& l = kWeaponDefLayouts[d.version];
  Words(b, l.skipA);
  b.U32(d.name);
  Words(b, l.skipB);
  if (l.hasAmmo) b.U32(d.ammo);
  Words(b, l.skipC);
  if (l.hasFlag) b.U8(d.unlimited);
  Words(b, l.skipD);
}

// Versions 5 and 6 store the counts as integers, 3 and 4 as floats: 3 of 5 becomes 3.0 and 5.0 in
// version 4. Version 3 also has a zero word before them.
void PlainItem(ChunkBuilder& b, const WeaponItemWriterRecord& i) {
  b.U32(i.version);
  switch (i.version) {
    case 6:
    case 5:
      b.U32(i.storedValue).I32(i.count).I32(i.maxCount);
      if (i.version == 6) b.U8(i.unlimited);
      break;
    case 4:
    case 3:
      b.U32(i.storedValue);
      if (i.version == 3) b.U32(0);
      b.F32(float(i.count)).F32(float(i.maxCount));
      break;
    default:
      break;
  }
}

// Wraps the plain item, which keeps its own version word, inside the firearm's fields. With
// firearmVersion 0 there is no outer word at all, so the record starts with the item version.
void Item(ChunkBuilder& b, const WeaponItemWriterRecord& i) {
  const uint32_t fv = i.firearmVersion;
  if (!fv) return PlainItem(b, i);
  b.U32(fv);
  // An unsupported firearm version ends the record here, before the inner item.
  if (fv < 4 || fv > 6) return;
  PlainItem(b, i);
  b.I32(i.burstLength);
  if (fv >= 5) b.U32(i.ammoType);
  if (fv == 6) b.I32(i.clip);
}

// Negative means no override. Otherwise the low 32 bits are stored, so 0 claims an empty list
// whatever the vector holds.
uint32_t CountOf(int64_t override, size_t n) { return override >= 0 ? uint32_t(override) : uint32_t(n); }

// Serves both record kinds. The checkpoint form adds a version per slot and nested versioned
// items; the state form writes flat items without versions.
void Slots(ChunkBuilder& b, const WeaponHolderWriterRecord& h, bool checkpoint) {
  b.U32(CountOf(h.slotCountOverride, h.slots.size()));
  for (const WeaponSlotWriterRecord& s : h.slots) {
    b.U8(s.transient);
    // A transient slot is still included in the count above, though it contributes one byte.
    if (s.transient) continue;
    b.U32(s.id).U32(s.kind);
    if (checkpoint) {
      b.U32(s.version);
      if (s.version != 8) continue;
    }
    // An override changes just the stored number; the loop below still writes the items present.
    b.U32(CountOf(s.itemCountOverride, s.items.size())).U32(s.current).U32(s.preferred);
    for (const WeaponItemWriterRecord& i : s.items) {
      b.U32(i.kind).U32(i.id);
      if (checkpoint) Item(b, i);
      else {
        b.U32(i.subState).U32(i.storedValue).I32(i.count).I32(i.maxCount).U8(i.unlimited);
        // Any non-zero firearmVersion adds all three fields here, so version 1 yields a full
        // firearm in the state but a bare version word in the checkpoint.
        if (i.firearmVersion) b.I32(i.burstLength).U32(i.ammoType).I32(i.clip);
      }
    }
  }
}
}  // namespace

std::vector<uint8_t> WeaponHolderWriter_Definition(const WeaponDefWriterRecord& def) {
  ChunkBuilder b;
  Definition(b, def);
  return b.Take();
}

std::vector<uint8_t> WeaponHolderWriter_Item(const WeaponItemWriterRecord& item) {
  ChunkBuilder b;
  Item(b, item);
  return b.Take();
}

// Each holder version adds a part: 0 is the version word alone, 1 adds definitions, 2 slots, and 3
// a word that sits between those two, which is why its test comes before the slots.
std::vector<uint8_t> WeaponHolderWriter_Checkpoint(const WeaponHolderWriterRecord& h) {
  ChunkBuilder b;
  b.U32(h.version);
  if (h.version >= 1) {
    b.U32(0).U32(CountOf(h.definitionCountOverride, h.definitions.size()));
    for (const WeaponDefWriterRecord& d : h.definitions) Definition(b, d);
  }
  if (h.version >= 3) b.U32(h.checkpointWord);
  if (h.version >= 2) Slots(b, h, true);
  return b.Take();
}

std::vector<uint8_t> WeaponHolderWriter_State(const WeaponHolderWriterRecord& h) {
  ChunkBuilder b;
  b.U32(CountOf(h.definitionCountOverride, h.definitions.size()));
  for (const WeaponDefWriterRecord& d : h.definitions) b.U32(d.name).U32(d.ammo).U8(d.unlimited);
  Slots(b, h, false);
  return b.Take();
}

// "holder" gives five seeds, one checkpoint per version 0 to 3 and one state; "messages" gives 48,
// sixteen types times three senders. Any other kind returns an empty list. kind goes to strcmp, so
// it must not be null.
std::vector<std::vector<uint8_t>> WeaponHolderWriter_FuzzSeeds(const char* kind) {
  std::vector<std::vector<uint8_t>> seeds;
  if (std::strcmp(kind, "holder") == 0) {
    WeaponHolderWriterRecord h;
    h.definitions.push_back({14, 0x1234u, 30, 0});
    h.definitions.push_back({9, 0x5678u, 7, 1});
    WeaponSlotWriterRecord& w = h.slots.emplace_back();
    w.id = 0xD0CDC21Cu;
    w.kind = 0;
    w.current = 0x99u;
    w.items.push_back({2, 0x99u, 6, 0, 3, 5, 0, 0});
    // Adding a slot may reallocate the vector, so w must not be used from here on.
    WeaponSlotWriterRecord& item = h.slots.emplace_back();
    item.id = 0x00317B13u;
    // Item version 4 sends these counts, 2 and 4, through the float form, while the first slot's
    // version 6 item covers the integer form.
    item.items.push_back({3, 0x77u, 4, 1, 2, 4, 0, 0});
    h.slots.emplace_back().transient = 1;
    for (uint32_t version = 0; version <= 3; ++version) {
      WeaponHolderWriterRecord v = h;
      v.version = version;
      std::vector<uint8_t> seed = {0};
      const std::vector<uint8_t> body = WeaponHolderWriter_Checkpoint(v);
      seed.insert(seed.end(), body.begin(), body.end());
      seeds.push_back(seed);
    }
    std::vector<uint8_t> state = {1};
    const std::vector<uint8_t> body = WeaponHolderWriter_State(h);
    state.insert(state.end(), body.begin(), body.end());
    seeds.push_back(state);
    return seeds;
  }
  if (std::strcmp(kind, "messages") == 0) {
    static constexpr uint16_t kTypes[] = {kGameMsgItemSubState, kGameMsgItemRequest, kGameMsgItemAction,
        kGameMsgItemUse, kGameMsgItemFire, kGameMsgWeaponQuietA, kGameMsgWeaponQuietB, kGameMsgSlotSwitch,
        kGameMsgSlotSwitchNow, kGameMsgSlotSelect, kGameMsgSlotSelectNow, kGameMsgSlotGive, kGameMsgItemEmptied,
        kGameMsgScopeGlint, kGameMsgAmmoResyncA, kGameMsgAmmoResyncB};
    for (uint16_t type : kTypes)
      for (uint8_t sender = 0; sender < 3; ++sender) {
        ChunkBuilder b;
        // The second byte is 1 for sender 1 and 0 for senders 0 and 2. Sender 2 also switches the
        // first payload word to the id of the second slot in the holder seeds.
        b.U16(type).U8(sender).U8(sender & 1);
        b.U32(sender == 2 ? 0x00317B13u : 0xD0CDC21Cu).U32(0x99u).U32(0x08000003u).U32(0);
        seeds.push_back(b.Take());
      }
  }
  return seeds;
}
