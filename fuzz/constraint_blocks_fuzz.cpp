// Arbitrary bytes read as the data blocks of a one-body and a two-body
// constraint (the first byte picks which), then set up as solver rows on two
// bodies so that whatever the stream held reaches the row builders.
#include <cstddef>
#include <cstdint>

#include "foundation/streams/memory_stream.h"
#include "physics/bodies/physics_body.h"
#include "physics/constraints/constraints.h"
#include "physics/solver/solver_workspace.h"
#include "physics/world/physics_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    Physics_Init();
    return true;
  }();
  (void)ready;
  if (size < 1) return 0;
  Physics_Reset();
  PhysicsBody* a = PhysicsBody_Allocate(kPhysicsBodyDynamic);
  PhysicsBody* b = PhysicsBody_Allocate(kPhysicsBodyDynamic);
  if (!a || !b) return 0;
  // Bounded to the block, as the level loader hands an entity its body.
  MemReadStream stream(data + 1, uint32_t(size - 1));
  ChunkReader_EnterBody(&stream, uint32_t(size - 1));
  const Vec4 rows[3] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  SolverWorkspace* ws = SolverWorkspace_Acquire();
  SolverBody* sa = SolverWorkspace_FindOrAddBody(ws, a, true);
  SolverBody* sb = SolverWorkspace_FindOrAddBody(ws, b, true);
  if (data[0] & 1) {
    TwoBodyConstraint c;
    TwoBodyConstraint_Load(&c, &stream);
    // Keep the loaded frames: set the bodies without re-deriving them.
    TwoBodyConstraint_SetBodyA(&c, a->id);
    TwoBodyConstraint_SetBodyB(&c, b->id);
    TwoBodyConstraintRow row{};
    TwoBodyConstraint_SetupRows(&c, &row, sa, sb);
    TwoBodyConstraint_Detach(&c);
  } else {
    OneBodyConstraint c;
    OneBodyConstraint_Load(&c, &stream);
    c.attachment.bodyId = a->id;
    OneBodyConstraintRow row{};
    OneBodyConstraint_SetupRow(&c, &row, sa);
    OneBodyConstraint c2 = c;
    OneBodyConstraint_Attach(&c2, c.worldPoint, rows, b->id);
    OneBodyConstraint_Detach(&c2);
  }
  SolverWorkspace_Release(ws);
  Physics_Reset();
  return 0;
}
