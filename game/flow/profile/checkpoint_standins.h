// Stand-ins for the checkpoint module's operations that the save slots use,
// until the checkpoint module is built: the checkpoint buffer, the player
// start records and the restart after a restored checkpoint.
#pragma once
#include <cstdint>

class ChunkReader;
using ChunkWriter = ChunkReader;
class MemoryStream;

MemoryStream* Checkpoint_Buffer();
void StartRecords_Write(ChunkWriter* writer);
void StartRecords_Read(ChunkReader* reader, bool skip);
void Checkpoint_MarkLoaded();
void Checkpoint_ContinueIfSaved();
