/*
 * Implements the recording doubles and the fixture shared by the physical object tests. SetUp
 * starts a physics world and a network game, then installs the fixture's own members as the global
 * services; TearDown removes those pointers again before the members die. Objects made by the
 * helpers go into made_, while collision boxes are kept in shapes_ and deleted by this fixture.
 */
#include "entity/objects/tests/physical_test_support.h"

#include <cstring>

#include "entity/core/area_effect.h"
#include "entity/core/entity_registry.h"
#include "entity/core/entity_set.h"
#include "entity/placed/query_tree.h"
#include "physics/queries/multi_hit_ray.h"
#include "foundation/streams/chunk_stream.h"
#include "physics/bodies/physics_handle.h"
#include "physics/world/physics_world.h"

// Takes the same four bytes that Save writes, so the reader ends up at the field following the
// tree's data.
bool PhysTestTree::Load(ChunkReader* reader) {
  log += "L";
  ChunkReader_ReadU32(reader, &loadedWord);
  return true;
}

void PhysTestTree::Save(ChunkWriter* writer) {
  log += "V";
  ChunkWriter_WriteU32(writer, 0xB7B7B7B7u);
}

bool PhysTestTree::HandleMessage(NetMessage* m) {
  log += "m" + std::to_string(m->type);
  // Byte 4 needs a payload of at least five bytes. A payload of 0, 0, 0, 0, 7 logs "m42:7"; a
  // shorter one logs just "m42".
  if (m->type == 42 && m->payload && m->payloadLength >= 5)
    log += ":" + std::to_string(static_cast<const uint8_t*>(m->payload)[4]);
  return true;
}

bool PhysTestRecorder::SendMessage(NetMessage* m) {
  PhysTestPosted p{m->type, m->subtype, m->destination, m->target, m->flags, {}};
  // The payload is copied, so a test can examine it after the message itself is gone.
  if (m->payload && m->payloadLength)
    p.payload.assign(static_cast<const uint8_t*>(m->payload), static_cast<const uint8_t*>(m->payload) + m->payloadLength);
  posted.push_back(p);
  return true;
}

std::vector<uint16_t> PhysTestRecorder::Types() const {
  std::vector<uint16_t> types;
  for (const PhysTestPosted& p : posted) types.push_back(p.type);
  return types;
}

namespace {
uint32_t PhysTestOwnerIsTwo(uint32_t) { return 2; }
}  // namespace

void PhysicalObjectsTest::SetUp() {
  ObjectsTestBase::SetUp();
  Physics_Init();
  Physics_Reset();
  EntitySet_Clear(EntitySets_PhysicalObjects());
  ASSERT_TRUE(NetGame_Begin([](NetMessage*) { return true; }));
  NetDeliveryHooks_Install(&recorder);
  BehaviourTrees_SetFactory(&trees);
  NavLinkService_Install(&nav);
  SpawnerService_Install(&spawners);
  ModelTableService_Install(&models);
}

void PhysicalObjectsTest::TearDown() {
  // The base fixture is torn down first, while the services and the physics world are still in
  // place.
  ObjectsTestBase::TearDown();
  EntitySet_Clear(EntitySets_PhysicalObjects());
  PhysicalObject_EndLinkScan();
  NetDeliveryHooks_Install(nullptr);
  BehaviourTrees_SetFactory(nullptr);
  NavLinkService_Install(nullptr);
  SpawnerService_Install(nullptr);
  ModelTableService_Install(nullptr);
  Game_SetShapeProvider(nullptr);
  NetMsgDescService_Install(nullptr);
  // What PhysicalObjects_Install may have set.
  EntityRegistry_SetEngineCreator(kPhysicalObjectClassId, nullptr);
  EntityRegistry_SetPhysicalDescriptorBuilder(nullptr);
  PlacedObject_SetPhysicalRayPass(nullptr);
  RayQuery_SetPhysicalHitWalk(nullptr);
  AreaEffect_SetReceivers(nullptr);
  Physics_Reset();
  Physics_Shutdown();
  // The shapes go last, after the physics shutdown, so no body outlives the box it was given.
  for (BoxVolume* s : shapes_) delete s;
  shapes_.clear();
}

PhysicsHandle* PhysicalObjectsTest::GiveBody(PhysicalObject* o, int32_t type, Vec3 at, Vec3 half) {
  auto* shape = new BoxVolume();
  // The half extents are mirrored around the origin: 0.5 gives a box from -0.5 to 0.5, one unit
  // wide.
  BoxVolume_ConstructFromMinMax(shape, -half.x, half.x, -half.y, half.y, -half.z, half.z);
  shapes_.push_back(shape);
  o->handle = PhysicsHandle_Create(type);
  PhysicsHandle_SetShape(o->handle, shape);
  PhysicsHandle_Teleport(o->handle, at);
  return o->handle;
}

PhysicalObject* PhysicalObjectsTest::MakePhysical(EntityGuid guid, bool withBody, Vec3 at) {
  auto* o = new PhysicalObject(kPhysicalObjectClassId, guid);
  made_.push_back(o);
  // Without a body there is nothing to place, so `at` has no effect.
  if (withBody) GiveBody(o, kPhysicsBodyDynamic, at);
  return o;
}

PhysicsObject* PhysicalObjectsTest::MakePhysics(EntityGuid guid) {
  auto* o = new PhysicsObject(kPhysicsObjectClassId, guid);
  made_.push_back(o);
  return o;
}

void PhysicalObjectsTest::Networked() {
  // Changes the game that SetUp began, so call it after SetUp and before NetGame_End.
  NetGame* game = NetGame_Get();
  game->networked = true;
  game->hostPlayerId = 1;
  game->ownerOf = &PhysTestOwnerIsTwo;
  game->machineOf = [](uint32_t player) { return int32_t(player); };  // owner N plays on machine N
}
