/*
 * Reads a level's sky chunk into the single SkyState of the program. Both loaders share one reader
 * that goes by the chunk version and differ in the part after the colour, where settings chunks
 * carry more. Values are stored as they are read, so fields a version lacks mostly keep what an
 * earlier chunk or SkyState_Reset left there.
 */
#include "resources/sky/sky_chunks.h"

#include <cstring>

#include "app/console.h"
#include "foundation/streams/chunk_stream.h"
#include "resources/chunk_dispatcher.h"

namespace {

SkyState g_skyState;

void SkySetName(uint32_t slot, const char* text) {
  String* s = &g_skyState.names[slot];
  if (s->data && std::strcmp(s->data, text) == 0) return;
  String_Assign(s, text);
}

bool SkyLoad(const ChunkHeader& header, ChunkReader* s, bool settingsChunk) {
  const uint32_t v = header.Version();
  SkyState& sky = g_skyState;
  // Version 1 empties the names and stops: nothing is read, and the flag, colour and settings stay
  // as they were.
  if (v == 1) {
    for (uint32_t i = 0; i < kSkyNameSlots; ++i) SkySetName(i, "");
    return true;
  }
  uint32_t dropped = 0;
  if (!ChunkReader_ReadChecked(s, &dropped, 4)) return false;
  const uint32_t names = Sky_NameCount(v);
  for (uint32_t i = 0; i < names; ++i) {
    String name;
    ChunkReader_ReadStringOwned(s, &name);
    if (s->state == kChunkFailed) return false;
    uint32_t slot = i;
    // Before version 6 these two names are stored the other way round: 5 - i sends 2 to slot 3 and
    // 3 to slot 2.
    if (v < 6 && (i == 2 || i == 3)) slot = 5 - i;
    SkySetName(slot, String_Text(&name));
  }
  for (uint32_t i = names; i < kSkyNameSlots; ++i) SkySetName(i, "");
  if (v >= 4) {
    uint32_t word = 0;
    if (!ChunkReader_ReadChecked(s, &word, 4)) return false;
    // A stored word of 2 enables the sky in version 5 but not in version 6, where bit 0 decides.
    sky.enabled = v >= 6 ? (word & 1) != 0 : word != 0;
  }
  // Versions 2 and 3 store no flag, so the value already in the state decides here.
  if (!sky.enabled) {
    SkySetName(6, "");
    SkySetName(7, "");
  }
  if (v >= 7 && v <= 11) {
    uint32_t count = 0;
    if (!ChunkReader_ReadChecked(s, &count, 4)) return false;
    // 56 bytes is the smallest entry, 52 plus one word. Dividing the bytes left avoids the
    // overflow that count * 56 could have.
    if (count > ChunkReader_BytesLeft(s) / 56) {
      Console_PrintfNarrow("%s: %u legacy entries do not fit in the chunk", settingsChunk ? "SKYS" : "SKYB", count);
      return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
      uint8_t skip[52];
      uint32_t w = 0;
      if (!ChunkReader_ReadChecked(s, skip, 52) || !ChunkReader_ReadChecked(s, &w, 4)) return false;
      // At most 12 bytes, so the 52-byte buffer can be reused for them.
      uint32_t more = (w != 0 ? 4 : 0) + (v >= 9 ? 4 : 0) + (v >= 11 ? 4 : 0);
      if (more && !ChunkReader_ReadChecked(s, skip, more)) return false;
    }
  }
  if (v >= 8) {
    if (!ChunkReader_ReadChecked(s, sky.colour, 12)) return false;
  } else {
    sky.colour[0] = sky.colour[1] = sky.colour[2] = 255.0f;
  }
  if (v >= 10) ChunkReader_SkipString(s);
  if (settingsChunk) {
    if (v < 13) {
      sky.skySwitch = 0;
    } else {
      SkySettingsBlock& b = sky.settings;
      if (!ChunkReader_ReadChecked(s, b.group1, 12) || !ChunkReader_ReadChecked(s, b.group2, 24) ||
          !ChunkReader_ReadChecked(s, b.group3, 4) || !ChunkReader_ReadChecked(s, b.group4, 24) ||
          !ChunkReader_ReadChecked(s, b.group5, 2) || !ChunkReader_ReadChecked(s, b.group6, 8) ||
          !ChunkReader_ReadChecked(s, b.group7, 8) || !ChunkReader_ReadChecked(s, b.group8, 24) ||
          !ChunkReader_ReadChecked(s, &sky.skySwitch, 1))
        return false;
      sky.hasSettings = true;
    }
  }
  if (v >= 14 && !ChunkReader_ReadChecked(s, &sky.skyByte, 1)) return false;
  return s->state != kChunkFailed;
}

}  // namespace

SkyState* Sky_State() { return &g_skyState; }

void SkyState_Reset() {
  for (String& n : g_skyState.names) String_Assign(&n, "");
  g_skyState.enabled = true;
  g_skyState.colour[0] = g_skyState.colour[1] = g_skyState.colour[2] = 255.0f;
  g_skyState.skyByte = 0;
  g_skyState.skySwitch = 0;
  g_skyState.hasSettings = false;
  g_skyState.settings = SkySettingsBlock{};
}

uint32_t Sky_NameCount(uint32_t version) {
  if (version == 2) return 6;
  if (version == 3 || version == 4) return 7;
  if (version >= 5 && version <= 14) return 8;
  return 0;
}

bool SkyChunk_Load(const ChunkHeader& header, ChunkReader* stream) { return SkyLoad(header, stream, false); }

bool SkySettingsChunk_Load(const ChunkHeader& header, ChunkReader* stream) { return SkyLoad(header, stream, true); }
