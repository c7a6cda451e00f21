// The "CONA" chunk: one block definition. After the 16-byte header (the
// version word's low half must be 0, its high half is the definition's
// revision) come the u32 type id and the definition's stored form; what the
// form leaves unread is skipped.
#pragma once
#include <cstdint>

struct ChunkHeader;
class ChunkReader;

// Creates, loads, stamps and registers the chunk's definition. False (with
// a console message) when the type makes no definition, the form is refused
// or the table refuses the definition (which is then deleted); true when
// the definition was registered.
bool ConaChunk_Load(const ChunkHeader& header, ChunkReader* stream);
// Installs the reader with the chunk dispatcher.
bool ConaChunk_Install();
