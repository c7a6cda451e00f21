// The GS2 network walker, its route search and the ground probe of its
// steps (see the header).
#include "ai/behaviour/locomotion/bt_gs2_walker.h"

#include <new>

#include "ai/behaviour/core/bt_instance.h"
#include "ai/behaviour/core/bt_owner.h"
#include "ai/behaviour/core/bt_registry.h"
#include "animation/services/engine_entity_service.h"
#include "app/console.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/math/quat.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "foundation/time/random.h"
#include "network/base/net_message.h"
#include "physics/geometry/ray_query.h"
#include "physics/queries/ray_cast.h"
#include "physics/world/world_collision.h"

namespace {

constexpr uint32_t kNone = kEntityGuidNone;
constexpr uint32_t kWaitStepType = 7;
constexpr uint32_t kSplineStepType = 8;
constexpr uint32_t kStreamVersion = 12;
constexpr uint32_t kUsableBit = 1u << 13;
constexpr uint32_t kWeightedChoiceBit = 1u << 3;

EngineEntityService* Entities() { return EngineEntityService_Get(); }

uint32_t OwnerId(BTInstance* instance) {
  return instance && instance->owner ? instance->owner->GetGuid() : kNone;
}

bool Active(uint8_t own, uint8_t inherited) { return own == 1 && inherited == 1; }

// A link is usable when its spline exists, is usable and is active
// (occupancy is not asked).
bool LinkUsable(uint32_t splineId) {
  GS2SplineView s;
  return Entities()->GS2Spline_FindById(splineId, &s) && (s.flags & kUsableBit) && Active(s.ownState, s.inheritedState);
}

bool SplineFree(uint32_t splineId) {
  GS2SplineView s;
  return Entities()->GS2Spline_FindById(splineId, &s) && s.isFree;
}

bool IsLinkOf(const GS2NodeView& node, uint32_t splineId) {
  for (uint32_t i = 0; i < node.linkCount; ++i)
    if (node.links[i] == splineId) return true;
  return false;
}

bool ListHas(List* list, uint32_t value) {
  for (ListNode* n = List_First(list); n != List_End(list); n = List_Next(n))
    if (uint32_t(n->value) == value) return true;
  return false;
}

void SaveList(ChunkWriter* w, List* list) {
  ChunkWriter_WriteU32(w, list->count);
  for (ListNode* n = List_First(list); n != List_End(list); n = List_Next(n)) ChunkWriter_WriteU32(w, uint32_t(n->value));
}

// A saved id list into `out` (appended in stream order); the count must fit
// the bytes left.
bool LoadList(RecordReader* in, List* out) {
  const uint32_t count = in->U32();
  if (!in->ok) return false;
  // Widened to 64 bits so a huge count cannot wrap: 0x40000000 ids times 4 would be 0 in 32 bits
  // and pass the test. The test comes before the list grows.
  if (uint64_t(count) * 4 > ChunkReader_BytesAvailable(in->r)) {
    Console_PrintfNarrow("GS2 walker state refused: a list of %u ids in %llu bytes", count,
                         static_cast<unsigned long long>(ChunkReader_BytesAvailable(in->r)));
    in->ok = false;
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t v = in->U32();
    if (!in->ok || !List_PushBack(out, int32_t(v))) return false;
  }
  return true;
}

void MoveList(List* from, List* to) {
  List_Clear(to);
  for (ListNode* n = List_First(from); n != List_End(from); n = List_Next(n)) List_PushBack(to, n->value);
  List_Clear(from);
}

// The payload must hold `need` bytes; a shorter message is dropped with a
// console line.
bool HasPayload(const NetMessage* m, uint32_t need) {
  if (need == 0 || (m->payload && m->payloadLength >= need)) return true;
  Console_PrintfNarrow("GS2 walker: message %u dropped: %u payload bytes, %u needed", uint32_t(m->type),
                       uint32_t(m->payloadLength), need);
  return false;
}

// Puts the word together lowest byte first, so the payload needs no alignment: bytes 2A 01 00 00
// give 298. The caller checks the length with HasPayload first.
uint32_t Word(const NetMessage* m, uint32_t offset) {
  const auto* p = static_cast<const uint8_t*>(m->payload) + offset;
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

BTNode* ConstructWalker(void* memory, BTInstance* instance, uint32_t type) {
  return new (memory) BTGS2WalkerNode(instance, type);
}

}  // namespace

// ---- the walker ----------------------------------------------------------------------------

BTGS2WalkerNode::BTGS2WalkerNode(BTInstance* instance, uint32_t type) : BTGS2WalkerBase(instance, type) {
  if (instance && instance->walkerCount < 255) ++instance->walkerCount;
}

BTGS2WalkerNode::~BTGS2WalkerNode() {
  if (instance && instance->walkerCount > 0) --instance->walkerCount;
  List_ClearNoThrow(&preferredSplines);
  List_ClearNoThrow(&skippedNodes);
  List_ClearNoThrow(&route);
  BTNode_Teardown(this);
}

void BTGS2WalkerNode::Fail() {
  // Set before FinishWalk, so whoever sees the walk end can already tell that it failed.
  flags |= kBTNodeFailed;
  FinishWalk();
}

// The order matters: ExitState releases the place named by anchorId, which EnterState then
// overwrites. `state` is assigned before EnterState, so a change of state made from within
// EnterState stands.
void BTGS2WalkerNode::SetState(uint32_t newState, uint32_t id) {
  ExitState(state);
  state = newState;
  EnterState(newState, id);
}

// Answers false for id 0, an unregistered tree, or one that cannot be built or started, and leaves
// no new child behind in those cases.
bool BTGS2WalkerNode::RunTree(uint32_t treeId) {
  const BTTreeRecord* record = treeId ? BTDefinitionRegistry_Find(treeId) : nullptr;
  if (!record || !record->root) return false;
  bool ok = true;
  BTNode* root = BTInstance_InstantiateTree(instance, record->root, treeId, &ok);
  if (!root) return false;
  if (!ok) {
    BTNode_Destroy(root);
    return false;
  }
  // Linked before the start because the steps look for their walker through their parents as they
  // start; a step at an unlinked root would fail. If the start fails, the root is unlinked again
  // before it is stopped and destroyed.
  BTNode_LinkChild(this, root);
  if (BTNode_StartTree(root)) return true;
  BTNode_UnlinkChild(this, root);
  BTNode_StopTree(root);
  BTNode_Destroy(root);
  return false;
}

// Replaces the child while the walker keeps its state and place. An unregistered tree changes
// nothing and still answers true; false means the new tree could not run and the walk has failed.
bool BTGS2WalkerNode::SwitchTree(uint32_t treeId) {
  const BTTreeRecord* record = BTDefinitionRegistry_Find(treeId);
  if (!record || !record->root) return true;
  // The current child is stopped before it goes, so it lets go of what it
  // holds (animation, move child).
  BTNode_Teardown(this);
  if (RunTree(treeId)) {
    pendingTreeId = 0;
    return true;
  }
  Fail();
  return false;
}

void BTGS2WalkerNode::EnterState(uint32_t newState, uint32_t id) {
  EngineEntityService* e = Entities();
  switch (newState) {
    case kGS2WalkerEnRoute: {
      anchorId = id;
      GS2AttractorView a;
      if (!e->GS2Attractor_FindById(id, &a)) {
        Fail();
        return;
      }
      // Set before the tree runs and taken back in ExitState; the use count has to get one +1 and
      // one -1 per visit.
      e->GS2Attractor_SetUser(id, OwnerId(instance));
      e->GS2Attractor_AddUse(id, 1);
      if (!RunTree(a.treeId)) Fail();
      return;
    }
    case kGS2WalkerAtNode: {
      anchorId = id;
      GS2NodeView n;
      if (!e->GS2Node_FindView(id, &n)) {
        Fail();
        return;
      }
      e->GS2Node_Occupy(id, OwnerId(instance));
      // With its tree skipped the walker stands here without a child, and UpdateAtNode goes
      // straight to choosing the next spline.
      if (skipNextNodeTree || skipAllNodeTrees || ListHas(&skippedNodes, id)) return;
      const BTTreeRecord* record = n.treeId ? BTDefinitionRegistry_Find(n.treeId) : nullptr;
      // A node without a registered tree leaves the walker here without a
      // child; the next update chooses the way on.
      if (record && record->root && !RunTree(n.treeId)) Fail();
      return;
    }
    case kGS2WalkerOnSpline: {
      anchorId = id;
      GS2SplineView s;
      GS2NodeView end;
      if (!e->GS2Spline_FindById(id, &s) || !e->GS2Node_FindView(s.endNode, &end)) {
        Fail();
        return;
      }
      e->GS2Spline_Occupy(id, OwnerId(instance));
      // Reserves the end node while the walker is still on the way, so a wait step whose chosen
      // spline leads there holds until the count is back to 0. ExitState gives the reservation
      // back.
      e->GS2Node_AddReservation(s.endNode, 1);
      if (!RunTree(s.treeId)) Fail();
      return;
    }
    case kGS2WalkerFinished:
      anchorId = kNone;
      Finish(false);
      return;
    default: return;
  }
}

// Has to run while anchorId still names the old place, since the marks are taken off by that id.
// Each of the three place states also tears down its child tree, so the next state starts without
// one.
void BTGS2WalkerNode::ExitState(uint32_t oldState) {
  EngineEntityService* e = Entities();
  switch (oldState) {
    case kGS2WalkerEnRoute: {
      GS2AttractorView a;
      if (e->GS2Attractor_FindById(anchorId, &a)) {
        e->GS2Attractor_SetUser(anchorId, kNone);
        e->GS2Attractor_SetActive(anchorId, false);
        e->GS2Attractor_AddUse(anchorId, -1);
      }
      BTNode_Teardown(this);
      return;
    }
    case kGS2WalkerAtNode:
      // Both requests apply to one stay at a node: leaving it drops them, while skipAllNodeTrees
      // and the list of skipped nodes stay in force until message 66 clears them.
      leaveRequested = 0;
      skipNextNodeTree = 0;
      e->GS2Node_Leave(anchorId, OwnerId(instance));
      BTNode_Teardown(this);
      return;
    case kGS2WalkerOnSpline: {
      GS2SplineView s;
      if (e->GS2Spline_FindById(anchorId, &s)) {
        e->GS2Spline_Leave(anchorId, OwnerId(instance));
        e->GS2Node_AddReservation(s.endNode, -1);
      }
      BTNode_Teardown(this);
      return;
    }
    case kGS2WalkerFinished: flags &= ~kBTNodeDone; return;
    default: return;
  }
}

bool BTGS2WalkerNode::Start() {
  flags = (flags & ~(kBTNodeSuspended | kBTNodeDone | kBTNodeFailed)) | kBTNodeActive;
  // A walker the instance pushed for a pending start node takes it over.
  if (startNode == kNone && instance && instance->treeStack == this && instance->walkerStartNode != kNone) {
    startNode = instance->walkerStartNode;
    snapToStart = (instance->flags & kBTInstanceWalkerSnap) ? 1 : 0;
    instance->walkerStartNode = kNone;
  }
  if (instance) instance->PushActorMode(3);
  if (startNode != kNone) {
    // The start node goes through message 105 like an outside request: four id bytes, lowest
    // first, then the snap byte. Node 298 becomes 2A 01 00 00; the three bytes after the snap stay
    // 0.
    uint8_t payload[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    for (uint32_t i = 0; i < 4; ++i) payload[i] = uint8_t(startNode >> (8 * i));
    payload[4] = snapToStart;
    if (NetMessage* m = NetMessage_Alloc(105, sizeof payload, 0, payload)) {
      BTNode_BroadcastMessage(this, m);
      NetMessage_Free(m);
    } else {
      flags |= kBTNodeFailed;
    }
    startNode = kNone;
  }
  return true;
}

void BTGS2WalkerNode::Stop() {
  // Releases the place and the child tree before the walker is marked finished; PopActorMode below
  // matches the push in Start.
  ExitState(state);
  state = kGS2WalkerFinished;
  EnterState(kGS2WalkerFinished, kNone);
  if (instance) {
    instance->PopActorMode();
    // A wait step sets the collision from its node's flags, so it may be off when the walk stops.
    instance->SetActorCollision(true);
  }
  flags &= ~kBTNodeActive;
  anchorId = kNone;
}

void BTGS2WalkerNode::GoToNode(uint32_t nodeId, bool snap) {
  // Going to the place the walker already has would leave and occupy it again and restart its
  // tree, so the request is ignored.
  if (nodeId == anchorId) return;
  GS2NodeView n;
  if (!Entities()->GS2Node_FindView(nodeId, &n)) {
    Fail();
    return;
  }
  // The teleport comes before SetState, so the node's tree starts with the actor already in
  // position.
  if (snap && instance) {
    Quat q;
    Quat_Decompress32(n.orientation, &q);
    Matrix3 m;
    Quat_ToMatrix3(q, &m);
    instance->TeleportActor(n.position, m, true);
  }
  SetState(kGS2WalkerAtNode, nodeId);
}

// The search yields nodes, but the walker follows splines, so each neighbouring pair becomes the
// first link from one to the other: nodes A, B, C give the two splines A to B and B to C. The old
// route goes first; without a node at either end, or without a path, the route stays empty.
void BTGS2WalkerNode::PlanRoute(uint32_t goalId) {
  List_Clear(&route);
  EngineEntityService* e = Entities();
  GS2NodeView current, goal;
  if (!e->GS2Node_FindView(anchorId, &current) || !e->GS2Node_FindView(goalId, &goal)) return;
  GS2RouteSearch search;
  search.goal = goalId;
  search.goalPosition = goal.position;
  List path;
  if (AStarSearch_RunWith(&search, anchorId, &path)) {
    // Stops one short of the end, because each round also reads the node after it; an empty or
    // one-node path gives no spline.
    for (ListNode* a = List_First(&path); a != List_End(&path) && List_Next(a) != List_End(&path); a = List_Next(a)) {
      const uint32_t to = uint32_t(List_Next(a)->value);
      GS2NodeView from;
      if (!e->GS2Node_FindView(uint32_t(a->value), &from) || from.linkCount == 0) break;
      uint32_t taken = kNone;
      for (uint32_t i = 0; i < from.linkCount; ++i) {
        GS2SplineView s;
        if (!e->GS2Spline_FindById(from.links[i], &s)) break;  // not a spline: the conversion stops
        if (s.endNode == to) {
          taken = from.links[i];
          break;
        }
      }
      // What was converted so far is kept; the walker follows it and then chooses by the other
      // rules.
      if (taken == kNone) break;
      List_PushBack(&route, int32_t(taken));
    }
  }
  List_Clear(&path);
}

int BTGS2WalkerNode::ChooseNextSpline(uint32_t nodeId, uint32_t* splineId) {
  *splineId = kNone;
  GS2NodeView node;
  if (!Entities()->GS2Node_FindView(nodeId, &node)) return kGS2ChoiceFail;
  // No links ends the walk; links that are all unusable answer Retry further down, and the walker
  // stays and asks again on its next update.
  if (node.linkCount == 0) return kGS2ChoiceDeadEnd;
  // The planned route: its first spline when it leaves here and is free,
  // else the whole route is dropped.
  if (route.count != 0) {
    ListNode* first = List_First(&route);
    const uint32_t c = uint32_t(first->value);
    if (IsLinkOf(node, c) && SplineFree(c)) {
      List_Remove(&route, first);
      *splineId = c;
      return kGS2ChoiceChosen;
    }
    List_Clear(&route);
  }
  // Preferred splines that do not leave here stay for later nodes.
  for (ListNode* n = List_First(&preferredSplines); n != List_End(&preferredSplines); n = List_Next(n)) {
    const uint32_t c = uint32_t(n->value);
    if (IsLinkOf(node, c) && SplineFree(c)) {
      List_Remove(&preferredSplines, n);
      *splineId = c;
      return kGS2ChoiceChosen;
    }
  }
  // From here on an occupied spline still counts: LinkUsable does not ask whether it is free,
  // unlike the route and the preferred splines above.
  uint32_t usable = 0;
  for (uint32_t i = 0; i < node.linkCount; ++i) usable += LinkUsable(node.links[i]) ? 1 : 0;
  if (usable == 0) return kGS2ChoiceRetry;
  if ((node.flags2 & kWeightedChoiceBit) && node.weights) {
    float sum = 0.0f;
    for (uint32_t i = 0; i < node.linkCount; ++i)
      if (LinkUsable(node.links[i])) sum += node.weights[i];
    if (sum > 0.0f) {
      const float r = Random_Float01();
      float running = 0.0f;
      for (uint32_t i = 0; i < node.linkCount; ++i) {
        if (!LinkUsable(node.links[i])) continue;
        running += node.weights[i];
        // Walks the running sum until it reaches the drawn share: weights 1 and 3 with r = 0.5
        // give 2, past the first sum of 1 but within the second of 4, so the second link is taken.
        // If rounding leaves no match, the even choice below decides.
        if (r * sum <= running) {
          *splineId = node.links[i];
          return kGS2ChoiceChosen;
        }
      }
    }
  }
  // k is an index among the usable links, not among all links, so `at` advances on usable ones.
  const uint32_t k = Random_Next() % usable;
  for (uint32_t i = 0, at = 0; i < node.linkCount; ++i) {
    if (!LinkUsable(node.links[i])) continue;
    if (at++ == k) {
      *splineId = node.links[i];
      return kGS2ChoiceChosen;
    }
  }
  return kGS2ChoiceFail;
}

void BTGS2WalkerNode::UpdatePendingSwitch() {
  BTNode* c = firstChild;
  if (pendingTreeId == 0 || !c) return;
  // Asked again on each update until the child can be interrupted; the switch then happens in the
  // update that finds it ready.
  if (!BTNode_CanInterruptTree(c)) BTNode_RequestInterruptTree(c);
  else SwitchTree(pendingTreeId);
}

void BTGS2WalkerNode::UpdateEnRoute() {
  BTNode* c = firstChild;
  if (!c) {
    Fail();
    return;
  }
  if (!TakeFinishedChild(c)) return;
  // The attractor's id is taken over as the id of the node to stand at.
  SetState(kGS2WalkerAtNode, anchorId);
}

void BTGS2WalkerNode::UpdateAtNode() {
  BTNode* c = firstChild;
  // A running child keeps the walker here unless a leave was requested; then it is asked to stop,
  // and once it can be interrupted control goes on to the choice below although the child is not
  // Done.
  if (c && !(c->flags & kBTNodeDone)) {
    if (!leaveRequested) {
      UpdatePendingSwitch();
      return;
    }
    if (!BTNode_CanInterruptTree(c)) {
      BTNode_RequestInterruptTree(c);
      return;
    }
  } else if (c && (c->flags & kBTNodeFailed)) {
    Fail();
    return;
  }
  if (c && c->IsA(kBTGS2StepKind)) {
    auto* step = static_cast<BTGS2Step*>(c);
    leftoverTime = step->GetLeftoverTime();
    if (step->IsWalkEnd()) {
      FinishWalk();
      return;
    }
    // A step that picks the way itself overrules ChooseNextSpline. While it names no spline the
    // walker stays at the node.
    if (step->HasNextSpline()) {
      const uint32_t id = step->GetNextSpline();
      if (id != kNone) SetState(kGS2WalkerOnSpline, id);
      return;
    }
  }
  uint32_t id = kNone;
  switch (ChooseNextSpline(anchorId, &id)) {
    case kGS2ChoiceChosen: SetState(kGS2WalkerOnSpline, id); break;
    case kGS2ChoiceRetry: break;
    case kGS2ChoiceDeadEnd: FinishWalk(); break;
    default: Fail(); break;
  }
}

void BTGS2WalkerNode::UpdateOnSpline() {
  BTNode* c = firstChild;
  GS2SplineView s;
  if (!c || !Entities()->GS2Spline_FindById(anchorId, &s)) {
    Fail();
    return;
  }
  if (!TakeFinishedChild(c)) return;
  SetState(kGS2WalkerAtNode, s.endNode);
}

void BTGS2WalkerNode::Update(float dt) {
  if ((flags & kBTNodeFailed) || dt == 0.0f) return;
  // Places without trees, or steps that finish at once, could change the
  // state without end: the changes of one update are capped.
  for (uint32_t transitions = 0; transitions < kGS2WalkerMaxTransitions; ++transitions) {
    const uint32_t before = state;
    switch (state) {
      case kGS2WalkerEnRoute: UpdateEnRoute(); break;
      case kGS2WalkerAtNode: UpdateAtNode(); break;
      case kGS2WalkerOnSpline: UpdateOnSpline(); break;
      default: break;
    }
    if (state == before) return;
    // The new child is updated at once with the time its predecessor left over: if a spline step
    // used 0.01 of 0.03 s, the next gets 0.02 s and the motion has no gap. A node passed without a
    // child leaves the time for the one after.
    if (firstChild && (firstChild->flags & kBTNodeActive)) {
      BTNode_UpdateTree(firstChild, leftoverTime);
      leftoverTime = 0.0f;
    }
  }
}

bool BTGS2WalkerNode::HandleMessage(NetMessage* m) {
  switch (m->type) {
    case 58:
      if (HasPayload(m, 4)) PlanRoute(Word(m, 0));
      return true;
    case 66: {
      if (!HasPayload(m, 8)) return true;
      const uint32_t kind = Word(m, 0), id = Word(m, 4);
      if (kind == 0) {
        skipNextNodeTree = 1;
      } else if (kind == 1) {
        skipAllNodeTrees = 1;
      } else if (kind == 2) {
        if (id != kNone) List_PushFront(&skippedNodes, int32_t(id));
      } else if (kind == 3) {
        skipNextNodeTree = skipAllNodeTrees = 0;
        List_Clear(&skippedNodes);
      }
      return true;
    }
    case 99:
      if (HasPayload(m, 4)) List_PushFront(&preferredSplines, int32_t(Word(m, 0)));
      return true;
    case 100: leaveRequested = state == kGS2WalkerAtNode ? 1 : 0; return true;
    case 101:
      if (!HasPayload(m, 1)) return true;
      // The step gets the message before the walk ends, so a wait step can still hand its
      // animation's velocity on to the actor.
      if (firstChild && (firstChild->IsA(kWaitStepType) || firstChild->IsA(kSplineStepType)))
        BTNode_BroadcastMessage(firstChild, m);
      FinishWalk();
      return true;
    case 105:
      if (HasPayload(m, 5)) GoToNode(Word(m, 0), static_cast<const uint8_t*>(m->payload)[4] != 0);
      return true;
    case 122: {
      if (!HasPayload(m, 8)) return true;
      const uint32_t treeId = Word(m, 4);
      const BTTreeRecord* record = BTDefinitionRegistry_Find(treeId);
      if (!record || !record->root) return true;
      BTNode* c = firstChild;
      bool blocked = false;
      if (c && (c->flags & kBTNodeActive) && !(c->flags & kBTNodeDone)) {
        // The child itself and each subtree below it have to agree; a child that is finished or
        // not active does not block.
        blocked = !c->CanInterrupt();
        for (BTNode* g = c->firstChild; g && !blocked; g = g->nextSibling) blocked = !BTNode_CanInterruptTree(g);
      }
      if (blocked) {
        BTNode_RequestInterruptTree(c);
        pendingTreeId = treeId;
      } else {
        SwitchTree(treeId);
      }
      return true;
    }
    case 193:
      // Without effect unless the walker is idle, so a walk under way is not diverted.
      if (HasPayload(m, 4) && state == kGS2WalkerIdle) SetState(kGS2WalkerEnRoute, Word(m, 0));
      return true;
    case 194:
      if (state == kGS2WalkerEnRoute) FinishWalk();
      return true;
    default: return false;
  }
}

bool BTGS2WalkerNode::Load(ChunkReader* reader) {
  RecordReader in{reader};
  const uint32_t version = in.U32();
  if (!in.ok) return false;
  if (version < 6 || version > kStreamVersion) return true;
  // A refused record leaves the walker as it was, its base flags too.
  const uint32_t flagsBefore = flags;
  if (!BTNode_LoadBase(this, reader)) {
    flags = flagsBefore;
    return false;
  }
  const uint32_t s = in.U32();
  const uint8_t leave = in.U8();
  // Fields come and go with the version: 11 added the snap byte, 12 the pending tree, and the
  // start node is in 6 and from 10 on. A version 9 record has none of them, so its start node
  // becomes none and the snap flag stays.
  const uint8_t snap = version >= 11 ? in.U8() : snapToStart;
  const uint32_t start = (version == 6 || version >= 10) ? in.U32() : kNone;
  const uint32_t anchor = in.U32();
  const uint32_t pending = version == 12 ? in.U32() : 0;
  if (version <= 7) in.Skip(16);
  // Read into local lists first, so a record refused halfway leaves the walker's own lists as they
  // were.
  List preferred, skipped, planned;
  const bool listA = LoadList(&in, &preferred);
  const uint8_t skipNext = in.U8();
  const uint8_t skipAll = in.U8();
  if (!in.ok || !listA || !LoadList(&in, &skipped) || !LoadList(&in, &planned)) {
    flags = flagsBefore;
    return false;
  }
  if (s > kGS2WalkerFinished) {
    Console_PrintfNarrow("GS2 walker state refused: state %u", s);
    flags = flagsBefore;
    return false;
  }
  state = s;
  leaveRequested = leave ? 1 : 0;
  snapToStart = snap;
  startNode = start;
  anchorId = anchor;
  pendingTreeId = pending;
  skipNextNodeTree = skipNext;
  skipAllNodeTrees = skipAll;
  MoveList(&preferred, &preferredSplines);
  MoveList(&skipped, &skippedNodes);
  MoveList(&planned, &route);
  return true;
}

void BTGS2WalkerNode::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kStreamVersion);
  BTNode_SaveBase(this, w);
  ChunkWriter_WriteU32(w, state);
  ChunkWriter_WriteU8(w, leaveRequested);
  ChunkWriter_WriteU8(w, snapToStart);
  ChunkWriter_WriteU32(w, startNode);
  ChunkWriter_WriteU32(w, anchorId);
  ChunkWriter_WriteU32(w, pendingTreeId);
  SaveList(w, &preferredSplines);
  ChunkWriter_WriteU8(w, skipNextNodeTree);
  ChunkWriter_WriteU8(w, skipAllNodeTrees);
  SaveList(w, &skippedNodes);
  SaveList(w, &route);
}

