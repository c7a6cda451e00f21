// The armoured car and the tank: weak spots and wreck variants, the
// weapons of the entity and the body's holder, records read by length and
// only from the host, the crew count, the commander's seating, hits and
// hatch, the saved versions, the track speeds, the voices and the
// smoothed knowledge values.
#include <cmath>
#include <cstring>
#include <map>

#include "foundation/streams/memory_stream.h"
#include "game/flow/game_message_kinds.h"
#include "game/vehicles/classes/armed_vehicles.h"
#include "game/vehicles/game_vehicle_service.h"
#include "game/vehicles/game_vehicles.h"
#include "game/vehicles/rigs/vehicle_rig.h"
#include "game/vehicles/tests/vehicle_bases_test_support.h"
#include "game/weapons/items/weapon_holder.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_answers.h"
#include "tools/armed_vehicle_writer.h"

namespace {

// Keys of the blueprint entries that LoadArmedBlueprints writes. The sideless tank is the same as
// the other two tanks except that its side attribute is left out.
constexpr uint32_t kArmouredEntry = 0x7E200001u, kGermanTank = 0x7E200002u, kRussianTank = 0x7E200003u,
                   kSidelessTank = 0x7E200004u;
// Each weak spot has a part hash and a separate shot key. All four values differ, so an answer
// taken from the wrong attribute or the wrong vehicle fails the comparison.
constexpr uint32_t kSpotHash = 0xAA000001u, kSpotShot = 0xAA000002u, kTankSpot = 0xAA000003u, kTankSpotShot = 0xAA000004u;
constexpr uint32_t kCommanderBone = 0xBB000001u, kDeathIdle = 0xBB000020u;
const AudioSoundDefinition kIdle{0x52000001u, true}, kRunning{0x52000002u, true}, kTurret{0x52000003u, true};

// Voices that play until stopped.
class ArmedVoices : public AudioAnswers {
 public:
  bool Present() override { return true; }
  // Knows just the three sounds that the test blueprints name. Any other hash gives null, so a
  // caller has to cope with a missing definition.
  const AudioSoundDefinition* FindDefinition(uint32_t id) override {
    for (const AudioSoundDefinition* d : {&kIdle, &kRunning, &kTurret})
      if (d->hash == id) return d;
    return nullptr;
  }
  // Handles count up from 1 and are not reused, so none can equal the -1 that StopVoice writes
  // back. The sound's hash is filed under the handle, which makes the map the list of voices still
  // running. Playing over a handle that is still live would leave its old entry behind, so a
  // handle must be stopped first.
  void Play(const AudioSoundDefinition* d, int32_t* handle, const Vec3&, float, uint32_t) override {
    *handle = next++;
    playing[*handle] = d->hash;
  }
  // The map entry goes first, while the handle still holds its number; after the reset to -1 the
  // voice could no longer be found. Stopping a handle that is not in the map erases nothing but
  // still counts as a stop.
  void StopVoice(int32_t* handle, float, uint32_t) override {
    playing.erase(*handle);
    ++stops;
    *handle = -1;
  }
  // A handle of -1 is not in the map, so a stopped voice reads as not playing.
  bool VoicePlaying(int32_t v) override { return playing.count(v) != 0; }
  // Handle to sound hash. An empty map means silence, which is what the destruction tests look
  // for.
  std::map<int32_t, uint32_t> playing;
  int32_t next = 1;
  int stops = 0;
};

// A rig whose turret stands where the test puts it.
class TurretRig : public VehicleRig {
 public:
  // Init and Update are overridden to do nothing, so the position changes just when a test writes
  // it and the lag behind the body's turret value is exact.
  explicit TurretRig(VehicleBody* owner) : VehicleRig(owner) {}
  void Init() override {}
  void Update(float, uint32_t) override {}
  // Reports success on each call, so the body has a rig position to compare with its own turret
  // value.
  bool TurretPosition(float* out) override {
    *out = position;
    return true;
  }
  float position = 0.0f;
};
// The maker is a plain function and cannot carry a reference to the test, so it leaves the newest
// rig here. The pointer is not an owner: use it only while the body still holds that rig as its
// attachment.
TurretRig* g_lastRig = nullptr;
VehicleRig* MakeTurretRig(TankBody* body) { return g_lastRig = new TurretRig(body); }

// A tank that counts the commander-hit messages reaching it.
class CountingTank : public Tank {
 public:
  // EntityCore is a virtual base, so the most derived class has to construct it. The EntityCore
  // initialiser inside Tank is skipped here, and the class id and the guid must be given again.
  explicit CountingTank(EntityGuid id) : EntityCore(kVehicleClassTank, id), Tank(id) {}
  // Counts a message only when it has the commander-hit type and exactly one payload byte equal to
  // 1. It then passes the message on, so the tank behaves as it would without the counter.
  bool HandleMessage(NetMessage* m) override {
    if (m && m->type == kTankCommanderHitMessage && m->payloadLength == 1 && *static_cast<uint8_t*>(m->payload) == 1)
      ++commanderHits;
    return Tank::HandleMessage(m);
  }
  int commanderHits = 0;
};

// A tank body whose model has the commander bone.
class BonedTankBody : public TankBody {
 public:
  // As with CountingTank, the virtual base takes its class id and guid from this constructor and
  // not from TankBody's.
  explicit BonedTankBody(EntityGuid id) : EntityCore(kVehicleClassTank, id), TankBody(id) {}
  // Answers without a loaded model. The bone is the one the tank entries carry under
  // kTankAttrCommanderBone, so the lookup done for seating succeeds.
  bool ModelHasBone(uint32_t bone) override { return bone == kCommanderBone; }
};

}  // namespace

