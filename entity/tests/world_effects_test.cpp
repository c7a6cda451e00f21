// Affector, wind, texture-animation and attractor entities: their chunk
// bodies, the pool records they drive, the messages they send and the
// checks on the messages 176 and 190 they receive.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "entity/core/entity_registry.h"
#include "entity/tests/entity_test_support.h"
#include "entity/world_effects/world_effects.h"
#include "foundation/environment/affectors.h"
#include "foundation/graphics/texture_anim.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/name_hash.h"
#include "resources/regions/region_table.h"
#include "resources/tests/model_test_support.h"
#include "tools/entity_base_writer.h"
#include "tools/model_chunk_writer.h"

namespace {
// Holds a copy of a sent message, payload included, so a test can look at it after the sender's
// buffer is gone.
struct WorldEffectsSent {
  uint32_t destination, target, type;
  std::vector<uint8_t> payload;
};
// Global because the network and attractor hooks are plain function pointers with no room for a
// test object. SetUp empties both lists.
std::vector<WorldEffectsSent> g_worldEffectsSent;

bool WorldEffectsTestSystem(NetMessage* m) {
  const uint8_t* p = static_cast<const uint8_t*>(m->payload);
  // A null payload gives an empty range whatever the length says.
  g_worldEffectsSent.push_back(
      {m->destination, m->target, m->type, std::vector<uint8_t>(p, p + (p ? m->payloadLength : 0))});
  WorldEffects_HandleSystemMessage(m);  // the game's system handler hands 176 and 190 on
  return true;
}

struct WorldEffectsFlagCall {
  uint32_t id, mask, value;
};
std::vector<WorldEffectsFlagCall> g_worldEffectsFlags;
// Notes the flag changes that would reach the attractor set, one entry per id.
void WorldEffectsTestAttractor(uint32_t id, uint32_t mask, uint32_t value) {
  g_worldEffectsFlags.push_back({id, mask, value});
}

// Builds chunk bodies word by word, low byte first. Every call returns the builder, so a body
// reads left to right in file order.
class WorldEffectsBody {
 public:
  WorldEffectsBody& U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
    return *this;
  }
  WorldEffectsBody& F32(float f) {
    uint32_t v = 0;
    std::memcpy(&v, &f, 4);
    return U32(v);
  }
  // Adds the default Entity block that some body versions carry between the version word and their
  // own data.
  WorldEffectsBody& Block() {
    const std::vector<uint8_t> b = EntityBaseWriter_Block(EntityBaseWriterBlock{});
    bytes.insert(bytes.end(), b.begin(), b.end());
    return *this;
  }
  std::vector<uint8_t> bytes;
};

// Returns how far the entity read, which lets a test tell a full read from one that stopped early
// or ran past its record.
uint32_t WorldEffectsLoad(Entity* e, const std::vector<uint8_t>& bytes) {
  MemReadStream s(bytes.data(), uint32_t(bytes.size()));
  ChunkReader_EnterBody(&s, uint32_t(bytes.size()));
  e->Load(&s);
  return s.Tell();
}

uint32_t WorldEffectsWord(const std::vector<uint8_t>& p, uint32_t i) {
  uint32_t v = 0;
  // Copied bytewise because a byte vector promises no type to read a word through.
  std::memcpy(&v, p.data() + 4 * i, 4);
  return v;
}
}  // namespace

// Runs each test with fresh pools and a two-player network setup. The host is player 1, every
// entity belongs to player 2, and a player's machine has the same number, so senders 1 and 2 are
// accepted below and 7 is a stranger.
class WorldEffectsTest : public EntityFrameworkTest {
 protected:
  void SetUp() override {
    EntityFrameworkTest::SetUp();
    // The pools must exist before an entity is made, because affectors and winds take their record
    // in the constructor.
    Affectors_Init();
    TextureAnim_ReleaseAll();
    g_worldEffectsSent.clear();
    g_worldEffectsFlags.clear();
    // Starting the network game comes before its fields are filled in, and routes system messages
    // to the recorder above.
    ASSERT_TRUE(NetGame_Begin(&WorldEffectsTestSystem));
    NetGame_Get()->hostPlayerId = 1;
    NetGame_Get()->ownerOf = [](uint32_t) -> uint32_t { return 2; };
    NetGame_Get()->machineOf = [](uint32_t player) { return int32_t(player); };  // owner N plays on machine N
    AttractorFlagsHook_Install(&WorldEffectsTestAttractor);
  }
  void TearDown() override {
    AttractorFlagsHook_Install(nullptr);
    RegionTable_Clear();
    // Entities go while the pools still stand, since they refer to records in them; the pools are
    // shut down after that and the base fixture last.
    for (Entity* e : effects_) delete e;
    effects_.clear();
    TextureAnim_ReleaseAll();
    Affectors_Shutdown();
    EntityFrameworkTest::TearDown();
  }
  // Entities made here belong to the fixture, which deletes them in TearDown; a test must not
  // delete them itself.
  template <class T>
  T* Make(EntityGuid guid) {
    T* e = new T(guid);
    effects_.push_back(e);
    return e;
  }
  std::vector<Entity*> effects_;
};

