// A spline path with one rotation key per inner control point, so that what
// moves along it gets a position and an orientation for a distance.
//
//   OrientedSpline path;
//   OrientedSpline_Read(&path, reader);
//   Vec3 p; Quat q;
//   float d = OrientedSpline_Evaluate(&path, 12.5f, &p, &q);   // d clamped
//
// A path needs at least four control points (two keys) to be evaluated.
#pragma once
#include <cstdint>

#include "foundation/math/quat.h"
#include "foundation/spatial/spline.h"

class OrientedSpline : public Spline {
 public:
  ~OrientedSpline() override;
  bool Read(ChunkReader* stream) override;
  bool Write(ChunkWriter* stream) const override;

  Array<Quat> keys;  // controlPointCount - 2 rotations
};

// Position and rotation at a distance along the path (clamped to [0, total
// length]); the clamped distance. A path without two keys and a segment
// evaluates nothing and returns 0.
float OrientedSpline_Evaluate(const OrientedSpline* path, float distance, Vec3* position, Quat* rotation);
// Stream form: u32 keyed flag, the spline record, then with the flag: u32
// version (1), u32 key count and the keys (4 floats each); without it,
// controlPointCount - 2 keys. Write always writes the keyed form.
bool OrientedSpline_Read(OrientedSpline* path, ChunkReader* stream);
bool OrientedSpline_Write(const OrientedSpline* path, ChunkWriter* stream);
