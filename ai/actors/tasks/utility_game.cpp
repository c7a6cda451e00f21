/*
 * Gathers candidates for the behaviour tree's utility choices and scores them one at a time.
 * AIUtilityGame_Make turns a type number into an object, whose fields are then read from a stream.
 * The two considerations that hold a parameter resolve it in Bind, which must run before Evaluate,
 * since Evaluate reads only the stored result. Scoring looks candidates up by guid through the
 * registries and services, not through the candidate's entity pointer, and a failed lookup gives a
 * fixed score. Clone copies the weight and the object's own fields, and gives null when allocation
 * fails.
 */
#include "ai/actors/tasks/utility_game.h"

#include <cmath>
#include <new>

#include "ai/actors/tasks/cover_position_tasks.h"
#include "ai/behaviour/core/bt_instance.h"
#include "ai/behaviour/core/bt_node.h"
#include "ai/behaviour/core/bt_owner.h"
#include "ai/behaviour/nodes/bt_common_def.h"
#include "ai/behaviour/utility/utility_candidate.h"
#include "animation/services/engine_entity_service.h"
#include "animation/services/sniper_point_view.h"
#include "foundation/ids/entity_ids.h"
#include "game/characters/services/game_entities_areas.h"
#include "game/characters/services/game_entities_squads.h"
#include "ai/actors/tasks/services/game_entities_ai_markup.h"
#include "ai/actors/tasks/services/game_entities_sniper_points.h"
#include "entity/core/entity_core.h"
#include "entity/core/entity_set.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/quat.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "foundation/streams/variant.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_agent.h"
#include "physics/geometry/box_volume.h"
#include "physics/queries/space_free.h"
#include "resources/blueprint.h"

namespace {
// Null when any link of node, instance and owner is missing, or when the owner's guid is not that
// of a registered character; callers must test for it.
Character* NodeCharacter(BTNode* node) {
  BTOwner* owner = node && node->instance ? node->instance->owner : nullptr;
  return owner ? CharacterRegistry_Find(owner->GetGuid()) : nullptr;
}

// The third column is where the rotation sends the local z axis; an identity rotation gives (0, 0,
// 1).
Vec3 ThirdAxis(uint32_t packed) {
  Quat q;
  Quat_Decompress32(packed, &q);
  Matrix3 m;
  Quat_ToMatrix3(q, &m);
  return Matrix3_Column(m, 2);
}

// Accepts the null of a failed nothrow new and passes it on, so callers test only the result. Only
// the weight is carried over; each Clone must copy its other fields itself.
template <class T>
T* CopyBase(const AIUtility& from, T* copy) {
  if (copy) copy->weight = from.weight;
  return copy;
}
}  // namespace

// ---- 0 ------------------------------------------------------------------------------------

bool AIUtilityGameIsClass::Load(ChunkReader* reader) {
  RecordReader in{reader};
  // This word is the 0 that Save writes in front of the engine record. It has to be consumed here,
  // or the engine's Load would start one word early.
  in.U32();
  return in.ok && AIUtility::Load(reader);
}

void AIUtilityGameIsClass::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 0);
  AIUtility::Save(w);
}

bool AIUtilityGameIsClass::LoadFields(ChunkReader* reader, uint32_t version) {
  // Other versions read nothing and still succeed, so classId keeps its value, 56 on a fresh
  // object.
  if (version != 0) return true;
  RecordReader in{reader};
  const uint32_t c = in.U32();
  if (in.ok) classId = c;
  return in.ok;
}

void AIUtilityGameIsClass::SaveFields(ChunkWriter* w) { ChunkWriter_WriteU32(w, classId); }

AIUtility* AIUtilityGameIsClass::Clone() const {
  AIUtilityGameIsClass* copy = CopyBase(*this, new (std::nothrow) AIUtilityGameIsClass());
  if (copy) copy->classId = classId;
  return copy;
}

float AIUtilityGameIsClass::Evaluate(BTNode*, const UtilityCandidate& c) {
  Entity* e = Entity_FindByGuid(c.guid);
  return e && e->IsA(classId) ? 1.0f : -1.0f;
}

// ---- 8 ------------------------------------------------------------------------------------

bool AIUtilityGameCandidateSource::Load(ChunkReader* reader) {
  RecordReader in{reader};
  in.U32();
  return in.ok && AIUtilityCandidateSource::Load(reader);
}