class ArmedVehiclesTest : public VehicleBasesTest {
 protected:
  void SetUp() override {
    // The base fixture is set up first, then the voices are installed, then the blueprints are
    // loaded. TearDown removes the additions before it hands over to the base.
    VehicleBasesTest::SetUp();
    AudioAnswers_Install(&audio);
    LoadArmedBlueprints();
  }
  void TearDown() override {
    // The rig maker is a global setting that one test changes. Clearing it here also covers a test
    // that left early through a failed ASSERT, so the next test does not get turret rigs.
    TankBody_SetRigMaker(nullptr);
    // The installed voices are a member of this fixture, so the pointer has to be withdrawn before
    // the fixture object is destroyed.
    AudioAnswers_Install(nullptr);
    VehicleBasesTest::TearDown();
  }
  static AttribWriterEntry Bool(uint32_t key, bool v) { return AttribWriterEntry::Make(key, AttribWriterValue::Bool(v)); }
  // Builds one category with an armoured car and three tanks, writes it as a chunk and feeds it to
  // the blueprint loader, so the tests read attributes through the real path. Everything loaded
  // earlier is released first, which lets a test call this again with the car's weak-spot switch
  // off.
  void LoadArmedBlueprints(bool switchA = true) {
    Blueprints_ReleaseAll();
    // Adds one entry to the category. The key is stored on the property and on its attribute set,
    // and the two have to agree.
    auto add = [](BlueprintWriterBlueprint& bp, uint32_t key, std::vector<AttribWriterEntry> entries) {
      BlueprintWriterProperty& p = bp.properties.emplace_back();
      p.key = p.set.key = key;
      p.set.entries = std::move(entries);
    };
    BlueprintWriterBlueprint entities;
    entities.key = kTestVehicleCategory;
    // The four 0xAB values are the car's wreck variants. By the wreck test, 1 belongs to a death
    // without a weak-point hit, 2 to weak point 4, 3 to weak point 5 and 4 to weak points 0 and 3.
    std::vector<AttribWriterEntry> car = {Bool(0x5FCC1211u, switchA), Hash(0xA6B7D575u, kSpotHash),
                                          Hash(0x34219649u, kSpotShot), Hash(0x8B12535Eu, 0xAB000001u),
                                          Hash(0x15FB245Au, 0xAB000002u), Hash(0xA9BFC829u, 0xAB000003u),
                                          Hash(0xA91AE436u, 0xAB000004u), Hash(kArmouredCarSoundKeys[0], kIdle.hash),
                                          Hash(kArmouredCarSoundKeys[1], kRunning.hash)};
    add(entities, kArmouredEntry, car);
    auto tank = [&](uint32_t side) {
      // The values 0xBB000010 to 0xBB000013 are the source of the commander setup message; the
      // seating test finds the first as word 0 and the last as word 3.
      std::vector<AttribWriterEntry> t = {Hash(kTankAttrCommanderBone, kCommanderBone), Hash(0xE829CC5Bu, 0xBB000010u),
                                          Hash(0x7E90A1BAu, 0xBB000011u), Hash(0x17CADB88u, 0xBB000012u),
                                          Hash(0xCFA103D3u, 0xBB000013u), Hash(0x0F7B099Eu, kDeathIdle),
                                          Bool(kTankAttrOptionalParts, true), Hash(0xB9FB1D3Fu, kTankSpot),
                                          Hash(0xE7F12CEBu, kTankSpotShot), Hash(kTankSoundKeys[4], kTurret.hash),
                                          Hash(kTankSoundKeys[0], kIdle.hash), Hash(kTankSoundKeys[1], kRunning.hash)};
      // A side of 0 leaves the attribute out altogether, so the sideless tank tests a missing
      // value and not a stored zero.
      if (side) t.push_back(Hash(kTankAttrSide, side));
      return t;
    };
    add(entities, kGermanTank, tank(kFactionGerman));
    add(entities, kRussianTank, tank(kFactionRussian));
    add(entities, kSidelessTank, tank(0));
    ChunkBuilder chunk;
    BlueprintWriter_WriteChunk(chunk, 3, false, {entities});
    // A failed ASSERT leaves just this function. Within SetUp that keeps the test body from
    // running, but a test that calls the loader itself carries on after the failure.
    ASSERT_TRUE(LoadBuilt(chunk, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
  }
  template <class T>
  T* Make(EntityGuid id, uint32_t entry) {
    // The blueprint keys are set after the constructor has run, so nothing in a constructor can
    // read attributes through them. Tests that depend on values read at activation therefore call
    // OnActivated after Make.
    T* t = Keep(new T(id));
    t->blueprintKey = kTestVehicleCategory;
    t->blueprintEntry = entry;
    return t;
  }
  // Returns what Tank_Save wrote. The copy ends at the write position and not at the stream's
  // capacity, so dropping its last byte really cuts the last field.
  std::vector<uint8_t> Saved(Tank* t) {
    MemReadStream* w = MemReadStream_Create(512, true);
    Tank_Save(t, w);
    std::vector<uint8_t> bytes(w->data, w->data + w->position);
    delete w;
    return bytes;
  }
  // Sets health and maximum together. Despite the name, a health of 0 or below makes a dead
  // character, which the crew and seating tests rely on.
  Character* LivingCharacter(EntityGuid id, float health = 100.0f) {
    Character* c = Keep(new Character(id));
    c->health = c->maxHealth = health;
    return c;
  }
  ArmedVoices audio;
};

// ---- the armoured car ---------------------------------------------------------------

TEST_F(ArmedVehiclesTest, CarWeakSpotNeedsItsSwitchAndAnswersItsShotKey) {
  ArmouredCarBody* body = Make<ArmouredCarBody>(7800, kArmouredEntry);
  body->OnActivated();
  // Guards the checks below: if the switch had not been read from the blueprint, they would fail
  // for another reason.
  ASSERT_EQ(body->switchA, 1);
  EXPECT_TRUE(body->IsWeakSpot(kSpotHash));
  EXPECT_EQ(body->GetWeakSpotShotKey(kSpotHash), kSpotShot);
  EXPECT_FALSE(body->IsWeakSpot(0)) << "a missing weak-spot property names no part";
  EXPECT_EQ(body->GetWeakSpotShotKey(0x12345678u), 0u);
  LoadArmedBlueprints(false);
  // The switch is kept in the body's own switchA field, so a fresh body is activated after the
  // reload instead of asking the first one again.
  ArmouredCarBody* off = Make<ArmouredCarBody>(7801, kArmouredEntry);
  off->OnActivated();
  EXPECT_FALSE(off->IsWeakSpot(kSpotHash));
  EXPECT_EQ(off->GetWeakSpotShotKey(kSpotHash), 0u);
}

TEST_F(ArmedVehiclesTest, CarWreckVariantFollowsTheWeakPointThatKilledIt) {
  ArmouredCar* car = Make<ArmouredCar>(7800, kArmouredEntry);
  EXPECT_EQ(car->GetWeakPointKey(5), 0u) << "no body yet";
  // The body shares the car's guid, which is how the car finds it. The same question that gave 0
  // above gets a key once the body exists.
  Make<ArmouredCarBody>(7800, kArmouredEntry);
  EXPECT_EQ(car->GetWeakPointKey(0), 0xA5C3A7C1u);
  EXPECT_EQ(car->GetWeakPointKey(5), 0x9112CC20u);
  EXPECT_EQ(car->GetWeakPointKey(6), 0u);
  struct Case {
    bool hit;
    uint32_t index, variant;
  } cases[] = {{true, 5, 0xAB000003u}, {true, 0, 0xAB000004u}, {true, 3, 0xAB000004u},
               {true, 4, 0xAB000002u}, {false, 0, 0xAB000001u}};
  // The index counts only together with a hit: index 0 gives 0xAB000004 when a weak point was hit,
  // but 0xAB000001 when none was.
  for (const Case& c : cases) EXPECT_EQ(car->GetWreckVariant(c.hit, c.index), c.variant) << c.index;
  EXPECT_EQ(car->CountOccupants(), 2u);
}

TEST_F(ArmedVehiclesTest, CarBodyMakesOneHolderAcrossRecordsAndDropsShortOnes) {
  ArmouredCarBody* body = Make<ArmouredCarBody>(7802, kArmouredEntry);
  ArmedVehicleWriterState s;
  s.turretValue = 0.25f;
  s.turretMode = 1;
  s.aim[2] = 1.0f;
  std::vector<uint8_t> r = ArmedVehicleWriter_ArmouredCarRecord(s);
  EXPECT_TRUE(body->HandleMessage(Msg(152, 7802, r.data(), uint32_t(r.size()))));
  WeaponHolder* first = body->weaponHolder;
  ASSERT_TRUE(first);
  // The body's holder carries the authority flag, while the holder the entity makes for itself
  // does not.
  EXPECT_TRUE(first->flags & kWeaponHolderAuthority);
  EXPECT_FLOAT_EQ(body->turretValue, 0.25f);
  EXPECT_TRUE(body->turretMode);
  EXPECT_FLOAT_EQ(body->aimVector.z, 1.0f);
  s.turretValue = 0.5f;
  r = ArmedVehicleWriter_ArmouredCarRecord(s);
  body->HandleMessage(Msg(152, 7802, r.data(), uint32_t(r.size())));
  // Comparing pointers shows that the holder is kept and not replaced by an equal one, so a
  // pointer taken from the body stays good from one record to the next.
  EXPECT_EQ(body->weaponHolder, first) << "the second record makes no second holder";
  EXPECT_EQ(Vehicles_Service()->Vehicle_WeaponHolder(7802), first);
  s.turretValue = 0.75f;
  r = ArmedVehicleWriter_ArmouredCarRecord(s);
  // One byte short of the 136-byte record. The next message is complete but comes from machine 77,
  // which is not the host. Both carry 0.75, so accepting either would show in the turret value.
  body->HandleMessage(Msg(152, 7802, r.data(), 135));
  body->HandleMessage(Msg(152, 7802, r.data(), uint32_t(r.size()), 77));
  EXPECT_FLOAT_EQ(body->turretValue, 0.5f) << "a short record and one from a client change nothing";
  // A record whose aim is not finite keeps the aim it had.
  s.aim[1] = std::nanf("");
  r = ArmedVehicleWriter_ArmouredCarRecord(s);
  body->HandleMessage(Msg(152, 7802, r.data(), uint32_t(r.size())));
  EXPECT_FLOAT_EQ(body->aimVector.z, 1.0f);
  // The aim's z is 1 in the old and in the new record, so y is what tells them apart. One
  // component that is not a number is enough to reject the whole aim.
  EXPECT_FALSE(std::isnan(body->aimVector.y));
  // The destruction takes the holder.
  const uint8_t destroyed[12] = {};
  // The same payload is sent twice, first from machine 77 and then from the host, so the sender
  // alone decides whether the holder goes.
  body->HandleMessage(Msg(kGameMsgWeakPointDestroyed, 7802, destroyed, sizeof(destroyed), 77));
  EXPECT_TRUE(body->weaponHolder) << "not from the host";
  body->HandleMessage(Msg(kGameMsgWeakPointDestroyed, 7802, destroyed, sizeof(destroyed)));
  EXPECT_FALSE(body->weaponHolder);
  EXPECT_TRUE(body->destroyed);
}

TEST_F(ArmedVehiclesTest, DestroyedCarBodyStopsItsEngineVoicesEveryFrame) {
  ArmouredCarBody* body = Make<ArmouredCarBody>(7803, kArmouredEntry);
  body->OnActivated();
  body->Update();
  ASSERT_NE(body->sounds.voices[kVehicleSoundIdle], -1);
  // The flag is set directly, with no destruction message, so the silence that follows can only
  // come from Update.
  body->destroyed = 1;
  // The silenced flag is already set after the first pass. The later passes show that it does not
  // keep Update from stopping voices again.
  for (int frame = 0; frame < 3; ++frame) {
    body->Update();
    EXPECT_TRUE(body->silenced);
    EXPECT_EQ(body->sounds.voices[kVehicleSoundIdle], -1) << frame;
    EXPECT_TRUE(audio.playing.empty()) << frame;
    // Something starts the idle voice again between frames; the next
    // frame stops it.
    audio.Play(&kIdle, &body->sounds.voices[kVehicleSoundIdle], Vec3{0, 0, 0}, 1.0f, 0);
  }
  body->Update();
  EXPECT_TRUE(audio.playing.empty());
}

TEST_F(ArmedVehiclesTest, EntityMakesBothWeaponSlotsUnlessDestroyedAndLosesThemWithTheCar) {
  ArmouredCar* car = Make<ArmouredCar>(7804, kArmouredEntry);
  car->InitialiseState();
  ASSERT_TRUE(car->weaponHolder);
  for (uint32_t id : {kArmedSlotFirst, kArmedSlotSecond}) {
    WeaponSlot* slot = WeaponHolder_FindSlot(car->weaponHolder, id);
    ASSERT_TRUE(slot) << id;
    EXPECT_TRUE(slot->flags & kSlotWeaponVariant);
    EXPECT_EQ(slot->currentItem, 0u) << "a zero weapon key gives an empty slot";
  }
  // Without the authority flag, unlike the holder a body makes from a record.
  EXPECT_FALSE(car->weaponHolder->flags & kWeaponHolderAuthority);
  // A weapon key puts a weapon into its slot and makes it the slot's item.
  car->weaponKey2 = 0x7E2000AAu;
  car->InitialiseState();
  // The slot is looked up again after the second InitialiseState, because pointers from before
  // that call need not belong to the current holder.
  WeaponSlot* second = WeaponHolder_FindSlot(car->weaponHolder, kArmedSlotSecond);
  ASSERT_TRUE(second);
  EXPECT_NE(second->currentItem, 0u);
  // The slot stores an item's id and not a pointer, so the id must also resolve to an item in the
  // same holder.
  EXPECT_TRUE(WeaponHolder_FindItem(car->weaponHolder, second->currentItem));
  EXPECT_EQ(WeaponHolder_FindSlot(car->weaponHolder, kArmedSlotFirst)->currentItem, 0u);
  DamageRecord lethal;
  const float amount = 5000.0f;
  // The damage amount is a float stored bit for bit at header[5], hence the memcpy. The part that
  // was hit is at body[11], where 0 names no part.
  std::memcpy(&lethal.header[5], &amount, 4);
  lethal.body[11] = 0;
  car->ApplyDamageRecord(lethal, false, 0);
  EXPECT_TRUE(car->destroyed);
  EXPECT_FALSE(car->weaponHolder);
  // Drops the messages routed so far, so the single record counted below must come from the
  // InitialiseState call that follows.
  recorder.routed.clear();
  car->InitialiseState();
  EXPECT_FALSE(car->weaponHolder) << "a destroyed car makes no holder";
  // Re-applied while destroyed, it syncs its 136-byte record at once.
  std::vector<RoutedMessage> sync = recorder.Of(152);
  ASSERT_EQ(sync.size(), 1u);
  EXPECT_EQ(sync[0].payload.size(), size_t(kArmouredCarRecordBytes));
}

TEST_F(ArmedVehiclesTest, BothClassesAnswerTheReferencePointAndTheBodyQueries) {
  ArmouredCar* car = Make<ArmouredCar>(7806, kArmouredEntry);
  Tank* tank = Make<Tank>(7807, kGermanTank);
  car->referencePoint = Vec3{1, 2, 3};
  tank->referencePoint = Vec3{4, 5, 6};
  // The calls go through the base class pointer, so they pass only if both classes really override
  // the base method.
  GameEntity* asEntity[2] = {car, tank};
  EXPECT_FLOAT_EQ(asEntity[0]->GetReferencePoint().z, 3.0f);
  EXPECT_FLOAT_EQ(asEntity[1]->GetReferencePoint().x, 4.0f);
  // These bodies get no blueprint keys, so the answers below cannot depend on attributes.
  GameEntityBody* bodies[2] = {Keep(new ArmouredCarBody(7806)), Keep(new TankBody(7807))};
  for (GameEntityBody* b : bodies) {
    EXPECT_TRUE(b->FlagQueryE());
    EXPECT_TRUE(b->FlagQueryJ());
    EXPECT_EQ(b->GetBodyDefinitionIndex(), 3);
  }
}

TEST_F(ArmedVehiclesTest, StateStreamCarriesTurretAndHolderAndACutOneKeepsTheTurret) {
  ArmouredCar* car = Make<ArmouredCar>(7805, kArmouredEntry);
  car->InitialiseState();
  car->turretValue = 0.4f;
  car->turretMode = 1;
  uint8_t tail[4200];
  const uint32_t n = car->WriteClassState(tail, sizeof(tail));
  // The turret takes five bytes of the class state; anything beyond them belongs to the weapon
  // holder.
  ASSERT_GT(n, 5u) << "the holder's state follows the turret";
  ArmouredCarBody* body = Make<ArmouredCarBody>(7805, kArmouredEntry);
  std::vector<uint8_t> stream = ArmedVehicleWriter_StateStream(0, 0.0f, 0, -1, {});
  // Keeps the nine bytes that come before the class state and puts the car's own output after
  // them. The result is a stream whose head comes from the writer tool and whose tail comes from
  // the entity.
  stream.resize(9);
  stream.insert(stream.end(), tail, tail + n);
  RecordStream in(stream);
  ASSERT_TRUE(body->ReadState(&in, 0.0f));
  EXPECT_FLOAT_EQ(body->turretValue, 0.4f);
  ASSERT_TRUE(body->weaponHolder);
  EXPECT_TRUE(WeaponHolder_FindSlot(body->weaponHolder, kArmedSlotSecond));
  // Cut inside the turret: the body keeps what it had.
  ArmouredCarBody* cut = Make<ArmouredCarBody>(7806, kArmouredEntry);
  cut->turretValue = 0.9f;
  std::vector<uint8_t> shortStream = ArmedVehicleWriter_StateStream(0, 0.1f, 1, -1, {});
  shortStream.resize(shortStream.size() - 2);
  RecordStream cutIn(shortStream);
  // A stream that ends too early still gives true, so the return value does not tell whether the
  // turret was read. The turret fields are taken whole or not at all.
  EXPECT_TRUE(cut->ReadState(&cutIn, 0.0f));
  EXPECT_FLOAT_EQ(cut->turretValue, 0.9f);
}

// A body made from the state sent before its vehicle had weapons gets them
// from the state the vehicle sends again once it has made them; only the
// host's later state counts, and a body that has read no state yet reads a
// later message whole, as its first.
TEST_F(ArmedVehiclesTest, BodyTakesTheWeaponsFromTheStateSentAgain) {
  for (uint16_t cls : {kVehicleClassTank, kVehicleClassArmouredCar}) {
    SCOPED_TRACE(cls);
    const bool isTank = cls == kVehicleClassTank;
    const EntityGuid id = isTank ? 7830 : 7831;
    Vehicle* v = isTank ? static_cast<Vehicle*>(Make<Tank>(id, kGermanTank)) : Make<ArmouredCar>(id, kArmouredEntry);
    VehicleBody* body = isTank ? static_cast<VehicleBody*>(Make<TankBody>(id, kGermanTank))
                               : Make<ArmouredCarBody>(id, kArmouredEntry);
    // The holder is a member of each concrete body class, so the test keeps the address of that
    // member. Each later read then sees the current holder and not the one from before a message.
    WeaponHolder** holder = isTank ? &static_cast<TankBody*>(body)->weaponHolder
                                   : &static_cast<ArmouredCarBody*>(body)->weaponHolder;
    // The key has to be in place before InitialiseState, which makes the weapons and sends the
    // state.
    if (isTank) static_cast<Tank*>(v)->weaponKey2 = 0x7E2000AAu;
    else static_cast<ArmouredCar*>(v)->weaponKey2 = 0x7E2000AAu;
    // Set by hand to mark the body as one that has already read its first state, so the messages
    // below take the path for later ones.
    body->bodyFlags |= kBodyFlagInitialState;
    recorder.routed.clear();
    v->InitialiseState();
    std::vector<RoutedMessage> again = recorder.Of(153);
    ASSERT_EQ(again.size(), 1u) << "the state is sent again";
    const std::vector<uint8_t>& state = again[0].payload;
    body->HandleMessage(Msg(153, id, state.data(), uint32_t(state.size()), 77));
    EXPECT_FALSE(*holder) << "a later state from a client changes nothing";
    body->HandleMessage(Msg(153, id, state.data(), uint32_t(state.size())));
    ASSERT_TRUE(*holder);
    WeaponSlot* second = WeaponHolder_FindSlot(*holder, kArmedSlotSecond);
    ASSERT_TRUE(second);
    EXPECT_NE(second->currentItem, 0u);
    EXPECT_TRUE(WeaponHolder_FindItem(*holder, second->currentItem));
    // Cut inside the turret's fields: the holder stays as it was.
    const WeaponHolder* kept = *holder;
    // Twelve bytes are the nine-byte head and three more, fewer than the turret's five, so reading
    // stops before the holder.
    body->HandleMessage(Msg(153, id, state.data(), 12));
    EXPECT_EQ(*holder, kept);
  }
}

// ---- the tank -----------------------------------------------------------------------------

TEST_F(ArmedVehiclesTest, CrewCountsBySideAndCommanderLife) {
  // A German tank counts 5 and a Russian one 4, each less one when the commander's health is 0 or
  // below: Russian with -1 gives 4 - 1 = 3. With no side, or an entry that does not exist, the
  // crew is 0 even though the commander lives.
  struct Case {
    uint32_t entry;
    float commanderHealth;
    uint32_t crew;
  } cases[] = {{kGermanTank, 100.0f, 5}, {kGermanTank, 0.0f, 4}, {kRussianTank, 100.0f, 4},
               {kRussianTank, -1.0f, 3}, {kSidelessTank, 100.0f, 0}, {0x7E2000FFu, 100.0f, 0}};
  EntityGuid id = 7810, commander = 9200;
  for (const Case& c : cases) {
    Tank* t = Make<Tank>(id++, c.entry);
    t->commanderId = commander;
    // The tank took the id on the line before, and the increment happens only here, so the tank
    // and its character share one id per row.
    LivingCharacter(commander++, c.commanderHealth);
    EXPECT_EQ(t->CountOccupants(), c.crew) << std::hex << c.entry << " " << c.commanderHealth;
  }
  // A commander id that names nobody counts as alive.
  Tank* t = Make<Tank>(id, kGermanTank);
  t->commanderId = 9299;
  EXPECT_EQ(Tank_GetCrewCount(t), 5u);
}

TEST_F(ArmedVehiclesTest, OnlyTheCommanderIsAnOccupant) {
  Tank* t = Make<Tank>(7820, kGermanTank);
  t->occupants[0] = 9201;
  t->commanderId = 9202;
  EXPECT_FALSE(t->IsOccupant(9201)) << "a seat of the vehicle is not the tank's crew";
  EXPECT_TRUE(t->IsOccupant(9202));
  EXPECT_FALSE(t->IsOccupant(999));
  EXPECT_EQ(t->GetClassConstant(), 0u);
  EXPECT_EQ(Vehicles_Service()->Tank_KeptId(7820), 9202u);
  EXPECT_TRUE(Vehicles_Service()->Tank_SetCommanderUp(7820, true));
  EXPECT_TRUE(t->commanderExposed);
  EXPECT_FALSE(Vehicles_Service()->Tank_SetCommanderUp(7899, true));
  // An id that belongs to no tank gives 999, the same id a new tank holds while it has no
  // commander.
  EXPECT_EQ(Vehicles_Service()->Tank_KeptId(7899), 999u);
  // The team the AI's friendly tests read is the vehicle's faction.
  uint32_t team = 0;
  EXPECT_TRUE(Vehicles_Service()->Vehicle_Team(7820, &team));
  // The entry's side is German, yet the team is neutral: the side attribute decides the crew count
  // and does not set the faction.
  EXPECT_EQ(team, kFactionNeutral);
  t->faction = kFactionRussian;
  EXPECT_TRUE(Vehicles_Service()->Vehicle_Team(7820, &team));
  EXPECT_EQ(team, kFactionRussian);
  EXPECT_FALSE(Vehicles_Service()->Vehicle_Team(7899, &team));
}

TEST_F(ArmedVehiclesTest, ACrewOrAReleasedSeatIsNoOccupiedSeat) {
  // The armoured car counts a crew of 2 and the tank its side's crew, but
  // their seats are empty: nothing stops a checkpoint.
  Make<ArmouredCar>(7830, kArmouredEntry);
  Tank* t = Make<Tank>(7831, kGermanTank);
  // Makes sure the crew is not zero, so the false below really shows that the crew count is not
  // taken for seats.
  ASSERT_GT(t->CountOccupants(), 0u);
  EXPECT_FALSE(Vehicles_Service()->Vehicles_AnySeatOccupied());
  t->occupants[3] = 9203;
  EXPECT_TRUE(Vehicles_Service()->Vehicles_AnySeatOccupied());
  // Released to get out, the seat keeps the id but is no longer taken.
  t->seatReleased[3] = 1;
  EXPECT_FALSE(Vehicles_Service()->Vehicles_AnySeatOccupied());
  // Seat 3 is still released, so this also shows that a released seat does not end the search for
  // a taken one.
  t->occupants[5] = 9204;
  EXPECT_TRUE(Vehicles_Service()->Vehicles_AnySeatOccupied());
}

TEST_F(ArmedVehiclesTest, AiGunRecordsDriveTheTurretAndBothAimsOfTheRecord) {
  Tank* t = Make<Tank>(7825, kGermanTank);
  // Gun 0 drives the turret's value, its mode and the main aim; gun 1 supplies the second aim. The
  // two aims point along different axes, so a swap in the record would be noticed.
  VehicleGunRecord main, second;
  main.yawFraction = 0.75f;
  main.sideFlag = 1;
  main.aimDirection = Vec3{0, 0, 1};
  second.aimDirection = Vec3{1, 0, 0};
  Vehicles_Service()->Vehicle_SetGunRecord(7825, 0, main);
  Vehicles_Service()->Vehicle_SetGunRecord(7825, 1, second);
  uint8_t record[kTankRecordBytes];
  Tank_WriteRecord(t, record);
  float f[7];
  uint32_t mode = 0;
  // In the record the turret value is at byte 76, the mode at 80 as a full word, the second gun's
  // aim at 84 and the main gun's aim at 96. The second aim comes first, so f[1] is its x and f[6]
  // is the main aim's z.
  std::memcpy(&f[0], record + 76, 4);
  std::memcpy(&mode, record + 80, 4);
  std::memcpy(&f[1], record + 84, 12);
  std::memcpy(&f[4], record + 96, 12);
  EXPECT_FLOAT_EQ(f[0], 0.75f);
  EXPECT_EQ(mode, 1u);
  EXPECT_FLOAT_EQ(f[1], 1.0f) << "the second gun's aim";
  EXPECT_FLOAT_EQ(f[6], 1.0f) << "the main gun's aim";
  ArmouredCar* car = Make<ArmouredCar>(7826, kArmouredEntry);
  Vehicles_Service()->Vehicle_SetGunRecord(7826, 0, main);
  EXPECT_FLOAT_EQ(car->turretValue, 0.75f);
  EXPECT_FLOAT_EQ(car->aimVector.z, 1.0f);
}

TEST_F(ArmedVehiclesTest, SavedVersionsReadTheirFieldsAndACutRecordKeepsThem) {
  // The commander id is read from version 2 on, the hit flag from version 4 and the exposed flag
  // from version 5. What a version lacks keeps the value of a new tank, such as 999 for the
  // commander.
  struct Case {
    uint32_t version;
    EntityGuid commander;
    uint8_t hit, exposed;
  } cases[] = {{1, 999, 0, 0}, {2, 9300, 0, 0}, {3, 9301, 0, 0}, {4, 9302, 1, 0}, {5, 9303, 1, 1}};
  EntityGuid id = 7830;
  for (const Case& c : cases) {
    ArmedVehicleWriterTank w;
    w.version = c.version;
    // A new tank starts with this flag set, so finding 0 after the load proves that it was read.
    w.keptFlag = 0;
    w.commanderId = c.commander;
    w.droppedByte = 1;  // read and dropped, never the hit flag
    w.commanderHit = c.hit;
    w.commanderExposed = c.exposed;
    Tank* t = Make<Tank>(id++, kGermanTank);
    const std::vector<uint8_t> bytes = ArmedVehicleWriter_Tank(w);
    RecordStream in(bytes);
    ASSERT_TRUE(Tank_Load(t, &in)) << c.version;
    EXPECT_EQ(t->keptFlag, 0) << c.version;
    EXPECT_EQ(t->commanderId, c.commander) << c.version;
    EXPECT_EQ(t->commanderHit, c.hit) << c.version;
    EXPECT_EQ(t->commanderExposed, c.exposed) << c.version;
    // Bytes left over would mean that the loader and the writer disagree on this version's length,
    // and whatever is read next from the same stream would start in the wrong place.
    EXPECT_EQ(ChunkReader_BytesAvailable(&in), 0u) << "version " << c.version << " read to its end";
  }
  Tank* saved = Make<Tank>(id++, kGermanTank);
  saved->commanderId = 9310;
  saved->commanderHit = 1;
  saved->commanderExposed = 1;
  std::vector<uint8_t> bytes = Saved(saved);
  Tank* back = Make<Tank>(id++, kGermanTank);
  RecordStream in(bytes);
  ASSERT_TRUE(Tank_Load(back, &in));
  EXPECT_EQ(back->commanderId, 9310u);
  EXPECT_TRUE(back->commanderExposed);
  // Just the last byte is missing, so the commander id is still whole in the data. That the tank
  // keeps 999 shows that fields are stored only after the complete record has been read.
  bytes.pop_back();
  Tank* cut = Make<Tank>(id++, kGermanTank);
  RecordStream cutIn(bytes);
  EXPECT_FALSE(Tank_Load(cut, &cutIn));
  EXPECT_EQ(cut->commanderId, 999u);
  const uint32_t six = 6;
  // The version is the first four bytes of the record, so this turns the saved bytes into version
  // 6.
  std::memcpy(bytes.data(), &six, 4);
  RecordStream newer(bytes);
  EXPECT_FALSE(Tank_Load(cut, &newer)) << "a newer version is refused";
}

TEST_F(ArmedVehiclesTest, SurvivedCommanderHitAlertsTheTankOnceAndReachesTheRecord) {
  CountingTank* t = Make<CountingTank>(7840, kGermanTank);
  DamageRecord hit;
  const float amount = 10.0f;
  // 10 points are few enough for the tank to survive, and body[11] names the commander as the part
  // that was hit.
  std::memcpy(&hit.header[5], &amount, 4);
  hit.body[11] = kTankCommanderPart;
  t->ApplyDamageRecord(hit, false, 0);
  EXPECT_EQ(t->commanderHits, 1);
  EXPECT_FALSE(t->destroyed);
  EXPECT_TRUE(t->commanderHit);
  uint8_t record[kTankRecordBytes];
  Tank_WriteRecord(t, record);
  uint32_t word = 0;
  // The hit flag takes a full word at byte 108, right behind the main gun's aim.
  std::memcpy(&word, record + 108, 4);
  EXPECT_EQ(word, 1u);
  TankBody* body = Make<TankBody>(7840, kGermanTank);
  // The body learns of the hit from the record alone; it is sent no commander-hit message here.
  EXPECT_TRUE(body->HandleMessage(Msg(152, 7840, record, sizeof(record))));
  EXPECT_TRUE(body->commanderHit);
  // Another part: no alert.
  hit.body[11] = 0x12345678u;
  t->ApplyDamageRecord(hit, false, 0);
  EXPECT_EQ(t->commanderHits, 1);
}

TEST_F(ArmedVehiclesTest, HatchRequestsActOnlyInTheirStateAndComeFromTheHost) {
  TankBody* body = Make<TankBody>(7850, kGermanTank);
  // An open request is taken only while the hatch is shut, and a close request only while it is
  // open. The last row would be a valid open request but comes from machine 77, so it sets
  // nothing.
  struct Case {
    uint8_t open;
    uint16_t type;
    uint32_t sender;
    uint8_t openRequest, closeRequest;
  } cases[] = {{0, kTankHatchOpenMessage, kNetMachineLocal, 1, 0}, {1, kTankHatchOpenMessage, kNetMachineLocal, 0, 0},
               {1, kTankHatchCloseMessage, kNetMachineLocal, 0, 1}, {0, kTankHatchCloseMessage, kNetMachineLocal, 0, 0},
               {0, kTankHatchOpenMessage, 77, 0, 0}};
  for (const Case& c : cases) {
    body->hatchOpen = c.open;
    // Both requests are cleared for each row, or one set by an earlier row could pass for this
    // row's result.
    body->hatchOpenRequest = body->hatchCloseRequest = 0;
    // The message counts as handled even when it changes nothing, so the return value does not say
    // whether a request was set.
    EXPECT_TRUE(body->HandleMessage(Msg(c.type, 7850, nullptr, 0, c.sender)));
    EXPECT_EQ(body->hatchOpenRequest, c.openRequest) << c.type << " open " << int(c.open);
    EXPECT_EQ(body->hatchCloseRequest, c.closeRequest) << c.type << " open " << int(c.open);
  }
  // The entity passes a request to its commander and its body, and only
  // once the commander exists.
  Tank* t = Make<Tank>(7851, kGermanTank);
  t->commanderId = 9400;
  t->HandleMessage(Msg(kTankHatchOpenMessage, 7851, nullptr, 0));
  EXPECT_TRUE(recorder.Of(kTankHatchOpenMessage).empty());
  LivingCharacter(9400);
  Keep(new GameEntityBody(kPhysicalObjectClassId, 9400));
  t->HandleMessage(Msg(kTankHatchOpenMessage, 7851, nullptr, 0));
  const auto sent = recorder.Of(kTankHatchOpenMessage);
  ASSERT_EQ(sent.size(), 2u);
  // The copy for the commander is addressed by id and sent first; the second goes to the local
  // object. Both keep the tank as their target, so the commander's copy also names the tank.
  EXPECT_EQ(sent[0].destination, 9400u);
  EXPECT_EQ(sent[1].destination, uint32_t(kNetDestLocalObject));
  for (const RoutedMessage& m : sent) EXPECT_EQ(m.target, 7851u);
}

TEST_F(ArmedVehiclesTest, TrackSpeedsFollowSteerWhileTurningAndSpeedOtherwise) {
  TankBody* body = Make<TankBody>(7860, kGermanTank);
  // In drive states 1 and 2 the tracks run against each other and the speed of 3 is ignored: a
  // steer of 0.5 gives 0.5 * 2 / pi = 0.3183 on the left and the negative on the right. A negative
  // steer swaps the signs. In states 0 and 4 both tracks run at the speed and the steer is
  // ignored.
  struct Case {
    uint32_t driveState;
    float steer, speed, left, right;
  } cases[] = {{2, 0.5f, 3.0f, 0.31830987f, -0.31830987f}, {1, -0.5f, 3.0f, -0.31830987f, 0.31830987f},
               {4, 0.5f, 3.0f, 3.0f, 3.0f}, {0, 0.5f, 2.0f, 2.0f, 2.0f}};
  for (const Case& c : cases) {
    body->driveState = c.driveState;
    body->steer = c.steer;
    body->speed = c.speed;
    EXPECT_NEAR(body->GetLeftDriveSpeed(), c.left, 1e-6f) << c.driveState;
    EXPECT_NEAR(body->GetRightDriveSpeed(), c.right, 1e-6f) << c.driveState;
  }
  // The running voice in drive state 1 pitches by |steer| / 3, unlimited.
  body->driveState = 1;
  body->steer = -0.6f;
  EXPECT_NEAR(TankBody_EngineFrame(body).target, 0.2f, 1e-6f);
  EXPECT_FALSE(TankBody_EngineFrame(body).riseLimited);
}

TEST_F(ArmedVehiclesTest, CommanderIsSeatedOnceAliveOrGetsTheDeathIdleWhenSeatedBefore) {
  Tank* t = Make<Tank>(7870, kGermanTank);
  t->commanderId = 9500;
  Character* c = LivingCharacter(9500);
  t->Update();
  EXPECT_FALSE(t->commanderSeated) << "no body yet";
  Make<BonedTankBody>(7870, kGermanTank);
  Keep(new GameEntityBody(kPhysicalObjectClassId, 9500));
  // The earlier attempt without a body left commanderSeated clear, so a later frame tries again.
  // Seating does not depend on the order in which the tank and its body appear.
  t->Update();
  ASSERT_TRUE(t->commanderSeated);
  EXPECT_EQ(c->vehicleId, 7870u);
  EXPECT_EQ(c->parentGuid, 7870u);
  // Bit 0 of the seat flags marks a character who has been seated. The second half of this test
  // sets it by hand on the dead commander.
  EXPECT_TRUE(c->seatFlags & 1u);
  const auto setup = recorder.Of(kTankCommanderSetupMessage);
  ASSERT_EQ(setup.size(), 1u);
  EXPECT_EQ(setup[0].payload.size(), 16u);
  // The sixteen bytes are the four words 0xBB000010 to 0xBB000013 from the tank's blueprint; the
  // first and the last are checked.
  EXPECT_EQ(setup[0].Word(0), 0xBB000010u);
  EXPECT_EQ(setup[0].Word(3), 0xBB000013u);
  EXPECT_EQ(setup[0].destination, 9500u);
  auto actions = recorder.Of(kCharacterActionMessage);
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0].payload.size(), 60u);
  EXPECT_EQ(actions[0].Word(0), kMoveTankCommanderIdle);
  t->Update();
  // The recorder was not cleared, so a count still at 1 means that this further Update sent no
  // second action.
  EXPECT_EQ(recorder.Of(kCharacterActionMessage).size(), 1u) << "seated once";
  // A dead commander who was seated before (a checkpoint) gets the death idle.
  recorder.routed.clear();
  Tank* loaded = Make<Tank>(7871, kGermanTank);
  loaded->commanderId = 9501;
  Character* dead = LivingCharacter(9501, 0.0f);
  dead->seatFlags = 1;
  Make<BonedTankBody>(7871, kGermanTank);
  Tank_SeatCommander(loaded);
  EXPECT_TRUE(recorder.Of(kTankCommanderSetupMessage).empty());
  actions = recorder.Of(kCharacterActionMessage);
  ASSERT_EQ(actions.size(), 1u);
  // One word longer than the idle action's 60 bytes. The extra word starts at byte 60, which makes
  // it word 15, and holds the death idle from the blueprint.
  ASSERT_EQ(actions[0].payload.size(), 64u);
  EXPECT_EQ(actions[0].Word(0), kMoveVehicleDeathIdleFromCheckPoint);
  EXPECT_EQ(actions[0].Word(15), kDeathIdle);
  EXPECT_EQ(actions[0].destination, uint32_t(kNetDestLocalObject));
  EXPECT_EQ(actions[0].target, 9501u);
}

