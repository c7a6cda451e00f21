/*
 * Picks the next spoken line of a dialogue, asks the player to speak it by message and reacts when
 * the line ends. A trigger passes the chance and repeat checks, then ChooseAndPlay selects an
 * index and PlayLine sends it out. The ended message runs the end script and either chains to
 * another line, at once or after a wait counted down in Update, or goes idle. All of this rests on
 * Qualifies, whose flags Resolve fills from the definition, so Load calls Resolve after the lines
 * are read.
 */
#include "entity/engine_classes/presentation/dialogue_controller.h"

#include <cstring>
#include <new>

#include "app/console.h"
#include "entity/engine_classes/engine_classes.h"
#include "entity/engine_classes/logic/logic_script.h"
#include "entity/engine_classes/presentation/presentation_net.h"
#include "entity/manager/entity_manager.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"
#include "network/base/net_message.h"
#include "resources/services/audio_service.h"

namespace {
// Clearing the top bit keeps each draw in 0 to 0x7FFFFFFF before callers reduce it with a modulo.
uint32_t DialogueDraw() { return Random_Next() & 0x7FFFFFFFu; }

// While this holds, HandleMessage reports each message as handled without acting on it, so neither
// this class nor Trigger sees it.
bool DialogueSwallows(DialogueController* c) { return EntityCore_IsPending(c) || EntityLevel_IsClearing(); }

// Pointers and counts are cleared together because Load calls this on a live object and may then
// leave an array unallocated. The definition is not freed here; the controller only points at it.
void DialogueFreeArrays(DialogueController* c) {
  Heap_Free(c->lines);
  Heap_Free(c->cast);
  Heap_Free(c->order);
  c->lines = nullptr;
  c->cast = nullptr;
  c->order = nullptr;
  c->lineCount = c->castCount = c->orderSize = 0;
}

// Reads fields in the order Save writes them. The smallest record is 4 + 4 + 2 + 2 + 1 + 1 + 1 =
// 15 bytes, the figure Load uses to bound the line count; adding a field for all versions changes
// it.
void DialogueReadLine(ChunkReader* r, DialogueLine* line) {
  uint32_t version = 0;
  ChunkReader_ReadU32(r, &version);
  ChunkReader_ReadU32(r, &line->lineId);
  ChunkReader_ReadU16(r, &line->startScript);
  ChunkReader_ReadU16(r, &line->endScript);
  // The two script fields are still read for old versions, so that the following fields stay
  // aligned, and are then replaced by 0xFFFF.
  if (version <= 2) line->startScript = line->endScript = 0xFFFF;
  uint8_t b = 0;
  ChunkReader_ReadU8(r, &line->weight);
  ChunkReader_ReadU8(r, &b);
  line->enabled = b != 0;
  b = 0;
  ChunkReader_ReadU8(r, &b);
  line->chain = b != 0;
  if (version > 1) ChunkReader_ReadF32(r, &line->chainDelay);
}
}  // namespace

ClassObjectTable* DialogueController_Table() {
  static ClassObjectTable table;
  // The static initialiser makes the table setup run once, on the first call, before any
  // controller is inserted.
  static bool made = ClassObjectTable_Init(&table, 32);
  (void)made;
  return &table;
}

DialogueController::DialogueController(EntityGuid id) : Trigger(kDialogueControllerClassId, id) {
  ClassObjectTable_Insert(DialogueController_Table(), this);
}

DialogueController::~DialogueController() {
  ClassObjectTable_Remove(DialogueController_Table(), this);
  DialogueFreeArrays(this);
}

// Returns null when the allocation fails.
Entity* DialogueController_Create(EntityGuid guid) { return new (std::nothrow) DialogueController(guid); }

// The negative test comes first, so the cast to unsigned only sees real indices. A line needs both
// flags: available comes from the definition, enabled can change during play.
bool DialogueController::Qualifies(int32_t i) const {
  return i >= 0 && uint32_t(i) < lineCount && lines[i].available && lines[i].enabled;
}

