// A GS2 network double for tests: nodes, attractors and splines kept in
// maps and answered through the engine entity service. Splines are straight
// lines from their start node to their end node (length the distance, frame
// identity, parameter at time t / travel time). Occupy, leave and
// reservations change the records as the real classes do; fired event keys
// and markers are recorded.
//
//   GS2World world;                       // installs itself
//   world.AddNode(1, {0, 0, 0}, {10});    // node 1 with spline 10
//   world.AddNode(2, {4, 0, 0});
//   world.AddSpline(10, 1, 2);
#pragma once
#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "animation/services/engine_entity_service.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/math/quat.h"

// Answers engine entity queries from in-memory maps, after installing itself as the service on
// construction. A test fills the maps with the Add methods; each view query then copies a stored
// record and derives occupancy, counts, length and the free state at that moment, so an edited
// record shows at the next query. Occupy, leave, reservation and use calls write back to the same
// records, and event, marker and activation calls append to lists the test can read. Spline
// geometry comes from the current positions of the two end nodes, so both must exist before a
// point or tangent can be had.
class GS2World : public EngineEntityService {
 public:
  struct Place {
    GS2NodeView node;       // nodes and attractors
    GS2SplineView spline;   // splines
    std::vector<uint32_t> links;
    std::vector<float> weights;
    std::vector<uint32_t> occupants;  // front first
    // Clearing this hides the record from Find without erasing it, so links and occupants survive
    // if it is set again.
    bool exists = true;
  };
  // Written by Occupy with key 11 and by Leave with key 115.
  struct Event {
    uint32_t guid;
    uint32_t key;
    uint32_t owner;
  };

  GS2World() { EngineEntityService_Install(this); }
  ~GS2World() override { EngineEntityService_Install(nullptr); }

  // A usable, active node at the position with the outgoing splines.
  Place& AddNode(uint32_t guid, Vec3 position, std::vector<uint32_t> links = {}, uint32_t treeId = 0) {
    // Map entries keep their address as others are added, so the returned reference stays usable.
    // Adding an id again overwrites the fields below but keeps its occupants.
    Place& p = nodes[guid];
    p.node.guid = guid;
    p.node.position = position;
    p.node.flags = 1u << 13;
    // Bit 13 and both states at 1 are what the free test in GS2Node_FindView asks for.
    p.node.ownState = p.node.inheritedState = 1;
    p.node.treeId = treeId;
    if (treeId) p.node.flags2 |= 1u << 13;
    p.links = std::move(links);
    // The view hands out links and weights with a single count, so both lists must have the same
    // length.
    p.weights.assign(p.links.size(), 0.0f);
    return p;
  }
  Place& AddSpline(uint32_t guid, uint32_t start, uint32_t end, uint32_t treeId = 0) {
    Place& p = splines[guid];
    p.spline.guid = guid;
    p.spline.startNode = start;
    p.spline.endNode = end;
    p.spline.flags = 1u << 13;
    p.spline.ownState = p.spline.inheritedState = 1;
    p.spline.treeId = treeId;
    // A spline marks its tree in bit 9 of splineFlags, where a node uses bit 13 of flags2.
    if (treeId) p.spline.splineFlags |= 1u << 9;
    p.spline.travelTime[0] = p.spline.travelTime[1] = 1.0f;
    return p;
  }
  // An attractor at the position; it is a node under the same id too.
  GS2AttractorView& AddAttractor(uint32_t guid, Vec3 position, uint32_t treeId, std::vector<uint32_t> links = {}) {
    AddNode(guid, position, std::move(links));
    GS2AttractorView& a = attractors[guid];
    a.guid = guid;
    a.position = position;
    a.treeId = treeId;
    return a;
  }
  void SetMarkers(uint32_t spline, std::vector<GS2SplineMarker> list) { markers[spline] = std::move(list); }

  // The count sits in bits 4 to 11: flags 0x2030 give 0x203 after the shift and 3 after the mask.
  static uint32_t Count(uint32_t flags) { return (flags >> 4) & 0xFFu; }
  uint32_t Reservations(uint32_t node) { return Count(nodes[node].node.flags2); }
  uint32_t Uses(uint32_t attractor) { return Count(attractors[attractor].flags); }
  bool Occupied(std::map<uint32_t, Place>& in, uint32_t guid) { return !in[guid].occupants.empty(); }