TEST_F(WorldEffectsTest, AffectorBodiesByVersion) {
  Affector* a = Make<Affector>(2000);
  ASSERT_NE(LocalAffector_Get(a->recordId), nullptr);
  // Version 1: no Entity block, then the record.
  WorldEffectsBody v1;
  // After the version word comes the record: a leading word of its own, the position, the radius,
  // another float and the flags.
  v1.U32(1).U32(1).F32(1).F32(2).F32(3).F32(4).F32(0.5f).U32(0);
  EXPECT_EQ(WorldEffectsLoad(a, v1.bytes), v1.bytes.size());
  // The record is looked up again through the entity's id, so the check doesn't lean on a pointer
  // from before the load.
  const LocalAffector* rec = LocalAffector_Get(a->recordId);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->position[2], 3.0f);
  EXPECT_EQ(rec->radius, 4.0f);
  EXPECT_EQ(rec->flags, 0u);
  // Version 3 is not read past its version word.
  WorldEffectsBody v3;
  v3.U32(3).U32(1).F32(9);
  // Four bytes is the version word alone, so the values behind it can't have reached the record.
  EXPECT_EQ(WorldEffectsLoad(a, v3.bytes), 4u);
  // Version 2 with the Entity block; the saved form reads back the same.
  WorldEffectsBody v2;
  v2.U32(2).Block().U32(1).F32(5).F32(6).F32(7).F32(8).F32(2).U32(1);
  EXPECT_EQ(WorldEffectsLoad(a, v2.bytes), v2.bytes.size());
  MemReadStream* w = MemReadStream_Create(128, true);
  a->Save(w);
  // Matching the input byte for byte also fixes the saved form: version 2, with the Entity block
  // in front of the record.
  EXPECT_EQ(std::vector<uint8_t>(w->data, w->data + w->position), v2.bytes);
  delete w;
  // Disabling clears the active bit, enabling sets it.
  a->DisableUpdates();
  EXPECT_EQ(LocalAffector_Get(a->recordId)->flags & 1u, 0u);
  a->EnableUpdates();
  EXPECT_EQ(LocalAffector_Get(a->recordId)->flags & 1u, 1u);
}

TEST_F(WorldEffectsTest, WindRecordsAndTheGlobalStrength) {
  Affector_Wind* w = Make<Affector_Wind>(2001);
  WorldEffectsBody v1;
  // This record starts with 1 and has no frequency, just strength and flags, so the frequency is
  // expected at its default of 1. The record starting with 2 in the next test carries one.
  v1.U32(2).Block().U32(1).F32(3.0f).U32(1);
  WorldEffectsLoad(w, v1.bytes);
  const GlobalWind* g = GlobalWind_Get(w->recordId);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->strength, 3.0f);
  EXPECT_EQ(g->frequency, 1.0f);
  EXPECT_EQ(w->regFlags & kEntityRegInUpdateSet, 0u);  // winds leave the update set
  Affector_Wind* other = Make<Affector_Wind>(2002);
  GlobalWind_Get(other->recordId)->strength = 2.0f;
  // The total is worked out during the update from the winds whose active bit is set: 3 + 2 = 5. A
  // new wind starts active, otherwise the second one would not count.
  Affectors_Update(0.1f);
  EXPECT_EQ(Affectors_Figures().totalStrength, 5.0f);
  w->DisableUpdates();
  EXPECT_EQ(GlobalWind_Get(w->recordId)->flags & 1u, 0u);
  // The total follows a disabled wind at the next update: the 3 drops out and 2 remains.
  Affectors_Update(0.1f);
  EXPECT_EQ(Affectors_Figures().totalStrength, 2.0f);
  w->EnableUpdates();
  EXPECT_EQ(GlobalWind_Get(w->recordId)->flags & 1u, 1u);
}