void AIUtilityGameCandidateSource::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 0);
  AIUtilityCandidateSource::Save(w);
}

AIUtility* AIUtilityGameCandidateSource::Clone() const {
  AIUtilityGameCandidateSource* copy = CopyBase(*this, new (std::nothrow) AIUtilityGameCandidateSource());
  if (copy) {
    // These two fields are inherited, yet CopyBase does not carry them, so a clone would fall back
    // to the defaults without these lines.
    copy->sourceKind = sourceKind;
    copy->includeOccupied = includeOccupied;
  }
  return copy;
}

uint32_t AIUtilityGameCandidateSource::GetCandidateClass() const {
  switch (sourceKind) {
    case 2: return 53;
    // Players and other characters share one class; Gather tells them apart by the player flag.
    case 3:
    case 1000: return 32769;
    case 1001: return 32783;
    case 4: return 2;
    default: return 0;
  }
}

uint32_t AIUtilityGameCandidateSource::GetCapacity() const {
  // An upper bound, because the player, state and radius tests happen only in Gather: with 2
  // players and 30 others, both kinds answer 32.
  if (sourceKind == 3 || sourceKind == 1000) return uint32_t(EntitySet_Count(CharacterRegistry()));
  if (sourceKind == 1001) return GameEntitiesAiMarkup_Get()->TacticalNodes_Count();
  return AIUtilityCandidateSource::GetCapacity();
}

void AIUtilityGameCandidateSource::Gather(BTNode* node, float radius, const Vec3& position,
                                          UtilityCandidateList* out) {
  const float r2 = radius * radius;
  // Compares squares, so no root is needed; the distance includes height, and a point exactly on
  // the radius counts as within.
  auto within = [&](const Vec3& p) { return Vec3_LengthSq(Vec3_Sub(p, position)) <= r2; };
  if (sourceKind == 2) {
    // The list may already hold candidates from before this call; only those appended from here on
    // are filtered.
    const uint32_t first = out->count;
    AIUtilityCandidateSource::Gather(node, radius, position, out);
    // Node candidates outside the soldier's anchor point are dropped.
    Character* c = NodeCharacter(node);
    if (!c || c->anchorId == kEntityGuidNone) return;
    GameEntitiesAreas* entities = GameEntitiesAreas_Get();
    uint32_t kept = first;
    for (uint32_t i = first; i < out->count; ++i) {
      bool inside = true;
      // A candidate is dropped only when the anchor test succeeds and answers outside; if the test
      // itself fails, the candidate stays.
      if (entities->Anchor_Contains(c->anchorId, out->items[i].position, &inside) && !inside) continue;
      // Closes the gaps in place and keeps the order: with first 2 and count 5, dropping item 3
      // moves item 4 into slot 3 and leaves count 4.
      out->items[kept++] = out->items[i];
    }
    out->count = kept;
    return;
  }
  if (sourceKind == 3 || sourceKind == 1000) {
    const bool players = sourceKind == 3;
    EntitySetListWalk walk(CharacterRegistry(), true);
    while (out->count < out->capacity) {
      Character* c = static_cast<Character*>(walk.Next());
      if (!c) break;
      if (EntityCore_IsPending(c) || !EntityCore_IsRunning(c)) continue;
      // Kind 3 keeps characters with the player flag and kind 1000 those without it. The
      // comparison with 0 reduces the mask to a bool so that the two can be compared.
      if (((c->stateFlags & kCharStatePlayer) != 0) != players) continue;
      const Vec3 p = c->GetWorldPosition();
      if (!within(p)) continue;
      // Taking the slot also raises the count, so every test that can reject a candidate has to
      // come before this line.
      UtilityCandidate& u = out->items[out->count++];
      u = UtilityCandidate{};
      u.entity = c;
      u.guid = c->guid;
      u.position = p;
    }
    return;
  }
  if (sourceKind == 1001) {
    GameEntitiesAiMarkup* entities = GameEntitiesAiMarkup_Get();
    const uint32_t n = entities->TacticalNodes_Count();
    for (uint32_t i = 0; i < n && out->count < out->capacity; ++i) {
      uint32_t id = kEntityGuidNone;
      Vec3 p{0, 0, 0};
      if (!entities->TacticalNode_At(i, &id, &p) || !within(p)) continue;
      UtilityCandidate& u = out->items[out->count++];
      u = UtilityCandidate{};
      // Can be null when no entity has this guid; the guid and position are still filled in, and
      // the candidate stays in the list.
      u.entity = Entity_FindByGuid(id);
      u.guid = id;
      u.position = p;
    }
    return;
  }
  AIUtilityCandidateSource::Gather(node, radius, position, out);
}

