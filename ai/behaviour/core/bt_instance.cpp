// The behaviour-tree instance: the tree stack, the frame update and the
// periodic tick, message routing with the busy queue, the node factory and
// pools, and the saved state.
#include "ai/behaviour/core/bt_instance.h"

#include <new>
#include <vector>

#include "ai/behaviour/core/bt_def_node.h"
#include "ai/behaviour/core/bt_messages.h"
#include "ai/behaviour/core/bt_node.h"
#include "ai/behaviour/core/bt_owner.h"
#include "ai/behaviour/core/bt_registry.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/memory/block_pool.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "foundation/time/clock.h"
#include "foundation/time/timer_list.h"
#include "network/base/net_message.h"
#include "resources/blueprint.h"

namespace {

// ---- the size table: 128 buckets of registered classes --------------------------

struct BTNodeClass {
  // The runtime type code; its low 7 bits choose the bucket.
  uint32_t type;
  uint32_t size;
  BTNodeConstructFn construct;
  int32_t next;  // index of the next class in the bucket, -1 none
};
constexpr uint32_t kBTNodeClassMax = 512;
constexpr uint32_t kBTNodeSizeBuckets = 128;
// Classes sit in this array in order of registration and are chained by index, not by pointer.
BTNodeClass g_btClasses[kBTNodeClassMax];
uint32_t g_btClassCount = 0;
int32_t g_btBuckets[kBTNodeSizeBuckets];
bool g_btBucketsMade = false;

// Index 0 is a valid class, so the zeroed bucket heads must become -1 before the first lookup.
// BTNodeFactory_Reset clears the flag, which makes the next lookup do this again.
void BTClassesEnsure() {
  if (g_btBucketsMade) return;
  for (int32_t& b : g_btBuckets) b = -1;
  g_btBucketsMade = true;
}

// Types 2 and 130 both land in bucket 2 (130 & 127 = 2), so the full type is compared along the
// chain.
const BTNodeClass* BTClassFind(uint32_t type) {
  BTClassesEnsure();
  for (int32_t i = g_btBuckets[type & (kBTNodeSizeBuckets - 1)]; i >= 0; i = g_btClasses[i].next)
    if (g_btClasses[i].type == type) return &g_btClasses[i];
  return nullptr;
}

// One pool each for blocks of 88, 128 and 1024 bytes; null until BTInstance_RegisterNodeSizes
// makes them.
BlockPool* g_btPools[3] = {nullptr, nullptr, nullptr};

class BTNullCoreServices : public BTCoreServices {};
BTNullCoreServices g_btNullCore;
// Never null: it points at the null services until others are installed, so callers use it without
// a check.
BTCoreServices* g_btCore = &g_btNullCore;

// The timer holds the instance as a bare pointer, which is why StopUpdates must remove the timer
// before the instance goes away.
void BTInstanceTimerTick(void* user, float dt) { static_cast<BTInstance*>(user)->Tick(dt); }

bool BTIsDone(const BTNode* n) { return (n->flags & kBTNodeDone) != 0; }
bool BTIsActive(const BTNode* n) { return (n->flags & kBTNodeActive) != 0; }

void BTSuspendTopIfActive(BTInstance* instance) {
  if (instance->treeStack && BTIsActive(instance->treeStack)) instance->treeStack->SuspendTree();
}

void BTResumeTopIfActive(BTInstance* instance) {
  if (instance->treeStack && BTIsActive(instance->treeStack)) BTNode_ResumeTree(instance->treeStack);
}

// The head of the list is the top of the stack and nextInStack leads down. The stack owns the root
// from here on; BTInstance_PopTree destroys it.
void BTPush(BTInstance* instance, BTNode* root) {
  root->nextInStack = instance->treeStack;
  instance->treeStack = root;
}

// Messages go to the top tree only. While busy is above 0, BTInstance_PostEvent queues instead of
// calling in, so a tree is not re-entered by events it posts itself.
bool BTPassToTree(BTInstance* instance, NetMessage* m) {
  if (!instance->treeStack) return false;
  ++instance->busy;
  const bool answer = BTNode_BroadcastMessage(instance->treeStack, m);
  // Only the outermost call drains. It does so with busy still at 1, so events posted by the
  // handlers join the queue and are taken by the same loop.
  if (instance->busy == 1) BTInstance_DrainEvents(instance);
  --instance->busy;
  return answer;
}

// The shared body of Update (kFrame true) and Tick (kFrame false). Each run activates the top
// tree, runs it, replaces it if it has finished and then handles the queued events.
template <bool kFrame>
void BTRun(BTInstance* instance, float dt) {
  if ((instance->flags & kBTInstancePaused) || !(instance->flags & kBTInstanceEnabled)) return;
  if (kFrame) {
    instance->flags |= kBTInstanceUpdatedThisFrame;
    // Channels start each frame at 0. This comes before the owner check, so they are cleared even
    // when the owner is not usable.
    for (uint32_t& c : instance->priorityChannels) c = 0;
  }
  if (!instance->owner || !instance->owner->IsUsable()) return;
  ++instance->busy;
  BTInstance_ActivateTop(instance);
  if (BTNode* top = instance->treeStack) {
    instance->flags |= kBTInstanceTicking;
    if (kFrame) BTNode_UpdateTree(top, dt);
    else top->TickTree(dt);
    // The stack is read again because the run may have changed it, and top may no longer be the
    // top tree. Activating the tree below at once means it need not wait for the next run to start
    // or resume.
    if (instance->treeStack && BTIsDone(instance->treeStack)) {
      BTInstance_PopTree(instance);
      BTInstance_ActivateTop(instance);
    }
    instance->flags &= ~kBTInstanceTicking;
  }
  if (instance->busy == 1) BTInstance_DrainEvents(instance);
  --instance->busy;
}

}  // namespace

