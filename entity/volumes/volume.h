// Compound volumes: regions of space made of oriented boxes, spheres and
// vertical cylinders, with an optional packed box tree over the shapes.
// Triggers, spawners, containers and sound zones keep them in their data,
// ask whether points and boxes lie inside, move them with their owner and
// save them.
//
//   Volume* v = new Volume;
//   if (!Volume_Load(v, reader)) ...          // what was read before stays
//   if (Volume_ContainsPoint(v, p)) ...
//   float d = Volume_SignedDistance(v, p);    // negative inside
//   Volume_Destroy(v);
//
// A volume is queried on the main thread; queries keep their state on the
// caller's stack.
#pragma once
#include <cstdint>

#include "foundation/math/aabb.h"
#include "foundation/math/quat.h"
#include "foundation/spatial/packed_aabb_tree.h"

class ChunkReader;
using ChunkWriter = ChunkReader;

enum VolumeShapeType : uint32_t {
  kVolumeShapeBox = 1,
  kVolumeShapeSphere = 2,
  kVolumeShapeCylinder = 3,
};

// One primitive of a volume. The rotation turns the shape about its own
// reference point: the box centre, the sphere centre or the cylinder's top
// centre.
class VolumeShape {
 public:
  virtual ~VolumeShape();
  virtual uint32_t GetShapeType() const = 0;
  virtual bool ContainsPoint(const Vec3& point) const = 0;
  virtual bool IntersectsAabb(const Aabb& box) const = 0;
  virtual bool IntersectsOrientedBox(const OrientedBox& box) const = 0;
  // True when the shape lies within *distance of the point; *distance then
  // becomes the smaller of itself and the distance to the shape (0 inside).
  virtual bool ClosestWithin(const Vec3& point, float* distance) const = 0;
  virtual Quat GetRotation() const { return rotation; }
  // Moves the shape so that its reference point is `point`.
  virtual void SetCentre(const Vec3& point);
  virtual void Translate(const Vec3& offset);
  // Turns the rotation and the reference point about the pivot.
  virtual void RotateAbout(const Vec3& pivot, const Matrix3& m);
  // Rotates the reference point and the rotation by q (unless w is 1), then
  // adds the offset.
  virtual void Transform(const Quat& q, const Vec3& offset);
  virtual VolumeShape* Clone() const = 0;
  virtual void Shrink(float amount) = 0;
  virtual float DistanceToSurface(const Vec3& point) const = 0;
  // The first hit along origin + t * direction (t >= 0): distance t, the hit
  // point, inside = 1 when the origin lies inside (t = 0), the surface normal.
  virtual bool RayCast(const Vec3& origin, const Vec3& direction, float* distance, Vec3* point, uint8_t* inside,
                       Vec3* normal) const = 0;
  // World bounds, the rotation included.
  virtual void GetBounds(Aabb* out) const = 0;
  // Record version 0 and the shape's fields; false when the stream failed.
  // Another version reads nothing more (true, defaults kept).
  virtual bool Load(ChunkReader* stream) = 0;
  virtual void Save(ChunkWriter* stream) const = 0;

  Quat rotation = Quat{0.0f, 0.0f, 0.0f, 1.0f};

 protected:
  virtual Vec3 Reference() const = 0;
  virtual void SetReference(const Vec3& point) = 0;
  bool IsRotated() const { return rotation.w != 1.0f; }
  // The point in the shape's own frame (turned back about the reference).
  Vec3 ToLocal(const Vec3& point) const;
  Vec3 FromLocal(const Vec3& local) const;
};

class VolumeBox : public VolumeShape {
 public:
  uint32_t GetShapeType() const override { return kVolumeShapeBox; }
  bool ContainsPoint(const Vec3& point) const override;
  bool IntersectsAabb(const Aabb& box) const override;
  bool IntersectsOrientedBox(const OrientedBox& box) const override;
  bool ClosestWithin(const Vec3& point, float* distance) const override;
  VolumeShape* Clone() const override { return new VolumeBox(*this); }
  void Shrink(float amount) override;
  float DistanceToSurface(const Vec3& point) const override;
  bool RayCast(const Vec3& origin, const Vec3& direction, float* distance, Vec3* point, uint8_t* inside,
               Vec3* normal) const override;
  void GetBounds(Aabb* out) const override;
  bool Load(ChunkReader* stream) override;
  void Save(ChunkWriter* stream) const override;
  virtual Aabb GetBox() const { return box; }
  virtual void SetBox(const Aabb& b) { box = b; }

  Aabb box = Aabb{-1.5f, 1.5f, -1.5f, 1.5f, -1.5f, 1.5f};

 protected:
  Vec3 Reference() const override { return Aabb_Centre(box); }
  void SetReference(const Vec3& point) override;
};