void DialogueController::OnTrigger() {
  if (!definition) return;
  if (rollPending) {
    // A chance of 30 passes on draws 0 to 29 and fails on 30 to 99. A failed roll stays pending,
    // so the next trigger rolls again; after one success no further roll is made.
    if (DialogueDraw() % 100u >= definition->chance) return;
    rollPending = false;
  }
  // -1 means no chosen line has ended yet, so the delay does not apply to the first play.
  if (lastPlayTime != -1.0f && GameClock_Time() - lastPlayTime < definition->repeatDelay) return;
  if (state != kDialogueWaiting && state != kDialoguePlaying) ChooseAndPlay();
}

void DialogueController::ChooseAndPlay() {
  const int32_t next = ChooseNextLine();
  if (next >= 0) PlayLine(next, false);
  else state = kDialogueIdle;
}

int32_t DialogueController::ChooseNextLine() {
  if (!definition || lineCount == 0) return -1;
  const int32_t n = int32_t(lineCount);
  switch (definition->mode) {
    // Sequential: once the last qualifying line has been played, this call only rewinds and
    // returns none, so the following call starts a new pass.
    case 0: {
      int32_t last = -1;
      for (int32_t i = 0; i < n; ++i)
        if (Qualifies(i)) last = i;
      if (last >= 0 && currentLine == last) {
        currentLine = -1;
        return -1;
      }
      for (int32_t i = currentLine + 1; i < n; ++i) {
        if (!Qualifies(i)) continue;
        if (i == n - 1) lines[i].chain = true;
        return i;
      }
      currentLine = -1;
      return -1;
    }
    case 1: {
      // With four lines and currentLine 2, the search runs 3, 0, 1, 2, so the current line is
      // repeated only if no other qualifies.
      const int32_t start = currentLine < 0 ? 0 : (currentLine + 1) % n;
      for (int32_t k = 0; k < n; ++k)
        if (Qualifies((start + k) % n)) return (start + k) % n;
      return -1;
    }
    case 2: {
      uint32_t total = 0;
      for (int32_t i = 0; i < n; ++i)
        if (Qualifies(i)) total += lines[i].weight;
      if (total == 0) return -1;
      // With weights 2, 3 and 5, a draw of 4 skips the first line, leaving 2, and picks the second
      // because 2 is below 3. Weight 0 is never picked, and a total of 0 has to leave earlier to
      // avoid a modulo by zero.
      uint32_t at = DialogueDraw() % total;
      for (int32_t i = 0; i < n; ++i) {
        if (!Qualifies(i)) continue;
        if (at < lines[i].weight) return i;
        at -= lines[i].weight;
      }
      return -1;
    }
    case 3:
      // The order is a snapshot from Shuffle, so each entry is tested again in case it was
      // disabled since.
      while (++orderPos < int32_t(orderSize))
        if (Qualifies(int32_t(order[orderPos]))) return int32_t(order[orderPos]);
      // Parks the position at the end, so repeated calls do not keep raising it. Only Shuffle sets
      // it back to -1.
      orderPos = int32_t(orderSize);
      return -1;
    default:
      return -1;
  }
}

// Counts the qualifying lines first so the array fits exactly; the fill below uses the same test.
// With no lines or no memory, orderSize stays 0 and mode 3 finds nothing to play.
void DialogueController::Shuffle() {
  Heap_Free(order);
  order = nullptr;
  orderSize = 0;
  orderPos = -1;
  uint32_t n = 0;
  for (uint32_t i = 0; i < lineCount; ++i) n += Qualifies(int32_t(i)) ? 1 : 0;
  if (n == 0) return;
  order = static_cast<uint32_t*>(Heap_AllocArray(sizeof(uint32_t), n));
  if (!order) return;
  // The order holds the qualifying lines' own indices.
  for (uint32_t i = 0; i < lineCount; ++i)
    if (Qualifies(int32_t(i))) order[orderSize++] = i;
  for (uint32_t i = 0; i < orderSize; ++i) {
    const uint32_t j = DialogueDraw() % orderSize;
    if (j == i) continue;
    const uint32_t t = order[i];
    order[i] = order[j];
    order[j] = t;
  }
}

