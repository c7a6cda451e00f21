// The engine's utility considerations, the candidate source and the
// utility factory.
#include "ai/behaviour/utility/ai_utility.h"

#include <cmath>
#include <new>

#include "ai/behaviour/core/bt_node.h"
#include "ai/behaviour/utility/utility_candidate.h"
#include "animation/services/engine_entity_service.h"
#include "entity/core/entity_core.h"
#include "entity/core/entity_set.h"
#include "entity/objects/physical/physical_object.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/navigation/waypoint_dir_table.h"
#include "foundation/navigation/waypoint_table.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "foundation/streams/variant.h"
#include "foundation/time/random.h"

namespace {

// Scores candidates for a choosing node and gathers the candidates to score. Bind evaluates a
// consideration's parameters once into plain members, and Evaluate then compares each candidate
// with those members, giving -1 for a rejected one. Load reads a version, a shared base block and
// the class's own fields, and Save must write them in the same order. The two pointers here are
// shared by the whole program: one lets the game supply its own considerations ahead of the
// engine's, the other finds the waypoint nearest to a point and is needed before the waypoint and
// area considerations can bind.
AIUtilityMakeFn g_utilityGame = nullptr;
AIUtilityNearestWaypointFn g_nearestWaypoint = nullptr;

// False both when no search is installed and when the search finds nothing, so callers need only
// one check.
bool UtilityNearest(const Vec3& p, uint32_t* out) { return g_nearestWaypoint && g_nearestWaypoint(p, out); }

// Evaluates a parameter into a temporary variant and copies the float out. On failure or another
// value type, out keeps what the caller put there, so callers can preload a default.
bool UtilityEvalFloat(const BTParam* p, BTNode* node, float* out) {
  VariantPtr v{nullptr};
  const bool ok = BTParam_Evaluate(p, node, &v, nullptr);
  const VariantFloat* f = ok ? Variant_Cast<VariantFloat>(v.value) : nullptr;
  if (f) *out = f->payload;
  // The cast result points into the variant, so the payload is copied first; the release runs on
  // the failure path too.
  VariantPtr_Release(&v);
  return f != nullptr;
}

// The vector counterpart of UtilityEvalFloat: out is written only on success, and before the
// variant holding the floats is released.
bool UtilityEvalVec3(const BTParam* p, BTNode* node, Vec3* out) {
  VariantPtr v{nullptr};
  const bool ok = BTParam_Evaluate(p, node, &v, nullptr);
  const float* f = ok ? Variant_AsVec3(&v) : nullptr;
  if (f) *out = Vec3{f[0], f[1], f[2]};
  VariantPtr_Release(&v);
  return f != nullptr;
}

float UtilityDistance(const Vec3& a, const Vec3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// A member with bindings: the bindings are initialised, copied by Clone and
// released with the object.
template <uint32_t kParams>
class UtilityWithParams : public AIUtility {
 public:
  // Every parameter is initialised here, so the destructor and BTParam_Copy always meet a valid
  // one, even in an object that was never loaded.
  explicit UtilityWithParams(uint32_t t) : AIUtility(t) {
    for (BTParam& p : params) BTParam_Init(&p);
  }
  ~UtilityWithParams() override {
    for (BTParam& p : params) BTParam_Destruct(&p);
  }
  // Copies what the params-based classes share. The type is left out because the constructor of
  // the copy has already set it.
  void CopyBase(const UtilityWithParams& from) {
    weight = from.weight;
    for (uint32_t i = 0; i < kParams; ++i) BTParam_Copy(&params[i], &from.params[i]);
  }
  // Loads the params from first up to first + n, so a class can read parameters added by a later
  // version separately. On failure the ones before the bad one have already been loaded.
  bool LoadParams(ChunkReader* reader, uint32_t first, uint32_t n) {
    for (uint32_t i = first; i < first + n; ++i)
      if (!BTParam_Load(&params[i], reader)) return false;
    return true;
  }
  void SaveParams(ChunkWriter* w, uint32_t first, uint32_t n) const {
    for (uint32_t i = first; i < first + n; ++i) BTParam_Save(&params[i], w);
  }
  BTParam params[kParams];
};

// T needs a default constructor and a CopyFrom. Since CopyFrom also takes the bound values, a
// clone of a bound consideration can be evaluated without a Bind of its own. Returns null when
// allocation fails.
template <class T>
AIUtility* UtilityClone(const T& from) {
  T* copy = new (std::nothrow) T();
  if (copy) copy->CopyFrom(from);
  return copy;
}

// ---- 0 ---------------------------------------------------------------------------------
class AIUtilityIsClass final : public AIUtility {
 public:
  AIUtilityIsClass() : AIUtility(0) {}
  void CopyFrom(const AIUtilityIsClass& f) {
    weight = f.weight;
    classId = f.classId;
  }
  AIUtility* Clone() const override { return UtilityClone(*this); }
  bool LoadFields(ChunkReader* reader, uint32_t version) override {
    // An unknown version is accepted without reading its fields, so classId keeps its default.
    if (version != 0) return true;
    RecordReader in{reader};
    const uint32_t c = in.U32();
    if (in.ok) classId = c;
    return in.ok;
  }
  void SaveFields(ChunkWriter* w) override { ChunkWriter_WriteU32(w, classId); }
  float Evaluate(BTNode*, const UtilityCandidate& c) override {
    // The entity is looked up again for each evaluation, so a guid that no longer resolves scores
    // -1.
    Entity* e = Entity_FindByGuid(c.guid);
    return e && e->IsA(classId) ? 1.0f : -1.0f;
  }
  uint32_t classId = 56;
};

// ---- 1 ---------------------------------------------------------------------------------
class AIUtilityBlueprint final : public UtilityWithParams<1> {
 public:
  AIUtilityBlueprint() : UtilityWithParams(1) {}
  void CopyFrom(const AIUtilityBlueprint& f) {
    CopyBase(f);
    bound[0] = f.bound[0];
    bound[1] = f.bound[1];
  }
  AIUtility* Clone() const override { return UtilityClone(*this); }
  bool LoadFields(ChunkReader* reader, uint32_t version) override { return version != 0 || LoadParams(reader, 0, 1); }
  void SaveFields(ChunkWriter* w) override { SaveParams(w, 0, 1); }
  // Copies both words of the reference into bound, so nothing points into the variant after its
  // release. A failed Bind leaves the earlier values in place.
  bool Bind(BTNode* node) override {
    VariantPtr v{nullptr};
    const bool ok = BTParam_Evaluate(&params[0], node, &v, nullptr);
    const VariantBlueprintRef* r = ok ? Variant_Cast<VariantBlueprintRef>(v.value) : nullptr;
    if (r) {
      bound[0] = r->payload.a;
      bound[1] = r->payload.b;
    }
    VariantPtr_Release(&v);
    return r != nullptr;
  }
  float Evaluate(BTNode*, const UtilityCandidate& c) override {
    Entity* e = Entity_FindByGuid(c.guid);
    if (!e) return -1.0f;
    VariantPtr v{nullptr};
    const bool ok = e->GetProperty(kEntityPropBlueprintRef, &v, nullptr);
    const VariantBlueprintRef* r = ok ? Variant_Cast<VariantBlueprintRef>(v.value) : nullptr;
    // Both words must match: with bound at 5 and 9, a candidate holding 5 and 8 scores -1. The
    // comparison comes before the release because r points into v.
    const bool same = r && r->payload.a == bound[0] && r->payload.b == bound[1];
    VariantPtr_Release(&v);
    return same ? 1.0f : -1.0f;
  }
  uint32_t bound[2] = {0, 0};
};

// ---- 2 and 3: a flag, then one binding ---------------------------------------------------
class UtilityFlagAndParam : public UtilityWithParams<1> {
 public:
  UtilityFlagAndParam(uint32_t t, uint8_t f) : UtilityWithParams(t), flag(f) {}
  // The flag byte comes before the parameter in the stream, matching SaveFields. The flag is
  // stored only once both were read, and any nonzero byte becomes 1.
  bool LoadFields(ChunkReader* reader, uint32_t version) override {
    if (version != 0) return true;
    RecordReader in{reader};
    const uint8_t m = in.U8() != 0 ? 1 : 0;
    if (!in.ok || !LoadParams(reader, 0, 1)) return false;
    flag = m;
    return true;
  }
  void SaveFields(ChunkWriter* w) override {
    ChunkWriter_WriteU8(w, flag);
    SaveParams(w, 0, 1);
  }
  uint8_t flag;  // match (type 2), expectInRange (type 3)
};

class AIUtilityIsEntity final : public UtilityFlagAndParam {
 public:
  // The default flag of 1 makes the bound entity the one that scores 1; with 0 it is the only one
  // rejected.
  AIUtilityIsEntity() : UtilityFlagAndParam(2, 1) {}
  void CopyFrom(const AIUtilityIsEntity& f) {
    CopyBase(f);
    flag = f.flag;
    boundId = f.boundId;
  }
  AIUtility* Clone() const override { return UtilityClone(*this); }
  bool Bind(BTNode* node) override {
    VariantPtr v{nullptr};
    const bool ok = BTParam_Evaluate(&params[0], node, &v, nullptr);
    const VariantEntityRef* r = ok ? Variant_Cast<VariantEntityRef>(v.value) : nullptr;
    if (r) boundId = r->payload.guid;
    VariantPtr_Release(&v);
    return r != nullptr;
  }
  float Evaluate(BTNode*, const UtilityCandidate& c) override {
    // With flag 1 an equal guid gives 1 and a different one -1. With flag 0 the two results swap.
    return ((c.guid == boundId) == (flag != 0)) ? 1.0f : -1.0f;
  }
  uint32_t boundId = kEntityGuidNone;
};

class AIUtilityWaypointRange final : public UtilityFlagAndParam {
 public:
  // With the default flag of 0, waypoints out of range score 1 and those in range -1.
  AIUtilityWaypointRange() : UtilityFlagAndParam(3, 0) {}
  void CopyFrom(const AIUtilityWaypointRange& f) {
    CopyBase(f);
    flag = f.flag;
    boundWaypoint = f.boundWaypoint;
  }
  AIUtility* Clone() const override { return UtilityClone(*this); }
  // Binds in two steps, the point and then its nearest waypoint, and fails if either is missing.
  // Only the waypoint index is kept for Evaluate.
  bool Bind(BTNode* node) override {
    Vec3 p{0, 0, 0};
    return UtilityEvalVec3(&params[0], node, &p) && UtilityNearest(p, &boundWaypoint);
  }
  float Evaluate(BTNode*, const UtilityCandidate& c) override {
    uint32_t w = kWaypointNone;
    // A candidate with no waypoint near it is rejected whatever the flag says.
    if (!UtilityNearest(c.position, &w)) return -1.0f;
    const WaypointDirTable* table = NavSystem_Get() ? NavSystem_Get()->DirTable() : nullptr;
    // Without a table every pair counts as in range, so flag 1 accepts and flag 0 rejects. The
    // lookup goes from the bound waypoint to the candidate's.
    const bool inRange = !table || !WaypointDirTable_OutOfRange(table, boundWaypoint, w);
    return inRange == (flag != 0) ? 1.0f : -1.0f;
  }
  uint32_t boundWaypoint = kWaypointNone;
};

// ---- 4 ---------------------------------------------------------------------------------------
class AIUtilityDistance final : public UtilityWithParams<3> {
 public:
  AIUtilityDistance() : UtilityWithParams(4) {}
  void CopyFrom(const AIUtilityDistance& f) {
    CopyBase(f);
    mode = f.mode;
    min = f.min;
    max = f.max;
    point = f.point;
  }
  AIUtility* Clone() const override { return UtilityClone(*this); }
  // Reads the mode, then the minimum, maximum and point parameters. The mode is not checked here;
  // Evaluate treats values outside 1 to 3 as a plain band test.
  bool LoadFields(ChunkReader* reader, uint32_t version) override {
    if (version != 0) return true;
    RecordReader in{reader};
    const uint32_t m = in.U32();
    if (!in.ok || !LoadParams(reader, 0, 3)) return false;
    mode = m;
    return true;
  }
  void SaveFields(ChunkWriter* w) override {
    ChunkWriter_WriteU32(w, mode);
    SaveParams(w, 0, 3);
  }
  bool Bind(BTNode* node) override {
    float a = min, b = max;
    // All three parameters are evaluated even when an early one fails, so point may change
    // although Bind returns false. The limits change only when both were found.
    const bool haveMin = UtilityEvalFloat(&params[0], node, &a);
    const bool haveMax = UtilityEvalFloat(&params[1], node, &b);
    const bool havePoint = UtilityEvalVec3(&params[2], node, &point);
    if (haveMin && haveMax) {
      min = a < b ? a : b;
      max = b;
    }
    return haveMin && haveMax && havePoint;
  }
  float Evaluate(BTNode*, const UtilityCandidate& c) override {
    const float d = UtilityDistance(c.position, point);
    const float r = max - min;
    if (mode >= 1 && mode <= 3) {
      if (!(r > 0.0f)) return d == r ? 1.0f : -1.0f;
      // t is the place within the band, 0 at min and 1 at max. For a band of 0 to 20 and a
      // distance of 5, t is 0.25: mode 1 gives 0.75, mode 2 gives 0.25 and mode 3, which peaks in
      // the middle, gives 0.5.
      const float t = (d - min) / r;
      if (t < 0.0f || t > 1.0f) return -1.0f;
      if (mode == 1) return 1.0f - t;
      if (mode == 2) return t;
      return 1.0f - 2.0f * std::fabs(t - 0.5f);
    }
    // Other modes only test the band, with both ends included.
    return (min <= d && d <= max) ? 1.0f : -1.0f;
  }
  uint32_t mode = 0;
  float min = 0.0f, max = 20.0f;
  Vec3 point{0, 0, 0};
};

// ---- 5 ---------------------------------------------------------------------------------------
class AIUtilityAngle final : public UtilityWithParams<5> {
 public:
  // The fifth parameter, the largest angle, is missing from version 0 data, so it starts as a
  // constant 180 degrees and Bind always has a value to evaluate.
  AIUtilityAngle() : UtilityWithParams(5) { BTParamSetFloat(&params[4], 180.0f); }
  static void BTParamSetFloat(BTParam* p, float f) {
    p->kind = kBTParamConstant;
    VariantPtr_SetFloat(&p->value, f);
  }
  void CopyFrom(const AIUtilityAngle& f) {
    CopyBase(f);
    origin = f.origin;
    direction = f.direction;
    preferred = f.preferred;
    halfWidth = f.halfWidth;
    maxAngle = f.maxAngle;
  }
  AIUtility* Clone() const override { return UtilityClone(*this); }
  uint32_t SaveVersion() const override { return 1; }
  bool LoadFields(ChunkReader* reader, uint32_t version) override {
    // The first four parameters are read for every version and the fifth for every version but 0.
    return LoadParams(reader, 0, 4) && (version == 0 || LoadParams(reader, 4, 1));
  }
  void SaveFields(ChunkWriter* w) override { SaveParams(w, 0, 5); }
  // The params are, in order, the origin, two points that give the direction, the preferred angle
  // and the largest angle, both in degrees. Any one missing fails the Bind, possibly after origin
  // or direction has already changed.
  bool Bind(BTNode* node) override {
    Vec3 from{0, 0, 0}, to{0, 0, 0};
    if (!UtilityEvalVec3(&params[0], node, &origin) || !UtilityEvalVec3(&params[1], node, &from) ||
        !UtilityEvalVec3(&params[2], node, &to))
      return false;
    direction = Vec3{to.x - from.x, to.y - from.y, to.z - from.z};
    const float length = UtilityDistance(to, from);
    // Points closer than this give no usable direction, and the division below would blow up.
    // Written as a negated test, it also rejects a NaN length.
    if (!(length >= 1e-4f)) return false;
    direction = Vec3{direction.x / length, direction.y / length, direction.z / length};
    float pref = 0.0f, mx = 180.0f;
    if (!UtilityEvalFloat(&params[3], node, &pref) || !UtilityEvalFloat(&params[4], node, &mx)) return false;
    const float pi = 3.14159265f;
    maxAngle = mx * 0.017453292f;
    // The largest angle is limited to 0 to pi, the range acos can return. This has to come first,
    // because the preferred angle is then limited to it.
    maxAngle = maxAngle < 0.0f ? 0.0f : maxAngle > pi ? pi : maxAngle;
    preferred = pref * 0.017453292f;
    preferred = preferred < 0.0f ? 0.0f : preferred > maxAngle ? maxAngle : preferred;
    // The distance from the preferred angle to the farther end of the allowed range, which keeps
    // scores from going below 0 inside it. With a maximum of 90 and a preferred 30 degrees it is
    // 60: an angle of 30 scores 1, 0 scores 0.5 and 90 scores 0.
    halfWidth = preferred >= maxAngle * 0.5f ? preferred : maxAngle - preferred;
    return true;
  }
  float Evaluate(BTNode*, const UtilityCandidate& c) override {
    const Vec3 v{c.position.x - origin.x, c.position.y - origin.y, c.position.z - origin.z};
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A candidate at the origin has no angle. It scores 0, which neither helps nor drops it, and
    // the division by length is avoided.
    if (length < 1e-4f) return 0.0f;
    // A rounded dot product can leave [-1, 1]; acos would give NaN.
    float dot = (v.x * direction.x + v.y * direction.y + v.z * direction.z) / length;
    dot = dot > 1.0f ? 1.0f : dot < -1.0f ? -1.0f : dot;
    const float angle = std::acos(dot);
    // Beyond the largest angle the candidate is rejected outright, rather than just scoring low.
    if (angle > maxAngle) return -1.0f;
    // A zero half width (max angle 0) leaves only the preferred angle.
    if (!(halfWidth > 0.0f)) return 1.0f;
    return 1.0f - std::fabs(preferred - angle) / halfWidth;
  }
  Vec3 origin{0, 0, 0}, direction{0, 0, 0};
  float preferred = 0.0f, halfWidth = 0.0f, maxAngle = 3.14159265f;
};

// ---- 6 ---------------------------------------------------------------------------------------
class AIUtilityCoverFrom final : public UtilityWithParams<1> {
 public:
  AIUtilityCoverFrom() : UtilityWithParams(6) {}
  void CopyFrom(const AIUtilityCoverFrom& f) {
    CopyBase(f);
    useAltTest = f.useAltTest;
    point = f.point;
  }
  AIUtility* Clone() const override { return UtilityClone(*this); }
  uint32_t SaveVersion() const override { return 1; }
  // Version 0 holds only the parameter and version 1 adds the flag byte after it. Later versions
  // are accepted with nothing read, leaving the defaults.
  bool LoadFields(ChunkReader* reader, uint32_t version) override {
    if (version > 1) return true;
    if (!LoadParams(reader, 0, 1)) return false;
    if (version == 0) return true;
    RecordReader in{reader};
    const uint8_t alt = in.U8() != 0 ? 1 : 0;
    if (in.ok) useAltTest = alt;
    return in.ok;
  }
  void SaveFields(ChunkWriter* w) override {
    SaveParams(w, 0, 1);
    ChunkWriter_WriteU8(w, useAltTest);
  }
  bool Bind(BTNode* node) override { return UtilityEvalVec3(&params[0], node, &point); }
  float Evaluate(BTNode*, const UtilityCandidate& c) override {
    EngineEntityService* s = EngineEntityService_Get();
    uint32_t flags = 0;
    // Fetches the flags as well as checking that the guid is a known cover point; any other
    // candidate is rejected.
    if (!s->CoverpointNode_Find(c.guid, &flags)) return -1.0f;
    // The extended test needs both this consideration's option and bit 0x8 in the cover point's
    // own flags. If either is missing, the ordinary test is used.
    const bool sheltered = (useAltTest && (flags & 0x8u)) ? s->CoverpointNode_IsShelteredExtended(c.guid, point)
                                                          : s->CoverpointNode_IsSheltered(c.guid, point);
    return sheltered ? 1.0f : -1.0f;
  }
  uint8_t useAltTest = 0;
  Vec3 point{0, 0, 0};
};

// ---- 7 ---------------------------------------------------------------------------------------
class AIUtilityRandom final : public UtilityWithParams<1> {
 public:
  AIUtilityRandom() : UtilityWithParams(7) {}
  void CopyFrom(const AIUtilityRandom& f) {
    CopyBase(f);
    chance = f.chance;
  }
  AIUtility* Clone() const override { return UtilityClone(*this); }
  bool LoadFields(ChunkReader* reader, uint32_t version) override { return version != 0 || LoadParams(reader, 0, 1); }
  void SaveFields(ChunkWriter* w) override { SaveParams(w, 0, 1); }
  bool Bind(BTNode* node) override {
    // Cleared first, so a failed Bind leaves 0 and not the value of an earlier one.
    chance = 0.0f;
    const bool ok = UtilityEvalFloat(&params[0], node, &chance);
    chance = chance < 0.0f ? 0.0f : chance > 1.0f ? 1.0f : chance;
    return ok;
  }
  // Each call draws anew from the global generator, so the same candidate can score differently
  // next time, and the number of calls affects later draws elsewhere. Raising chance rejects more
  // candidates.
  float Evaluate(BTNode*, const UtilityCandidate&) override { return Random_Float01() > chance ? 1.0f : -1.0f; }
  float chance = 0.0f;
};

// ---- 9 ---------------------------------------------------------------------------------------
class AIUtilitySameArea final : public UtilityWithParams<1> {
 public:
  AIUtilitySameArea() : UtilityWithParams(9) {}
  void CopyFrom(const AIUtilitySameArea& f) {
    CopyBase(f);
    area = f.area;
  }
  AIUtility* Clone() const override { return UtilityClone(*this); }
  // The version is ignored: the parameter is read whatever the stream says.
  bool LoadFields(ChunkReader* reader, uint32_t) override { return LoadParams(reader, 0, 1); }
  void SaveFields(ChunkWriter* w) override { SaveParams(w, 0, 1); }
  // Finds the area through the nearest waypoint. The index is checked against the table's count
  // before use, since search and table are separate sources. The area id is cut to 16 bits, and
  // out is untouched on failure.
  static bool AreaOf(const Vec3& p, uint16_t* out) {
    uint32_t w = kWaypointNone;
    const WaypointTable* t = WaypointTable_Get();
    if (!UtilityNearest(p, &w) || !t || w >= t->count) return false;
    *out = uint16_t(t->waypoints[w].areaId);
    return true;
  }
  bool Bind(BTNode* node) override {
    area = 0xFFFF;
    Vec3 p{0, 0, 0};
    // Without a point, the area is still looked up for the zero position, but the Bind reports
    // failure.
    const bool havePoint = UtilityEvalVec3(&params[0], node, &p);
    return AreaOf(p, &area) && havePoint;
  }
  float Evaluate(BTNode*, const UtilityCandidate& c) override {
    uint16_t a = 0xFFFF;
    // The lookup must succeed before the areas are compared, so the 0xFFFF placeholder in a can
    // never count as a match.
    return AreaOf(c.position, &a) && a == area ? 1.0f : -1.0f;
  }
  uint16_t area = 0xFFFF;
};

}  // namespace

// ---- base --------------------------------------------------------------------------------------

bool AIUtility_LoadBase(AIUtility* u, ChunkReader* reader) {
  RecordReader in{reader};
  const uint32_t version = in.U32();
  if (!in.ok) return false;
  // An unknown version counts as success but leaves the rest of the block unread, with type and
  // weight as they were.
  if (version != 0) return true;
  const uint32_t t = in.U32();
  const float w = in.F32();
  // At least four more bytes must remain before the string is skipped.
  if (!in.ok || !in.Has(4)) return false;
  ChunkReader_SkipString(reader);
  if (reader->state == kChunkFailed) return false;
  // Stored only after the whole block was read, so a short stream leaves the object unchanged. The
  // type from the stream replaces the constructor's.
  u->type = t;
  u->weight = w;
  return true;
}

// Writes the layout LoadBase reads. The string is saved as null because loading drops it anyway.
void AIUtility_SaveBase(const AIUtility* u, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 0);
  ChunkWriter_WriteU32(w, u->type);
  ChunkWriter_WriteF32(w, u->weight);
  ChunkWriter_WriteCString(w, nullptr);
}