  // ---- EngineEntityService
  bool GS2Node_FindById(uint32_t guid) override { return Find(nodes, guid) != nullptr; }
  bool GS2Node_FindView(uint32_t guid, GS2NodeView* out) override {
    Place* p = Find(nodes, guid);
    if (!p) return false;
    *out = p->node;
    // Replaces the count bits in the copy with the number of links, capped at 255 to fit eight
    // bits; two links turn 0x2000 into 0x2020. linkCount below carries the uncapped number.
    out->flags = (out->flags & ~(0xFFu << 4)) | (std::min<uint32_t>(uint32_t(p->links.size()), 255u) << 4);
    if (!p->occupants.empty()) out->flags |= 2u;
    out->linkCount = uint32_t(p->links.size());
    // Points into the stored vector, so the view's links and weights hold only until those lists
    // are changed.
    out->links = p->links.data();
    out->weights = p->weights.data();
    out->occupantCount = uint32_t(p->occupants.size());
    out->firstOccupant = p->occupants.empty() ? kEntityGuidNone : p->occupants.front();
    // A single reservation makes an unoccupied node not free; a spline has no such condition.
    out->isFree = (out->flags & (1u << 13)) && out->ownState == 1 && out->inheritedState == 1 && !(out->flags & 2u) &&
                  Count(out->flags2) == 0;
    return true;
  }
  bool GS2Attractor_FindById(uint32_t guid, GS2AttractorView* out) override {
    auto it = attractors.find(guid);
    // An attractor is found only while a live node exists under the same id.
    if (it == attractors.end() || !Find(nodes, guid)) return false;
    *out = it->second;
    return true;
  }
  bool GS2Spline_FindById(uint32_t guid, GS2SplineView* out) override {
    Place* p = Find(splines, guid);
    if (!p) return false;
    *out = p->spline;
    if (!p->occupants.empty()) out->flags |= 2u;
    Vec3 a, b;
    // A spline with a missing end node is still found, with length 0.
    out->length = Ends(p->spline, &a, &b) ? Length(a, b) : 0.0f;
    // Comes after the measured length so that the override wins.
    if (lengthOverride.count(guid)) out->length = lengthOverride[guid];
    out->markerCount = uint32_t(markers[guid].size());
    out->occupantCount = uint32_t(p->occupants.size());
    out->firstOccupant = p->occupants.empty() ? kEntityGuidNone : p->occupants.front();
    out->isFree = (out->flags & (1u << 13)) && out->ownState == 1 && out->inheritedState == 1 && !(out->flags & 2u);
    return true;
  }
  BTDefNode* GS2Node_GetTreeRoot(uint32_t guid) override {
    auto it = treeRoots.find(guid);
    return it == treeRoots.end() ? nullptr : it->second;
  }
  bool GS2Node_Occupy(uint32_t guid, uint32_t owner) override { return Occupy(nodes, guid, owner); }
  bool GS2Node_Leave(uint32_t guid, uint32_t owner) override { return Leave(nodes, guid, owner); }
  bool GS2Spline_Occupy(uint32_t guid, uint32_t owner) override { return Occupy(splines, guid, owner); }
  bool GS2Spline_Leave(uint32_t guid, uint32_t owner) override { return Leave(splines, guid, owner); }
  bool GS2Node_AddReservation(uint32_t guid, int32_t delta) override {
    Place* p = Find(nodes, guid);
    return p && AddCount(&p->node.flags2, delta);
  }
  bool GS2Attractor_SetUser(uint32_t guid, uint32_t user) override {
    auto it = attractors.find(guid);
    if (it == attractors.end()) return false;
    it->second.user = user;
    return true;
  }
  bool GS2Attractor_AddUse(uint32_t guid, int32_t delta) override {
    auto it = attractors.find(guid);
    return it != attractors.end() && AddCount(&it->second.flags, delta);
  }
  bool GS2Attractor_SetActive(uint32_t guid, bool active) override {
    Place* p = Find(nodes, guid);
    if (!p) return false;
    // Only the node's own state changes; at 0 it is enough to make isFree false.
    p->node.ownState = active ? 1 : 0;
    // One entry per successful call: the id when switched off, 0 when switched on.
    deactivated.push_back(active ? 0 : guid);
    return true;
  }
  bool GS2Spline_PointAtDistance(uint32_t guid, float distance, Vec3* point, Quat* frame, float* reached) override {
    GS2SplineView s;
    Vec3 a, b;
    if (!GS2Spline_FindById(guid, &s) || !Ends(s, &a, &b)) return false;
    float d = std::clamp(distance, 0.0f, s.length);
    // The fraction uses the reported length, so an override rescales it. From (0,0,0) to (4,0,0),
    // distance 1 gives (1,0,0); with an override of 8, distance 2 gives that same point. Zero
    // length yields the start and avoids dividing by zero.
    if (point) *point = Lerp(a, b, s.length > 0.0f ? d / s.length : 0.0f);
    if (frame) *frame = Quat_Identity();
    if (reached) *reached = d;
    return true;
  }
  // The result is the full start-to-end vector, not a unit one, and is the same at any distance.
  bool GS2Spline_TangentAtDistance(uint32_t guid, float, Vec3* tangent) override {
    GS2SplineView s;
    Vec3 a, b;
    if (!GS2Spline_FindById(guid, &s) || !Ends(s, &a, &b)) return false;
    *tangent = Vec3{b.x - a.x, b.y - a.y, b.z - a.z};
    return true;
  }
  bool GS2Spline_PointAtParam(uint32_t guid, float u, Vec3* point, Quat* frame) override {
    GS2SplineView s;
    Vec3 a, b;
    if (!GS2Spline_FindById(guid, &s) || !Ends(s, &a, &b)) return false;
    if (point) *point = Lerp(a, b, std::clamp(u, 0.0f, 1.0f));
    if (frame) *frame = Quat_Identity();
    return true;
  }
  float GS2Spline_ParamAtTime(uint32_t guid, float t) override {
    GS2SplineView s;
    if (!GS2Spline_FindById(guid, &s)) return 0.0f;
    // Either of bits 3 and 4 selects the second travel time.
    float duration = (s.splineFlags & 0x18u) ? s.travelTime[1] : s.travelTime[0];
    // With a duration of 2, time 0.5 gives 0.25; a duration of zero or less counts as already at
    // the end.
    return duration > 0.0f ? std::clamp(t / duration, 0.0f, 1.0f) : 1.0f;
  }
  bool GS2Spline_GetMarker(uint32_t guid, uint32_t i, GS2SplineMarker* out) override {
    auto it = markers.find(guid);
    if (it == markers.end() || i >= it->second.size()) return false;
    *out = it->second[i];
    return true;
  }
  void GS2Spline_FireMarker(uint32_t guid, uint32_t i) override { firedMarkers.push_back({guid, i}); }

