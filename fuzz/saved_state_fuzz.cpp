// Restores arbitrary bytes as a checkpoint, with services that read their
// records in the stand-in formats of tools/saved_state_writer.h and check
// every slot index they are handed.
#include <cstdint>
#include <cstdlib>

#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/log_hook.h"
#include "resources/chunk_dispatcher.h"
#include "resources/saves/saved_state.h"
#include "resources/saves/saved_state_chunks.h"
#include "resources/saves/saved_state_services.h"

namespace {

// The read's result is dropped and the word starts at zero, so a caller that must tell a failed
// read from a stored zero looks at r->state afterwards.
uint32_t FuzzWord(ChunkReader* r) {
  uint32_t w = 0;
  ChunkReader_ReadChecked(r, &w, 4);
  return w;
}

class FuzzSaves : public SavedStateServices {
 public:
  bool ReadProgress(ChunkHeader* h, ChunkReader* r) override {
    if (!ChunkReader_ReadHeader(r, h->words, 16)) return false;
    // The word is taken before the version is judged, so a header of another version is refused
    // with its word already read.
    FuzzWord(r);
    return h->Version() == 0;
  }
  bool HasPlayerInputState() override { return true; }
  void ReadPlayerInput(ChunkReader* r) override { FuzzWord(r); }
  void ReadRewards(ChunkReader* r) override { FuzzWord(r); }
  void LoadEntity(const ChunkHeader&, ChunkReader* r) override { FuzzWord(r); }
  bool ReadDelayedMessage(uint32_t index, ChunkReader* r) override {
    // An index equal to the slot count is already out of range; abort makes it a crash the fuzzer
    // reports.
    if (index >= kDelayedMessageSlots) abort();
    FuzzWord(r);
    return r->state != kChunkFailed;
  }
  void ReleaseDialogueLine(uint32_t slot) override {
    if (slot >= kDialogueLineSlots) abort();
  }
  void ReleaseDialogue(uint32_t slot) override {
    if (slot >= kDialogueSlots) abort();
  }
  bool RestoreDialogueLine(uint32_t slot, ChunkReader* r) override {
    if (slot >= kDialogueLineSlots) abort();
    // The first word must be 0, or the slot is refused with the second unread. The comma reads the
    // second word, ignores its value and judges only the reader's state: 0 then 7 restores, 5
    // stops after one word.
    return FuzzWord(r) == 0 && (FuzzWord(r), r->state != kChunkFailed);
  }
  bool RestoreDialogue(uint32_t slot, ChunkReader* r) override {
    if (slot >= kDialogueSlots) abort();
    return FuzzWord(r) == 0 && (FuzzWord(r), r->state != kChunkFailed);
  }
  // Takes whole words only: 10 bytes left give two reads and leave 2.
  void ReadMusicState(ChunkReader* r) override {
    while (ChunkReader_BytesLeft(r) >= 4) FuzzWord(r);
  }
  // Must agree with the bound in SetSoundZoneState: zones 0 to 2.
  uint32_t SoundZoneCount() override { return 3; }
  void SetSoundZoneState(uint32_t zone, uint32_t) override {
    if (zone >= 3) abort();
  }
  void RestoreRegionState(const ChunkHeader&, ChunkReader* r) override { FuzzWord(r); }
} g_fuzzSaves;

}  // namespace

// libFuzzer calls this once before the first input, so the one services object serves every run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  LogHook_Install([](const char*) {});
  SavedStateServices_Install(&g_fuzzSaves);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  // The extra 16 bytes keep the requested capacity above zero for an empty input.
  MemoryStream* ms = MemoryStream_Create(uint32_t(size) + 16);
  if (!ms) return 0;
  ms->BeginWrite(false);
  if (size) ms->Write(data, uint32_t(size));
  SavedState_Restore(ms);
  // Whatever the bytes held, a restore has to be over when the call returns.
  if (SavedState_IsRestoring()) abort();
  MemoryStream_Destroy(ms);
  return 0;
}
