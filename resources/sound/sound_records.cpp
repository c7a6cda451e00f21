// Destructors of the audio records the chunk readers fill.
#include "resources/services/audio_service.h"

SoundDefRecord::~SoundDefRecord() { delete[] members; }
SoundMixSnapshot::~SoundMixSnapshot() { delete[] entries; }
SoundMixerRecord::~SoundMixerRecord() {
  delete[] categories;
  delete[] snapshots;
}
DialogueEventRecord::~DialogueEventRecord() { delete[] lines; }
DialogueLineRecord::~DialogueLineRecord() { delete[] subtitle; }

// Frees the previous array first, so a repeated call does not leak, but earlier line references
// are lost. A count of 0 leaves a null array with lineCount 0.
bool DialogueEventLines_Alloc(DialogueEventRecord* event, uint32_t count) {
  delete[] event->lines;
  event->lines = count ? new DialogueLineRef[count] : nullptr;
  event->lineCount = count;
  return true;
}