// ---- construction ------------------------------------------------------------------

BTInstance::BTInstance(BTOwner* o) : owner(o) { BTCoreServices_Get()->Instances_Link(this); }

// The timer goes first, since its callback points at this object. Stopping the trees may still use
// the instance, so the queue and the mode stack are released after them.
BTInstance::~BTInstance() {
  StopUpdates();
  BTInstance_PopAll(this);
  // Events still queued are freed without being handled.
  while (BTEventCell* c = queueTail) {
    queueTail = c->prev;
    NetMessage_Free(c->message);
    delete c;
  }
  queueHead = nullptr;
  queueCount = 0;
  Heap_Free(modeStack);
  modeStack = nullptr;
  modeCount = modeCapacity = 0;
  BTCoreServices_Get()->Instances_Unlink(this);
}

// An id set on the instance wins; otherwise the owner's blueprint is asked. 0 means no tree was
// found.
uint32_t BTInstance::GetDefaultTreeId() {
  if (defaultTreeId != 0) return defaultTreeId;
  if (!owner) return 0;
  uint32_t ref[2] = {0, 0};
  owner->GetBlueprintRef(ref);
  const AttribSet* set = Blueprint_FindProperty(ref[0], ref[1]);
  return set ? AttribSet_GetHash(set, kBTDefaultTreeAttribute, 0) : 0;
}

// Neither tree is started here: both are pushed unstarted, and BTInstance_ActivateTop starts the
// top one on the next run. A default tree that cannot be made is no obstacle to the walker.
void BTInstance::Begin() {
  BTInstance_PushTree(this, GetDefaultTreeId(), false);
  if (pendingWalkerNode == kBTNoWalkerNode) return;
  BTNode* walker = BTInstance_CreateNode(this, kBTWalkerNodeType);
  // pendingWalkerNode stays set on this path, so a later Begin tries again.
  if (!walker) return;
  BTSuspendTopIfActive(this);
  BTPush(this, walker);
  walkerStartNode = pendingWalkerNode;
  // Cleared once handed over, so that the next Begin does not push another walker.
  pendingWalkerNode = kBTNoWalkerNode;
}

void BTInstance::OnEnable(NetMessage*) {
  Begin();
  StartUpdates();
}

void BTInstance::OnDisable(NetMessage*) {
  StopUpdates();
  BTInstance_PopAll(this);
}

// The trees stay on the stack, unlike in OnDisable, so that OnUnpause can carry on from the same
// place.
void BTInstance::OnPause(NetMessage*) {
  if (treeStack) treeStack->SuspendTree();
  StopUpdates();
}