void DialogueController::PlayLine(int32_t i, bool explicitRequest) {
  uint32_t speaker = 0;
  if (!Qualifies(i) || !DialogueService_Get()->DialogueLine_Find(lines[i].lineId, &speaker)) {
    // A failed explicit request leaves the state alone, so it does not disturb a line already
    // playing or waiting.
    if (!explicitRequest) state = kDialogueIdle;
    return;
  }
  // 999 is sent when no cast entry names the speaker; otherwise the first matching entry wins.
  uint32_t actor = 999;
  for (uint32_t k = 0; k < castCount; ++k)
    if (cast[k].speakerId == speaker) {
      actor = cast[k].actorGuid;
      break;
    }
  EngineClass_RunScript(this, lines[i].startScript);
  uint8_t payload[kDialoguePlayBytes] = {};
  std::memcpy(payload, &lines[i].lineId, 4);
  std::memcpy(payload + 4, &actor, 4);
  payload[8] = definition ? definition->priority : 100;
  const uint32_t event = definition ? definition->soundEvent : 0;
  std::memcpy(payload + 16, &event, 4);
  const uint32_t requested = explicitRequest ? uint32_t(i) + 1 : 0;
  std::memcpy(payload + 20, &requested, 4);
  // Clearing the flag here makes the line fail Qualifies from now on, which is how
  // CheckNoLinesLeft can come to find none.
  if (disableAfterPlay) lines[i].enabled = false;
  currentLine = i;
  state = kDialoguePlaying;
  EngineClass_SendSystemMessage(this, kDialoguePlayMessage, kNetDestEveryone, payload, kDialoguePlayBytes);
}

void DialogueController::CheckNoLinesLeft() {
  for (uint32_t i = 0; i < lineCount; ++i)
    if (Qualifies(int32_t(i))) return;
  EngineClass_FireEventLinks(this, kDialogueNoLinesLeftKey);
}

