/*
 * Turns the packed orientations, message payloads and bare animation ids of the GS2 steps into
 * what those steps work with. The functions keep no state; GS2Step_PayloadHolds has to answer true
 * before a payload word or byte is read.
 */
#include "ai/behaviour/locomotion/bt_gs2_step_common.h"

#include <cmath>

#include "ai/behaviour/core/bt_instance.h"
#include "ai/behaviour/core/bt_messages.h"
#include "app/console.h"
#include "foundation/math/quat.h"
#include "network/base/net_message.h"

void GS2Step_PutOnGround(Vec3* point, const Quat& frame) {
  const Vec3 axis = Quat_Rotated(frame, Vec3{0.0f, 1.0f, 0.0f});
  float d = 0.0f;
  Vec3 n{0.0f, 0.0f, 0.0f};
  // The probe's distance counts from the point although its ray starts one unit above: a hit 3
  // units along the ray gives d = 2, one at 0.5 gives -0.5 and lifts the point.
  if (GroundProbe(*point, axis, &d, &n)) *point = Vec3_Add(*point, Vec3_Scale(axis, d));
}

Matrix3 GS2Step_Rotation(uint32_t packed) {
  Quat q;
  Quat_Decompress32(packed, &q);
  Matrix3 m;
  Quat_ToMatrix3(q, &m);
  return m;
}

Vec3 GS2Step_TurnAboutY(const Vec3& v, float angle) {
  Quat turn;
  Quat_FromAxisAngle(&turn, Vec3{0.0f, 1.0f, 0.0f}, angle);
  return Quat_Rotated(turn, v);
}

void GS2Step_PlayLooped(BTInstance* instance, uint32_t animationId) {
  BTInstance_PlayAnimation(instance, animationId, true, Vec3{kBTNoPoint, kBTNoPoint, kBTNoPoint},
                           Matrix3_Identity());
}

bool GS2Step_PayloadHolds(const NetMessage* m, uint32_t bytes, const char* what) {
  if (m->payload && m->payloadLength >= bytes) return true;
  Console_PrintfNarrow("Message %u for the %s dropped: %u payload bytes, %u needed", uint32_t(m->type), what,
                       uint32_t(m->payloadLength), bytes);
  return false;
}

uint32_t GS2Step_PayloadWord(const NetMessage* m) { return BTMessage_Word(m, 0); }
uint8_t GS2Step_PayloadByte(const NetMessage* m) { return BTMessage_Byte(m, 0); }