TEST_F(ArmedVehiclesTest, TankDeathKillsOnlyTheCommander) {
  Tank* t = Make<Tank>(7875, kGermanTank);
  // A living character in an ordinary seat, there to show that the tank's destruction does not
  // harm him.
  t->occupants[1] = LivingCharacter(9601)->guid;
  t->commanderId = LivingCharacter(9602)->guid;
  DamageRecord lethal;
  const float amount = 5000.0f;
  std::memcpy(&lethal.header[5], &amount, 4);
  t->ApplyDamageRecord(lethal, false, 0);
  ASSERT_TRUE(t->destroyed);
  ASSERT_EQ(damage.tos.size(), 1u);
  EXPECT_EQ(damage.tos[0], 9602u);
  // The commander gets a fixed 1000 and not the 5000 that destroyed the tank.
  EXPECT_FLOAT_EQ(damage.Amount(0), 1000.0f);
}

TEST_F(ArmedVehiclesTest, TankWeakSpotsNeedTheOptionalPartsAndTheRecordIsReadByLength) {
  TankBody* body = Make<TankBody>(7880, kGermanTank);
  // The body has not been activated, unlike the car's in its own weak-spot test, so the tank's
  // answer does not depend on OnActivated.
  EXPECT_TRUE(body->IsWeakSpot(kTankSpot));
  EXPECT_EQ(body->GetWeakSpotShotKey(kTankSpot), kTankSpotShot);
  EXPECT_FALSE(body->IsWeakSpot(0));
  ArmedVehicleWriterState s;
  s.turretValue = 0.3f;
  s.aim[0] = 1.0f;
  s.secondAim[2] = 1.0f;
  std::vector<uint8_t> r = ArmedVehicleWriter_TankRecord(s);
  // At 123 bytes the turret value at byte 76 would still fit, yet it stays 0: the length is
  // checked before anything is applied.
  EXPECT_FALSE(TankBody_ApplyState(body, r.data(), 123, 0.0f));
  EXPECT_FLOAT_EQ(body->turretValue, 0.0f);
  ASSERT_TRUE(TankBody_ApplyState(body, r.data(), uint32_t(r.size()), 0.0f));
  EXPECT_FLOAT_EQ(body->turretValue, 0.3f);
  EXPECT_FLOAT_EQ(body->aimVector.x, 1.0f);
  EXPECT_FLOAT_EQ(body->secondAimVector.z, 1.0f);
  ASSERT_TRUE(body->weaponHolder);
  // The weapon messages come from the host only, and so does the
  // announcement that makes a body.
  const uint8_t request[16] = {};
  EXPECT_TRUE(body->HandleMessage(Msg(kMsgItemRequest, 7880, request, sizeof(request), 77)));
  const std::vector<uint8_t> stream = ArmedVehicleWriter_StateStream(0, 0.5f, 0, 0, {});
  // The same stream is sent twice, so the sender is what decides. Machine 77 gets neither an
  // object nor an entry in the registry.
  EXPECT_FALSE(TankBody_Create(Msg(153, 7881, stream.data(), uint32_t(stream.size()), 77)));
  EXPECT_FALSE(TankBodyRegistry_Find(7881));
  RuntimeObject* made = TankBody_Create(Msg(153, 7881, stream.data(), uint32_t(stream.size())));
  ASSERT_TRUE(made);
  Keep(made);
  // The turret value comes from the stream that announced the body, so the state is read during
  // creation, and the body is found under the message's target id.
  EXPECT_FLOAT_EQ(TankBodyRegistry_Find(7881)->turretValue, 0.5f);
}