// ---- 100000, 100001, 100004, 100006 -------------------------------------------------------

namespace {
// Tests a box at a point set back from the cover against its third axis. A cover at (10, 0, 5)
// with axis (0, 0, 1) and distance 1.5 is tested at (10, 0, 3.5). The distance has a fallback but
// the box has none, so an unknown cover or a missing box record scores -1, the same as blocked
// space.
float CoverBackFree(uint32_t coverId) {
  CoverpointView cover;
  if (!GameEntitiesAiMarkup_Get()->Coverpoint_Find(coverId, &cover)) return -1.0f;
  const AttribSet* distanceSet = Blueprint_FindProperty(kCoverBackCategory, kCoverBackDistanceRecord);
  const float d = distanceSet ? AttribSet_GetFloat(distanceSet, kCoverBackDistanceKey, 1.5f) : 1.5f;
  const Vec3 at = Vec3_Sub(cover.position, Vec3_Scale(ThirdAxis(cover.orientation), d));
  const AttribSet* boxSet = Blueprint_FindProperty(kCoverBackCategory, kCoverBackBoxRecord);
  if (!boxSet) return -1.0f;
  const uint32_t keys[6] = {0x47E96FB3u, 0x47E96EC5u, 0x47E9E412u, 0x47E9E324u, 0x47EA5871u, 0x47EA5783u};
  float v[6];
  for (int i = 0; i < 6; ++i) v[i] = AttribSet_GetFloat(boxSet, keys[i], 0.0f);
  // The values lie in pairs, one pair for each axis, so axis 1 is v[2] and v[3]. A pair of zeros,
  // which is also what absent keys give, means no extent and scores -1; a single zero bound is
  // accepted.
  for (int axis = 0; axis < 3; ++axis)
    if (v[2 * axis] == 0.0f && v[2 * axis + 1] == 0.0f) return -1.0f;
  BoxVolume box;
  BoxVolume_ConstructFromMinMax(&box, v[0], v[1], v[2], v[3], v[4], v[5]);
  return Physics_IsSpaceFree(at, box, 0, -1) ? 1.0f : -1.0f;
}
}  // namespace

AIUtility* AIUtilityGameSimple::Clone() const { return CopyBase(*this, new (std::nothrow) AIUtilityGameSimple(type)); }

float AIUtilityGameSimple::Evaluate(BTNode* node, const UtilityCandidate& c) {
  switch (type) {
    case 100000: {
      SniperPointView s;
      // A percentage of 25 scores 0.75. An unknown point scores 0, the same as one at 100.
      return GameEntitiesSniperPoints_Get()->SniperPoint_Find(c.guid, &s) ? 1.0f - s.percentage * 0.01f : 0.0f;
    }
    case 100001: {
      SniperPointView s;
      if (!GameEntitiesSniperPoints_Get()->SniperPoint_Find(c.guid, &s)) return 0.0f;
      float x = 10.0f * float(s.counterA) + s.baseRating - 10.0f * float(s.counterB);
      // The clamp to -100..100 is what keeps the result in [0, 1]. With counterA 3, counterB 1 and
      // base 40, x is 30 + 40 - 10 = 60 and the score 0.8. An x of 0 gives 0.5, while an unknown
      // point gets the lowest score, 0.
      x = x < -100.0f ? -100.0f : x > 100.0f ? 100.0f : x;
      return x * 0.005f + 0.5f;
    }
    case 100004: return CoverBackFree(c.guid);
    case 100006: {
      VariantPtr v{nullptr};
      const bool ok = node && node->instance &&
                      node->instance->GetProperty(kCurrentSniperPointProperty, &v, nullptr);
      // Null both when the property cannot be read and when it holds another type; the score is
      // then 0 for every candidate.
      const VariantEntityRef* ref = ok ? Variant_Cast<VariantEntityRef>(v.value) : nullptr;
      // An unset point (id 999) is as no point: every candidate stays.
      const float score = !ref || ref->payload.guid == 999 ? 0.0f : ref->payload.guid == c.guid ? -1.0f : 1.0f;
      // Released only after the score is computed, because ref was obtained from this variant's
      // value.
      VariantPtr_Release(&v);
      return score;
    }
    default: return 0.0f;
  }
}