  std::map<uint32_t, Place> nodes;
  std::map<uint32_t, Place> splines;
  std::map<uint32_t, GS2AttractorView> attractors;
  std::map<uint32_t, std::vector<GS2SplineMarker>> markers;
  std::map<uint32_t, BTDefNode*> treeRoots;  // by node, not owned
  std::map<uint32_t, float> lengthOverride;  // by spline
  std::vector<Event> events;
  std::vector<std::pair<uint32_t, uint32_t>> firedMarkers;
  std::vector<uint32_t> deactivated;

 private:
  static Place* Find(std::map<uint32_t, Place>& in, uint32_t guid) {
    auto it = in.find(guid);
    return it == in.end() || !it->second.exists ? nullptr : &it->second;
  }
  bool Ends(const GS2SplineView& s, Vec3* a, Vec3* b) {
    Place* start = Find(nodes, s.startNode);
    Place* end = Find(nodes, s.endNode);
    if (!start || !end) return false;
    *a = start->node.position;
    *b = end->node.position;
    return true;
  }
  static float Length(Vec3 a, Vec3 b) {
    float x = b.x - a.x, y = b.y - a.y, z = b.z - a.z;
    return std::sqrt(x * x + y * y + z * z);
  }
  static Vec3 Lerp(Vec3 a, Vec3 b, float t) {
    return Vec3{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
  }
  static bool AddCount(uint32_t* flags, int32_t delta) {
    // Clamped so that the count neither wraps nor spills into neighbouring bits: 0 with delta -1
    // stays 0. Callers get true even when the clamp absorbed the change.
    int32_t n = std::clamp(int32_t(Count(*flags)) + delta, 0, 255);
    *flags = (*flags & ~(0xFFu << 4)) | (uint32_t(n) << 4);
    return true;
  }
  bool Occupy(std::map<uint32_t, Place>& in, uint32_t guid, uint32_t owner) {
    Place* p = Find(in, guid);
    if (!p) return false;
    // The newest occupant goes to the front and becomes firstOccupant. Repeats are not merged, so
    // an owner that occupies twice is listed twice.
    p->occupants.insert(p->occupants.begin(), owner);
    events.push_back({guid, 11, owner});
    return true;
  }
  bool Leave(std::map<uint32_t, Place>& in, uint32_t guid, uint32_t owner) {
    Place* p = Find(in, guid);
    if (!p) return false;
    // Recorded even when the owner is not among the occupants.
    events.push_back({guid, 115, owner});
    auto it = std::find(p->occupants.begin(), p->occupants.end(), owner);
    // Removes one entry, the frontmost, so each Occupy needs its own Leave.
    if (it != p->occupants.end()) p->occupants.erase(it);
    return true;
  }
};