bool AIUtility::Load(ChunkReader* reader) {
  RecordReader in{reader};
  const uint32_t version = in.U32();
  if (!in.ok) return false;
  // The member version is read before the base block but used after it, and the fields are not
  // touched if the base block fails.
  return AIUtility_LoadBase(this, reader) && LoadFields(reader, version);
}

void AIUtility::Save(ChunkWriter* w) {
  // SaveVersion must describe exactly what SaveFields writes, because LoadFields chooses its
  // layout by this number.
  ChunkWriter_WriteU32(w, SaveVersion());
  AIUtility_SaveBase(this, w);
  SaveFields(w);
}

// ---- the candidate source ------------------------------------------------------------------------

bool AIUtilityCandidateSource::Load(ChunkReader* reader) {
  RecordReader in{reader};
  const uint32_t version = in.U32();
  if (!in.ok) return false;
  if (version > 2) return true;
  if (!AIUtility_LoadBase(this, reader)) return false;
  // The same reader continues here, now placed after the base block.
  uint32_t kind = in.U32();
  // The occupied byte exists from version 2 on; older data gets 0, which leaves occupied nodes
  // out.
  const uint8_t occupied = version >= 2 ? (in.U8() != 0 ? 1 : 0) : 0;
  if (!in.ok) return false;
  // In version 0 data, kind 0 is taken as kind 2, the node entities. From version 1 on, 0 is kept
  // and gathers nothing.
  if (version == 0 && kind == 0) kind = 2;
  sourceKind = kind;
  includeOccupied = occupied;
  return true;
}

