// Running a level-logic class's script index: the level's message-script
// table entry with the entity's GUID as subject (0xFFFF or an index past the
// table: nothing), with a console line under "EngineClasses.Trace".
#pragma once
#include <cstdint>

class Entity;

void EngineClass_RunScript(Entity* entity, uint16_t scriptIndex, float delay = 0.0f);
