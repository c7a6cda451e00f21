// DialogueController (class 85): plays the spoken lines of one dialogue
// definition. "Trigger" chooses a line by the definition's mode (sequential,
// cyclic, weighted random or shuffled), maps its speaker to an actor through
// the cast and asks the dialogue player to speak it (system message 202 to
// every machine); the end of the line (message 175) runs its end script and
// may chain to the next line after a delay.
#pragma once
#include <cstdint>

#include "entity/engine_classes/core/trigger.h"

struct DialogueDefView;

constexpr uint16_t kDialogueControllerClassId = 85;
constexpr uint32_t kDialogueControllerVersion = 2;
constexpr uint32_t kDialogueLineVersion = 3;
constexpr uint16_t kDialoguePlayMessage = 202;
constexpr uint32_t kDialoguePlayBytes = 24;
constexpr uint16_t kDialogueStopMessage = 203;
constexpr uint16_t kDialogueEnableMessage = 108;
constexpr uint16_t kDialogueResetMessage = 109;
constexpr uint16_t kDialogueRequestMessage = 115;
constexpr uint16_t kDialogueEndedMessage = 175;
constexpr uint16_t kDialogueNoLinesLeftKey = 12;

enum DialogueState : int32_t { kDialogueIdle = 1, kDialogueWaiting = 2, kDialoguePlaying = 3 };

struct DialogueLine {
  uint32_t lineId = 0;
  float chainDelay = 0.0f;
  uint16_t startScript = 0xFFFF;
  uint16_t endScript = 0xFFFF;
  uint8_t weight = 0;
  bool enabled = true;
  bool chain = false;
  bool available = false;  // the definition lists the line
};

struct DialogueCastEntry {
  uint32_t speakerId;
  uint32_t actorGuid;
};

class DialogueController : public Trigger {
 public:
  explicit DialogueController(EntityGuid guid);
  ~DialogueController() override;

  bool HandleMessage(NetMessage* message) override;
  void Update() override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  void OnTrigger() override;

  virtual bool IsBusy() { return state != kDialogueIdle; }
  virtual uint32_t CastCount() { return definition ? castCount : 0; }
  virtual void ChooseAndPlay();
  virtual void PlayLine(int32_t index, bool explicitRequest);
  virtual int32_t ChooseNextLine();
  virtual void Shuffle();
  virtual void CheckNoLinesLeft();

  bool Qualifies(int32_t index) const;
  // Finds the definition and computes each line's available flag (and the
  // shuffled order in mode 3).
  void Resolve();

  uint32_t castCount = 0;
  DialogueCastEntry* cast = nullptr;
  bool disableAfterPlay = false;
  bool randomDelay = false;
  float minDelay = 0.0f, maxDelay = 0.0f;
  uint32_t lineCount = 0;
  DialogueLine* lines = nullptr;
  uint32_t dialogueId = 0;
  const DialogueDefView* definition = nullptr;
  int32_t currentLine = -1;
  float delayLeft = 0.0f;
  int32_t state = kDialogueIdle;
  uint32_t* order = nullptr;  // qualifying line indices, shuffled
  uint32_t orderSize = 0;
  int32_t orderPos = -1;
  bool rollPending = true;
  float lastPlayTime = -1.0f;
};

Entity* DialogueController_Create(EntityGuid guid);
ClassObjectTable* DialogueController_Table();