// ---- the route search ----------------------------------------------------------------------

bool GS2RouteSearch::Begin(uint32_t /*start*/) { return goal != kNone; }

bool GS2RouteSearch::GetNeighbourCount(uint32_t node, uint32_t* count) {
  // A missing node counts as one without neighbours, so the call still succeeds and the search can
  // go on elsewhere.
  GS2NodeView n;
  *count = Entities()->GS2Node_FindView(node, &n) ? n.linkCount : 0;
  return true;
}

bool GS2RouteSearch::IsNeighbourUsable(uint32_t node, uint32_t i) {
  GS2NodeView n;
  if (!Entities()->GS2Node_FindView(node, &n) || i >= n.linkCount) return false;
  GS2SplineView s;
  // Neither the usable bit nor occupancy is asked here, so a planned spline can turn out taken on
  // arrival; ChooseNextSpline then drops the route.
  return Entities()->GS2Spline_FindById(n.links[i], &s) && Active(s.ownState, s.inheritedState);
}

bool GS2RouteSearch::GetNeighbour(uint32_t node, uint32_t i, uint32_t* neighbour) {
  GS2NodeView n;
  GS2SplineView s;
  if (!Entities()->GS2Node_FindView(node, &n) || i >= n.linkCount || !Entities()->GS2Spline_FindById(n.links[i], &s))
    return false;
  if (!Entities()->GS2Node_FindById(s.endNode)) return false;
  *neighbour = s.endNode;
  return true;
}

