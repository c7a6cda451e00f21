// Shared between the chunk dispatcher and the file processing around it
// (patch files, shared files, language companions); not for other callers.
#pragma once
#include <cstdint>

#include "resources/chunk_dispatcher.h"

// One console line naming the file behind `stream` (when it has one), the
// chunk (`what`, or the tag being dispatched when null) and the message.
void Dispatch_Report(ChunkReader* stream, const char* what, const char* message);
// Reports like Dispatch_Report and marks the file being processed on this
// thread as failed.
void Dispatch_Fail(ChunkReader* stream, const char* what, const char* message);
// The failures marked on this thread so far: a file processed fails when the
// mark moved while its chunks ran; the mark is then put back, so a nested
// file does not fail the one that loaded it.
uint32_t Dispatch_FailureMark();
void Dispatch_RestoreFailureMark(uint32_t mark);

// False (reported) when a reference from the chunk being dispatched would
// nest dispatches deeper than kChunkDispatchMaxDepth.
bool ChunkDispatcher_EnterNested(ChunkReader* stream, const char* what);

// The built-in tags.
// "PTCH": replays [offset, offset + length) of the patched file (baseSlot).
void PatchFile_ReplayRange(const ChunkHeader& header, int32_t baseSlot);
// "SOVX": processes the one chunk at the header's offset in a shared file.
void SharedFile_ProcessReference(const ChunkHeader& header, ChunkReader* stream);
// "FNFO": loads the language companion of the file behind the stream.
void LanguageCompanion_Load(const ChunkHeader& header, ChunkReader* stream);
