/*
 * Loads volumes from hand-built records and checks the answers they give about points, boxes, rays
 * and distances. Records are turned into bytes by the chunk writer and read back as a chunk body,
 * so the writer and the loader are tested against the same layout. Simple shapes are checked first
 * by hand-worked numbers, then whole volumes made of several shapes. A volume with a search tree
 * is compared with the same shapes without one, since the tree may change speed but not answers.
 * Later tests feed cut or impossible records and go through the installed service that the level
 * data uses.
 */
#include "entity/volumes/volume.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "foundation/streams/memory_stream.h"
#include "resources/services/audio_service.h"
#include "tools/chunk_builder.h"
#include "tools/volume_writer.h"

// Reads a volume record from bytes as a chunk body.
static bool VolumeTest_Load(Volume* v, const std::vector<uint8_t>& bytes) {
  // Entering the body comes before the load because it gives the loader the byte limit that counts
  // are checked against. Without it Volume_Load refuses the stream, as the bare stream further
  // down shows.
  MemReadStream s(bytes.data(), uint32_t(bytes.size()));
  ChunkReader_EnterBody(&s, uint32_t(bytes.size()));
  return Volume_Load(v, &s);
}

static std::vector<uint8_t> VolumeTest_Bytes(const VolumeRecord& r) {
  ChunkBuilder b;
  VolumeWriter_Write(b, r);
  return b.Take();
}

// The fields follow the type: 1 is a box as min and max per axis, 2 a sphere as centre and radius,
// 3 a cylinder as top centre, radius and height. Type 0 stands for an empty slot. The rotation is
// stored x, y, z, w, and defaults to no turn.
static VolumeShapeRecord VolumeTest_Shape(uint32_t type, std::vector<float> fields, Quat q = Quat{0, 0, 0, 1}) {
  VolumeShapeRecord s;
  s.type = type;
  s.fields = fields;
  s.rotation[0] = q.x;
  s.rotation[1] = q.y;
  s.rotation[2] = q.z;
  s.rotation[3] = q.w;
  return s;
}

// A unit quaternion holds the half angle, so a 45 degree turn is stored as the sine and cosine of
// 22.5 degrees.
static Quat VolumeTest_AboutY(float radians) { return Quat{0, std::sin(radians / 2), 0, std::cos(radians / 2)}; }

TEST(Volume, EmptyVolumeAnswersNothing) {
  Volume v;
  EXPECT_FALSE(Volume_ContainsPoint(&v, Vec3{0, 0, 0}));
  EXPECT_FALSE(Volume_IntersectsBox(&v, Aabb{-1, 1, -1, 1, -1, 1}));
  // With no shape to measure, the distance keeps its huge starting value. The bounds likewise stay
  // inverted, min 1e30 and max -1e30, which leaves another box unchanged when the two are merged.
  EXPECT_EQ(Volume_SignedDistance(&v, Vec3{0, 0, 0}), 1e30f);
  Aabb b;
  Volume_GetBounds(&v, &b);
  EXPECT_EQ(b.minX, 1e30f);
  EXPECT_EQ(b.maxY, -1e30f);
}