bool DialogueController::HandleMessage(NetMessage* message) {
  if (DialogueSwallows(this)) return true;
  if (!message) return Trigger_HandleMessage(this, message);
  const uint8_t* p = static_cast<const uint8_t*>(message->payload);
  // A missing payload counts as size 0, so the size checks below also keep a null pointer from
  // being read.
  const uint32_t size = p ? message->payloadLength : 0u;
  switch (message->type) {
    case kDialogueEnableMessage: {
      if (size < 5) return true;
      uint32_t id = 0;
      std::memcpy(&id, p, 4);
      // Id 0 addresses every line.
      for (uint32_t i = 0; i < lineCount; ++i)
        if (id == 0 || lines[i].lineId == id) lines[i].enabled = p[4] != 0;
      return true;
    }
    case kDialogueResetMessage:
      if (size < 1) return true;
      // The stop message goes out only if the first byte is set and a line is playing; the state
      // becomes idle either way.
      if (p[0] != 0 && state == kDialoguePlaying && currentLine >= 0) {
        uint8_t stop[8] = {};
        std::memcpy(stop, &lines[currentLine].lineId, 4);
        EngineClass_SendSystemMessage(this, kDialogueStopMessage, kNetDestEveryone, stop, 8);
      }
      state = kDialogueIdle;
      return true;
    case kDialogueRequestMessage: {
      if (size < 4) return true;
      // Requests skip the chance, the repeat delay and the busy test of OnTrigger, but not the
      // running test.
      if (!EntityCore_IsRunning(this)) return true;
      uint32_t id = 0;
      std::memcpy(&id, p, 4);
      for (uint32_t i = 0; i < lineCount; ++i)
        if (lines[i].lineId == id) {
          PlayLine(int32_t(i), true);
          break;
        }
      return true;
    }
    case kDialogueEndedMessage: {
      if (size < 8) return true;
      int32_t indexPlusOne = 0;
      std::memcpy(&indexPlusOne, p, 4);
      // Nonzero marks an explicitly requested line: only its end script runs, with no chaining, no
      // repeat delay and no check for remaining lines.
      if (indexPlusOne != 0) {
        state = kDialogueIdle;
        if (indexPlusOne > 0 && uint32_t(indexPlusOne) <= lineCount)
          EngineClass_RunScript(this, lines[indexPlusOne - 1].endScript);
        return true;
      }
      const bool hasLine = currentLine >= 0 && uint32_t(currentLine) < lineCount;
      if (hasLine) EngineClass_RunScript(this, lines[currentLine].endScript);
      CheckNoLinesLeft();
      lastPlayTime = GameClock_Time();
      // The idle test stops the chain when a reset arrived while the line was being spoken.
      if (state != kDialogueIdle && hasLine && lines[currentLine].chain) {
        float delay = lines[currentLine].chainDelay;
        if (delay == 0.0f && !randomDelay) {
          ChooseAndPlay();
          return true;
        }
        // A line's own nonzero delay wins over the random one. With limits 1 and 3, a random value
        // of 0.5 gives 2.
        if (delay == 0.0f) delay = minDelay + Random_Float01() * (maxDelay - minDelay);
        delayLeft = delay;
        state = kDialogueWaiting;
        // Update suspends itself outside the waiting state, so without this the countdown would
        // never run.
        Entity_SuspendUpdates(this, false);
        return true;
      }
      state = kDialogueIdle;
      return true;
    }
    default:
      return Trigger_HandleMessage(this, message);
  }
}

void DialogueController::Update() {
  if (state == kDialogueWaiting) {
    delayLeft -= GameClock_Step();
    // ChooseAndPlay leaves the state playing or idle, so the test below then suspends updates
    // until the next wait.
    if (delayLeft < 0.0f) {
      delayLeft = 0.0f;
      ChooseAndPlay();
    }
  }
  if (state != kDialogueWaiting) Entity_SuspendUpdates(this, true);
}

// Without a definition every line becomes unavailable and nothing qualifies. Shuffle has to follow
// the loop because it reads the new flags.
void DialogueController::Resolve() {
  definition = DialogueService_Get()->DialogueDef_Find(dialogueId);
  for (uint32_t i = 0; i < lineCount; ++i) {
    lines[i].available = false;
    if (!definition) continue;
    for (uint32_t k = 0; k < definition->lineCount; ++k)
      if (definition->lineIds[k] == lines[i].lineId) lines[i].available = true;
  }
  if (definition && definition->mode == 3) Shuffle();
}

void DialogueController::Save(ChunkWriter* w) {
  Trigger_Save(this, w);
  ChunkWriter_WriteU32(w, kDialogueControllerVersion);
  ChunkWriter_WriteBool(w, disableAfterPlay);
  ChunkWriter_WriteBool(w, randomDelay);
  ChunkWriter_WriteF32(w, minDelay);
  ChunkWriter_WriteF32(w, maxDelay);
  ChunkWriter_WriteU32(w, dialogueId);
  ChunkWriter_WriteI32(w, currentLine);
  ChunkWriter_WriteF32(w, delayLeft);
  ChunkWriter_WriteI32(w, state);
  ChunkWriter_WriteU32(w, lineCount);
  for (uint32_t i = 0; i < lineCount; ++i) {
    const DialogueLine& l = lines[i];
    ChunkWriter_WriteU32(w, kDialogueLineVersion);
    ChunkWriter_WriteU32(w, l.lineId);
    ChunkWriter_WriteU16(w, l.startScript);
    ChunkWriter_WriteU16(w, l.endScript);
    ChunkWriter_WriteU8(w, l.weight);
    ChunkWriter_WriteBool(w, l.enabled);
    ChunkWriter_WriteBool(w, l.chain);
    ChunkWriter_WriteF32(w, l.chainDelay);
  }
  const uint32_t casts = CastCount();
  ChunkWriter_WriteU32(w, casts);
  for (uint32_t k = 0; k < casts; ++k) {
    ChunkWriter_WriteU32(w, cast[k].speakerId);
    ChunkWriter_WriteU32(w, cast[k].actorGuid);
  }
  ChunkWriter_WriteBool(w, rollPending);
  // The time is stored relative to the clock, so the delay survives a clock that differs on
  // loading. Played at 90 and saved at 100 gives -10; loaded at 5 it becomes -5, still 10 in the
  // past.
  ChunkWriter_WriteF32(w, lastPlayTime == -1.0f ? -1.0f : lastPlayTime - GameClock_Time());
}