void BTInstance::OnUnpause(NetMessage*) {
  StartUpdates();
  // A tree that was not suspended is left alone; if it has not started yet, BTInstance_ActivateTop
  // does that.
  if (treeStack && (treeStack->flags & kBTNodeSuspended)) BTNode_ResumeTree(treeStack);
}

// The last two calls also cover an instance that was not enabled. After OnDisable they find no
// timer and an empty stack and do nothing.
void BTInstance::Shutdown(NetMessage* message) {
  if (flags & kBTInstanceEnabled) {
    flags &= ~kBTInstanceEnabled;
    OnDisable(message);
  }
  StopUpdates();
  BTInstance_PopAll(this);
}

// Calling this twice adds no second timer. The flag is set even when no timer could be had, so it
// records that updates are wanted; Load relies on it to start them.
void BTInstance::StartUpdates() {
  if (timerId < 0) {
    if (TimerList* list = BTCoreServices_Get()->TreeTimers()) {
      timerId = TimerList_Add(list, kBTTickInterval, FunctionTimerCallback(&BTInstanceTimerTick, this));
      timerList = timerId >= 0 ? list : nullptr;
    }
  }
  flags |= kBTInstanceUpdatesOn;
}

void BTInstance::StopUpdates() {
  flags &= ~kBTInstanceUpdatesOn;
  // Removed from the list that was stored with the id, because the services may by now give out a
  // different one.
  if (timerId >= 0 && timerList) TimerList_Remove(timerList, timerId);
  timerId = -1;
  timerList = nullptr;
}

namespace {
// The first walker below the node, depth first; the depth is bounded as
// every walk over a tree is.
BTNode* BTFindWalkerBelow(BTNode* node, uint32_t depth) {
  if (depth > 64) return nullptr;
  for (BTNode* c = node->firstChild; c; c = c->nextSibling) {
    if (c->IsA(kBTWalkerNodeType)) return c;
    if (BTNode* w = BTFindWalkerBelow(c, depth + 1)) return w;
  }
  return nullptr;
}
}  // namespace

// Each tree on the stack is asked for one walker: the root itself, else its first direct child of
// that type, else the first found deeper down. Only that walker's place is compared with nodeId.
bool BTInstance::IsWalkerAt(uint32_t nodeId) {
  if (walkerCount == 0) return false;
  for (BTNode* root = treeStack; root; root = root->nextInStack) {
    BTNode* walker = root->IsA(kBTWalkerNodeType) ? root : nullptr;
    for (BTNode* c = root->firstChild; c && !walker; c = c->nextSibling)
      if (c->IsA(kBTWalkerNodeType)) walker = c;
    if (!walker) walker = BTFindWalkerBelow(root, 0);
    if (walker && walker->WalkerPlace() == nodeId) return true;
  }
  return false;
}

void BTInstance::Update(float dt) { BTRun<true>(this, dt); }
void BTInstance::Tick(float dt) { BTRun<false>(this, dt); }

void BTInstance::EndFrame() {
  // A request made during the frame's update is applied now.
  if (pendingAnimation.state != 0) BTInstance_ApplyAnimationRequest(this);
  flags &= ~kBTInstanceUpdatedThisFrame;
}

void BTInstance::ApplySettings(const AttribSet* settings) {
  ApplyOwnSettings(settings);
  SetDefaultSettings();
}

void BTInstance::PostLoad() {
  for (BTNode* root = treeStack; root; root = root->nextInStack) {
    for (BTNode* c = root->firstChild; c; c = c->nextSibling) BTNode_PostLoadTree(c);
    root->PostLoad();
  }
  // The other machines learn the restored animation.
  if (animation.animationId != 0xFFFFFFFFu) BTInstance_SendAnimationState(this);
}

