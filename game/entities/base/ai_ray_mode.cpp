#include "game/entities/base/ai_ray_mode.h"

uint8_t AIRayMode = 0;
