/*
 * Serialises a dialogue controller description into a byte vector: the trigger block first, then
 * the controller's fields, its lines, its cast and a tail for newer versions. Fields carry no tag,
 * so their order and widths are the format.
 */
#include "tools/dialogue_controller_writer.h"

#include <cstring>

namespace {
void DialogueU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void DialogueF32(std::vector<uint8_t>& out, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  DialogueU32(out, v);
}
}  // namespace

std::vector<uint8_t> DialogueWriter_Controller(const DialogueWriterController& d) {
  std::vector<uint8_t> out;
  EngineClassWriter_TriggerBlock(out, d.trigger);
  DialogueU32(out, d.version);
  out.push_back(d.disableAfterPlay);
  out.push_back(d.randomDelay);
  DialogueF32(out, d.minDelay);
  DialogueF32(out, d.maxDelay);
  DialogueU32(out, d.dialogueId);
  DialogueU32(out, uint32_t(d.currentLine));
  DialogueF32(out, d.delayLeft);
  DialogueU32(out, uint32_t(d.state));
  // An override of 0 or more is stored as the count, while the loop still writes the real lines,
  // so a test can make the two disagree.
  DialogueU32(out, d.lineCountOverride >= 0 ? uint32_t(d.lineCountOverride) : uint32_t(d.lines.size()));
  for (const DialogueWriterLine& l : d.lines) {
    DialogueU32(out, l.version);
    DialogueU32(out, l.lineId);
    for (uint16_t s : {l.startScript, l.endScript}) {
      out.push_back(uint8_t(s));
      out.push_back(uint8_t(s >> 8));
    }
    out.push_back(l.weight);
    out.push_back(l.enabled);
    out.push_back(l.chain);
    // This depends on the line's own version, not on the controller's.
    if (l.version > 1) DialogueF32(out, l.chainDelay);
  }
  DialogueU32(out, uint32_t(d.cast.size()));
  for (const auto& c : d.cast) {
    DialogueU32(out, c.first);
    DialogueU32(out, c.second);
  }
  if (d.version > 1) {
    out.push_back(d.rollPending);
    DialogueF32(out, d.lastPlayTime);
  }
  return out;
}