// Messages 3, 4 and 42 change the instance's own state, a second group concerns walkers, and
// whatever is left goes to the top tree. True means handled, even where nothing had to be done.
bool BTInstance::HandleMessage(NetMessage* m) {
  if (!m) return false;
  if (!BTMessage_Accept(m, owner ? owner->GetGuid() : kEntityGuidNone, false, "behaviour tree")) return false;
  switch (m->type) {
    case 3:
      // A repeated enable is ignored; otherwise the default tree would be pushed a second time.
      if (!(flags & kBTInstanceEnabled)) {
        OnEnable(m);
        flags |= kBTInstanceEnabled;
      }
      return true;
    case 4:
      if (flags & kBTInstanceEnabled) {
        flags &= ~kBTInstanceEnabled;
        OnDisable(m);
      }
      return true;
    case 42:
      if ((flags & kBTInstanceEnabled) && m->payload) {
        const bool pause = BTMessage_Byte(m, 4) != 0;
        // Acts only on a change, so a second pause in a row neither suspends the tree nor stops
        // the timer again.
        if (pause != ((flags & kBTInstancePaused) != 0)) {
          if (pause) OnPause(m);
          else OnUnpause(m);
          flags = pause ? (flags | kBTInstancePaused) : (flags & ~kBTInstancePaused);
        }
      }
      return true;
    case 58:
    case 66:
    case 99:
    case 100:
    case 101:
    case 103:
    case 194:
      // These matter only to a walker; without one they count as handled and the tree does not see
      // them.
      return HasWalker() ? BTPassToTree(this, m) : true;
    case 105:
      if (!(flags & kBTInstanceEnabled)) return true;
      // A non-zero byte 5 asks for a new walker even when there is one already. The message then
      // goes to the top tree, which is the new walker if the push succeeded.
      if (BTMessage_Byte(m, 5) != 0 || !HasWalker()) BTInstance_PushWalker(this, true);
      return BTPassToTree(this, m);
    case 122: {
      if (HasWalker()) return BTPassToTree(this, m);
      if (!(flags & kBTInstanceEnabled)) return false;
      const uint32_t mode = BTMessage_Word(m, 0);
      const uint32_t treeId = BTMessage_Word(m, 4);
      // Mode 0 puts the tree on top of the running ones, mode 1 replaces the whole stack. Any
      // other mode changes nothing and still returns true.
      if (mode == 0) {
        BTInstance_PushTree(this, treeId, true);
      } else if (mode == 1) {
        BTInstance_PopAll(this);
        BTInstance_PushTree(this, treeId, true);
      }
      return true;
    }
    case 193:
      // An existing walker is left undisturbed; only a newly needed one gets the message.
      if (!(flags & kBTInstanceEnabled) || HasWalker()) return true;
      BTInstance_PushWalker(this, true);
      return BTPassToTree(this, m);
    default:
      return BTPassToTree(this, m);
  }
}

uint32_t BTInstance::GetNodeSize(uint32_t runtimeType) { return BTNodeSizeTable_Find(runtimeType); }

// Builds the node in memory the caller provides and keeps ownership of; BTInstance_CreateNode
// returns the block to its pool when this gives null.
BTNode* BTInstance::CreateNodeAt(uint32_t runtimeType, void* memory) {
  const BTNodeClass* c = BTClassFind(runtimeType);
  return c ? c->construct(memory, this, runtimeType) : nullptr;
}

// ---- saved state ---------------------------------------------------------------------

void BTInstance::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 16);
  // Four bytes in one word, lowest first. With flags 0x05, one walker and both flag bytes 0 the
  // word is 0x00000105. Load takes the flags and the flag bytes from it but counts the walkers
  // anew.
  ChunkWriter_WriteU32(w, uint32_t(flags) | uint32_t(walkerCount) << 8 | uint32_t(flagBytes[0]) << 16 |
                              uint32_t(flagBytes[1]) << 24);
  ChunkWriter_WriteU32(w, pendingWalkerNode);
  ChunkWriter_WriteU32(w, defaultTreeId);
  ChunkWriter_WriteU32(w, modeCount);
  for (uint32_t i = 0; i < modeCount; ++i) ChunkWriter_WriteU32(w, modeStack[i]);
  const bool trees = (flags & kBTInstanceSaveTrees) != 0;
  // A count of 0 is written when trees are not saved, so the layout stays the same for the reader.
  ChunkWriter_WriteU32(w, trees ? BTInstance_TreeCount(this) : 0);
  // Written from the top down, the order in which Load links them again.
  if (trees)
    for (BTNode* root = treeStack; root; root = root->nextInStack) BTNode_SaveTree(root, w);
  ChunkWriter_WriteU32(w, animation.animationId);
  // The record ends here without an animation; Load stops at the same id from version 14 on.
  if (animation.animationId == 0xFFFFFFFFu) return;
  // The elapsed time is saved, not the start, because the clock may read differently on loading.
  // Started at 97 and saved at 100 gives 3; loaded at 20, the start becomes 17.
  ChunkWriter_WriteF32(w, GameClock_Time() - animation.startTime);
  ChunkWriter_WriteVec3(w, animation.position);
  ChunkWriter_WriteVec4(w, animation.rotation);
  ChunkWriter_WriteU32(w, animation.flags);
}