// ---- 100002 -------------------------------------------------------------------------------

AIUtilityLinkedToTacticalNode::AIUtilityLinkedToTacticalNode() : AIUtility(100002) {
  BTParam_Init(&nodeParam);
  nodeParam.kind = kBTParamVariable;
}
AIUtilityLinkedToTacticalNode::~AIUtilityLinkedToTacticalNode() { BTParam_Destruct(&nodeParam); }

bool AIUtilityLinkedToTacticalNode::LoadFields(ChunkReader* reader, uint32_t) {
  RecordReader in{reader};
  const uint32_t c = in.U32();
  const uint32_t e = in.U32();
  // The parameter follows the two words in the same stream, so the order must match SaveFields.
  // The ids are stored only when all three reads succeed.
  if (!in.ok || !BTParam_Load(&nodeParam, reader)) return false;
  classId = c;
  entityId = e;
  return true;
}

void AIUtilityLinkedToTacticalNode::SaveFields(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, classId);
  ChunkWriter_WriteU32(w, entityId);
  BTParam_Save(&nodeParam, w);
}

bool AIUtilityLinkedToTacticalNode::Bind(BTNode* node) {
  // Cleared first, so that after a failed Bind Evaluate answers -1 instead of using the node of an
  // earlier one.
  bound = 0;
  uint32_t id = kEntityGuidNone, classWord = 0;
  if (!BTParam_EvalEntity(&nodeParam, node, &id, &classWord)) return false;
  entityId = id;
  // Only the low 16 bits name the class: 0x0001800F becomes 0x800F, which is 32783.
  classId = classWord & 0xFFFFu;
  if (classId != 32783) return false;
  uint32_t count = 0;
  // Asks with no buffer just to learn whether the node is known. An unknown node does not fail
  // Bind; it leaves bound at 0, and every candidate then scores -1.
  bound = GameEntitiesAiMarkup_Get()->TacticalNode_Links(entityId, nullptr, 0, &count) ? 1 : 0;
  return true;
}

AIUtility* AIUtilityLinkedToTacticalNode::Clone() const {
  AIUtilityLinkedToTacticalNode* copy = CopyBase(*this, new (std::nothrow) AIUtilityLinkedToTacticalNode());
  if (!copy) return nullptr;
  copy->classId = classId;
  copy->entityId = entityId;
  // Copied so that a clone of a bound consideration can evaluate without another Bind.
  copy->bound = bound;
  // The copy's constructor has already initialised its own parameter, and each object destructs
  // its own.
  BTParam_Copy(&copy->nodeParam, &nodeParam);
  return copy;
}

float AIUtilityLinkedToTacticalNode::Evaluate(BTNode*, const UtilityCandidate& c) {
  if (classId != 32783 || !bound) return -1.0f;
  uint32_t links[64];
  uint32_t count = 0;
  // The links are fetched anew for each candidate; Bind stores only that the node exists.
  if (!GameEntitiesAiMarkup_Get()->TacticalNode_Links(entityId, links, 64, &count) || count == 0) return -1.0f;
  // The second bound keeps the loop inside the array should count exceed its 64 slots.
  for (uint32_t i = 0; i < count && i < 64; ++i)
    if (links[i] == c.guid) return 1.0f;
  return -1.0f;
}

// ---- 100003 -------------------------------------------------------------------------------

AIUtilityNodeFacesPoint::AIUtilityNodeFacesPoint() : AIUtility(100003) { BTParam_Init(&pointParam); }
AIUtilityNodeFacesPoint::~AIUtilityNodeFacesPoint() { BTParam_Destruct(&pointParam); }

bool AIUtilityNodeFacesPoint::LoadFields(ChunkReader* reader, uint32_t) { return BTParam_Load(&pointParam, reader); }
void AIUtilityNodeFacesPoint::SaveFields(ChunkWriter* w) { BTParam_Save(&pointParam, w); }

// The point is resolved here once, so all candidates scored afterwards are measured against the
// same position.
bool AIUtilityNodeFacesPoint::Bind(BTNode* node) { return BTParam_EvalPoint(&pointParam, node, &point); }

