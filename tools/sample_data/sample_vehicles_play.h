// The sample level's vehicles in play: the bodies' box shapes (above the
// floor, so that the vehicles are solid) and a parked car with its driver
// beside the player's start, which the player walks into.
#pragma once
#include <cstdint>
#include <vector>

class ChunkBuilder;
struct BlueprintWriterBlueprint;
struct AttribWriterSet;
struct GameEntityWriterBlock;

// The box-shape key of a sample vehicle entry ("car", "truck", "armoured
// car", "tank"), the value of the vehicle entry's box-shape attribute.
uint32_t SampleVehiclesPlay_BoxKey(const char* vehicle);
// Adds the four vehicle boxes to the box-shape blueprint.
void SampleVehiclesPlay_BoxShapes(BlueprintWriterBlueprint& boxes);
// The saved state of a vehicle's brain (a fresh one), written into a
// vehicle's level record with its has-behaviour flag (0x8) so that the
// vehicle keeps the brain it is made with.
std::vector<uint8_t> SampleVehiclesPlay_BrainBlock();
// The container definition the armoured car's wreck is made of.
uint32_t SampleVehiclesPlay_WreckDefinition();
// The parked car 8400 with its driver 8401 (a soldier made by `character`);
// without riders the soldier stands beside the car.
using SampleCharacterMaker = void (*)(ChunkBuilder& b, uint32_t guid, float x, float z);
void SampleVehiclesPlay(ChunkBuilder& b, bool riders, SampleCharacterMaker character);
// The characters' clip of taking and leaving a turret, and the move
// table's keys of the mount and the dismount that play it.
const char* SampleVehiclesPlay_TurretClip();
void SampleVehiclesPlay_TurretMoves(AttribWriterSet& table);
// The pad's controls of a manned turret: the right stick turns the gun
// ("look_rl_turret", "look_ud_turret") and the right trigger fires it
// ("fire"), bound in the gameplay pad set and mapped to the pad controls.
void SampleVehiclesPlay_TurretBindings(AttribWriterSet& map);
void SampleVehiclesPlay_TurretMappings(BlueprintWriterBlueprint& mappings);
// The turret 7501's gun: the turret blueprint's entry (the gun and the
// arcs), and the record's reference to it.
void SampleVehiclesPlay_TurretBlueprint(ChunkBuilder& b);
void SampleVehiclesPlay_TurretRecord(GameEntityWriterBlock& turret);