void DialogueController::Load(ChunkReader* r) {
  Trigger_Load(this, r);
  DialogueFreeArrays(this);
  uint32_t version = 0;
  uint8_t b = 0;
  ChunkReader_ReadU32(r, &version);
  ChunkReader_ReadU8(r, &b);
  disableAfterPlay = b != 0;
  b = 0;
  ChunkReader_ReadU8(r, &b);
  randomDelay = b != 0;
  ChunkReader_ReadF32(r, &minDelay);
  ChunkReader_ReadF32(r, &maxDelay);
  ChunkReader_ReadU32(r, &dialogueId);
  ChunkReader_ReadI32(r, &currentLine);
  ChunkReader_ReadF32(r, &delayLeft);
  ChunkReader_ReadI32(r, &state);
  uint32_t n = 0;
  ChunkReader_ReadU32(r, &n);
  // Each line is at least 15 bytes; a count the bytes cannot hold reads none.
  if (n > ChunkReader_BytesLeft(r) / 15) {
    Console_PrintfNarrow("DialogueController %u: %u lines do not fit the bytes left; none read", guid, n);
    n = 0;
  }
  if (n) {
    lines = static_cast<DialogueLine*>(Heap_AllocArray(sizeof(DialogueLine), n));
    if (lines) {
      // The count is set only once the array exists, so loops over lineCount never meet a null
      // array.
      lineCount = n;
      for (uint32_t i = 0; i < n; ++i) {
        // The heap memory is raw; constructing the line first gives defaults to fields an older
        // record lacks, such as chainDelay.
        new (&lines[i]) DialogueLine();
        DialogueReadLine(r, &lines[i]);
      }
    }
  }
  uint32_t casts = 0;
  ChunkReader_ReadU32(r, &casts);
  // Each cast entry takes 8 bytes, so a count larger than the remaining bytes allow is dropped
  // before allocating.
  if (casts > ChunkReader_BytesLeft(r) / 8) casts = 0;
  if (casts) {
    cast = static_cast<DialogueCastEntry*>(Heap_AllocArray(sizeof(DialogueCastEntry), casts));
    if (cast) {
      castCount = casts;
      for (uint32_t k = 0; k < casts; ++k) {
        ChunkReader_ReadU32(r, &cast[k].speakerId);
        ChunkReader_ReadU32(r, &cast[k].actorGuid);
      }
    }
  }
  if (version > 1) {
    b = 1;
    ChunkReader_ReadU8(r, &b);
    rollPending = b != 0;
    float relative = -1.0f;
    ChunkReader_ReadF32(r, &relative);
    lastPlayTime = relative == -1.0f ? -1.0f : relative + GameClock_Time();
  }
  // A saved line past the lines is none; a state out of range is idle.
  if (currentLine < -1 || currentLine >= int32_t(lineCount)) currentLine = -1;
  if (state < kDialogueIdle || state > kDialoguePlaying) state = kDialogueIdle;
  Resolve();
  // A wait restored from the save needs updates running to finish its countdown.
  if (state == kDialogueWaiting) Entity_SuspendUpdates(this, false);
}
