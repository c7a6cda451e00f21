/*
 * Runs dialogue lines as nodes of a logic graph that stays in step with playback over the network.
 * Play sends the request, HandleMessage turns the reply into the finished or retryPending flag,
 * and Update later acts on the flag by advancing the graph or sending again. Settings such as the
 * speaker map and the answers to trouble come from the root graph, also for lines in nested
 * graphs. DialogueGraph_Copy reuses Save and Load, so a field missing from the record is not
 * copied.
 */
#include "audio/events/dialogue_graph.h"

#include <cstring>
#include <new>

#include "audio/data/dialogue_tables.h"
#include "entity/messages/logic_nodes.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/time/clock.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"

namespace {
// Least time, in network time, between sending a line and sending it again.
constexpr float kRetrySeconds = 0.1f;
constexpr uint32_t kMaxMapPairs = 64;

// A nested dialogue graph: the logic graph's graph-holding node whose held
// graph is a dialogue graph (its nodes come from the root graph's factory).
class DialogueSubGraphNode : public LogicNestedGraphNode {
 public:
  uint32_t GetTypeHash() const override { return kDialogueSubGraphNodeType; }
  LogicGraph* CreateChildGraph() override { return DialogueGraph_Construct(); }
};

class DialogueFactory : public LogicNodeFactory {
 public:
  // Copies the extended factory's offered types once, on first use, then puts the line type first
  // and the nested graph type second.
  DialogueFactory() {
    for (ListNode* n = List_First(&LogicNodeFactory_Extended()->offered);
         n != List_End(&LogicNodeFactory_Extended()->offered); n = List_Next(n))
      List_PushBack(&offered, n->value);
    List_PushFront(&offered, int32_t(kDialogueSubGraphNodeType));
    List_PushFront(&offered, int32_t(kDialogueLineNodeType));
  }
  LogicNode* Create(uint32_t typeHash) override {
    if (typeHash == kDialogueLineNodeType) return new (std::nothrow) DialogueLineNode;
    if (typeHash == kDialogueSubGraphNodeType) return new (std::nothrow) DialogueSubGraphNode;
    return LogicNodeFactory_Extended()->Create(typeHash);
  }
};
DialogueFactory& DialogueFactoryObject() {
  static DialogueFactory f;
  return f;
}

void Send(uint32_t type, const void* payload, uint32_t bytes, uint32_t target) {
  NetMessage* m = NetMessage_Alloc(type, bytes, 0, payload);
  if (!m) return;
  m->destination = kNetDestEveryone;
  m->target = target;
  NetMessage_Route(m, true, true);
}

// Climbs to the root, so a line inside a nested graph finds the outermost graph's settings. The
// factory pointer serves as the type check before the cast; under another kind of root the result
// is null and callers use their defaults.
DialogueLogicGraph* GraphOf(LogicNode* n) {
  LogicGraph* g = n->graph;
  while (g && g->parent) g = g->parent;
  // Only dialogue graphs use the dialogue factory.
  return g && g->factory == &DialogueFactoryObject() ? static_cast<DialogueLogicGraph*>(g) : nullptr;
}

bool ReadU32(ChunkReader* r, uint32_t* v) { return ChunkReader_ReadChecked(r, v, 4); }
}  // namespace

float DialogueGraph_NetworkTime() {
  const FrameClock& c = FrameClock_Get();
  return c.sync.enabled ? c.sync.value : c.realTotal;
}

LogicNodeFactory* DialogueNodeFactory() { return &DialogueFactoryObject(); }

DialogueLogicGraph::DialogueLogicGraph() : defaultLineType(DialogueDefaultId()) { factory = &DialogueFactoryObject(); }
DialogueLogicGraph::~DialogueLogicGraph() { delete speakers; }

void DialogueLogicGraph::Reset() {
  LogicGraph::Reset();
  delete speakers;
  speakers = nullptr;
  defaultLineType = DialogueDefaultId();
}