class VolumeSphere : public VolumeShape {
 public:
  uint32_t GetShapeType() const override { return kVolumeShapeSphere; }
  bool ContainsPoint(const Vec3& point) const override;
  bool IntersectsAabb(const Aabb& box) const override;
  bool IntersectsOrientedBox(const OrientedBox& box) const override;
  bool ClosestWithin(const Vec3& point, float* distance) const override;
  VolumeShape* Clone() const override { return new VolumeSphere(*this); }
  void Shrink(float amount) override;
  float DistanceToSurface(const Vec3& point) const override;
  bool RayCast(const Vec3& origin, const Vec3& direction, float* distance, Vec3* point, uint8_t* inside,
               Vec3* normal) const override;
  void GetBounds(Aabb* out) const override;
  bool Load(ChunkReader* stream) override;
  void Save(ChunkWriter* stream) const override;

  Vec3 centre{0.0f, 0.0f, 0.0f};
  float radius = 1.0f;

 protected:
  Vec3 Reference() const override { return centre; }
  void SetReference(const Vec3& point) override { centre = point; }
};

// A cylinder hanging down from its top centre along the rotated y axis.
class VolumeCylinder : public VolumeShape {
 public:
  uint32_t GetShapeType() const override { return kVolumeShapeCylinder; }
  bool ContainsPoint(const Vec3& point) const override;
  bool IntersectsAabb(const Aabb& box) const override;
  bool IntersectsOrientedBox(const OrientedBox& box) const override;
  bool ClosestWithin(const Vec3& point, float* distance) const override;
  VolumeShape* Clone() const override { return new VolumeCylinder(*this); }
  void Shrink(float amount) override;
  float DistanceToSurface(const Vec3& point) const override;
  bool RayCast(const Vec3& origin, const Vec3& direction, float* distance, Vec3* point, uint8_t* inside,
               Vec3* normal) const override;
  void GetBounds(Aabb* out) const override;
  bool Load(ChunkReader* stream) override;
  void Save(ChunkWriter* stream) const override;

  Vec3 top{0.0f, 0.0f, 0.0f};
  float radius = 1.0f;
  float height = 1.0f;

 protected:
  Vec3 Reference() const override { return top; }
  void SetReference(const Vec3& point) override { top = point; }
};

// The vector from the point to the nearest point of the box shape (zero
// inside), in world orientation.
void OrientedBox_OffsetToBox(const VolumeBox& box, const Vec3& point, Vec3* offset);

class Volume {
 public:
  Volume() = default;
  ~Volume();
  Volume(const Volume&) = delete;
  Volume& operator=(const Volume&) = delete;

  VolumeShape** shapes = nullptr;  // owned; a slot may be null
  uint32_t shapeCount = 0;
  PackedAabbTree tree;             // nodes owned while hasTree
  bool hasTree = false;
};

bool Volume_ContainsPoint(const Volume* v, const Vec3& point);
bool Volume_IntersectsBox(const Volume* v, const Aabb& box);
bool Volume_IntersectsOrientedBox(const Volume* v, const OrientedBox& box);
// Minus the largest surface distance among the shapes holding the point, or
// the smallest surface distance of all shapes; 1e30 without shapes.
float Volume_SignedDistance(const Volume* v, const Vec3& point);
void Volume_GetBounds(const Volume* v, Aabb* out);
void Volume_Translate(Volume* v, const Vec3& offset);
// Turns every shape about the origin.
void Volume_Rotate(Volume* v, const Matrix3& m);
// n empty slots; only while the volume has none.
void Volume_Reserve(Volume* v, uint32_t n);
// Takes the shape into the first empty slot, else one more slot.
void Volume_AddShape(Volume* v, VolumeShape* shape);
// Drops the own shapes and clones the other's (no tree).
void Volume_CopyFrom(Volume* v, const Volume* other);
void Volume_Clear(Volume* v);
void Volume_Destroy(Volume* v);

// Record: u32 version (0 or 1), version 1 a flags word (bit 0: a tree
// follows), u32 shape count, per shape its u32 type (0 empty) and record,
// then the tree in the packed stream form. The old content is dropped
// first. Read inside a chunk body (ChunkReader_EnterBody for a bare
// buffer), which bounds the counts. False for another version, a shape type above 3 (the shapes read
// so far stay) or data that ends early. A tree whose leaves are not the
// shapes one to one is dropped (reported): the volume answers the same.
bool Volume_Load(Volume* v, ChunkReader* stream);
bool Volume_Save(const Volume* v, ChunkWriter* stream);
// The old layout: count records of the box (six f32) and its rotation
// (four f32), each an oriented box. False when they do not fit the data.
bool Volume_LoadLegacyBoxes(Volume* v, ChunkReader* stream, uint32_t count);

// Installs the volume reader behind the level data's sound zones and
// emitters.
void Volumes_InstallService();