TEST_F(WorldEffectsTest, ExhaustedPoolLeavesNoRecord) {
  // The fixture shuts the pools down again in TearDown, so a second shutdown has to be harmless.
  Affectors_Shutdown();  // no pools: no record can be made
  Affector_Wind* w = Make<Affector_Wind>(2003);
  WorldEffectsBody body;
  body.U32(2).Block().U32(2).F32(3.0f).U32(1).F32(0.5f).U32(0xABCD);
  // The record has no place to go but its bytes must still be consumed, so that whatever follows
  // is read from the right position. Here that is the last word, which stays unread.
  EXPECT_EQ(WorldEffectsLoad(w, body.bytes), body.bytes.size() - 4);  // the record is read past
  EXPECT_EQ(w->recordId, -1);
  // With a record id of -1 there is no active bit to set, and the call has to cope with that.
  w->EnableUpdates();
  MemReadStream* out = MemReadStream_Create(64, true);
  w->Save(out);
  // Without a record the saved body is the version word and the Entity block.
  EXPECT_EQ(out->position, 4 + EntityBaseWriter_Block(EntityBaseWriterBlock{}).size());
  delete out;
}

TEST_F(WorldEffectsTest, TextureAnimControlSendsOnlyWithAnAnimation) {
  EnvTextureAnimControl* c = Make<EnvTextureAnimControl>(2010);
  float speed = 2.5f;
  // The second word is the frame and the third the speed's float bits. The message points at this
  // array, so later changes to it show up in the next call.
  uint32_t words[3] = {3, 7, 0};
  std::memcpy(&words[2], &speed, 4);
  NetMessage m26{};
  m26.type = 26;
  m26.payload = words;
  m26.payloadLength = 12;
  m26.sender = kNetMachineLocal;
  EXPECT_TRUE(c->HandleMessage(&m26));
  EXPECT_EQ(c->frameIndex, 7u);
  EXPECT_EQ(c->speed, 2.5f);
  // The control takes over frame and speed even with no animation named, but has nothing to tell
  // the others.
  EXPECT_TRUE(g_worldEffectsSent.empty());
  c->textureAnim = NameHash_Compute("water");
  // More than a byte holds: the control keeps 0x1FF, while the message has one byte for the frame
  // and carries the low 0xFF.
  words[1] = 0x1FF;
  EXPECT_TRUE(c->HandleMessage(&m26));
  ASSERT_EQ(g_worldEffectsSent.size(), 1u);
  const WorldEffectsSent& s = g_worldEffectsSent[0];
  EXPECT_EQ(s.type, 176u);
  EXPECT_EQ(s.destination, uint32_t(kNetDestEveryone));
  EXPECT_EQ(s.target, 2010u);
  ASSERT_EQ(s.payload.size(), 8u);
  EXPECT_EQ(WorldEffectsWord(s.payload, 0), NameHash_Compute("water"));
  // The speed travels as hundredths in 16 bits, low byte first: 2.5 becomes 250.
  EXPECT_EQ(s.payload[4] | (s.payload[5] << 8), 250);
  EXPECT_EQ(s.payload[6], 0xFF);
  // A short message 26 changes nothing.
  m26.payloadLength = 8;
  words[1] = 1;
  // Eight bytes stop before the speed. The message is refused as a whole, so the frame, which did
  // arrive, isn't taken either.
  EXPECT_FALSE(c->HandleMessage(&m26));
  EXPECT_EQ(c->frameIndex, 0x1FFu);
}

TEST_F(WorldEffectsTest, SpeedWordSaturates) {
  // The speed times 100 is cut to a whole number and held within 0..65535, so 655.0 still fits and
  // 700.0 doesn't. Negative speeds and NaN give 0. The limits have to be tested before the
  // conversion, as turning NaN or an out-of-range float into an integer is undefined in C++.
  const struct {
    float speed;
    uint16_t word;
  } rows[] = {{1.0f, 100}, {2.555f, 255}, {0.0f, 0}, {-3.0f, 0}, {655.0f, 65500}, {700.0f, 65535}, {NAN, 0},
              {INFINITY, 65535}};
  for (const auto& r : rows) EXPECT_EQ(EnvTextureAnim_SpeedWord(r.speed), r.word) << r.speed;
}

