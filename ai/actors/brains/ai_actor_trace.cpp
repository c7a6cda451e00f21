/*
 * Writes what soldiers and vehicle guns do to the console, and adds two test commands that work
 * whether or not the trace is on. The trace functions share one switch, bound to a console
 * variable by AIActorTrace_Register, and return at once while it is off. AIActorTrace_Think runs
 * repeatedly and limits its own output, keeping its memory (last cover, signature, timer) in the
 * brain so that soldiers do not disturb one another. The other trace functions print on each call.
 * The waypoint command runs two searches with one filter and prints both results side by side.
 */
#include "ai/actors/brains/ai_actor_trace.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/actors/navigation/waypoint_graph.h"
#include "ai/actors/perception/ai_targeting.h"
#include "ai/actors/perception/known_target.h"
#include "ai/actors/perception/sight_sensor.h"
#include "ai/behaviour/core/bt_node.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/navigation/waypoint_filter.h"
#include "foundation/navigation/waypoint_table.h"
#include "foundation/time/clock.h"
#include "foundation/navigation/waypoint_tree.h"
#include "game/characters/character/character.h"

namespace {
// The console variable is registered with this address, so a change takes hold at the next trace
// call.
bool g_traceActors = false;
constexpr float kTraceInterval = 1.0f;

// The reporter is tested before the sense, so a target passed on by another reads "told" whatever
// sense its record carries.
const char* SenseName(const AIKnownTarget* t) {
  if (t->reporterId != kEntityGuidNone) return "told";
  switch (t->sense) {
    case kAISenseSight: return "seen";
    case kAISenseHearing: return "heard";
    case kAISenseTouch: return "touched";
    default: return "unknown";
  }
}

// Several flags may be set at once and the first match wins: a node both active and done reads
// "done", and "running" means active with none of the three end or pause flags.
const char* NodeState(const BTNode* n) {
  if (n->flags & kBTNodeFailed) return "failed";
  if (n->flags & kBTNodeDone) return "done";
  if (n->flags & kBTNodeSuspended) return "suspended";
  return (n->flags & kBTNodeActive) ? "running" : "idle";
}

// The deepest active node of the running tree (bounded as every walk over
// a tree is); null without a tree. Of running siblings the first that is
// not a watching condition is followed (a guard runs beside the behaviour
// it guards).
const BTNode* RunningNode(const AIActorBrain* brain) {
  BTNode* n = brain->treeStack;
  // The bound ends the descent after 64 steps and returns the node reached by then.
  for (uint32_t depth = 0; n && depth < 64; ++depth) {
    BTNode* next = nullptr;
    for (BTNode* c = n->firstChild; c; c = c->nextSibling)
      if ((c->flags & kBTNodeActive) && !(c->flags & (kBTNodeDone | kBTNodeFailed))) {
        // The first running child is kept as a fallback. When only watching conditions run, the
        // walk goes down into the first of them instead of stopping at the parent.
        if (!next) next = c;
        if (!c->IsA(900)) {
          next = c;
          break;
        }
      }
    if (!next) break;
    n = next;
  }
  return n;
}

// Rounded to a decimetre, so that the line changes with real moves only.
int32_t Rounded(float v) { return int32_t(std::lround(v * 10.0f)); }

// The nearest waypoint as the walk of the whole search box finds it, in
// the tree's order (the first of equal scores wins), then over the whole
// table when the box holds none.
struct BoxWalkNearest {
  const WaypointTable* table;
  const WaypointFilter* filter;
  Vec3 point;
  float best = 1e30f;
  uint16_t found = kWaypointNone;
  void Offer(uint32_t i) {
    if (i >= table->count) return;
    const Waypoint& w = table->waypoints[i];
    // A larger radius makes a waypoint count as nearer. At distance 4 with radius 100 the score is
    // 16 / 1 = 16; at distance 5 with radius 200 it is 25 / 2 = 12.5, which wins. A radius of 0
    // gives infinity or NaN, and neither passes the less-than test below.
    const float score = Vec3_DistanceSq(point, Waypoint_Position(w)) / (float(w.radius) * 0.01f);
    // The filter stands last, so it is asked only about waypoints that would take the lead.
    if (!(w.flags & kWaypointFlagExcluded) && score < best && WaypointFilter_Accept(filter, &w))
      best = score, found = uint16_t(i);
  }
  // The tree query takes a plain function and a context pointer; this leads back from them to the
  // object.
  static void Visit(uint32_t i, void* context) { static_cast<BoxWalkNearest*>(context)->Offer(i); }
};

// "Corvane.Test.NearestWaypoint <x> <y> <z>": the level's nearest waypoint
// to a point for the default filter, beside the whole search box's walk.
bool NearestWaypoint(const char* value, bool noArgument, bool help) {
  // Only a malformed argument returns false. Finding no waypoint is a valid answer and returns
  // true.
  if (help) {
    Console_PrintfNarrow("Finds the waypoint nearest a point: Corvane.Test.NearestWaypoint <x> <y> <z>");
    return true;
  }
  float v[3] = {0.0f, 0.0f, 0.0f};
  const char* p = noArgument ? nullptr : value;
  for (int i = 0; p && i < 3; ++i) {
    char* end = nullptr;
    v[i] = std::strtof(p, &end);
    // A failed number makes p null, which ends the loop and is caught below. Each number must be
    // finite and end at a space or the end of the text, so "1,2,3" fails at the comma and "1 2"
    // fails at the missing third number.
    p = end != p && std::isfinite(v[i]) && (*end == ' ' || *end == '\0') ? end : nullptr;
  }
  // Text left after the third number is refused too, even a single trailing space.
  if (!p || *p != '\0') {
    Console_PrintfNarrow("Corvane.Test.NearestWaypoint: give a point's x, y and z");
    return false;
  }
  const Vec3 point{v[0], v[1], v[2]};
  const WaypointFilter filter;
  const uint16_t found = Waypoint_FindNearest(point, &filter);
  // The score and the found index are left out here and start from their defaults, 1e30 and none.
  BoxWalkNearest walk{WaypointTable_Get(), &filter, point};
  const Aabb& o = filter.searchBox;
  // The filter's search box is relative to the point, so the point is added to each bound.
  WaypointTree_QueryBox(Aabb{point.x + o.minX, point.x + o.maxX, point.y + o.minY, point.y + o.maxY,
                             point.z + o.minZ, point.z + o.maxZ},
                        &BoxWalkNearest::Visit, &walk);
  // The same object can be reused for the table: with nothing found, its best score is still the
  // starting one.
  if (walk.found == kWaypointNone)
    for (uint32_t i = 0; i < walk.table->count; ++i) walk.Offer(i);
  char walked[16] = "none";
  if (walk.found != kWaypointNone) std::snprintf(walked, sizeof(walked), "%u", walk.found);
  if (found == kWaypointNone) {
    Console_PrintfNarrow("Corvane.Test.NearestWaypoint: (%.2f %.2f %.2f) none, the box walk %s", double(point.x),
                         double(point.y), double(point.z), walked);
    return true;
  }
  const Waypoint& w = walk.table->waypoints[found];
  Console_PrintfNarrow("Corvane.Test.NearestWaypoint: (%.2f %.2f %.2f) %u at (%.2f %.2f %.2f), the box walk %s",
                       double(point.x), double(point.y), double(point.z), found, double(w.x), double(w.y),
                       double(w.z), walked);
  return true;
}
// Prints what the sight passes sent to the workers.
bool SightRays(bool help) {
  if (help) {
    Console_PrintfNarrow("Prints the sight passes that went to the workers: Corvane.Test.SightRays");
    return true;
  }
  const AISightRayCounts& c = AISight_RayCounts();
  Console_PrintfNarrow("Corvane.Test.SightRays: %llu passes on the workers, %llu rays, %llu left to the main thread",
                       (unsigned long long)c.passes, (unsigned long long)c.rays, (unsigned long long)c.leftToMain);
  Console_PrintfNarrow("Corvane.Test.SightRays: %llu characters looked at, %llu beyond every cone's reach",
                       (unsigned long long)c.looked, (unsigned long long)c.beyondReach);
  return true;
}

}  // namespace

