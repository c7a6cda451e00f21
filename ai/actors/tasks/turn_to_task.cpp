// The soldier's turn-to (see the header).
#include "ai/actors/tasks/turn_to_task.h"

#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/actors/tasks/shoot_task.h"
#include "foundation/math/matrix3.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "game/characters/character/character.h"

namespace {

float HorizontalDistanceSq(const Vec3& a, const Vec3& b) {
  const float dx = b.x - a.x, dz = b.z - a.z;
  return dx * dx + dz * dz;
}

// The point 2 m beyond the target, seen horizontally from the reference;
// false when the two stand on one vertical line.
bool Beyond(const Vec3& reference, const Vec3& target, Vec3* out) {
  Vec3 v{target.x - reference.x, 0.0f, target.z - reference.z};
  // Less than 1 mm apart horizontally (1e-6 is squared) there is no usable direction, so this test
  // must come before the normalize. The output is then left untouched.
  if (Vec3_LengthSq(v) < 1e-6f) return false;
  Vec3_Normalize(&v);
  *out = Vec3{target.x + 2.0f * v.x, target.y, target.z + 2.0f * v.z};
  return true;
}

}  // namespace

Vec3 BTGameTurnToNode::ReferencePoint() {
  AIActorBrain* brain = static_cast<AIActorBrain*>(instance);
  Vec3 reference = instance->GetActorPosition(kBTEyesBone);
  Character* c = brain->character;
  Vec3 muzzle{0, 0, 0};
  Matrix3 rotation = Matrix3_Identity();
  // The eyes stay the reference when any of these tests fails, so a raised weapon without a muzzle
  // transform still gives a point.
  if (c && (c->stateFlags & kCharStateWeaponRaised) && brain->MuzzleTransform(false, &muzzle, &rotation)) {
    const Vec3 axis = Matrix3_Column(rotation, 2);
    reference = Vec3{muzzle.x - axis.x, muzzle.y, muzzle.z - axis.z};
  }
  return reference;
}

// Near is under 0.5 m, 0.25 squared: with the reference at the origin, a target at x 0.3 gives
// 0.09 and becomes x 2.3. The substitute is then kept until the target itself moves, so the
// soldier's own movement while turning does not shift the point.
bool BTGameTurnToNode::AdjustTarget(const Vec3& reference, Vec3* target) {
  const Vec3 t = *target;
  if (adjusted) {
    // Compared with the target last acted on, not the previous step's, so slow drift adds up until
    // it reaches 1 mm.
    if (Vec3_DistanceSq(t, lastTarget) >= 1e-6f) {
      lastTarget = t;
      if (HorizontalDistanceSq(reference, t) >= 0.25f) {
        adjusted = 0;
        lastTarget = substitute = Vec3{0, 0, 0};
        return true;
      }
      if (!Beyond(reference, t, &substitute)) return false;
    }
  } else {
    if (HorizontalDistanceSq(reference, t) >= 0.25f) return true;
    lastTarget = t;
    if (!Beyond(reference, t, &substitute)) return false;
    // Set only once Beyond has filled the substitute, because the branch above can hand it out
    // without recomputing it.
    adjusted = 1;
  }
  *target = substitute;
  return true;
}

bool BTGameTurnToNode::TurnStep() {
  Vec3 point{0, 0, 0};
  float tolerance = 0.0f;
  bool finish = false;
  if (!GetTarget(&point) || !GetTolerance(&tolerance) || !GetFinish(&finish)) return false;
  if (!AdjustTarget(ReferencePoint(), &point)) return false;
  Turn(point, tolerance, finish);
  return true;
}

bool BTGameTurnToNode::Start() {
  BeginStart();
  instance->PushActorMode(1);
  adjusted = 0;
  lastTarget = substitute = Vec3{0, 0, 0};
  return TurnStep();
}

void BTGameTurnToNode::Update(float) {
  if (TurnStep()) return;
  flags |= kBTNodeFailed;
  SetDone(true);
}

void BTGameTurnToNode::Stop() {
  instance->PopActorMode();
  flags &= ~kBTNodeActive;
}

bool BTGameTurnToNode::Load(ChunkReader* reader) {
  // Only peeked, so the engine's Load still finds its own first word.
  if (reader->PeekU32() < kGameTurnToVersion) return BTTurnToNode::Load(reader);
  RecordReader in{reader};
  if (in.U32() != kGameTurnToVersion) return in.ok;
  if (!BTTurnToNode::Load(reader)) return false;
  const uint8_t a = in.U8();
  const Vec3 last = in.V3();
  const Vec3 sub = in.V3();
  // The values wait in locals, so a short record leaves these three fields unchanged, though the
  // engine part is already loaded.
  if (!in.ok) return false;
  adjusted = a;
  lastTarget = last;
  substitute = sub;
  return true;
}

void BTGameTurnToNode::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kGameTurnToVersion);
  BTTurnToNode::Save(w);
  ChunkWriter_WriteU8(w, adjusted);
  ChunkWriter_WriteVec3(w, &lastTarget.x);
  ChunkWriter_WriteVec3(w, &substitute.x);
}
