/*
 * The script and the level's entities are built separately and joined by the caller, who passes
 * the script's place as `script`; the tally's id then ties script, trigger and console variable
 * together.
 */
#include "tools/sample_data/sample_match.h"

#include "tools/chunk_builder.h"
#include "tools/engine_class_writer.h"
#include "tools/entity_base_writer.h"
#include "tools/message_script_writer.h"
#include "tools/table_chunk_writer.h"

namespace {
constexpr uint32_t kSuddenDeath = 8340;
constexpr uint32_t kSuddenDeathTally = 8341;
constexpr uint16_t kSuddenDeathClass = 32802;
constexpr uint16_t kSuddenDeathBegins = 10015;
}  // namespace

std::vector<uint8_t> SampleMatch_SuddenDeathScript() {
  MessageScriptWriterScript count;
  MessageScriptWriterEntry toTally;
  toTally.type = 5;  // "Trigger"
  toTally.destination = kSuddenDeathTally;
  count.entries.push_back(toTally);
  return MessageScriptWriter_Script(count);
}

void SampleMatch_WriteLevel(ChunkBuilder& b, uint16_t script) {
  // Its body: the version word (1), then the entity block.
  EntityBaseWriterBlock base;
  // Event first, then script: 10015 on this entity runs `script`, whose one entry triggers 8341.
  base.links = {{kSuddenDeathBegins, script}};
  // The version word is little-endian, so 1 becomes the bytes 1, 0, 0, 0.
  std::vector<uint8_t> body = {1, 0, 0, 0};
  const std::vector<uint8_t> block = EntityBaseWriter_Block(base);
  body.insert(body.end(), block.begin(), block.end());
  TableChunkWriter_Entity(b, 0, kSuddenDeath, kSuddenDeathClass, body);
  TableChunkWriter_Entity(b, 0, kSuddenDeathTally, 13, EngineClassWriter_CountedTrigger(EngineClassWriterCountedTrigger{}));
  EngineClassWriterConsoleVar shown;
  shown.type = 1;
  shown.name = "Sample.SuddenDeaths";
  // Must stay the id the script triggers, or the variable would show another entity's count.
  shown.sourceGuid = kSuddenDeathTally;
  TableChunkWriter_Entity(b, 0, 8342, 74, EngineClassWriter_ConsoleVar(shown));
}