void AIUtilityCandidateSource::Save(ChunkWriter* w) {
  // Always the newest layout, since the occupied byte is always written.
  ChunkWriter_WriteU32(w, 2);
  AIUtility_SaveBase(this, w);
  ChunkWriter_WriteU32(w, sourceKind);
  ChunkWriter_WriteU8(w, includeOccupied);
}

AIUtility* AIUtilityCandidateSource::Clone() const {
  AIUtilityCandidateSource* copy = new (std::nothrow) AIUtilityCandidateSource();
  if (!copy) return nullptr;
  copy->weight = weight;
  copy->sourceKind = sourceKind;
  copy->includeOccupied = includeOccupied;
  return copy;
}

uint32_t AIUtilityCandidateSource::GetCandidateClass() const {
  return sourceKind == 2 ? 53 : sourceKind == 4 ? 2 : 0;
}

// Counts the whole population without regard to radius or state, so a list of this size has room
// for anything Gather may find at that moment.
uint32_t AIUtilityCandidateSource::GetCapacity() const {
  if (sourceKind == 2) return EngineEntityService_Get()->NodeEntity_Count();
  if (sourceKind == 4) return uint32_t(EntitySet_Count(EntitySets_PhysicalObjects()));
  return 0;
}

void AIUtilityCandidateSource::Gather(BTNode*, float radius, const Vec3& position, UtilityCandidateList* out) {
  const float r2 = radius * radius;
  if (sourceKind == 4) {
    EntitySetListWalk walk(EntitySets_PhysicalObjects(), true);
    // Room is checked before the next object is fetched, so the write below stays inside items.
    while (out->count < out->capacity) {
      PhysicalObject* o = static_cast<PhysicalObject*>(walk.Next());
      if (!o) break;
      // Objects that are pending or not running are passed over and use no room in the list.
      if (EntityCore_IsPending(o) || !EntityCore_IsRunning(o)) continue;
      const Vec3 p = o->GetWorldPosition();
      const float dx = p.x - position.x, dy = p.y - position.y, dz = p.z - position.z;
      if (dx * dx + dy * dy + dz * dz > r2) continue;
      UtilityCandidate& c = out->items[out->count++];
      // Resets the slot first, so nothing from an earlier use of the list remains in fields not
      // set here.
      c = UtilityCandidate{};
      c.entity = o;
      c.guid = o->guid;
      c.position = p;
    }
    return;
  }
  // The full check matters for the node path as well: Take writes its entry first and tests for
  // room afterwards, so it must start with at least one free slot.
  if (sourceKind != 2 || out->count >= out->capacity) return;
  // The index's own search when the service has one, else the same walk
  // here: depth first over the implicit k-d tree, the far side only while
  // the splitting plane lies within the radius.
  EngineEntityService* s = EngineEntityService_Get();
  struct Gathering {
    EngineEntityService* service;
    UtilityCandidateList* out;
    Vec3 position;
    float r2;
    bool includeOccupied;
    // One entry: taken when in use, usable, free unless occupied ones are
    // wanted, and within the radius; false once the list is full.
    bool Take(const Vec3& p, bool inUse, uint32_t guid, bool usable, bool isFree) {
      const float dx = p.x - position.x, dy = p.y - position.y, dz = p.z - position.z;
      if (inUse && usable && (includeOccupied || isFree) && dx * dx + dy * dy + dz * dz <= r2) {
        UtilityCandidate& c = out->items[out->count++];
        c = UtilityCandidate{};
        c.guid = guid;
        c.position = p;
      }
      // A rejected entry also returns true while there is room; the result tells whether to go on,
      // not whether the entry was taken.
      return out->count < out->capacity;
    }
  } gathering{s, out, position, r2, includeOccupied != 0};
  // The lambda captures nothing and receives its state through context, so it can be passed as a
  // plain function pointer.
  auto offer = [](uint32_t a, void* context) {
    auto* g = static_cast<Gathering*>(context);
    Vec3 p{0, 0, 0};
    bool inUse = false, usable = false, isFree = false;
    uint32_t guid = kEntityGuidNone;
    // An entry that cannot be read is skipped and the search goes on.
    if (!g->service->NodeIndex_Entry(a, &p, &inUse, &guid, &usable, &isFree)) return true;
    return g->Take(p, inUse, guid, usable, isFree);
  };
  // True means the service has done the search itself; otherwise the walk below does the same work
  // using the same Take.
  if (s->NodeIndex_Search(position, radius, offer, &gathering)) return;
  const uint32_t n = s->NodeIndex_Count();
  struct Pending {
    uint32_t index, depth;
  };
  Pending stack[64];
  uint32_t top = 0;
  // Entries are numbered from 1, so the children of entry i are 2i and 2i + 1, and an index above
  // n has no entry. An empty index pushes nothing.
  if (n >= 1) stack[top++] = Pending{1, 0};
  while (top > 0) {
    const Pending at = stack[--top];
    Vec3 p{0, 0, 0};
    bool inUse = false, usable = false, isFree = false;
    uint32_t guid = kEntityGuidNone;
    // Skipping an unreadable entry also skips everything below it, because its position is needed
    // to choose between the children.
    if (!s->NodeIndex_Entry(at.index, &p, &inUse, &guid, &usable, &isFree)) continue;
    if (!gathering.Take(p, inUse, guid, usable, isFree)) return;
    // The splitting axis cycles through x, y and z with depth.
    const uint32_t axis = at.depth % 3;
    const float diff = axis == 0 ? position.x - p.x : axis == 1 ? position.y - p.y : position.z - p.z;
    // With the search at x 3 and an entry at x 5, diff is -2, so 2i is the near child. The far
    // child is still visited if the radius is at least 2, as 4 must not exceed the squared radius.
    const uint32_t nearChild = diff < 0.0f ? 2 * at.index : 2 * at.index + 1;
    const uint32_t farChild = diff < 0.0f ? 2 * at.index + 1 : 2 * at.index;
    // The stack bound holds for any tree of up to 2^60 entries.
    if (farChild <= n && diff * diff <= r2 && top < 64) stack[top++] = Pending{farChild, at.depth + 1};
    // Pushed last and so popped first: nearer entries are offered earlier, which matters when the
    // list fills up.
    if (nearChild <= n && top < 64) stack[top++] = Pending{nearChild, at.depth + 1};
  }
}

