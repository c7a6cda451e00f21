// Writer of the weapon holder's records, for tests and fuzz seeds: the
// checkpoint record (holder versions 0 to 3, slot version 8 or any other,
// item versions 3 to 6 or any other, ammunition definitions of versions 0 to
// 15) and the network-state record, with counts that may be overridden for
// hostile data.
//
//   WeaponHolderWriterRecord h;
//   h.definitions.push_back({14, 0x1234, 30, 0});
//   WeaponSlotWriterRecord& s = h.slots.emplace_back();
//   s.id = 0xD0CDC21C; s.kind = 0; s.current = 0x99;
//   s.items.push_back({3, 0x99});
//   std::vector<uint8_t> bytes = WeaponHolderWriter_Checkpoint(h);
#pragma once
#include <cstdint>
#include <vector>

struct WeaponDefWriterRecord {
  uint32_t version = 14;  // 0 to 14 by the stored layouts; above: the version word alone
  uint32_t name = 0;
  uint32_t ammo = 0;      // written from version 5
  uint8_t unlimited = 0;  // written from version 6
};

struct WeaponItemWriterRecord {
  uint32_t kind = 3;
  uint32_t id = 0;
  uint32_t version = 6;  // 3 to 6; another writes the version word alone
  uint32_t storedValue = 0;
  int32_t count = 1;
  int32_t maxCount = 1;
  uint8_t unlimited = 0;
  uint32_t subState = 0;  // network record only
  // A firearm's record around the item's: checkpoint version 4 to 6 (another
  // writes the version word alone; 0 writes a plain item), then the burst
  // length, from 5 the ammunition type, in 6 the clip. The network record
  // of a firearm (any non-zero version) adds all three.
  uint32_t firearmVersion = 0;
  int32_t burstLength = 1;
  uint32_t ammoType = 0;
  int32_t clip = 0;
};

struct WeaponSlotWriterRecord {
  uint8_t transient = 0;  // non-zero: the entry is this byte alone
  uint32_t id = 0;
  uint32_t kind = 1;
  uint32_t version = 8;  // checkpoint only; another writes the version word alone
  uint32_t current = 0;
  uint32_t preferred = 0;
  std::vector<WeaponItemWriterRecord> items;
  int64_t itemCountOverride = -1;
};

struct WeaponHolderWriterRecord {
  uint32_t version = 3;  // checkpoint only
  std::vector<WeaponDefWriterRecord> definitions;
  int64_t definitionCountOverride = -1;
  uint32_t checkpointWord = 0;
  std::vector<WeaponSlotWriterRecord> slots;
  int64_t slotCountOverride = -1;
};

std::vector<uint8_t> WeaponHolderWriter_Checkpoint(const WeaponHolderWriterRecord& holder);
std::vector<uint8_t> WeaponHolderWriter_State(const WeaponHolderWriterRecord& holder);
// One ammunition definition's checkpoint record (its version word first).
std::vector<uint8_t> WeaponHolderWriter_Definition(const WeaponDefWriterRecord& def);
// One item's checkpoint record.
std::vector<uint8_t> WeaponHolderWriter_Item(const WeaponItemWriterRecord& item);

// Seeds of the fuzz targets: "holder" ({u8 0 checkpoint / 1 state, record})
// and "messages" ({u16 type, u8 sender, u8 authority, payload}).
std::vector<std::vector<uint8_t>> WeaponHolderWriter_FuzzSeeds(const char* kind);
