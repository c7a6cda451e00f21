// What the resource chunks need of texture streaming and the texture
// animation table: slots by name, the texture groups that hold them, slot
// flags and sizes. Texture streaming installs its implementation at
// start-up; the default knows no texture (slot -1) and no animation. Tests
// install recording doubles.
#pragma once
#include <cstdint>

struct ChunkHeader;

class TextureStreamingService {
 public:
  virtual ~TextureStreamingService() = default;
  // False for the absent default.
  virtual bool Present() { return false; }
  // The offer made before an "RSCF" chunk is examined: when the test on the
  // file slot answers false, the chunk's header goes to texture streaming.
  virtual bool TestFileSlot(int32_t /*fileSlot*/) { return true; }
  virtual void TakeChunk(int32_t /*fileSlot*/, const ChunkHeader& /*header*/) {}
  // Registers a texture name under a texture group: its slot, -1 for none.
  virtual int32_t AddTexture(const char* /*name*/, uint32_t /*group*/) { return -1; }
  // The slot of a texture name hash, -1 when unknown.
  virtual int32_t FindSlot(uint32_t /*nameHash*/) { return -1; }
  virtual uint32_t CurrentGroup() { return 0; }
  virtual void OrSlotFlags(int32_t /*slot*/, uint32_t /*flags*/) {}
  // The group entry of a slot: 0 or less while no texture group holds it.
  virtual int32_t SlotGroup(int32_t /*slot*/) { return 0; }
  virtual void SetSlotGroup(int32_t /*slot*/, uint32_t /*group*/) {}
  virtual void SetSlotSize(int32_t /*slot*/, uint32_t /*bytes*/) {}
  // The start-up set of textures is complete (its done byte set, its
  // reference count copied).
  virtual void StartupSetComplete() {}
};

// Installs the service (null restores the absent default).
void TextureStreamingService_Install(TextureStreamingService* service);
TextureStreamingService* TextureStreamingService_Get();