// ---- factory ---------------------------------------------------------------------------------------

void AIUtilityGame_Install(AIUtilityMakeFn make) { g_utilityGame = make; }
// Null means either that no game factory is installed or that it does not make this type;
// AIUtility_Create falls back to the engine's in both cases.
AIUtility* AIUtilityGame_Create(uint32_t type) { return g_utilityGame ? g_utilityGame(type) : nullptr; }
// The pointer is read at each search, so a change also affects considerations that are already
// bound.
void AIUtility_SetWaypointSearch(AIUtilityNearestWaypointFn find) { g_nearestWaypoint = find; }
AIUtilityNearestWaypointFn AIUtility_WaypointSearch() { return g_nearestWaypoint; }

AIUtility* AIUtility_Create(uint32_t type) {
  // Asked first, so the game can replace an engine type by returning its own object for that
  // number.
  if (AIUtility* game = AIUtilityGame_Create(type)) return game;
  switch (type) {
    case 0: return new (std::nothrow) AIUtilityIsClass();
    case 1: return new (std::nothrow) AIUtilityBlueprint();
    case 2: return new (std::nothrow) AIUtilityIsEntity();
    case 3: return new (std::nothrow) AIUtilityWaypointRange();
    case 4: return new (std::nothrow) AIUtilityDistance();
    case 5: return new (std::nothrow) AIUtilityAngle();
    case 6: return new (std::nothrow) AIUtilityCoverFrom();
    case 7: return new (std::nothrow) AIUtilityRandom();
    case 8: return new (std::nothrow) AIUtilityCandidateSource();
    case 9: return new (std::nothrow) AIUtilitySameArea();
    // An unknown type gives null, as does a failed allocation above, so callers must check the
    // result.
    default: return nullptr;
  }
}