bool DialogueLogicGraph::Load(ChunkReader* r) {
  uint32_t version = 0, mapVersion = 0, count = 0;
  if (!ReadU32(r, &version) || version > 1) return false;
  if (!ReadU32(r, &mapVersion) || mapVersion != 0 || !ReadU32(r, &count)) return false;
  // A pair takes 8 bytes, so 80 bytes left admit at most 10 pairs. Checking before the allocation
  // keeps a bad count from sizing the array.
  if (count > kMaxMapPairs || count > ChunkReader_BytesLeft(r) / 8) return false;
  delete speakers;
  speakers = nullptr;
  if (count) {
    speakers = new (std::nothrow) SpeakerMap;
    if (!speakers) return false;
    speakers->pairs = new (std::nothrow) SpeakerPair[count];
    if (!speakers->pairs) return false;
    for (uint32_t k = 0; k < count; ++k)
      if (!ReadU32(r, &speakers->pairs[k].speakerId) || !ReadU32(r, &speakers->pairs[k].guid)) return false;
    speakers->count = count;
  }
  if (!ReadU32(r, &defaultLineType)) return false;
  // A version 0 record ends its own fields at the line type, so the graph keeps the priority and
  // answers it already has.
  if (version >= 1) {
    uint8_t p = 100;
    if (!ChunkReader_ReadChecked(r, &p, 1) || !ReadU32(r, &refusalAnswer) || !ReadU32(r, &interruptionAnswer))
      return false;
    priority = p;
  }
  return LogicGraph::Load(r);
}

// The order must match Load field by field, with the base graph last. The priority is stored in
// one byte, so only 0 to 255 survives a save.
void DialogueLogicGraph::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 1);
  ChunkWriter_WriteU32(w, 0);
  const uint32_t n = speakers ? speakers->count : 0;
  ChunkWriter_WriteU32(w, n);
  for (uint32_t k = 0; k < n; ++k) {
    ChunkWriter_WriteU32(w, speakers->pairs[k].speakerId);
    ChunkWriter_WriteU32(w, speakers->pairs[k].guid);
  }
  ChunkWriter_WriteU32(w, defaultLineType);
  ChunkWriter_WriteU8(w, uint8_t(priority));
  ChunkWriter_WriteU32(w, refusalAnswer);
  ChunkWriter_WriteU32(w, interruptionAnswer);
  LogicGraph::Save(w);
}

LogicGraph* DialogueGraph_Construct() {
  DialogueLogicGraph* g = new (std::nothrow) DialogueLogicGraph;
  if (g) g->Reset();
  return g;
}

bool DialogueGraph_Copy(DialogueLogicGraph* graph, DialogueLogicGraph* source) {
  if (!graph || !source) return false;
  if (graph == source) return true;
  // The record's size is the graph's: from 64 KiB, four times larger while
  // it does not fit, up to 64 MiB.
  for (uint32_t capacity = 64u << 10; capacity <= (64u << 20); capacity *= 4) {
    MemoryStream* ms = MemoryStream_Create(capacity);
    if (!ms) return false;
    MemoryStreamWriter w(ms);
    source->Save(&w);
    // A record that did not fit is thrown away whole and written again into the next size: 64 KiB,
    // 256 KiB, 1 MiB, up to the limit.
    if (ms->overflowed || w.state == kChunkFailed) {
      MemoryStream_Destroy(ms);
      continue;
    }
    // Read back into a scratch graph first: a record that does not read
    // leaves the graph untouched.
    LogicGraph* scratch = DialogueGraph_Construct();
    const uint32_t bytes = ms->BytesWritten();
    ms->BeginRead();
    MemoryStreamReader check(ms);
    ChunkReader_EnterBody(&check, bytes);
    bool ok = scratch && scratch->Load(&check);
    delete scratch;
    if (ok) {
      // The trial load used up the stream, so it is rewound and given a new reader for the real
      // one.
      ms->BeginRead();
      MemoryStreamReader r(ms);
      ChunkReader_EnterBody(&r, bytes);
      ok = graph->Load(&r);
    }
    MemoryStream_Destroy(ms);
    return ok;
  }
  return false;
}

DialogueLineNode::DialogueLineNode() : lineId(DialogueDefaultId()) {}

// Stamps the time before anything else, so a retry counts from the latest attempt. A line that
// cannot be found sends nothing and moves a running node on at once, since no reply would come.
void DialogueLineNode::Play() {
  lastSendTime = DialogueGraph_NetworkTime();
  const DialogueLine* line = DialogueLine_Find(lineId);
  if (!line) {
    if (state != kLogicNodeIdle) LogicNode_Advance(this, -1);
    return;
  }
  DialogueLogicGraph* g = GraphOf(this);
  uint32_t speaker = kSpeakerNone;
  // The loop does not stop at a match, so of two pairs with the same speakerId the later one wins;
  // without a match the speaker stays kSpeakerNone.
  if (g && g->speakers)
    for (uint32_t k = 0; k < g->speakers->count; ++k)
      if (g->speakers->pairs[k].speakerId == line->speakerId) speaker = g->speakers->pairs[k].guid;
  // The line type is the node's own if nonzero, then the graph's default, then the global one. The
  // node id goes last and comes back as the first word of the reply.
  const uint32_t words[5] = {lineId, speaker, g ? g->priority : 100u,
                             lineTypeId ? lineTypeId : (g ? g->defaultLineType : DialogueDefaultId()), uint32_t(id)};
  Send(kDialogueGraphPlayMessage, words, sizeof words, GetOwnerGuid());
}

