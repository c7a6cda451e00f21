// The sample level's vehicles in play: the bodies' box shapes (above the
// floor, so that the vehicles are solid) and a parked car with its driver
// beside the player's start, which the player walks into.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/bt_tree_writer.h"
#include "tools/model_chunk_writer.h"

class ChunkBuilder;
struct BlueprintWriterBlueprint;
struct AttribWriterSet;
struct GameEntityWriterBlock;
struct WheeledVehicleWriterBlock;

// The box-shape key of a sample vehicle entry ("car", "truck", "armoured
// car", "tank"), the value of the vehicle entry's box-shape attribute.
uint32_t SampleVehiclesPlay_BoxKey(const char* vehicle);
// Adds the four vehicle boxes to the box-shape blueprint.
void SampleVehiclesPlay_BoxShapes(BlueprintWriterBlueprint& boxes);
// The saved state of a vehicle's brain (a fresh one), written into a
// vehicle's level record with its has-behaviour flag (0x8) so that the
// vehicle keeps the brain it is made with.
// A start node (a GS2 node) makes the brain's move task drive from there.
std::vector<uint8_t> SampleVehiclesPlay_BrainBlock(uint32_t startNode = 999);
// The patrols of the tank and the armoured car: loops of GS2 nodes and
// splines from where each stands (the first node for the brain), off until
// the patrol script turns them on; the player sets it off (script `script`)
// by stepping into a box in the yard's east corner.
uint32_t SampleVehiclesPlay_PatrolStart(const char* vehicle);
void SampleVehiclesPlay_Patrols(ChunkBuilder& b, uint16_t script);
std::vector<uint8_t> SampleVehiclesPlay_PatrolScript();
// The container definition the armoured car's wreck is made of.
uint32_t SampleVehiclesPlay_WreckDefinition();
// The parked car 8400 with its driver 8401 (a soldier made by `character`);
// without riders the soldier stands beside the car.
using SampleCharacterMaker = void (*)(ChunkBuilder& b, uint32_t guid, float x, float z);
void SampleVehiclesPlay(ChunkBuilder& b, bool riders, SampleCharacterMaker character);
// A car's driver gets out by the seat's dismount move once his seat is
// released (the checkpoint's script releases the crews' seats): its clip
// steps him out to the car's right side.
const char* SampleVehiclesPlay_DismountClip();
// The rifle-hold pose the dismount's weapon-hold window (its middle, from
// 0.2 to 0.8 of the clip) lays over him: the item pose of the standing
// neutral cell, whose pose range (0 to 0) keeps a standing body at its
// first frame, the bind pose; its later frames (from 0.05 on, where the
// layer's random phase, below 0.5, all but always falls) hold the body
// 0.3 m lower, knees bent over the rifle.
const char* SampleVehiclesPlay_RifleHoldClip();
constexpr float kSampleRifleHoldWindow[2] = {0.2f, 0.8f};
constexpr float kSampleRifleHoldDrop = 0.3f;
void SampleVehiclesPlay_SeatDismount(AttribWriterSet& seat);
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
// The armoured car's weak spot: a plate on its hull's rear at a standing
// man's eyes, a part of its model (a one-bone model of its own hung on the hull
// point) that the bullets meet as itself; the part's definition goes into
// the vehicle definitions, the car's entry gets its first weak point (the
// part) and names the part as a weak spot.
void SampleVehiclesPlay_WeakSpotPart(ChunkBuilder& b, BlueprintWriterBlueprint& definitions);
void SampleVehiclesPlay_WeakSpotEntry(AttribWriterSet& entry);
void SampleVehiclesPlay_TurretRecord(GameEntityWriterBlock& turret);
// The truck's road: GS2 nodes and splines up the yard's right side, round
// a bend and across its far end, where it ends.
void SampleVehiclesPlay_Road(ChunkBuilder& b);
// The vehicles' drive tree ("Vehicle Drive BT": the move task alone), the
// truck's vehicle entry (that tree as its default, a 4 m/s top speed) and
// its record (it keeps its brain, whose drive starts at the road's first
// node, where the truck stands).
BTTreeSpec SampleVehiclesPlay_DriveTree();
const char* SampleVehiclesPlay_DriveTreeName();
void SampleVehiclesPlay_TruckEntry(AttribWriterSet& entry);
void SampleVehiclesPlay_Truck(WheeledVehicleWriterBlock& truck);
// What the armoured car and the tank see: their knowledge entry (a cupola
// cone all round at a point of the hull) added to the knowledge blueprint
// (class 3112, the soldiers' senses), the vehicle entries' reference to it,
// the armoured car's own hull model, and the hull point (its hash and the
// point on both hulls).
BlueprintWriterBlueprint SampleVehiclesPlay_WithVehicleSight(BlueprintWriterBlueprint knowledge);
uint32_t SampleVehiclesPlay_HullBone();
LocatorDesc SampleVehiclesPlay_HullPoint();
void SampleVehiclesPlay_ArmedEntry(AttribWriterSet& entry, bool armouredCar);
void SampleVehiclesPlay_ArmedSight(ChunkBuilder& b);
// Adds the German faction to a vehicle entry that has none.
void SampleVehiclesPlay_German(AttribWriterSet& entry);
// The armed vehicles' turrets: a turret bone standing `ringHeight` above
// the hull's, the gun tasks' and the firearms' points (the turret's pivot
// on the hull; the barrel, its muzzle `barrelLength` ahead, the machine gun
// and its pivot on the turret), the clip that turns the turret through half
// a turn, and the vehicle entry's clip, turret speed and tree (the main gun
// and the machine gun side by side, "Vehicle Guns BT").
void SampleVehiclesPlay_TurretSkeleton(SkinnedModelDesc& model, float ringHeight);
std::vector<LocatorDesc> SampleVehiclesPlay_GunPoints(float ringHeight, float barrelLength);
const char* SampleVehiclesPlay_TurretTurnClip();
void SampleVehiclesPlay_TurretTurn(ChunkBuilder& b, float ringHeight);
// The still (additive, empty) clip the rigs' other anims play.
void SampleVehiclesPlay_StillClip(ChunkBuilder& b);
void SampleVehiclesPlay_TurretEntry(AttribWriterSet& entry, bool tracks);
// The tank's track parts (with `tracks` the entry names them): a bare
// model and its part definition among the vehicle definitions.
void SampleVehiclesPlay_TrackParts(ChunkBuilder& b, BlueprintWriterBlueprint& definitions);
const char* SampleVehiclesPlay_GunTreeName();
BTTreeSpec SampleVehiclesPlay_GunTree();
