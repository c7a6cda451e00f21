// Ids handed out by the scene renderer's visibility-record pool turned into
// records. A pool id resolves only while its block keeps it in use: -1, a
// released id and an id outside every block give null.
//
//   VisRecord* r = VisRecordPool_GetById(nullptr, node->recordId);
//   if (r) r->position = p;
#pragma once
#include <cstdint>

#include "animation/services/camera_service.h"

// The record of a live id of the renderer's pool (SceneService), or null.
VisRecord* VisRecordPool_GetById(const void* context, int32_t id);
