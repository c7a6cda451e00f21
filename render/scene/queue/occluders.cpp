/*
 * Turns a posed skeleton of 77 or 78 bones into 14 ellipsoids and one sphere, appended to a single
 * shared list of fixed capacity. Occluders_AddSkeletonShapes picks the bone table and hands its
 * rows to the ellipsoid and sphere functions. Shapes gather over several skeletons until
 * Occluders_Reset sets the count to zero.
 */
#include "render/scene/queue/occluders.h"

namespace {

OccluderList g_list;

// One ellipsoid between two bones. The flag tells whether the length runs along the from bone's
// first axis or its third.
struct EllipsoidRow {
  uint8_t from, to;
  float radius;
  bool longAxisFirst;
};

// 78 bones; the two rows ending at bone 62 and 63 end at 60 and 61 when
// bone 62 is the marked one.
const EllipsoidRow k78[] = {
    {1, 3, 0.2f, true},    {3, 9, 0.2f, true},    {6, 7, 0.06f, true},   {7, 8, 0.06f, true},
    {8, 45, 0.03f, true},  {12, 13, 0.06f, true}, {13, 14, 0.06f, true}, {14, 56, 0.03f, true},
    {15, 16, 0.1f, true},  {16, 17, 0.1f, true},  {17, 62, 0.06f, false}, {18, 19, 0.1f, true},
    {19, 20, 0.1f, true},  {20, 63, 0.06f, false},
};
const EllipsoidRow k77[] = {
    {1, 3, 0.2f, true},    {3, 10, 0.2f, true},   {6, 7, 0.06f, true},   {7, 8, 0.06f, true},
    {8, 32, 0.03f, true},  {13, 14, 0.06f, true}, {14, 15, 0.06f, true}, {15, 42, 0.03f, true},
    {22, 23, 0.1f, true},  {23, 24, 0.1f, true},  {24, 48, 0.06f, false}, {25, 26, 0.1f, true},
    {26, 27, 0.1f, true},  {27, 49, 0.06f, false},
};

void Append(const Vec3& centre, const Vec3 axes[3], const float semi[3]) {
  // A full list drops further shapes silently.
  if (g_list.count >= kOccluderCapacity) return;
  OccluderShape& s = g_list.shapes[g_list.count++];
  s.centre[0] = centre.x;
  s.centre[1] = centre.y;
  s.centre[2] = centre.z;
  float largest = 0.0f;
  for (uint32_t k = 0; k < 3; ++k) {
    // Dividing by the half-length makes an offset's dot product with the axis 1 at the surface.
    // The three axes are stored as columns.
    const Vec3 a = Vec3_Scale(axes[k], 1.0f / semi[k]);
    s.scaledAxes[k] = a.x;
    s.scaledAxes[3 + k] = a.y;
    s.scaledAxes[6 + k] = a.z;
    largest = semi[k] > largest ? semi[k] : largest;
  }
  s.reach = 16.0f * largest;
}

}  // namespace

OccluderList* Occluders_Get() { return &g_list; }
void Occluders_Reset() { g_list.count = 0; }

void Occluders_AddBoneEllipsoid(uint32_t fromBone, uint32_t toBone, const OccluderPose& pose, float radius,
                                bool longAxisFirst) {
  if (fromBone >= pose.boneCount || toBone >= pose.boneCount) return;
  const OccluderBone& a = pose.bones[fromBone];
  const OccluderBone& b = pose.bones[toBone];
  const Vec3 centre = Vec3_Scale(Vec3_Add(a.position, b.position), 0.5f);
  // Both sizes shrink to 0.6: bones 0.5 apart with radius 0.1 give half-lengths 0.15 and 0.06.
  const float h = 0.6f * (0.5f * Vec3_Length(Vec3_Sub(b.position, a.position)));
  const float r = 0.6f * radius;
  const float semi[3] = {longAxisFirst ? h : r, r, longAxisFirst ? r : h};
  Append(centre, a.axes, semi);
}

void Occluders_AddBoneSphere(uint32_t bone, const OccluderPose& pose) {
  if (bone >= pose.boneCount || g_list.count >= kOccluderCapacity) return;
  const OccluderBone& b = pose.bones[bone];
  OccluderShape& s = g_list.shapes[g_list.count++];
  // The centre sits 0.12 along the bone's first axis, away from the joint.
  const Vec3 c = Vec3_Add(b.position, Vec3_Scale(b.axes[0], 0.12f));
  s.centre[0] = c.x;
  s.centre[1] = c.y;
  s.centre[2] = c.z;
  for (uint32_t k = 0; k < 3; ++k) {
    // The factor is 1 / 0.06, and the reach below is 16 * 0.06, the rule Append uses.
    const Vec3 a = Vec3_Scale(b.axes[k], 16.666666f);
    s.scaledAxes[k] = a.x;
    s.scaledAxes[3 + k] = a.y;
    s.scaledAxes[6 + k] = a.z;
  }
  s.reach = 0.96000004f;
}

void Occluders_AddSkeletonShapes(const OccluderPose& pose) {
  const EllipsoidRow* rows = nullptr;
  uint32_t sphereBone = 0;
  uint32_t limbShift = 0;
  if (pose.boneCount == 78) {
    rows = k78;
    sphereBone = 10;
    limbShift = pose.bone62Hash == kOccluderBoneHash62 ? 2 : 0;
  } else if (pose.boneCount == 77) {
    rows = k77;
    sphereBone = 11;
  } else {
    return;
  }
  for (uint32_t i = 0; i < 14; ++i) {
    const EllipsoidRow& row = rows[i];
    // With the marked bone, 62 becomes 60 and 63 becomes 61; the 77-bone table is used as it
    // stands.
    const uint32_t to = (rows == k78 && (row.to == 62 || row.to == 63)) ? row.to - limbShift : row.to;
    Occluders_AddBoneEllipsoid(row.from, to, pose, row.radius, row.longAxisFirst);
  }
  Occluders_AddBoneSphere(sphereBone, pose);
}