bool BTInstance::Load(ChunkReader* reader) {
  // The whole record is read and built aside first: a record that runs
  // short or holds a bad tree leaves the instance as it was.
  RecordReader in{reader};
  const uint32_t version = in.U32();
  if (!in.ok) return false;
  // An unknown newer version is not a failure: the trees are dropped and nothing more is read.
  if (version > 16) {
    BTInstance_PopAll(this);
    return true;
  }
  if (version < 12) {
    BTInstance_PopAll(this);
    if (flags & kBTInstanceUpdatesOn) StartUpdates();
    return true;
  }
  const uint32_t word = in.U32();
  const uint32_t walkerNode = in.U32();
  const uint32_t treeId = in.U32();
  const uint32_t modes = in.U32();
  // Checked before the vector is allocated, so a bad count cannot ask for memory the stream does
  // not back. The 64-bit product matters: 0x40000000 * 4 would wrap to 0 in 32 bits.
  if (!in.ok || !in.Has(uint64_t(modes) * 4)) return false;
  std::vector<uint32_t> modeValues(modes);
  for (uint32_t& m : modeValues) m = in.U32();
  const uint32_t trees = in.U32();
  // Bounds the loop below by the data left: with 120 bytes available, more than 10 trees are
  // refused.
  if (!in.ok || trees > ChunkReader_BytesAvailable(reader) / 12) return false;
  // Walker nodes count themselves on the instance as they are made.
  const uint8_t walkersBefore = walkerCount;
  BTNode* staged = nullptr;
  BTNode* bottom = nullptr;
  // Undoes the staging: destroys the roots read so far and restores the walker count. It returns
  // false so that each failing path can return it directly.
  auto dropStaged = [&]() {
    while (BTNode* root = staged) {
      staged = root->nextInStack;
      root->nextInStack = nullptr;
      BTNode_Destroy(root);
    }
    walkerCount = walkersBefore;
    return false;
  };
  for (uint32_t i = 0; i < trees; ++i) {
    bool ok = true;
    BTNode* root = BTNode_LoadTree(this, reader, &ok);
    if (!ok) {
      // The failed root is not yet linked into the staged list, so dropStaged would miss it.
      BTNode_Destroy(root);
      return dropStaged();
    }
    // Appending at the bottom keeps the saved order, with the first tree read on top.
    if (bottom) bottom->nextInStack = root;
    else staged = root;
    bottom = root;
  }
  // The walkers made by the staged trees alone: 1 before and 3 now gives 2. Taken before the old
  // trees are popped and stored only after that.
  const uint8_t stagedWalkers = uint8_t(walkerCount - walkersBefore);
  BTAnimationRecord a;
  // Starts as a copy of the present request, so a version that does not carry one leaves it
  // unchanged.
  BTAnimationRequest request = pendingAnimation;
  const uint32_t animationId = in.U32();
  if (!in.ok) return dropStaged();
  // Versions 12 and 13 store the elapsed time after the id in every case, so for them it must be
  // read even when the id is 0xFFFFFFFF.
  const bool noAnimation = version >= 14 && animationId == 0xFFFFFFFFu;
  if (!noAnimation) {
    const float elapsed = in.F32();
    a.animationId = animationId;
    a.startTime = GameClock_Time() - elapsed;
    if (version >= 14) {
      for (float& p : a.position) p = in.F32();
      for (float& q : a.rotation) q = in.F32();
      // Bit 0x4 is not carried over from the saved flags.
      a.flags = in.U32() & ~0x4u;
    }
    if (version == 12) {
      request.state = in.U32();
      request.animationId = in.U32();
    }
    if (!in.ok) return dropStaged();
  }
  // Room for the mode values before anything changes.
  const uint64_t needed = uint64_t(modeCount) + modes;
  if (needed > modeCapacity) {
    // Keeps the doubling within 32 bits: starting from 4, the largest capacity it can reach is
    // 0x40000000.
    if (needed > 0x3FFFFFFFu) return dropStaged();
    uint32_t capacity = modeCapacity ? modeCapacity : 4;
    while (capacity < needed) capacity *= 2;
    uint32_t* grown = static_cast<uint32_t*>(Heap_AllocArray(sizeof(uint32_t), capacity));
    // The last step that can fail. The trees, flags and mode values are all still untouched here.
    if (!grown) return dropStaged();
    for (uint32_t i = 0; i < modeCount; ++i) grown[i] = modeStack[i];
    Heap_Free(modeStack);
    modeStack = grown;
    modeCapacity = capacity;
  }
  // Everything read: the old trees give way to the loaded ones.
  for (uint32_t m : modeValues) modeStack[modeCount++] = m;
  // The old trees are stopped while the instance still has its old flags and counts; the loaded
  // values are set afterwards so that stopping cannot disturb them.
  BTInstance_PopAll(this);
  uint8_t f = uint8_t(word);
  // Older records lack these bits, so they are switched on: one for version 15, both for 12 to 14.
  if (version == 15) f |= kBTInstanceSaveTrees;
  if (version <= 14) f |= kBTInstanceSaveTrees | kBTInstanceWalkerSnap;
  flags = f;
  walkerCount = stagedWalkers;
  flagBytes[0] = uint8_t(word >> 16);
  flagBytes[1] = uint8_t(word >> 24);
  pendingWalkerNode = walkerNode;
  defaultTreeId = treeId;
  treeStack = staged;
  animation = noAnimation ? BTAnimationRecord{} : a;
  pendingAnimation = request;
  // The loaded flag decides; StartUpdates keeps a timer that is already running.
  if (flags & kBTInstanceUpdatesOn) StartUpdates();
  return true;
}