TEST_F(ArmedVehiclesTest, KnowledgeRisesAtOnceFallsSmoothlyAndOneMeansNone) {
  NetFloat f;
  NetFloat_Seed(&f, 0.0f, 0.0f);
  NetFloat_AddKnowledgeSample(&f, 1.0f, -1.0f, 1.0f, 1);
  EXPECT_EQ(NetFloat_Sample(&f, 1.0f, 2), 1e30f) << "a field of 1.0 stands for none";
  NetFloat_AddKnowledgeSample(&f, 0.4f, 2.0f, 2.0f, 3);
  EXPECT_FLOAT_EQ(NetFloat_Sample(&f, 2.0f, 4), 1e30f) << "a fall is not taken at once";
  // By 3.0 the fall to 40 is complete and the field 0.2 sets a new goal of 20, the field times
  // 100. The value then moves there in one second: 40 at 3.0, 30 at 3.5 and 20 at 4.0.
  NetFloat_AddKnowledgeSample(&f, 0.2f, 3.0f, 3.0f, 5);
  EXPECT_FLOAT_EQ(NetFloat_Sample(&f, 3.0f, 6), 40.0f);
  EXPECT_FLOAT_EQ(NetFloat_Sample(&f, 3.5f, 7), 30.0f);
  EXPECT_FLOAT_EQ(NetFloat_Sample(&f, 4.0f, 8), 20.0f);
  NetFloat_AddKnowledgeSample(&f, 0.6f, 4.5f, 4.5f, 9);
  EXPECT_FLOAT_EQ(NetFloat_Sample(&f, 4.5f, 10), 60.0f) << "a rise is taken at once";
  // The tank body starts with no knowledge of either player.
  TankBody* body = Make<TankBody>(7885, kGermanTank);
  // The two players are asked for separately, so both values must start at the one that stands for
  // none.
  EXPECT_EQ(body->GetPlayerKnowledge(1000), 1e30f);
  EXPECT_EQ(body->GetPlayerKnowledge(1001), 1e30f);
}