float GS2RouteSearch::Heuristic(uint32_t node) {
  GS2NodeView n;
  // The straight line to the goal; a missing node gives 0. Cost is the spline's length, and as a
  // curve between two nodes is no shorter than the line, the estimate does not exceed the real
  // way, which A* needs to find the shortest path.
  return Entities()->GS2Node_FindView(node, &n) ? Vec3_Length(Vec3_Sub(goalPosition, n.position)) : 0.0f;
}

float GS2RouteSearch::Cost(uint32_t node, uint32_t i, uint32_t /*neighbour*/) {
  GS2NodeView n;
  GS2SplineView s;
  if (!Entities()->GS2Node_FindView(node, &n) || i >= n.linkCount || !Entities()->GS2Spline_FindById(n.links[i], &s))
    return 0.0f;
  return s.length;
}

bool GS2RouteSearch::IsGoal(uint32_t node) { return goal == kNone || node == goal; }

// Steps 1 to 3 of the en-route and spline updates: a running child waits
// (a deferred switch may replace it), a failed one fails the walk, a step
// that ends the walk finishes it; otherwise the step's leftover time is
// taken and the update goes on (true).
bool BTGS2WalkerNode::TakeFinishedChild(BTNode* c) {
  if (!(c->flags & kBTNodeDone)) {
    UpdatePendingSwitch();
    return false;
  }
  if (c->flags & kBTNodeFailed) {
    Fail();
    return false;
  }
  if (c->IsA(kBTGS2StepKind)) {
    auto* step = static_cast<BTGS2Step*>(c);
    if (step->IsWalkEnd()) {
      FinishWalk();
      return false;
    }
    leftoverTime = step->GetLeftoverTime();
  }
  return true;
}

void BTGS2Walker_Register() {
  BTNodeFactory_Register(kBTGS2WalkerType, sizeof(BTGS2WalkerNode), &ConstructWalker);
}