AIUtility* AIUtilityNodeFacesPoint::Clone() const {
  AIUtilityNodeFacesPoint* copy = CopyBase(*this, new (std::nothrow) AIUtilityNodeFacesPoint());
  if (!copy) return nullptr;
  copy->point = point;
  BTParam_Copy(&copy->pointParam, &pointParam);
  return copy;
}

// The score is the horizontal part of the node's axis projected on the direction to the point.
// With axis (0, 0, 1) and an offset of 3 in x and 4 in z, the length is 5 and the score 4 / 5 =
// 0.8. The axis is not rescaled after its height is dropped, so a tilted node scores lower.
float AIUtilityNodeFacesPoint::Evaluate(BTNode*, const UtilityCandidate& c) {
  Vec3 at{0, 0, 0};
  uint32_t packed = 0;
  if (!EngineEntityService_Get()->Node_GetTransform(c.guid, &at, &packed)) return 0.0f;
  const Vec3 axis = ThirdAxis(packed);
  const float dx = point.x - at.x, dz = point.z - at.z;
  const float length = std::sqrt(dx * dx + dz * dz);
  // Guards the division when the point is straight above or below the node; written as a negation,
  // it also catches NaN.
  if (!(length > 0.0f)) return 0.0f;
  const float s = (axis.x * dx + axis.z * dz) / length;
  // A point beside or behind the node scores 0, never a negative value.
  return s > 0.0f ? s : 0.0f;
}

// ---- 100005, 100007 -----------------------------------------------------------------------

bool AIUtilityGameFlag::LoadFields(ChunkReader* reader, uint32_t version) {
  // Only the squad test depends on the version; 100007 reads its byte whatever the version is.
  if (type == 100005 && version != 0) return true;
  RecordReader in{reader};
  const uint8_t f = in.U8();
  // Any nonzero byte becomes 1, so Save writes back only 0 or 1.
  if (in.ok) flag = f != 0 ? 1 : 0;
  return in.ok;
}

void AIUtilityGameFlag::SaveFields(ChunkWriter* w) { ChunkWriter_WriteU8(w, flag); }

AIUtility* AIUtilityGameFlag::Clone() const {
  AIUtilityGameFlag* copy = CopyBase(*this, new (std::nothrow) AIUtilityGameFlag(type));
  if (copy) copy->flag = flag;
  return copy;
}

float AIUtilityGameFlag::Evaluate(BTNode* node, const UtilityCandidate& c) {
  if (type == 100005) {
    Character* self = NodeCharacter(node);
    SquadRecord* squad = self ? Character_GetSquad(self) : nullptr;
    // Without a squad the answer is -1 for either flag, even when non-members are wanted.
    if (!squad) return -1.0f;
    const bool member = GameEntitiesSquads_Get()->Squad_HasMember(squad, c.guid);
    // The flag picks the wanted answer: with flag 0 a non-member scores 1 and a member -1.
    return member == (flag != 0) ? 1.0f : -1.0f;
  }
  Character* other = CharacterRegistry_Find(c.guid);
  // A candidate that is not a registered character is neutral here, unlike in the squad test,
  // where it counts as a non-member.
  if (!other) return 0.0f;
  const bool dead = other->GetHealth() <= 0.0f;
  return dead == (flag != 0) ? 1.0f : -1.0f;
}

// ---- the factory --------------------------------------------------------------------------

AIUtility* AIUtilityGame_Make(uint32_t type) {
  switch (type) {
    case 0: return new (std::nothrow) AIUtilityGameIsClass();
    case 8: return new (std::nothrow) AIUtilityGameCandidateSource();
    case 100000:
    case 100001:
    case 100004:
    // The shared classes are given the type because their Evaluate branches on it. A new simple
    // type needs a case here and one in AIUtilityGameSimple::Evaluate, whose default scores 0.
    case 100006: return new (std::nothrow) AIUtilityGameSimple(type);
    case 100002: return new (std::nothrow) AIUtilityLinkedToTacticalNode();
    case 100003: return new (std::nothrow) AIUtilityNodeFacesPoint();
    case 100005:
    case 100007: return new (std::nothrow) AIUtilityGameFlag(type);
    // Null stands for a type not made here, but a failed allocation above gives null as well.
    default: return nullptr;
  }
}
