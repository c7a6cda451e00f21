/*
 * Turns the root bone of a world-space pose into a position and rotation for the model. The
 * heading is flattened and its sign settled first, then the rotation is built from it, and last a
 * ray from the root moves the position along the reference axis.
 */
#include "animation/model/ragdoll_placement.h"

#include <cmath>

#include "animation/playback/pose_buffer.h"
#include "animation/services/camera_service.h"
#include "foundation/math/matrix3.h"
#include "physics/geometry/ray_query.h"
#include "physics/world/world_collision.h"

bool RagdollPlacement::Place(const PoseBuffer* pose, Vec3* outPosition, Quat* outRotation) {
  if (!pose || !(pose->header & kPoseWorldSpace) || !pose->bones) return false;
  const BoneTransform& root = pose->bones[0];
  Vec3 position = root.position;
  Vec3 heading;
  Quat_RotateVec3(root.rotation, &heading, Vec3{0, 1, 0});
  heading.y = 0.0f;
  const float len = std::sqrt(Vec3_Dot(heading, heading));
  if (len > 0.0f) heading = Vec3_Scale(heading, 1.0f / len);
  if (flipHeading) heading = Vec3_Scale(heading, -1.0f);
  if (faceUp) {
    Vec3 x;
    Quat_RotateVec3(root.rotation, &x, Vec3{1, 0, 0});
    // The two flips multiply: with both flags set and the root's x axis pointing up, the heading
    // ends as it began.
    if (x.y > 0.0f) heading = Vec3_Scale(heading, -1.0f);
  }
  const Vec3 axis = kRagdollReferenceAxis;
  Matrix3 frame;
  // Forward is (0, -1, 0) and the heading takes the up role; they are perpendicular because
  // heading.y was cleared.
  Matrix3_FromForwardUp(&frame, Vec3_Scale(axis, -1.0f), heading);
  Quat q;
  Matrix3_ToQuat(&q, frame);
  RayQuery ray{};
  ray.origin = position;
  ray.direction = axis;
  ray.maxDistance = probeDistance;
  ray.includeMask = -1;
  RayHit hit;
  RayHit_Reset(&hit, ray);
  const bool level = WorldCollision_RayCast(ray, &hit);
  // Kept apart from the level result so that a level hit does not skip this cast; both work on the
  // same hit record.
  const bool scenery = SceneService_Get()->InstancesRayCast(ray, &hit);
  if (level || scenery) position = Vec3_Add(position, Vec3_Scale(axis, hit.distance));
  if (outPosition) *outPosition = position;
  if (outRotation) *outRotation = q;
  return true;
}