TEST_F(ArmedVehiclesTest, TraverseVoiceRunsWhileTheRigTurretLagsAndVoicesStopWithTheWreck) {
  // The maker must be set before OnActivated, because the rig is made during activation.
  TankBody_SetRigMaker(&MakeTurretRig);
  TankBody* body = Make<TankBody>(7890, kGermanTank);
  body->OnActivated();
  ASSERT_EQ(body->attachment, g_lastRig);
  body->turretValue = 0.5f;
  // The rig is 0.1 behind the body's turret value, enough to start the voice. At 0.48 the gap is
  // 0.02 and the voice stops, so the threshold lies between the two.
  g_lastRig->position = 0.4f;
  body->Update();
  EXPECT_NE(body->sounds.voices[kArmedSoundTurret], -1);
  g_lastRig->position = 0.48f;
  body->Update();
  EXPECT_EQ(body->sounds.voices[kArmedSoundTurret], -1);
  // The engine's idle voice has its own handle and goes on when the traverse voice stops.
  EXPECT_NE(body->sounds.voices[kVehicleSoundIdle], -1);
  const uint8_t destroyed[20] = {};
  body->HandleMessage(Msg(kGameMsgDestroyed, 7890, destroyed, sizeof(destroyed)));
  EXPECT_FALSE(body->attachment) << "the rig goes with the destruction";
  // The voices are checked after one more Update, the call that also silences a destroyed armoured
  // car.
  body->Update();
  EXPECT_TRUE(audio.playing.empty());
}