// ---- the tree stack --------------------------------------------------------------------

BTNode* BTInstance_PushTree(BTInstance* instance, uint32_t treeId, bool check) {
  // The new tree is built completely before the current top is suspended, so an unknown id or a
  // failed build leaves the running tree undisturbed.
  const BTTreeRecord* record = BTDefinitionRegistry_Find(treeId);
  if (!record || !record->root) return nullptr;
  bool ok = true;
  BTNode* root = BTInstance_InstantiateTree(instance, record->root, treeId, &ok);
  // Null while ok is still true is possible too: a disabled root definition makes no node.
  if (!root) return nullptr;
  if (!ok) {
    BTNode_Destroy(root);
    return nullptr;
  }
  BTSuspendTopIfActive(instance);
  // With check, the tree must start now or it is thrown away and the old top resumes. Without it
  // the tree is pushed unstarted and BTInstance_ActivateTop starts it later.
  if (!check || root->Start()) {
    BTPush(instance, root);
    return root;
  }
  BTNode_StopTree(root);
  BTNode_Destroy(root);
  BTResumeTopIfActive(instance);
  return nullptr;
}

// Works like BTInstance_PushTree, but the node comes from the factory and no definition is needed.
BTNode* BTInstance_PushWalker(BTInstance* instance, bool check) {
  BTNode* walker = BTInstance_CreateNode(instance, kBTWalkerNodeType);
  if (!walker) return nullptr;
  BTSuspendTopIfActive(instance);
  if (check) {
    bool started = walker->Start();
    if (started)
      for (BTNode* c = walker->firstChild; c; c = c->nextSibling) started &= BTNode_StartTree(c);
    if (!started) {
      BTNode_StopTree(walker);
      BTNode_Destroy(walker);
      BTResumeTopIfActive(instance);
      return nullptr;
    }
  }
  BTPush(instance, walker);
  return walker;
}

void BTInstance_PopTree(BTInstance* instance) {
  BTNode* root = instance->treeStack;
  if (!root) return;
  // Unlinked before it is stopped, so code that runs while it stops already sees the next tree as
  // the top. The tree below is not resumed here; BTInstance_ActivateTop does that.
  instance->treeStack = root->nextInStack;
  root->nextInStack = nullptr;
  BTNode_StopTree(root);
  BTNode_Destroy(root);
}

