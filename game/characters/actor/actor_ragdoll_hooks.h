// The hand-over of a body to its ragdoll (the body's StartRagdoll): the
// running move ends and the ragdoll takes the impulse at the point. True
// when the body is (now) a ragdoll.
#pragma once

struct Actor;
struct Vec3;

bool Actor_StartRagdoll(Actor* actor, const Vec3& impulse, const Vec3& point);