TEST_F(WorldEffectsTest, ReceivedTextureAnimMessagesAreChecked) {
  TextureAnim* anim = nullptr;
  ASSERT_TRUE(TextureAnim_FindOrCreate("water", &anim));
  // A time other than zero, so that the reset checked at the end can be seen.
  anim->state.time = 3.0f;
  uint8_t payload[8] = {};
  const uint32_t hash = NameHash_Compute("water");
  std::memcpy(payload, &hash, 4);
  payload[4] = 0x40;  // 40000: 400.0, beyond a signed 16-bit percent
  payload[5] = 0x9C;
  payload[6] = 2;
  struct Row {
    uint32_t sender;
    uint16_t length;
    bool applied;
  };
  // Refused are a stranger with a full message and the host with one byte too few. The owner, the
  // host and the local machine are accepted.
  const Row rows[] = {{7, 8, false}, {1, 7, false}, {2, 8, true}, {1, 8, true}, {kNetMachineLocal, 8, true}};
  for (const Row& r : rows) {
    // Set back for every row, so a speed left by an earlier accepted row can't pass for this
    // one's.
    anim->speed = 1.0f;
    NetMessage m{};
    m.type = 176;
    m.target = 2010;
    m.payload = payload;
    m.payloadLength = r.length;
    m.sender = r.sender;
    EXPECT_EQ(WorldEffects_HandleSystemMessage(&m), r.applied) << r.sender << " " << r.length;
    EXPECT_EQ(anim->speed == 1.0f, !r.applied);
  }
  // 40000 hundredths read as unsigned give 400. The frame byte picks sequence 2, and the animation
  // starts over from time 0.
  EXPECT_NEAR(anim->speed, 400.0f, 0.01f);
  EXPECT_EQ(anim->state.sequence, 2u);
  EXPECT_EQ(anim->state.time, 0.0f);
}

TEST_F(WorldEffectsTest, AttractorControllerPostsItsList) {
  AttractorController* c = Make<AttractorController>(2020);
  // The controller acts when it is switched on or off, so it has no need of updates.
  EXPECT_EQ(c->regFlags & kEntityRegInUpdateSet, 0u);
  c->OnActivated();
  EXPECT_TRUE(g_worldEffectsSent.empty());  // no ids: nothing is sent
  WorldEffectsBody body;
  // The body is version, Entity block, setting, id count and ids. The version word 9 doesn't stop
  // the load.
  body.U32(9).Block().U32(77).U32(2).U32(11).U32(12);
  EXPECT_EQ(WorldEffectsLoad(c, body.bytes), body.bytes.size());
  EXPECT_EQ(c->setting, 77u);
  c->OnDeactivated();
  ASSERT_EQ(g_worldEffectsSent.size(), 1u);
  const std::vector<uint8_t>& p = g_worldEffectsSent[0].payload;
  ASSERT_EQ(p.size(), 20u);
  // The message is mask, value, count and then the ids: 12 + 2 x 4 = 20 bytes. Deactivating sends
  // mask 1 with value 0, which clears the lowest bit.
  EXPECT_EQ(WorldEffectsWord(p, 0), 1u);
  EXPECT_EQ(WorldEffectsWord(p, 1), 0u);
  EXPECT_EQ(WorldEffectsWord(p, 2), 2u);
  EXPECT_EQ(WorldEffectsWord(p, 4), 12u);
  // The system side hands each id to the attractor set.
  ASSERT_EQ(g_worldEffectsFlags.size(), 2u);
  EXPECT_EQ(g_worldEffectsFlags[1].id, 12u);
  EXPECT_EQ(g_worldEffectsFlags[1].mask, 1u);
  EXPECT_EQ(g_worldEffectsFlags[1].value, 0u);
  // Saved form (version 0) reads back the same list.
  MemReadStream* w = MemReadStream_Create(64, true);
  c->Save(w);
  std::vector<uint8_t> saved(w->data, w->data + w->position);
  delete w;
  // The version is the one difference between input and saved form. Its word is stored low byte
  // first, so changing the first byte turns 9 into 0.
  body.bytes[0] = 0;
  EXPECT_EQ(saved, body.bytes);
}