TEST(Volume, ShapeDefaultsAndBoundaries) {
  // The default shapes carry the numbers used throughout: the box reaches 1.5 from the origin on
  // each axis, the sphere has radius 1 about the origin, and the cylinder has radius 1 and runs
  // from y = 0 down to y = -1.
  VolumeBox box;
  VolumeSphere sphere;
  VolumeCylinder cyl;
  // Turned by 45 degrees, the cross-section becomes the diamond |x| + |z| <= 1.414. So (1.3, 0, 0)
  // is inside and (0.9, 0, 0.9), with sum 1.8, is outside; the unturned box would give the
  // opposite answer to both.
  VolumeBox turned;
  turned.box = Aabb{-1, 1, -1, 1, -1, 1};
  turned.rotation = VolumeTest_AboutY(0.78539816f);  // 45 degrees: corners reach sqrt 2 on x and z
  struct Case {
    const VolumeShape* shape;
    Vec3 p;
    bool inside;
  } cases[] = {
      {&box, Vec3{1.5f, 0, 0}, true},  // on a face: inside
      {&box, Vec3{1.5f, 1.5f, -1.5f}, true},
      {&box, Vec3{1.51f, 0, 0}, false},
      {&sphere, Vec3{1, 0, 0}, false},  // on the surface: outside
      {&sphere, Vec3{0.99f, 0, 0}, true},
      {&cyl, Vec3{0, -0.5f, 0}, true},  // hangs down from the top centre
      {&cyl, Vec3{0, 0.5f, 0}, false},
      {&cyl, Vec3{0, -1.0f, 0}, true},  // the bottom cap is inside
      {&cyl, Vec3{1.0f, -0.5f, 0}, false},  // on the side: outside
      {&cyl, Vec3{0.99f, -0.5f, 0}, true},
      {&turned, Vec3{1.3f, 0, 0}, true},
      {&turned, Vec3{0.9f, 0, 0.9f}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.shape->ContainsPoint(c.p), c.inside) << c.shape->GetShapeType() << " " << c.p.x << "," << c.p.y;
  Aabb b;
  // The bounds enclose the turned corners, not the stored box, which would give 1.
  turned.GetBounds(&b);
  EXPECT_NEAR(b.maxX, 1.41421f, 1e-4f);
  cyl.GetBounds(&b);
  EXPECT_EQ(b.minY, -1.0f);
  EXPECT_EQ(b.maxY, 0.0f);
}

TEST(Volume, DistancesAndShrink) {
  VolumeBox box;
  // DistanceToSurface has no sign: the centre and a point 3 along x are both 1.5 from a face. The
  // sign comes in at the volume level below.
  EXPECT_FLOAT_EQ(box.DistanceToSurface(Vec3{0, 0, 0}), 1.5f);
  EXPECT_FLOAT_EQ(box.DistanceToSurface(Vec3{3, 0, 0}), 1.5f);
  VolumeSphere sphere;
  EXPECT_FLOAT_EQ(sphere.DistanceToSurface(Vec3{0.25f, 0, 0}), 0.75f);
  VolumeCylinder cyl;
  EXPECT_FLOAT_EQ(cyl.DistanceToSurface(Vec3{0, -0.2f, 0}), 0.2f);  // nearer the top cap
  EXPECT_FLOAT_EQ(cyl.DistanceToSurface(Vec3{0.9f, -0.5f, 0}), 0.1f);  // the side
  // The float is a limit going in and the result coming out. From x = 3 the unit sphere is 2 away,
  // below 10, so 2 replaces it. The box is 1.5 away, above the limit of 1, so the call fails and
  // the limit stays as it was.
  float d = 10.0f;
  EXPECT_TRUE(sphere.ClosestWithin(Vec3{3, 0, 0}, &d));
  EXPECT_FLOAT_EQ(d, 2.0f);
  d = 1.0f;
  EXPECT_FALSE(box.ClosestWithin(Vec3{3, 0, 0}, &d));
  EXPECT_EQ(d, 1.0f);

  Volume v;
  Volume_AddShape(&v, new VolumeBox);
  // Negative means inside. From the centre the nearest face is 1.5 away, giving -1.5, while y = 2
  // lies 0.5 above the top face.
  EXPECT_FLOAT_EQ(Volume_SignedDistance(&v, Vec3{0, 0, 0}), -1.5f);
  EXPECT_FLOAT_EQ(Volume_SignedDistance(&v, Vec3{0, 2, 0}), 0.5f);

  VolumeBox thin;
  thin.box = Aabb{0, 1, 0, 4, 0, 4};
  // Shrinking moves both faces of an axis inward by the amount. On y, 0..4 becomes 1..3. On x,
  // 0..1 would cross over to 1..0, so both faces collapse to one value and the box doesn't become
  // inverted.
  thin.Shrink(1.0f);
  EXPECT_EQ(thin.box.minX, thin.box.maxX);
  EXPECT_EQ(thin.box.minY, 1.0f);
  EXPECT_EQ(thin.box.maxY, 3.0f);
  // A radius of 1 less 5 stops at 0 and doesn't go negative.
  sphere.Shrink(5.0f);
  EXPECT_EQ(sphere.radius, 0.0f);
  // The height loses 0.25 and the top drops by half of that, so the cylinder keeps its middle:
  // -0.125 - 0.75 / 2 is still -0.5.
  cyl.Shrink(0.25f);
  EXPECT_FLOAT_EQ(cyl.top.y, -0.125f);
  EXPECT_FLOAT_EQ(cyl.radius, 0.5f);
  EXPECT_FLOAT_EQ(cyl.height, 0.75f);
}

TEST(Volume, OverlapTests) {
  VolumeBox turned;
  turned.box = Aabb{-1, 1, -1, 1, -1, 1};
  turned.rotation = VolumeTest_AboutY(0.78539816f);
  VolumeSphere sphere;
  VolumeCylinder cyl;
  OrientedBox far{};
  far.halfExtents = Vec4{0.5f, 0.5f, 0.5f, 0};
  far.centre = Vec4{5, 0, 0, 0};
  far.axes[0] = Vec4{1, 0, 0, 0};
  far.axes[1] = Vec4{0, 1, 0, 0};
  far.axes[2] = Vec4{0, 0, 1, 0};
  // Both oriented boxes are unturned cubes of side 1 and differ only in centre: the far one covers
  // x 4.5..5.5, the near one 1.3..2.3.
  OrientedBox near = far;
  near.centre = Vec4{1.8f, 0, 0, 0};
  // For the turned box, the nearest corner (1.1, 0.9) sums to 2.0 and misses the 1.414 diamond.
  // For the sphere, (0.8, 0.8, 0) has squared length 1.28, beyond 1. For the cylinder, the
  // capsule's round end reaches 1 below the bottom cap to y = -2, so a box topped at -1.2 meets it
  // and one topped at -2.1 doesn't.
  struct Case {
    const VolumeShape* shape;
    Aabb box;
    bool overlaps;
  } cases[] = {
      {&turned, Aabb{1.3f, 2, -0.1f, 0.1f, -0.1f, 0.1f}, true},   // the corner reaches x = 1.414
      {&turned, Aabb{1.1f, 2, -0.1f, 0.1f, 0.9f, 1.2f}, false},   // the old corner region is empty
      {&sphere, Aabb{1, 2, 0, 1, 0, 1}, true},                    // touching counts
      {&sphere, Aabb{0.8f, 2, 0.8f, 2, 0.0f, 0.0f}, false},
      {&cyl, Aabb{-0.1f, 0.1f, -1.5f, -1.2f, -0.1f, 0.1f}, true},   // boxes meet the capsule about the axis
      {&cyl, Aabb{-0.1f, 0.1f, -2.5f, -2.1f, -0.1f, 0.1f}, false},
      {&cyl, Aabb{0.9f, 1.5f, -0.6f, -0.4f, -0.1f, 0.1f}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.shape->IntersectsAabb(c.box), c.overlaps) << c.box.minX;
  EXPECT_FALSE(turned.IntersectsOrientedBox(far));
  EXPECT_TRUE(turned.IntersectsOrientedBox(near));  // 1.3 .. 2.3 meets the corner at 1.414
  EXPECT_FALSE(sphere.IntersectsOrientedBox(near));
  EXPECT_FALSE(cyl.IntersectsOrientedBox(near));

  Volume v;
  Volume_AddShape(&v, new VolumeSphere);
  Volume_AddShape(&v, turned.Clone());
  // One overlapping shape is enough: the sphere ends at x = 1 and misses the near box, but the
  // turned clone reaches it.
  EXPECT_TRUE(Volume_IntersectsOrientedBox(&v, near));
  EXPECT_FALSE(Volume_IntersectsOrientedBox(&v, far));
}

TEST(Volume, MovingAndTurningShapes) {
  VolumeBox box;
  box.box = Aabb{1, 3, -1, 1, -1, 1};
  // A quarter turn about y takes x to -z about the origin.
  const Matrix3 quarter{{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}};
  // The centre (2, 0, 0) times the matrix gives (0, 0, -2). The box also takes on the turn itself,
  // so its contents are tested around the new centre.
  box.RotateAbout(Vec3{0, 0, 0}, quarter);
  const Vec3 c = Aabb_Centre(box.box);
  EXPECT_NEAR(c.x, 0.0f, 1e-5f);
  EXPECT_NEAR(c.z, -2.0f, 1e-5f);
  EXPECT_TRUE(box.ContainsPoint(Vec3{0.9f, 0, -2}));  // the box's x extent now lies along z
  EXPECT_FALSE(box.ContainsPoint(Vec3{0, 0, -3.5f}) && box.ContainsPoint(Vec3{0, 0, -0.5f}));
  VolumeSphere s;
  s.Transform(Quat{0, 0, 0, 1}, Vec3{1, 2, 3});
  EXPECT_EQ(s.centre.y, 2.0f);
  // Back at the origin, the half turn in the next transform has nothing to swing round, so the
  // sphere ends at (0, 1, 0). The ray cast below relies on that place.
  s.SetCentre(Vec3{0, 0, 0});
  s.Transform(VolumeTest_AboutY(3.14159265f), Vec3{0, 1, 0});
  EXPECT_NEAR(s.centre.y, 1.0f, 1e-5f);
  Vec3 off;
  VolumeBox unit;
  // The offset leads from the point to the nearest point of the box: from x = 3 to the face at 1.5
  // is -1.5. A point inside gets zero.
  OrientedBox_OffsetToBox(unit, Vec3{3, 0, 0}, &off);
  EXPECT_FLOAT_EQ(off.x, -1.5f);
  OrientedBox_OffsetToBox(unit, Vec3{0, 0, 0}, &off);
  EXPECT_EQ(off.x, 0.0f);

  float t = 0;
  Vec3 hit, n;
  uint8_t inside = 0;
  // The direction has length 1, so t is a distance: from x = -5 to the face at -1.5 is 3.5. The
  // normal points back towards the ray's start.
  ASSERT_TRUE(unit.RayCast(Vec3{-5, 0, 0}, Vec3{1, 0, 0}, &t, &hit, &inside, &n));
  EXPECT_FLOAT_EQ(t, 3.5f);
  EXPECT_EQ(n.x, -1.0f);
  ASSERT_TRUE(s.RayCast(Vec3{0, 1, -5}, Vec3{0, 0, 1}, &t, &hit, &inside, &n));
  EXPECT_NEAR(t, 4.0f, 1e-5f);
  VolumeCylinder cyl;
  // The first cylinder ray comes down on the top cap at y = 0, the second meets the side at x =
  // -1, so cap and side normals are both covered.
  ASSERT_TRUE(cyl.RayCast(Vec3{0, 5, 0}, Vec3{0, -1, 0}, &t, &hit, &inside, &n));
  EXPECT_FLOAT_EQ(t, 5.0f);
  EXPECT_EQ(n.y, 1.0f);
  ASSERT_TRUE(cyl.RayCast(Vec3{-3, -0.5f, 0}, Vec3{1, 0, 0}, &t, &hit, &inside, &n));
  EXPECT_FLOAT_EQ(t, 2.0f);
  EXPECT_FLOAT_EQ(n.x, -1.0f);
}

TEST(Volume, RecordsVersionsAndStops) {
  // Version 0: no flags word, never a tree.
  VolumeRecord r0;
  r0.version = 0;
  r0.shapes = {VolumeTest_Shape(2, {1, 2, 3, 4})};
  Volume v;
  ASSERT_TRUE(VolumeTest_Load(&v, VolumeTest_Bytes(r0)));
  ASSERT_EQ(v.shapeCount, 1u);
  EXPECT_EQ(static_cast<VolumeSphere*>(v.shapes[0])->radius, 4.0f);
  EXPECT_FALSE(v.hasTree);
  // Types 1, 5, 2: the first box stays, nothing more is read.
  VolumeRecord bad;
  bad.shapes = {VolumeTest_Shape(1, {0, 1, 0, 1, 0, 1}), VolumeTest_Shape(5, {}), VolumeTest_Shape(2, {0, 0, 0, 1})};
  // Slots for the three shapes exist before the shapes are read, so the two after the failure can
  // be looked at and are null. The sphere of the earlier load is gone too.
  EXPECT_FALSE(VolumeTest_Load(&v, VolumeTest_Bytes(bad)));
  EXPECT_NE(v.shapes[0], nullptr);
  EXPECT_EQ(v.shapes[0]->GetShapeType(), 1u);
  EXPECT_EQ(v.shapes[1], nullptr);
  EXPECT_EQ(v.shapes[2], nullptr);
  // Version 2 is refused after dropping the old content.
  VolumeRecord r2;
  r2.version = 2;
  EXPECT_FALSE(VolumeTest_Load(&v, VolumeTest_Bytes(r2)));
  EXPECT_EQ(v.shapeCount, 0u);
  // An empty slot and a shape record of another version (defaults kept).
  VolumeRecord mixed;
  VolumeShapeRecord other = VolumeTest_Shape(3, {});
  // The type still decides which class is made, but fields of a version the shape doesn't know are
  // not taken, so the cylinder keeps its default height of 1.
  other.version = 1;
  mixed.shapes = {VolumeTest_Shape(0, {}), other};
  ASSERT_TRUE(VolumeTest_Load(&v, VolumeTest_Bytes(mixed)));
  EXPECT_EQ(v.shapes[0], nullptr);
  EXPECT_EQ(static_cast<VolumeCylinder*>(v.shapes[1])->height, 1.0f);
}

TEST(Volume, SaveLoadRoundTripAndCopy) {
  Volume v;
  // Reserving gives three null slots that are filled by hand, leaving the middle one empty so the
  // round trip has to keep the gap and the slot order.
  Volume_Reserve(&v, 3);
  VolumeBox* b = new VolumeBox;
  b->rotation = VolumeTest_AboutY(0.5f);
  v.shapes[0] = b;
  VolumeCylinder* c = new VolumeCylinder;
  c->height = 7;
  v.shapes[2] = c;
  MemReadStream* out = MemReadStream_Create(1024, true);
  ASSERT_TRUE(Volume_Save(&v, out));
  // The written bytes are copied out, up to the write position, before the stream is deleted.
  std::vector<uint8_t> bytes(out->data, out->data + out->Tell());
  delete out;
  Volume back;
  ASSERT_TRUE(VolumeTest_Load(&back, bytes));
  ASSERT_EQ(back.shapeCount, 3u);
  EXPECT_EQ(back.shapes[1], nullptr);
  EXPECT_EQ(back.shapes[0]->GetRotation().y, b->rotation.y);
  EXPECT_EQ(static_cast<VolumeCylinder*>(back.shapes[2])->height, 7.0f);
  Volume copy;
  Volume_CopyFrom(&copy, &back);
  EXPECT_EQ(copy.shapeCount, 3u);
  // The copy has shapes of its own, so changing or freeing one volume leaves the other alone.
  EXPECT_NE(copy.shapes[2], back.shapes[2]);
  // Only the cylinder of height 7, reaching y = -7, can hold y = -6, so this shows the copy took
  // the loaded height and not the default 1.
  EXPECT_TRUE(Volume_ContainsPoint(&copy, Vec3{0, -6, 0}));
  // Reserve only while empty; AddShape fills the first empty slot.
  Volume_Reserve(&copy, 10);
  EXPECT_EQ(copy.shapeCount, 3u);
  Volume_AddShape(&copy, new VolumeSphere);
  EXPECT_EQ(copy.shapes[1]->GetShapeType(), 2u);
  // The older layout: boxes with rotations.
  ChunkBuilder legacy;
  // Ten floats per box: min and max for x, y and z, then the rotation with w last. There is no
  // count in the data; the caller passes it.
  legacy.F32(0).F32(1).F32(0).F32(1).F32(0).F32(1).F32(0).F32(0).F32(0).F32(1);
  std::vector<uint8_t> lb = legacy.Take();
  MemReadStream s(lb.data(), uint32_t(lb.size()));
  ChunkReader_EnterBody(&s, uint32_t(lb.size()));
  Volume old;
  ASSERT_TRUE(Volume_LoadLegacyBoxes(&old, &s, 1));
  EXPECT_TRUE(Volume_ContainsPoint(&old, Vec3{0.5f, 0.5f, 0.5f}));
  MemReadStream s2(lb.data(), uint32_t(lb.size()));
  ChunkReader_EnterBody(&s2, uint32_t(lb.size()));
  EXPECT_FALSE(Volume_LoadLegacyBoxes(&old, &s2, 2));  // a second box is not there
}

// Four shapes in the four quadrants of x and z and a tree whose root splits
// x and whose two inner nodes split z; leaf i is shape i.
static VolumeRecord VolumeTest_QuadrantRecord(std::mt19937& rng, uint32_t treeNodes) {
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  VolumeRecord r;
  r.tree = true;
  r.treeNodes = treeNodes;
  // Root bounds of 0..127 on each axis make the children easy to follow: the first covers 0..64
  // and the second 63..127 on the split axis.
  const float root[6] = {0, 127, 0, 127, 0, 127};
  for (int i = 0; i < 6; ++i) r.treeRoot[i] = root[i];
  // Node 0: first child x max in by 63, second x min in by 63; nodes 1, 2 the same on z.
  r.treeBytes = {-63, 0, 0, 63, 0, 0, 0, 0, -63, 0, 0, 63, 0, 0, -63, 0, 0, 63};
  for (int q = 0; q < 4; ++q) {
    // The order must match the leaves: shapes 0 and 1 lie at low x, 2 and 3 at high x, and odd
    // ones at high z. Starts at 5 and 70 plus at most 20 keep each shape's bounds within its leaf.
    // A turned box bulges about 3 past its sides, so even that stays between 1 and 54 or between
    // 66 and 119.
    const float x0 = q < 2 ? 5.0f : 70.0f, z0 = (q & 1) ? 70.0f : 5.0f;
    const float x = x0 + u(rng) * 20, z = z0 + u(rng) * 20, y = 20 + u(rng) * 60;
    switch (q % 3) {
      case 0: r.shapes.push_back(VolumeTest_Shape(1, {x, x + 25, y - 10, y + 10, z, z + 25}, VolumeTest_AboutY(0.3f))); break;
      case 1: r.shapes.push_back(VolumeTest_Shape(2, {x + 10, y, z + 10, 10})); break;
      default: r.shapes.push_back(VolumeTest_Shape(3, {x + 12, y + 10, z + 12, 12, 20})); break;
    }
  }
  return r;
}

TEST(Volume, TreeAnswersLikeTheShapesAlone) {
  std::mt19937 rng(9);
  // Points range a little past the root's 0..127, so places outside the tree are compared too.
  std::uniform_real_distribution<float> p(-5.0f, 132.0f);
  for (int round = 0; round < 5; ++round) {
    VolumeRecord r = VolumeTest_QuadrantRecord(rng, 3);
    Volume withTree, plain;
    ASSERT_TRUE(VolumeTest_Load(&withTree, VolumeTest_Bytes(r)));
    ASSERT_TRUE(withTree.hasTree);
    r.tree = false;
    ASSERT_TRUE(VolumeTest_Load(&plain, VolumeTest_Bytes(r)));
    int inside = 0;
    for (int i = 0; i < 4000; ++i) {
      const Vec3 q{p(rng), p(rng), p(rng)};
      const bool a = Volume_ContainsPoint(&withTree, q);
      ASSERT_EQ(a, Volume_ContainsPoint(&plain, q)) << q.x << "," << q.y << "," << q.z;
      inside += a;
      const Aabb box{q.x, q.x + 3, q.y, q.y + 3, q.z, q.z + 3};
      ASSERT_EQ(Volume_IntersectsBox(&withTree, box), Volume_IntersectsBox(&plain, box));
    }
    // Guards against a comparison that passes because no point ever fell inside a shape.
    EXPECT_GT(inside, 0);
  }
}

TEST(Volume, TreeOverOtherLeavesIsDropped) {
  // The first tree word counts inner nodes: 3 of them have 4 leaves. Trees
  // of 2 or 8 leaves over four shapes are dropped; the answers stay.
  std::mt19937 rng(3);
  for (uint32_t nodes : {1u, 7u}) {
    VolumeRecord r = VolumeTest_QuadrantRecord(rng, nodes);
    // Node bytes come in blocks of 12 for two nodes, rounded up: 1 node takes 12 bytes and 7 take
    // 48, the added ones being zero.
    r.treeBytes.resize((nodes + 1) / 2 * 12, 0);
    Volume v;
    ASSERT_TRUE(VolumeTest_Load(&v, VolumeTest_Bytes(r))) << nodes;
    EXPECT_FALSE(v.hasTree) << nodes;
    Aabb b;
    // Shape 3 would have no leaf in a tree of two, so finding it shows that the shapes themselves
    // are searched.
    v.shapes[3]->GetBounds(&b);
    EXPECT_TRUE(Volume_IntersectsBox(&v, b));
  }
}

TEST(Volume, HostileRecordsFailCleanly) {
  std::mt19937 rng(4);
  std::vector<uint8_t> good = VolumeTest_Bytes(VolumeTest_QuadrantRecord(rng, 3));
  // Every cut of a good record fails (or reads a shorter valid prefix) without
  // reading past the data.
  for (size_t len = 0; len < good.size(); ++len) {
    // Each prefix gets its own buffer. At length 0 the data pointer may be null, and the load
    // still has to return false.
    std::vector<uint8_t> cut(good.begin(), good.begin() + long(len));
    Volume v;
    EXPECT_FALSE(VolumeTest_Load(&v, cut)) << len;
  }
  // The words are version, flags, shape count, then the tree's node count and root. The counts are
  // picked at the edge of 32 bits: 0x40000000 times 4 bytes wraps to 0, and 0xFFFFFFFF plus 1 does
  // too, so a size check done in 32 bits would let them through.
  struct Case {
    const char* what;
    std::vector<uint32_t> words;
  } cases[] = {
      {"shape count past the data", {1, 0, 0x40000000u}},
      {"tree node count past the data", {1, 1, 0, 0xFFFFFFFFu, 0, 0, 0, 0, 0, 0}},
      {"version 7", {7}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes;
    for (uint32_t w : c.words)
      for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(w >> (8 * i)));
    Volume v;
    EXPECT_FALSE(VolumeTest_Load(&v, bytes)) << c.what;
  }
  // Outside a chunk body there is no bound for the counts: refused.
  MemReadStream bare(good.data(), uint32_t(good.size()));
  Volume v;
  EXPECT_FALSE(Volume_Load(&v, &bare));
  // A turned box read inverted holds nothing and is its own bound.
  VolumeBox inverted;
  inverted.box = Aabb{1, -1, 2, -2, 3, -3};
  inverted.rotation = VolumeTest_AboutY(0.5f);
  Aabb b;
  // Taking the min and max of the eight turned corners would make a valid box out of an inverted
  // one, so the bounds are handed back as stored.
  inverted.GetBounds(&b);
  EXPECT_EQ(b.minX, 1.0f);
  EXPECT_EQ(b.maxZ, -3.0f);
  EXPECT_FALSE(inverted.ContainsPoint(Vec3{0, 0, 0}));
  VolumeCylinder negative;
  negative.radius = -1.0f;
  negative.height = 2.0f;
  negative.rotation = VolumeTest_AboutY(0.5f);
  // The positive height doesn't rescue the negative radius: the bounds must stay invalid.
  negative.GetBounds(&b);
  EXPECT_FALSE(Aabb_IsValid(b));
}

TEST(Volume, ServiceReadsVolumesForTheLevelData) {
  Volumes_InstallService();
  VolumeService* s = VolumeService_Get();
  EXPECT_TRUE(s->Present());
  VolumeRecord r;
  r.shapes = {VolumeTest_Shape(2, {0, 0, 0, 2})};
  std::vector<uint8_t> bytes = VolumeTest_Bytes(r);
  MemReadStream in(bytes.data(), uint32_t(bytes.size()));
  ChunkReader_EnterBody(&in, uint32_t(bytes.size()));
  void* v = s->Load(&in);
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(Volume_ContainsPoint(static_cast<Volume*>(v), Vec3{1.5f, 0, 0}));
  // A box for the service is min and max per axis, and its rotation is given as raw float bits,
  // the last word being 1.0. The box at x 10..11 lies far from the sphere, so the next check can
  // be met only by the added shape.
  const float box[6] = {10, 11, 0, 1, 0, 1};
  const uint32_t identity[4] = {0, 0, 0, 0x3F800000u};
  EXPECT_EQ(s->AddBox(v, box, identity), v);
  EXPECT_TRUE(Volume_ContainsPoint(static_cast<Volume*>(v), Vec3{10.5f, 0.5f, 0.5f}));
  s->Destroy(v);
  // Six bytes end in the middle of the second word, so the load fails and returns null, leaving
  // nothing to destroy.
  bytes.resize(6);
  MemReadStream cut(bytes.data(), uint32_t(bytes.size()));
  ChunkReader_EnterBody(&cut, uint32_t(bytes.size()));
  EXPECT_EQ(s->Load(&cut), nullptr);
  // The service is global, so it is taken out again for the tests that follow.
  VolumeService_Install(nullptr);
}
