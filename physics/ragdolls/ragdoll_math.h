// Rotation helpers of the ragdoll code. Rotations are rows (row k the world
// direction of local axis k); the model interface speaks column matrices and
// quaternions of the column convention.
#pragma once

#include "foundation/math/matrix3.h"
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"

void RagdollMath_RowsFromColumns(const Matrix3& columns, Vec4 rows[3]);
void RagdollMath_ColumnsFromRows(const Vec4 rows[3], Matrix3* columns);
// A definition's 3x3 as stored (rows) into Vec4 rows.
void RagdollMath_RowsFromMatrix(const Matrix3& rowMatrix, Vec4 rows[3]);
void RagdollMath_RowsFromQuat(const Quat& q, Vec4 rows[3]);
Quat RagdollMath_QuatFromRows(const Vec4 rows[3]);
// Local to world: v.x row 0 + v.y row 1 + v.z row 2.
Vec4 RagdollMath_Apply(const Vec4 rows[3], Vec4 v);
// The world rows of a frame given in the parent's axes (out may alias local).
void RagdollMath_Compose(const Vec4 local[3], const Vec4 parent[3], Vec4 out[3]);
// The rows of world in the parent's axes (out may alias world).
void RagdollMath_Relative(const Vec4 world[3], const Vec4 parent[3], Vec4 out[3]);
// R^T diag(localInverse) R.
void RagdollMath_WorldInertia(const Vec4 rows[3], Vec4 localInverse, Vec4 out[3]);