TEST_F(WorldEffectsTest, AttractorListsAreBounded) {
  AttractorController* c = Make<AttractorController>(2021);
  WorldEffectsBody good;
  // A good one-id list goes in first, so the refusals below can be seen to keep it.
  good.U32(0).Block().U32(0).U32(1).U32(5);
  WorldEffectsLoad(c, good.bytes);
  ASSERT_EQ(c->attractorCount, 1u);
  // A list longer than message 190 can carry, or longer than the data, is refused.
  for (uint32_t count : {kAttractorControllerMaxIds + 1, 3u}) {
    WorldEffectsBody bad;
    bad.U32(0).Block().U32(0).U32(count).U32(6);
    WorldEffectsLoad(c, bad.bytes);
    EXPECT_EQ(c->attractorCount, 1u) << count;
    EXPECT_EQ(c->attractors[0], 5u);
  }
  // The longest list fits the 16-bit length.
  std::vector<uint8_t> big;
  WorldEffectsBody longest;
  longest.U32(0).Block().U32(0).U32(kAttractorControllerMaxIds);
  // Fills every byte of the ids with 1; their values don't matter, just that the data is as long
  // as the count says.
  longest.bytes.resize(longest.bytes.size() + 4 * kAttractorControllerMaxIds, 1);
  WorldEffectsLoad(c, longest.bytes);
  ASSERT_EQ(c->attractorCount, kAttractorControllerMaxIds);
  c->OnActivated();
  ASSERT_EQ(g_worldEffectsSent.size(), 1u);
  // Nothing is cut off: the 12 byte head and four bytes per id all go out in one message.
  EXPECT_EQ(g_worldEffectsSent[0].payload.size(), 12u + 4u * kAttractorControllerMaxIds);
}

TEST_F(WorldEffectsTest, ReceivedAttractorMessagesAreChecked) {
  // Mask, value, count, then two ids. The count is replaced per row while the ids stay, so count
  // and length can disagree.
  uint32_t words[5] = {1, 1, 2, 11, 12};
  struct Row {
    const char* name;
    uint32_t sender;
    uint16_t length;
    uint32_t count;
    size_t calls;
  };
  // Sixteen bytes hold the 12 byte head and one id, so a count of 2 is refused whole and not
  // applied to the first id. Eight bytes fail even with a count of 0. When the payload is longer
  // than the count needs, the spare id is ignored: 20 bytes with count 1 makes one call.
  const Row rows[] = {
      {"from a stranger", 7, 20, 2, 0},
      {"count past the payload", 1, 16, 2, 0},
      {"shorter than the head", 1, 8, 0, 0},
      {"from the owner", 2, 20, 2, 2},
      {"from the host, one id", 1, 20, 1, 1},
  };
  for (const Row& r : rows) {
    g_worldEffectsFlags.clear();
    words[2] = r.count;
    NetMessage m{};
    m.type = 190;
    m.target = 2020;
    m.payload = words;
    m.payloadLength = r.length;
    m.sender = r.sender;
    WorldEffects_HandleSystemMessage(&m);
    EXPECT_EQ(g_worldEffectsFlags.size(), r.calls) << r.name;
  }
}

