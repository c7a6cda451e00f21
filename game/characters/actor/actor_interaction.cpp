// The player body's interaction search: walk-over pickups, weapon crates
// and corpses in front of it, and the pickup announcement 32880.
#include "game/characters/actor/actor_interaction.h"

#include <cstring>

#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "network/base/net_message.h"

namespace {
OrientedBox InteractionBox(const Vec3& half, const Vec3& centre, const Matrix3& m) {
  OrientedBox b{};
  b.halfExtents = Vec4{half.x, half.y, half.z, 0.0f};
  b.centre = Vec4{centre.x, centre.y, centre.z, 0.0f};
  for (int i = 0; i < 3; ++i) {
    const Vec3 c = Matrix3_Column(m, i);
    b.axes[i] = Vec4{c.x, c.y, c.z, 0.0f};
  }
  return b;
}
}  // namespace

void Interaction_BuildBoxes(const Vec3& p, const Matrix3& m, OrientedBox* a, OrientedBox* b) {
  const Vec3 c0 = Matrix3_Column(m, 0), c1 = Matrix3_Column(m, 1), c2 = Matrix3_Column(m, 2);
  const Vec3 base = Vec3_Add(p, Vec3_Sub(Vec3_Scale(c0, 0.1f), Vec3_Scale(c1, 0.55f)));
  *a = InteractionBox(Vec3{0.55f, 0.65f, 0.6f}, Vec3_Add(base, Vec3_Scale(c2, 0.6f)), m);
  *b = InteractionBox(Vec3{0.35f, 0.65f, 0.35f}, Vec3_Add(base, Vec3_Scale(c2, 0.35f)), m);
}

void Actor_SendPickupMessage(Actor* a, uint32_t pickupId) {
  uint8_t payload[8] = {};
  std::memcpy(payload, &pickupId, 4);
  payload[4] = a->carriesFlag;
  NetMessage* m = NetMessage_Alloc(kPickupTakenType, sizeof payload, a->classId, payload);
  if (!m) return;
  m->destination = kNetDestLocalObject;
  m->target = a->guid;
  m->flags |= kNetMessageReliable;
  m->time = GameClock_Time();
  NetMessage_Route(m, true, true);
}
