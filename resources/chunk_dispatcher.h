// The chunk dispatcher: the one place where a chunk file's content meets the
// rest of the system. Each chunk's header is read with the header size that
// belongs to its tag (a fixed table of about 110 tags), the tag's handler
// runs, and whatever the handler left unread is skipped. Tags the engine does
// not know go to the game's level-chunk hook.
//
// Subsystems plug their handlers in at start-up:
//
//   class FogChunks : public ChunkHandler {
//     bool HandleChunk(const ChunkHeader& h, ChunkReader* s) override {
//       if (h.Version() != 2) return false;   // handlers check versions
//       ...read the body forward, never past s->chunkEnd...
//       return true;
//     }
//   };
//   static FogChunks fog;
//   ChunkDispatcher_Install(ChunkTag("FOG "), &fog);
//
// A tag whose handler is not installed is skipped and counted
// (ChunkDispatcher_SkippedCount). Handlers that need the resource-file slot
// behind the stream ask s->GetFileIndex(). Handlers run on the thread that
// processes the file (the loader's thread or the main thread); the tables
// are filled once at start-up and only read afterwards.
//
// Files are processed by Resource_LoadFile / Resource_ProcessSlot
// (resources/resource_load.h), which add patch files (patch_file.h);
// shared-file references (shared_files.h) and language companions
// (language_companion.h) are built-in tags.
#pragma once
#include <cstdint>

#include "foundation/streams/chunk_stream.h"

// A chunk header in memory: tag, size (header included), version, flags and
// the tag's extra words; headerSize is the size it was read with.
struct ChunkHeader {
  uint32_t words[kChunkMaxHeaderSize / 4];
  uint32_t headerSize;

  uint32_t Tag() const { return words[0]; }
  uint32_t Size() const { return words[1]; }
  uint32_t Version() const { return words[2]; }
  uint32_t Flags() const { return words[3]; }
  // Extra header word i (0 for words past the header size).
  uint32_t Extra(uint32_t i) const { return 16 + 4 * i < headerSize ? words[4 + i] : 0; }
};

// The receiver of one tag's chunks.
class ChunkHandler {
 public:
  virtual ~ChunkHandler() = default;
  // The stream stands after the header. Read the body forward, never beyond
  // the chunk's end (ChunkReader_BytesLeft); what is left is skipped. Answer
  // false when the chunk was refused (the handler reports why; when it
  // printed nothing, the dispatcher reports the refusal once per file); the
  // dispatcher counts refusals per tag (ChunkDispatcher_RefusedCount) and
  // goes on with the next chunk.
  virtual bool HandleChunk(const ChunkHeader& header, ChunkReader* stream) = 0;
};

// The game's level-chunk hook for tags the engine does not know. `header`
// holds only the tag (words[0]); a hook that takes the chunk reads the header
// itself (ChunkReader_ReadHeader with its own size) and leaves the stream
// inside the chunk. When the stream is not inside a chunk afterwards, the
// dispatcher reads a 16-byte header and skips the chunk.
using LevelChunkHook = void (*)(ChunkHeader* header, ChunkReader* stream);
// Called around each outermost file processed while no direct load runs.
using BeginFileHook = void (*)(const char* fileName);
using EndFileHook = void (*)(bool result);

// ---- The tag table ----------------------------------------------------------

// How the dispatcher treats a tag of the table.
enum ChunkTagKind : uint8_t {
  kChunkTag_Handler,  // an installed handler (skipped and counted when absent)
  kChunkTag_Skipped,  // read with its header size and skipped
  kChunkTag_Builtin,  // handled by the dispatcher itself (patch, shared, companion)
};

// One row of the table. The version gate is the dispatcher's own condition
// (the handler checks further): the chunk reaches its handler only when
// (version & versionMask) lies in [minVersion, maxVersion]; any other is
// refused, counted and reported.
struct ChunkTagInfo {
  uint32_t tag;
  uint8_t headerSize;
  ChunkTagKind kind;
  uint32_t versionMask;
  uint32_t minVersion;
  uint32_t maxVersion;
};

// The row of `tag`, or null for a tag the engine does not know.
const ChunkTagInfo* ChunkDispatcher_FindTag(uint32_t tag);
// Header size of `tag` (16 for unknown tags).
uint32_t ChunkDispatcher_HeaderSize(uint32_t tag);
// Row i of the table (null past the end), in ascending tag-word order.
const ChunkTagInfo* ChunkDispatcher_TagAt(uint32_t index);
uint32_t ChunkDispatcher_TagCount();

// ---- Installation -----------------------------------------------------------

// Installs the handler of a table tag of kind kChunkTag_Handler; null
// removes it. False (nothing changed) for tags outside the table or of
// another kind. The dispatcher does not own handlers.
bool ChunkDispatcher_Install(uint32_t tag, ChunkHandler* handler);
ChunkHandler* ChunkDispatcher_Handler(uint32_t tag);
// Removes every handler and hook and resets the counters (tests, shutdown).
void ChunkDispatcher_Reset();

void LevelChunkHook_Install(LevelChunkHook hook);
void ChunkDispatcher_SetFileHooks(BeginFileHook begin, EndFileHook end);