void BTInstance_PopAll(BTInstance* instance) {
  while (instance->treeStack) BTInstance_PopTree(instance);
}

// Repeats until the top tree is running or the stack is empty. A suspended tree is resumed, an
// unstarted one started, and one that fails to start or is done at once gives way to the next.
// With a failing tree above a suspended one, the first is popped and the second resumed in the
// same call.
void BTInstance_ActivateTop(BTInstance* instance) {
  while (BTNode* top = instance->treeStack) {
    if (BTIsActive(top)) {
      if (!(top->flags & kBTNodeSuspended)) return;
      top->Resume();
      for (BTNode* c = top->firstChild; c; c = c->nextSibling) BTNode_ResumeTree(c);
    } else if (!top->Start()) {
      BTInstance_PopTree(instance);
      continue;
    }
    if (!BTIsDone(instance->treeStack)) return;
    BTInstance_PopTree(instance);
  }
}

uint32_t BTInstance_TreeCount(const BTInstance* instance) {
  uint32_t n = 0;
  for (const BTNode* r = instance->treeStack; r; r = r->nextInStack) ++n;
  return n;
}

// ---- messages ----------------------------------------------------------------------------

bool BTInstance_PostEvent(BTInstance* instance, NetMessage* message) {
  if (!instance || !message) return false;
  if (instance->busy == 0) return instance->HandleMessage(message);
  // The queue needs its own copy, as the caller keeps the original and may free it before the
  // queue is drained.
  NetMessage* copy = NetMessage_Clone(message);
  if (!copy) return false;
  // New cells go in at the head: next leads to older cells and prev to newer ones, so the tail is
  // the oldest.
  BTEventCell* cell = new (std::nothrow) BTEventCell{copy, nullptr, instance->queueHead};
  if (!cell) {
    NetMessage_Free(copy);
    return false;
  }
  if (instance->queueHead) instance->queueHead->prev = cell;
  instance->queueHead = cell;
  if (!instance->queueTail) instance->queueTail = cell;
  ++instance->queueCount;
  return false;
}

// Handles events oldest first. Each cell is unlinked and deleted before its message is handled, so
// the handler can post more events without touching a cell in use.
void BTInstance_DrainEvents(BTInstance* instance) {
  while (BTEventCell* cell = instance->queueTail) {
    instance->queueTail = cell->prev;
    if (instance->queueTail) instance->queueTail->next = nullptr;
    else instance->queueHead = nullptr;
    --instance->queueCount;
    NetMessage* m = cell->message;
    delete cell;
    if (!m) break;
    instance->HandleMessage(m);
    NetMessage_Free(m);
  }
}

// ---- nodes -------------------------------------------------------------------------------

BTNode* BTInstance_CreateNode(BTInstance* instance, uint32_t runtimeType) {
  const uint32_t size = instance->GetNodeSize(runtimeType);
  BlockPool* pool = BTInstance_PoolForSize(size);
  if (size == 0 || !pool) return nullptr;
  void* block = BlockPool_Alloc(pool);
  if (!block) return nullptr;
  BTNode* node = instance->CreateNodeAt(runtimeType, block);
  // No node was built, so the block goes back to its pool here.
  if (!node) BlockPool_Free(pool, block);
  return node;
}

namespace {
// The loop steps from a transparent definition to its first child until it meets one that makes a
// node. A disabled definition ends it with null and ok unchanged, so that branch is left out
// without failing the tree. Depth counts made nodes, so transparent levels add nothing.
BTNode* BTInstantiateAt(BTInstance* instance, BTDefNode* d, uint32_t treeId, bool* ok, uint32_t depth) {
  for (; d && d->enabled; d = d->firstChild) {
    if (!*ok) return nullptr;
    if (d->IsTransparent()) continue;
    if (depth >= kBTMaxTreeDepth) {
      *ok = false;
      return nullptr;
    }
    BTNode* node = BTInstance_CreateNode(instance, d->runtimeType);
    if (!node) {
      *ok = false;
      return nullptr;
    }
    for (BTDefNode* c = d->firstChild; c; c = c->nextSibling) {
      // A child that failed partway is linked as well, so destroying the root later frees
      // everything that was made.
      if (BTNode* child = BTInstantiateAt(instance, c, treeId, ok, depth + 1)) BTNode_LinkChild(node, child);
      if (!*ok) return node;
    }
    // Reached only when all children are linked, so Bind runs on a node whose subtree is complete.
    node->SetTreeId(treeId);
    node->Bind(d);
    return node;
  }
  return nullptr;
}
}  // namespace

