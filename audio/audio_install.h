// The audio subsystem's installation: the device layer's answers to the
// services the earlier subsystems declared (waves of the resource chunks,
// device voice queries). Called by the program's start-up right after the
// post effects'.
#pragma once

void Audio_Install();
// True once Audio_Install has run (the program's start-up test).
bool Audio_Installed();

struct ChunkHeader;
class ChunkReader;
// The "SDGS" chunk's reader (the default voices-per-group limit).
bool GroupLimitChunk_Load(const ChunkHeader& header, ChunkReader* r);
