// The engine entity classes' installation and the few things every class
// shares: the tracing switch "EngineClasses.Trace" and the firing of event
// links that it reports.
#pragma once
#include <cstdint>

class Entity;
class EngineEntityService;

// Fills the class registry's creators of the classes built here, their peer
// rules, the tracing switch and the real EngineEntityService.
void EngineClasses_Install();
// The creators, the peer rules and the service only (tests).
void EngineClasses_InstallClasses();
EngineEntityService* EngineClasses_Service();

bool EngineClasses_Tracing();
void EngineClasses_SetTracing(bool on);

// Entity_FireEventLinks, with a console line under the tracing switch.
void EngineClass_FireEventLinks(Entity* entity, uint16_t eventKey);
