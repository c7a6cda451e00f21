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

// ---- relays and markers
struct Vec3;
struct Matrix3;
// The creators and peer rules of the proxies, templates, start points,
// teleport destinations and teleporters.
void EngineClasses_InstallRelays();
// The service's n-th running start point (entity or runtime object).
bool EngineClasses_StartPoint(uint32_t n, bool runtime, uint32_t* guid, Vec3* position, Matrix3* rotation);

// ---- objectives
struct ObjectiveView;
// The index-th objective entity of the class table.
bool EngineClasses_ObjectiveView(uint32_t index, ObjectiveView* out);
// The game's reference point and its two HUD notices behind the objective
// runtime's hooks (each may be null).
void EngineClasses_InstallObjectiveHooks(bool (*position)(Vec3*), void (*noticeA)(uint32_t, uint32_t),
                                         void (*noticeB)(uint32_t, uint32_t));

// ---- placed effects, light shafts, effect volumes and cutscene controllers
// Their registry rows and peer rules.
void EngineClasses_InstallEffectClasses();
// The peer rules of an engine class: its level entity takes only state
// requests (156) and message 173 from other machines, its runtime object
// class messages only from the host.
void EngineClasses_PeerRules(uint16_t classId);
