// What a body touched in the current frame: the touched-body list and the
// touch points of static triangles (records from the frame's touch pools),
// the touch and support flags, and the world touch that reports one impact
// event per frame.
//
//   PhysicsBody_NoteTouch(body, other);             // both directions by the caller
//   PhysicsBody_NoteSupport(body, normal);          // supported against gravity?
//   PhysicsBody_ReportWorldTouch(body, key, n, p);  // a static triangle's face
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

struct PhysicsBody;

// cos 45 degrees: a normal opposing gravity by more than this supports.
constexpr float kBodySupportCosine = 0.70710677f;
// A body with this flag (and not static) keeps the list of bodies it touched.
constexpr uint32_t kBodyKeepTouchedList = 0x8000;

void PhysicsBody_NoteTouch(PhysicsBody* body, const PhysicsBody* other);
void PhysicsBody_NoteSupport(PhysicsBody* body, Vec4 normal);
void PhysicsBody_ReportWorldTouch(PhysicsBody* body, uint32_t triangleKey, Vec4 normal, Vec4 point);
