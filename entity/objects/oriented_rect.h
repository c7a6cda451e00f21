// The oriented box of an axis-aligned box (a physical object's footprint,
// for instance), so that the shape casts that take an oriented shape can
// sweep it.
//
//   OrientedBox shape;
//   OrientedRect_InitFromRect(&shape, object->handle->shape->box);
#pragma once

#include "foundation/math/aabb.h"

// Half extents and centre of the box, identity axes (w components 0).
void OrientedRect_InitFromRect(OrientedBox* out, const Aabb& rect);