// When ok comes back false the result may be a partial tree, which the caller must destroy and not
// start.
BTNode* BTInstance_InstantiateTree(BTInstance* instance, BTDefNode* definition, uint32_t treeId, bool* ok) {
  return BTInstantiateAt(instance, definition, treeId, ok, 0);
}

// Without a running timer the request is dropped, not remembered.
void BTInstance_RequestTick(BTInstance* instance) {
  if (instance->timerId >= 0 && instance->timerList) TimerList_FireSoon(instance->timerList, instance->timerId);
}

// The capacity goes 4, 8, 16 and so on. If the allocation fails, the old values and the count stay
// as they were.
bool BTInstance_PushModeValue(BTInstance* instance, uint32_t value) {
  if (instance->modeCount == instance->modeCapacity) {
    const uint32_t capacity = instance->modeCapacity ? instance->modeCapacity * 2 : 4;
    uint32_t* grown = static_cast<uint32_t*>(Heap_AllocArray(sizeof(uint32_t), capacity));
    if (!grown) return false;
    for (uint32_t i = 0; i < instance->modeCount; ++i) grown[i] = instance->modeStack[i];
    Heap_Free(instance->modeStack);
    instance->modeStack = grown;
    instance->modeCapacity = capacity;
  }
  instance->modeStack[instance->modeCount++] = value;
  return true;
}

// ---- classes and pools ---------------------------------------------------------------------

bool BTNodeFactory_Register(uint32_t runtimeType, uint32_t size, BTNodeConstructFn construct) {
  // Sizes above 1024 fit no pool, and a type can be registered only once. BTClassFind also sets up
  // the buckets, which must happen before a bucket head is read below.
  if (!construct || size == 0 || size > 1024 || g_btClassCount >= kBTNodeClassMax || BTClassFind(runtimeType))
    return false;
  const uint32_t bucket = runtimeType & (kBTNodeSizeBuckets - 1);
  // The new class becomes the head of its bucket and points to the former head, or to -1 if there
  // was none.
  g_btClasses[g_btClassCount] = BTNodeClass{runtimeType, size, construct, g_btBuckets[bucket]};
  g_btBuckets[bucket] = int32_t(g_btClassCount++);
  return true;
}

void BTNodeFactory_Reset() {
  g_btClassCount = 0;
  // Makes the next lookup reset the bucket heads, which still hold indexes of the forgotten
  // classes.
  g_btBucketsMade = false;
}

uint32_t BTNodeSizeTable_Find(uint32_t runtimeType) {
  const BTNodeClass* c = BTClassFind(runtimeType);
  return c ? c->size : 0;
}

// Must run before nodes can be made. Pools that exist are kept, so calling it again is harmless.
void BTInstance_RegisterNodeSizes() {
  static const uint32_t kSizes[3] = {88, 128, 1024};
  static const uint32_t kPerChunk[3] = {150, 64, 8};
  for (uint32_t i = 0; i < 3; ++i)
    if (!g_btPools[i]) g_btPools[i] = BlockPool_New(kPerChunk[i], kSizes[i]);
  BTClassesEnsure();
}

// Nodes live in these blocks, so all trees must be destroyed first. The null pointers let
// BTInstance_RegisterNodeSizes make the pools again.
void BTInstance_DeletePools() {
  for (BlockPool*& p : g_btPools) {
    BlockPool_Delete(p);
    p = nullptr;
  }
}

// Picks the smallest block that fits: 88 goes to the first pool, 89 to the second, 129 to the
// third.
BlockPool* BTInstance_PoolForSize(uint32_t size) {
  if (size == 0 || size > 1024) return nullptr;
  return g_btPools[size <= 88 ? 0 : size <= 128 ? 1 : 2];
}

// Only the pointer is kept, so the services must outlive their use; null brings back the built-in
// null services.
void BTCoreServices_Install(BTCoreServices* services) { g_btCore = services ? services : &g_btNullCore; }
BTCoreServices* BTCoreServices_Get() { return g_btCore; }