void AIActorTrace_Register() {
  // Each name is looked up before it is registered, so a second call neither registers it twice
  // nor allocates another command.
  if (!Console_FindVariable(u"AI.TraceActors"))
    Console_RegisterVariable(u"AI.TraceActors", kConsoleVarBool, ConsoleVarDesc_Bool(&g_traceActors));
  if (!Console_FindCommand(u"Corvane.Test.NearestWaypoint"))
    Console_RegisterNewCommand(u"Corvane.Test.NearestWaypoint",
                               ConsoleCommand_InitStringArg(new ConsoleCommand, u"Corvane.Test.NearestWaypoint",
                                                            &NearestWaypoint));
  if (!Console_FindCommand(u"Corvane.Test.SightRays"))
    Console_RegisterNewCommand(u"Corvane.Test.SightRays",
                               ConsoleCommand_InitNoArg(new ConsoleCommand, u"Corvane.Test.SightRays", &SightRays));
}

bool AIActorTrace_On() { return g_traceActors; }

void AIActorTrace_Think(AIActorBrain* brain, float dt) {
  if (!g_traceActors || !brain || !brain->character) return;
  Character* c = brain->character;
  // A change of cover is told at once: the node taken, or the one left.
  if (brain->coverRef.guid != brain->traceCover) {
    // Going straight from cover 12 to cover 15 prints only that 15 is taken; "leaves" is for
    // ending with no cover at all.
    if (brain->coverRef.guid != kEntityGuidNone)
      Console_PrintfNarrow("AI.TraceActors: soldier %u takes cover %u", c->guid, brain->coverRef.guid);
    else
      Console_PrintfNarrow("AI.TraceActors: soldier %u leaves cover %u", c->guid, brain->traceCover);
    // This is not kept up while the trace is off, so the first call after switching it on reports
    // any difference since then.
    brain->traceCover = brain->coverRef.guid;
  }
  const Vec3 p = c->GetWorldPosition();
  const AIKnownTarget* target = brain->targeting ? brain->targeting->GetCurrentTarget() : nullptr;
  const BTNode* task = RunningNode(brain);
  // 999 stands for no next node. The tests run in this order so that neither a null array nor a
  // cursor past the end is read.
  const uint32_t next =
      brain->route.nodes && brain->route.cursor < brain->route.count ? brain->route.nodes[brain->route.cursor] : 999u;
  // What the line says, apart from the exact position and facing.
  const uint32_t words[] = {uint32_t(Rounded(p.x)), uint32_t(Rounded(p.z)), uint32_t(brain->alertState),
                            target ? target->entityId : kEntityGuidNone, target ? uint32_t(target->sense) : 99u,
                            target ? target->reporterId : 999u, task ? task->type : 0u, task ? task->flags : 0u, next};
  // A hash in the manner of FNV-1a, taking a whole word at each step, so the order of the words
  // counts. Should two different states collide, the change is only held back until the timer runs
  // out.
  uint32_t signature = 2166136261u;
  for (uint32_t w : words) signature = (signature ^ w) * 16777619u;
  brain->traceTimer -= dt;
  // Prints on a change or when the timer has run out. Both restart the timer, so a change 0.4
  // seconds after a line puts the next repeat at 1.4.
  if (signature == brain->traceSignature && brain->traceTimer > 0.0f) return;
  brain->traceSignature = signature;
  brain->traceTimer = kTraceInterval;
  // Two lines, each within a console line: the body, then the mind.
  Console_PrintfNarrow("AI.TraceActors: soldier %u at (%.2f %.2f %.2f) facing (%.2f %.2f) alert %d next %u", c->guid,
                       double(p.x), double(p.y), double(p.z), double(brain->facing.x), double(brain->facing.z),
                       int(brain->alertState), next);
  char targetText[64] = "none";
  if (target)
    std::snprintf(targetText, sizeof(targetText), "%u %s at (%.1f %.1f %.1f)", target->entityId, SenseName(target),
                  double(target->knownPos.x), double(target->knownPos.y), double(target->knownPos.z));
  char taskText[32] = "none";
  if (task) std::snprintf(taskText, sizeof(taskText), "%u %s", task->type, NodeState(task));
  Console_PrintfNarrow("AI.TraceActors: soldier %u target %s task %s", c->guid, targetText, taskText);
}