// The level's attractor records: 190 sets their masked state bits, 206
// gives one record a new id list; from a stranger, or with a count past the
// payload, nothing changes.
TEST_F(WorldEffectsTest, AttractorRecordsTakeTheHostsStatesAndLists) {
  RegionTableDesc t;
  t.shared = {5, 6};
  // The record starts with state 0xF0 and the two shared ids as its list.
  t.small = {RegionDesc{2101, 2, 0, 0xF0, {0, 0, 0}, 0}};
  ChunkBuilder b;
  ModelWriter_Atrt(b, t);
  ASSERT_TRUE(LoadBuilt(b, &RegionTableChunk_Load));
  RegionRecord* r = RegionTable_FindByGuid(2101);
  ASSERT_NE(r, nullptr);
  // Sends a message built from whole words. The words are taken by value and so live until the
  // handler returns; cut shortens the stated length to end inside a word.
  auto send = [](uint16_t type, uint32_t sender, std::vector<uint32_t> words, uint32_t cut = 0) {
    NetMessage m{};
    m.type = type;
    m.target = 2020;
    m.payload = words.data();
    m.payloadLength = uint32_t(words.size() * 4) - cut;
    m.sender = sender;
    return WorldEffects_HandleSystemMessage(&m);
  };
  EXPECT_FALSE(send(190, 7, {0x0F, 0x05, 1, 2101}));
  EXPECT_EQ(r->state, 0xF0u);
  EXPECT_TRUE(send(190, 1, {0x0F, 0x05, 1, 2101}));
  // Bits under the mask 0x0F come from 0x05 and the rest stay: 0xF0 keeps its high half and
  // becomes 0xF5.
  EXPECT_EQ(r->state, 0xF5u);
  EXPECT_FALSE(send(206, 7, {2101, 1, 9}));
  // The count says three ids and two are there. In the next call six bytes are left, too few even
  // for the record id and count.
  EXPECT_FALSE(send(206, 1, {2101, 3, 9, 8}));
  EXPECT_FALSE(send(206, 1, {2101, 1, 9}, 6));
  EXPECT_EQ(r->listCount, 2u);
  // Three ids replace two, so a new list may be longer than the one the level data gave.
  EXPECT_TRUE(send(206, 1, {2101, 3, 9, 8, 7}));
  ASSERT_EQ(r->listCount, 3u);
  EXPECT_EQ(r->list[0], 9u);
  EXPECT_EQ(r->list[2], 7u);
}

TEST_F(WorldEffectsTest, ClassesAreCreatedByTheRegistry) {
  WorldEffects_RegisterClasses();
  EntityRegistry_SetCapacity(kEntityRegistryEngineCapacity);
  EntityRegistry_RegisterEngineClasses();
  for (uint32_t cls : {65u, 66u, 43u, 73u}) {
    const EntityClassEntry* entry = EntityRegistry_FindEntity(cls);
    ASSERT_NE(entry, nullptr) << cls;
    // The guid is 3000 plus the class number, so 3065 and 3066 below are the affector and the
    // wind, found in their own class tables.
    Entity* e = entry->create(3000 + cls);
    ASSERT_NE(e, nullptr) << cls;
    EXPECT_EQ(e->classId, cls);
    effects_.push_back(e);
  }
  EXPECT_NE(EntitySet_FindEntityByGuid(Affectors_ClassTable(), 3065), nullptr);
  EXPECT_NE(EntitySet_FindEntityByGuid(Winds_ClassTable(), 3066), nullptr);
  // The registry is global and is emptied here; the entities it made stay alive until TearDown
  // deletes them.
  EntityRegistry_Release();
}

TEST_F(WorldEffectsTest, AffectorPushFallsToZeroAtTheReach) {
  Affector* a = Make<Affector>(2030);
  LocalAffector* rec = LocalAffector_Get(a->recordId);
  ASSERT_NE(rec, nullptr);
  // Radius 3 gives a reach of 4, one more than the radius. The push is strength times 1 - distance
  // / 4, pointing away from the centre, which is why the row at -1 is negative.
  rec->radius = 3.0f;
  rec->strength = 2.0f;
  const struct {
    float x;
    float expectX;
  } rows[] = {
      {4.0f, 0.0f},   // exactly radius + 1: weight 0
      {0.0f, 0.0f},   // at the centre: no direction
      {2.0f, 1.0f},   // (1 - 2 / 4) x 2 along +x
      {-1.0f, -1.5f}, // (1 - 1 / 4) x 2 along -x
      {6.0f, 0.0f},   // out of reach
  };
  for (const auto& r : rows) {
    const float p[3] = {r.x, 0.0f, 0.0f};
    const Aabb box{r.x - 0.5f, r.x + 0.5f, -0.5f, 0.5f, -0.5f, 0.5f};
    // Left unset on purpose of the check: the call has to write the push even where the point is
    // out of reach, or the zeros expected below would not be there.
    float push[3];
    WorldAffectors_PushAt(box, p, push);
    EXPECT_NEAR(push[0], r.expectX, 1e-5f) << r.x;
    EXPECT_EQ(push[1], 0.0f);
  }
}