// Sends the stop message only for a line not yet finished, and drops a waiting retry so that
// Update does not play it again.
void DialogueLineNode::Stop() {
  if (!finished) Send(kDialogueGraphStopMessage, &lineId, 4, GetOwnerGuid());
  retryPending = false;
}

void DialogueLineNode::Start(const VariantPtr*) {
  retryPending = false;
  finished = false;
  Play();
}

void DialogueLineNode::Update() {
  if (finished && state != kLogicNodeIdle) {
    LogicNode_Advance(this, -1);
    return;
  }
  // A line sent at 5.0 and refused goes out again on the first update past 5.1. From then on
  // retryOnRefusal makes further refusals retry without asking the graph for its answer.
  if (retryPending && DialogueGraph_NetworkTime() - lastSendTime > kRetrySeconds) {
    retryPending = false;
    retryOnRefusal = true;
    Play();
  }
}

void DialogueLineNode::OnExit() { Stop(); }

// Returns false for a message that is not a reply to this node, and true once the id matches, even
// when the reply is then ignored.
bool DialogueLineNode::HandleMessage(NetMessage* m) {
  if (!m || m->type != kDialogueReplyMessage || m->payloadLength < 8 || !m->payload) return false;
  int32_t words[2];
  std::memcpy(words, m->payload, 8);
  if (words[0] != id) return false;
  // Every machine plays the line and answers; only this machine's answer
  // moves this machine's graph.
  if (!NetGame_FromThisMachine(m)) return true;
  // A late reply to a node that is no longer running must not change its flags.
  if (state == kLogicNodeIdle) return true;
  uint32_t answer = kDialogueAnswerFinish;
  switch (words[1]) {
    case kDialogueEnded:
    case kDialogueNotPlayed:
      finished = true;
      return true;
    case kDialogueRefused:
      if (retryOnRefusal) {
        retryPending = true;
        return true;
      }
      // Without a dialogue graph at the root, a refusal retries and an interruption finishes the
      // node.
      answer = GraphOf(this) ? GraphOf(this)->refusalAnswer : kDialogueAnswerRetry;
      break;
    case kDialogueInterrupted:
      answer = GraphOf(this) ? GraphOf(this)->interruptionAnswer : kDialogueAnswerFinish;
      break;
    default:
      return true;
  }
  if (answer == kDialogueAnswerRestart) {
    LogicGraph* g = graph;
    // Restarts the graph that directly holds this node, not the root. All its nodes are set idle
    // first, so the start begins from a clean state.
    for (LogicNode* n = g->firstNode; n; n = n->next) n->state = kLogicNodeIdle;
    LogicGraph_Start(g);
  } else if (answer == kDialogueAnswerRetry) {
    retryPending = true;
  } else {
    finished = true;
  }
  return true;
}

// Each version adds fields at the end, so an older record leaves the later ones at their present
// values.
bool DialogueLineNode::LoadData(ChunkReader* r) {
  uint32_t version = 0;
  if (!ReadU32(r, &version) || version > 3 || !ReadU32(r, &lineId)) return false;
  if (version >= 1) {
    uint8_t a = 0, b = 0;
    if (!ChunkReader_ReadChecked(r, &a, 1) || !ChunkReader_ReadChecked(r, &b, 1) ||
        !ChunkReader_ReadChecked(r, &lastSendTime, 4))
      return false;
    retryPending = a != 0;
    retryOnRefusal = b != 0;
  }
  if (version >= 2 && !ReadU32(r, &lineTypeId)) return false;
  if (version >= 3) {
    uint8_t f = 0;
    if (!ChunkReader_ReadChecked(r, &f, 1)) return false;
    finished = f != 0;
  }
  return true;
}

// Writes the newest layout, in the order LoadData reads. Saving the retry flags with the send time
// lets a waiting retry carry on after a load.
void DialogueLineNode::SaveData(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 3);
  ChunkWriter_WriteU32(w, lineId);
  ChunkWriter_WriteU8(w, retryPending);
  ChunkWriter_WriteU8(w, retryOnRefusal);
  ChunkWriter_WriteF32(w, lastSendTime);
  ChunkWriter_WriteU32(w, lineTypeId);
  ChunkWriter_WriteU8(w, finished);
}