// Chunks of a table tag skipped because no handler was installed, per tag
// and in all.
uint32_t ChunkDispatcher_SkippedCount(uint32_t tag);
uint64_t ChunkDispatcher_TotalSkipped();
// Chunks refused, per tag and in all: by the version gate of the tag's row,
// by their handler (HandleChunk answered false), by the dispatcher's own
// checks of the built-in tags (a count larger than the chunk, a name that is
// no plain data path), and those that the level-chunk hook's readers refuse
// (ChunkDispatcher_ReportRefusal, ChunkDispatcher_CountRefusal).
uint32_t ChunkDispatcher_RefusedCount(uint32_t tag);
uint64_t ChunkDispatcher_TotalRefused();

// A refused chunk of `tag` in the file behind `stream` (null: none):
// counted, and reported in one console line naming the file, the tag and
// `reason`, once per tag and file (the first refusal of each tag in a file
// says why; later ones are only counted).
void ChunkDispatcher_ReportRefusal(ChunkReader* stream, uint32_t tag, const char* reason);
// A refused chunk of `tag` whose reader has printed its own line: counted.
void ChunkDispatcher_CountRefusal(uint32_t tag);
// Called by a handler that refuses its chunk and has reported it already
// (or leaves it unreported on purpose because an earlier line said it), so
// the dispatcher adds no line of its own.
void ChunkDispatcher_NoteRefusalReported();
// Starts a new file for the once-per-file reports of this thread (the
// outermost file processed starts one itself).
void ChunkDispatcher_BeginReportFile();

// The refusal counts at one moment by file and tag, for the counts of a
// level load (which reads the GUI files and the level's own).
constexpr uint32_t kChunkRefusalTallySize = 160;
struct ChunkRefusalTally {
  uint32_t files[kChunkRefusalTallySize];  // keys of the files' names
  uint32_t tags[kChunkRefusalTallySize];
  uint32_t counts[kChunkRefusalTallySize];
  uint32_t size;
};
void ChunkDispatcher_TakeRefusalTally(ChunkRefusalTally* out);
// One console line "<what>: chunks refused: Envs\A.pc "FOG " 2, "mhdr" 1;
// GUIMenu\in_game.gui "UIMP" 1" with what was refused since `before`, by
// the file each chunk came from; nothing when nothing was.
void ChunkDispatcher_PrintRefusalsSince(const ChunkRefusalTally& before, const char* what);

// The texture-flag words of "TXFL" go to texture streaming through this.
class TextureFlagTarget {
 public:
  virtual ~TextureFlagTarget() = default;
  // Entries of the current file's texture list (set by its "TEXT" chunk).
  virtual uint32_t FileTextureCount() = 0;
  // Streaming slot of list entry i, -1 when the list maps it to none.
  virtual int32_t FileTextureSlot(uint32_t index) = 0;
  // ORs `flags` into the streaming texture's flags word (slot 0..2047).
  virtual void OrTextureFlags(int32_t slot, uint32_t flags) = 0;
};
void ChunkDispatcher_SetTextureFlagTarget(TextureFlagTarget* target);
// The installed target (null when none): the file texture list for "CRNA".
TextureFlagTarget* ChunkDispatcher_TextureFlagTarget();
// A texture index of the current file's list as its streaming slot: 0 for
// an index outside the list (or without a target), the list's slot else.
int32_t ChunkDispatcher_FileTextureId(uint32_t index);

// "UITP" asks the text tables for the interface text of a page through this.
class InterfaceTextLoader {
 public:
  virtual ~InterfaceTextLoader() = default;
  virtual bool IsTextTableLoaded(uint32_t tableId) = 0;
  // The current language's name as text-file names use it ("english").
  virtual const char* LanguageName() = 0;
  // Loads the text file at `path` (a confined data path) as table tableId.
  virtual void Load(const char* path, uint32_t tableId) = 0;
};
void ChunkDispatcher_SetInterfaceTextLoader(InterfaceTextLoader* loader);
// The installed loader (null when none), for a loader that forwards to it.
InterfaceTextLoader* ChunkDispatcher_InterfaceTextLoader();

// ---- Dispatch ---------------------------------------------------------------

// Reads and handles one chunk. False at the end marker and when the stream
// has failed (then, or after this chunk, the file stops). baseSlot is the
// slot of the patched file while a patch file is processed, else -1.
bool Chunk_Dispatch(ChunkReader* stream, int32_t baseSlot);
// The tag being dispatched on this thread (0 outside a dispatch).
uint32_t ChunkDispatcher_CurrentTag();

// Deepest nesting of dispatches inside dispatches ("PTCH" ranges and
// "SOVX" references that lead to further ones) before a chunk is refused.
constexpr uint32_t kChunkDispatchMaxDepth = 8;

// While set, "SMSG" chunks are ignored and entity chunks are restricted.
void Resource_SetRestrictedLoad(bool restricted);
bool Resource_RestrictedLoad();

// ---- Data paths built from file contents ------------------------------------

// Normalises `path` into out (outSize bytes): "/" becomes "\", repeated
// separators and "." components are dropped. False (out = "") for paths that
// could leave the game root or are not plain data paths: empty, absolute
// (leading separator), with a drive letter or any ":", with a ".."
// component, control characters, or longer than outSize - 1.
bool Resource_ConfineDataPath(const char* path, char* out, uint32_t outSize);
