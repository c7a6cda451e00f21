/*
 * Moves the volume's shapes by the difference between the object's current pose and the last pose
 * the caller keeps, then stores the new one. That stored pose must match the shapes' placement
 * beforehand, or the first call shifts them by the whole gap.
 */
#include "entity/engine_classes/core/volume_follow.h"

#include "entity/objects/physical/physical_object.h"
#include "entity/volumes/volume.h"

bool EngineClass_FollowObject(Volume* volume, EntityGuid objectGuid, bool withRotation, Vec3* lastPosition,
                              Quat* lastRotation) {
  PhysicalObject* o = objectGuid != kEntityGuidNone ? PhysicalObject_FindByGuid(objectGuid) : nullptr;
  if (!o) return false;
  const Vec3 position = PhysicalObject_GetPosition(o);
  if (withRotation) {
    Quat rotation;
    Matrix3_ToQuat(&rotation, PhysicalObject_GetOrientation(o));
    const Quat& old = *lastRotation;
    const bool same = rotation.x == old.x && rotation.y == old.y && rotation.z == old.z && rotation.w == old.w &&
                      position.x == lastPosition->x && position.y == lastPosition->y &&
                      position.z == lastPosition->z;
    if (!same) {
      const Quat delta = Quat_Product(rotation, Quat_Conjugate(old));
      // The offset makes the turn pivot on the object: from x 10 to x 12 with a half turn about z
      // it is 12 - (-10) = 22, so a point at x 11 goes to -11 + 22 = 11.
      const Vec3 offset = Vec3_Sub(position, Quat_Rotated(delta, *lastPosition));
      for (uint32_t i = 0; i < volume->shapeCount; ++i)
        if (volume->shapes[i]) volume->shapes[i]->Transform(delta, offset);
      *lastPosition = position;
      *lastRotation = rotation;
    }
  } else if (position.x != lastPosition->x || position.y != lastPosition->y || position.z != lastPosition->z) {
    Volume_Translate(volume, Vec3_Sub(position, *lastPosition));
    *lastPosition = position;
  }
  return true;
}
