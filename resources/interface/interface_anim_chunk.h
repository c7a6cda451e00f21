// "UIAN" chunks (versions 0 and 1): named interface animations shared by
// the menu pages. Each animation not yet registered under the NameHash of
// its name is created and read by the GUI; one already registered is read
// past and dropped. Version 1 ends with a tree section that is read and
// dropped here.
//
// The animation bodies are the GUI's format: without its services the
// chunk is refused (and the dispatcher skips it whole).
#pragma once
#include <cstdint>

class ChunkReader;
struct ChunkHeader;

constexpr uint32_t kInterfaceAnimNameSize = 256;
// Deepest nesting of the trailing tree section before it is refused.
constexpr uint32_t kInterfaceAnimTreeMaxDepth = 32;

class InterfaceAnimServices {
 public:
  virtual ~InterfaceAnimServices() = default;
  virtual bool IsRegistered(uint32_t nameHash) = 0;
  // InterfaceAnim_Create: a new animation carrying the name's hash.
  virtual void* Create(const char* name) = 0;
  // InterfaceAnim_Read: reads the body and registers the animation (it owns
  // the object either way). False for a refused body.
  virtual bool Read(void* animation, ChunkReader* reader) = 0;
  // InterfaceAnim_Skip: reads one body and drops it.
  virtual bool Skip(ChunkReader* reader) = 0;
};
void InterfaceAnimServices_Install(InterfaceAnimServices* services);  // null: none

bool InterfaceAnimChunk_Load(const ChunkHeader& header, ChunkReader* reader);
// Reads one node of the trailing section (u32 version 0, a stored string,
// u32 child count, u32 word count, the words, the children) and drops it.
// False for another node version, a count the chunk cannot hold or nesting
// deeper than kInterfaceAnimTreeMaxDepth.
bool InterfaceAnimTree_Skip(ChunkReader* reader, uint32_t depth = 0);
