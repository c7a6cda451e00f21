/*
 * Holds each thread's AI ray flag, off until a scope sets it.
 */
#include "game/entities/base/ai_ray_mode.h"

thread_local uint8_t AIRayMode = 0;