void AIActorTrace_Shot(AIActorBrain* brain, uint32_t targetId, uint32_t action) {
  if (!g_traceActors || !brain || !brain->character) return;
  Console_PrintfNarrow("AI.TraceActors: soldier %u shoots at %u (weapon action %u)", brain->character->guid, targetId,
                       action);
}

void AIActorTrace_Calmed(AIActorBrain* brain, uint32_t squadId) {
  if (!g_traceActors || !brain || !brain->character) return;
  Console_PrintfNarrow("AI.TraceActors: soldier %u calmed down, squad %u told", brain->character->guid, squadId);
}

// Takes the vehicle's id and not a brain, so the switch is the only thing to test.
void AIActorTrace_MainGun(uint32_t vehicleId, const Vec3& at, bool held) {
  if (!g_traceActors) return;
  // The frame lets a script line up what it does with the shell's wait.
  const uint32_t frame = FrameClock_Get().frameCounter;
  if (held)
    Console_PrintfNarrow("AI.TraceActors: vehicle %u main gun holds its aim at (%.2f %.2f %.2f), its target lost, "
                         "while its shell waits (frame %u)",
                         vehicleId, double(at.x), double(at.y), double(at.z), frame);
  else
    Console_PrintfNarrow("AI.TraceActors: vehicle %u main gun asks for a shell at (%.2f %.2f %.2f) (frame %u)",
                         vehicleId, double(at.x), double(at.y), double(at.z), frame);
}

void AIActorTrace_Route(AIActorBrain* brain, const Vec3& to, uint32_t mode, bool planned) {
  if (!g_traceActors || !brain || !brain->character) return;
  const TacticalPath& r = brain->route;
  char nodes[96] = "none";
  // A failed plan prints "none" even if the brain's route still holds nodes.
  if (planned && r.nodes && r.count > 0) {
    // The first nodes of the route, as many as the line holds.
    size_t used = 0;
    // Twelve characters are kept free for each node: a space, up to ten digits and the terminator.
    // Without that reserve snprintf could cut a number short yet return its full length, and used
    // would run past the buffer.
    for (uint32_t i = 0; i < r.count && used + 12 < sizeof(nodes); ++i)
      used += size_t(std::snprintf(nodes + used, sizeof(nodes) - used, i ? " %u" : "%u", r.nodes[i]));
  }
  // Any mode other than 1 is printed as direct.
  Console_PrintfNarrow("AI.TraceActors: soldier %u plans a %s route to (%.1f %.1f %.1f): %s", brain->character->guid,
                       mode == 1 ? "flanking" : "direct", double(to.x), double(to.y), double(to.z), nodes);
}
