/*
 * Connects two chunk tags to the loaders of the tag table and the choice rules. The dispatcher
 * calls a handler object, which forwards to the loader function. A tag chunk replaces the whole
 * table, while a rule chunk adds to what is there.
 */
#include "resources/tags/tag_chunks.h"

#include "foundation/containers/hash_table.h"
#include "foundation/tags/choice_rule.h"
#include "foundation/tags/metadata.h"
#include "resources/dispatch_internal.h"

bool MetadataChunk_Load(const ChunkHeader& header, ChunkReader* stream) {
  if ((header.Version() & 0xFFFFu) != 1) return false;
  HashTable* table = MetadataTable_Get();
  MetadataTable_Clear(table);
  uint32_t unused = 0;
  // The word ahead of the table is consumed so that the table read starts at the right place.
  ChunkReader_ReadU32(stream, &unused);
  bool whole = MetadataTable_Read(table, stream);
  // What was read before a failure is still indexed.
  Metadata_ClearIndex();
  Metadata_BuildIndex(table);
  if (!whole) Dispatch_Report(stream, "META", "tag table not read to its end");
  return whole;
}

bool ChoiceRuleChunk_Load(const ChunkHeader& header, ChunkReader* stream) {
  if ((header.Version() & 0xFFFFu) != 1) return false;
  bool duplicate = false;
  // A duplicate counts as handled: the chunk succeeds and nothing is reported.
  if (ChoiceRule_Load(stream, &duplicate) || duplicate) return true;
  Dispatch_Report(stream, "CPAN", "choice rule refused");
  return false;
}

namespace {
class MetadataChunkHandler final : public ChunkHandler {
 public:
  bool HandleChunk(const ChunkHeader& h, ChunkReader* s) override { return MetadataChunk_Load(h, s); }
};
class ChoiceRuleChunkHandler final : public ChunkHandler {
 public:
  bool HandleChunk(const ChunkHeader& h, ChunkReader* s) override { return ChoiceRuleChunk_Load(h, s); }
};
// Static objects, so the addresses given to the dispatcher stay valid after TagChunks_Install
// returns.
MetadataChunkHandler g_metadataChunkHandler;
ChoiceRuleChunkHandler g_choiceRuleChunkHandler;
}  // namespace

void TagChunks_Install() {
  ChunkDispatcher_Install(ChunkTag("META"), &g_metadataChunkHandler);
  ChunkDispatcher_Install(ChunkTag("CPAN"), &g_choiceRuleChunkHandler);
}