// What the AI's tank drive reads: a tank engages while its engage byte is
// set, an armoured car always; a destroyed or dead vehicle is disabled and
// engages no more; other vehicles and unknown ids do neither.
TEST_F(ArmedVehiclesTest, EngageAndDisabledAnswers) {
  Tank* engaging = Make<Tank>(7830, kGermanTank);
  Tank* holding = Make<Tank>(7831, kGermanTank);
  // The first tank is left as it was made and engages, so the byte starts out set and has to be
  // cleared for a tank that holds back.
  holding->keptFlag = 0;
  Tank* wrecked = Make<Tank>(7832, kGermanTank);
  // Only the flag is set here, and only the health is emptied on the next tank, so each condition
  // is shown to disable a tank by itself.
  wrecked->destroyed = 1;
  Tank* dead = Make<Tank>(7833, kGermanTank);
  dead->health = 0.0f;
  Make<ArmouredCar>(7834, kArmouredEntry);
  MakeVehicle(kVehicleClassTruck, 7835);
  struct Row {
    EntityGuid id;
    bool engages, disabled;
  };
  // The id 7899 belongs to no vehicle. It answers false to both questions, so not being disabled
  // does not prove that the vehicle exists.
  const Row rows[] = {{7830, true, false}, {7831, false, false}, {7832, false, true}, {7833, false, true},
                      {7834, true, false}, {7835, false, false}, {7899, false, false}};
  for (const Row& r : rows) {
    EXPECT_EQ(Vehicles_Service()->Vehicle_Engages(r.id), r.engages) << r.id;
    EXPECT_EQ(Vehicles_Service()->Vehicle_Disabled(r.id), r.disabled) << r.id;
  }
  (void)engaging;
}
