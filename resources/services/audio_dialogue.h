// The dialogue side of the audio system: the dialogue voices a cutscene
// destroys, the playback state's restart and the dialogue logic graph; the
// audio system answers it.
// The null default answers "absent" (see docs/seams.md).
#pragma once
#include "resources/services/audio_service.h"

class AudioDialogue {
 public:
  virtual ~AudioDialogue() = default;
  virtual void DestroyDialogueVoices() {}
  // Cutscenes: the dialogue playback state (current line, its counters and
  // timer) starts over.
  virtual void Dialogue_ResetPlayback() {}
  // ---- the dialogue graph: the logic-graph variant with the dialogue
  // nodes (null: the audio side makes none).
  virtual LogicGraph* DialogueGraph_Construct() { return nullptr; }
};

AudioDialogue* AudioDialogue_Get();
void AudioDialogue_Install(AudioDialogue* service);
