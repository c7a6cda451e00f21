// Full-screen effect presets: named, data-defined lists of full-screen
// effects loaded from "FSX2" chunks into one global table keyed by the
// preset id, and shared by everyone who names the id.
//
//   FSFXPreset* p = FSFXPreset_Create();
//   if (FSFXPreset_Load(p, r, version)) FSFXPresetTable_Add(FSFXPresetTable_Get(), p->id, p);
//   else FSFXPreset_Destroy(p);
//   FSFXPreset* found = FSFX_FindPreset(id);      // null: not loaded
//   FSFXPreset_Blend(out, a, b, 0.5f);             // cutscene events
//
// The table is a resource registry: a preset leaves when the last resource
// context that loaded it is released. Loads may run on the loader thread
// while the main thread looks presets up: the table's chains are guarded by
// its own lock.
#pragma once
#include <cstdint>
#include <vector>

class ChunkReader;
class FSFXEffect;
class ResourceRegistry;

struct FSFXPreset {
  uint32_t id = 0;
  std::vector<FSFXEffect*> effects;  // owned, in load order
  int32_t priority = 5;               // lower renders first
  float regionX = 0.0f, regionY = 0.0f, regionW = 1.0f, regionH = 1.0f;
  bool exclusive = true;
  // Creation order: the fixed order of two presets of equal priority.
  uint64_t order = 0;
};

// A preset with the defaults (no effects, priority 5, exclusive, whole screen).
FSFXPreset* FSFXPreset_Create();
// Empties the preset, then reads an "FSX2" payload of the version (without
// the padding after it). False when the stream fails, a count does not fit
// or an effect record runs past its size; the preset then holds what was
// read.
bool FSFXPreset_Load(FSFXPreset* preset, ChunkReader* r, uint32_t version);
void FSFXPreset_ClearEffects(FSFXPreset* preset);
void FSFXPreset_Destroy(FSFXPreset* preset);
// out's region and the same-type effects of out from a and b at t.
void FSFXPreset_Blend(FSFXPreset* out, const FSFXPreset* a, const FSFXPreset* b, float t);
// The first effect of the type, or null.
FSFXEffect* FSFXPreset_FindEffect(const FSFXPreset* preset, uint32_t typeId);

// ---- the table --------------------------------------------------------------------
ResourceRegistry* FSFXPresetTable_Get();
// Adds the preset under the id for the current resource context. A present
// id gains the context's bit and the offered preset (when another object) is
// destroyed; so is one that cannot be entered.
void FSFXPresetTable_Add(ResourceRegistry* table, uint32_t id, FSFXPreset* preset);
void FSFXPresetTable_ReleaseContext(ResourceRegistry* table, int32_t contextIndex);
void FSFXPresetTable_Clear(ResourceRegistry* table);
// The resource-context mask of an id (0: absent).
uint32_t FSFXPresetTable_ContextMask(uint32_t id);

FSFXPreset* FSFX_FindPreset(uint32_t id);
// 0 when the ids are equal or either preset is missing; else the priority
// difference, and for equal priorities the presets' fixed order.
int32_t FSFX_ComparePresets(uint32_t a, uint32_t b);
// The preset's own effect objects (not copies); empty for an unknown id.
void FSFX_CopyPresetEntries(std::vector<FSFXEffect*>* out, uint32_t id);

// The "FSX2" chunk handler's work: a new preset read with the chunk's
// version, kept unless the id is loaded already (the first one wins).
bool FSFXChunk_Read(ChunkReader* r, uint32_t version);
