/*
 * Checks start points, teleport destinations and teleporters, and the chain of timer, script and
 * proxy that can set a teleporter off. Entities are loaded from written bodies and then driven by
 * messages. Outgoing teleports are caught by a network system handler that flattens each one into
 * a row of words, while moves of a single object go to a separate recorder. The last test also
 * feeds sent messages back to the entities they name, so that the whole chain runs. The handler,
 * the rows and the installed services are global and are set up or removed around each test.
 */
#include <cstring>

#include "animation/services/engine_entity_service.h"
#include "entity/engine_classes/logic/proxy_trigger.h"
#include "entity/engine_classes/logic/time_trigger.h"
#include "entity/engine_classes/nodes/start_point.h"
#include "entity/engine_classes/nodes/teleporter.h"
#include "entity/engine_classes/tests/relay_test_support.h"
#include "network/base/net_game.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_answers.h"
#include "tools/engine_class_writer.h"

namespace {
// One row for each teleport message: the payload words, then subtype, destination, target and the
// reliable flag. It is global because the handler is a plain function with no object to store
// into.
std::vector<std::vector<uint32_t>> g_markersTeleports;

bool MarkersRecordSystem(NetMessage* m) {
  if (m->type == kPlayerTeleportMessage && m->payload) {
    // Rounds down, so the copy never reads past the payload when its length is not a multiple of
    // 4.
    std::vector<uint32_t> words(m->payloadLength / 4);
    std::memcpy(words.data(), m->payload, words.size() * 4);
    words.push_back(m->subtype);
    words.push_back(m->destination);
    words.push_back(m->target);
    words.push_back(m->flags & kNetMessageReliable);
    g_markersTeleports.push_back(words);
  }
  return true;
}

// Passes a sent message on to the entity it names. Destinations below the first entity value are
// not GUIDs and are skipped, and a GUID that is not found is ignored.
void MarkersDeliver(NetMessage* m) {
  if (m->destination < kNetDestFirstEntity) return;
  if (Entity* e = Entity_FindByGuid(m->destination)) e->HandleMessage(m);
}

// The bit pattern of a float, so that floats and integers can be compared exactly in one row of
// words.
uint32_t Bits(float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  return v;
}

class MoveRecorder : public RenderEffectsAnswers {
 public:
  bool PlayerTeleport_MoveObject(uint32_t object, uint32_t destination) override {
    moves.push_back({object, destination});
    return true;
  }
  std::vector<std::pair<uint32_t, uint32_t>> moves;
};
}  // namespace

class MarkersTest : public RelayTest {
 protected:
  void SetUp() override {
    RelayTest::SetUp();
    // The rows outlive a test, so each one has to start from an empty list for its indices to
    // hold.
    g_markersTeleports.clear();
    NetGame_Get()->systemHandler = &MarkersRecordSystem;
  }
  void TearDown() override {
    recorder.onSend = nullptr;
    // The move recorder is a local of its test, so the installed pointer must not stay behind for
    // the next one.
    RenderEffectsAnswers_Install(nullptr);
    RelayTest::TearDown();
  }
  template <class T>
  T* Loaded(EntityGuid id, const std::vector<uint8_t>& body) {
    T* t = Plain<T>(id);
    LoadBody(t, body);
    return t;
  }
  // With qx 0.6 the quaternion has length 1 (0.36 + 0.64). With qx 0 its length is 0.8, and the
  // teleport message still carries 0.8 unchanged.
  TeleportDestination* Destination(EntityGuid id, float x, float qx) {
    EngineClassWriterTeleportDestination w;
    w.position[0] = x;
    w.position[2] = -1.5f;
    w.rotation[0] = qx;
    w.rotation[3] = 0.8f;
    return Loaded<TeleportDestination>(id, EngineClassWriter_TeleportDestination(w));
  }
};

TEST_F(MarkersTest, StartPointsRunningAndInWalkOrder) {
  EngineClassWriterStartPoint w;
  w.position[1] = -3.0f;
  // Bucket = GUID & 7: 8201 and 8209 share bucket 1, 8209 inserted last.
  StartPointEntity* a = Loaded<StartPointEntity>(8201, EngineClassWriter_StartPoint(w));
  StartPointEntity* b = Loaded<StartPointEntity>(8209, EngineClassWriter_StartPoint(w));
  StartPointEntity* c = Loaded<StartPointEntity>(8202, EngineClassWriter_StartPoint(w));
  StartPointEntity* off = Loaded<StartPointEntity>(8200, EngineClassWriter_StartPoint(w));
  // It stays in the table, and bucket 0 is walked first, so a search that ignored the running
  // state would return it at index 0.
  off->ownState = 0;
  EXPECT_FLOAT_EQ(a->position.y, -3.0f);
  EXPECT_FALSE(a->regFlags & kEntityRegInUpdateSet);
  EXPECT_EQ(StartPoint_FindNthRunning(0), b) << "a chain from its most recent insert";
  EXPECT_EQ(StartPoint_FindNthRunning(1), a);
  EXPECT_EQ(StartPoint_FindNthRunning(2), c) << "the stopped one in bucket 0 is never picked";
  EXPECT_EQ(StartPoint_FindNthRunning(3), nullptr);

  uint32_t guid = 0;
  Vec3 at{};
  Matrix3 rotation{};
  // The second argument picks the table: false searches the entities, true the runtime objects.
  // Index 1 is the same start point as in the direct call above.
  ASSERT_TRUE(EngineClasses_Service()->StartPoint_FindNthRunning(1, false, &guid, &at, &rotation));
  EXPECT_EQ(guid, 8201u);

  // The runtime form from level data: its own table.
  w.base.blueprintEntry = 77;
  const std::vector<uint8_t> body = EngineClassWriter_StartPoint(w);
  MemReadStream s(body.data(), uint32_t(body.size()));
  ChunkReader_EnterBody(&s, uint32_t(body.size()));
  RuntimeObject* runtime = StartPointRuntime_CreateFromChunk(8250, &s);
  ASSERT_NE(runtime, nullptr);
  made_.push_back(runtime);
  EXPECT_EQ(runtime->Core()->blueprintEntry, 77u);
  EXPECT_EQ(StartPointRuntime_FindNthRunning(0), runtime);
  // Three entities are still running, so a null here shows that the two tables are not mixed.
  EXPECT_EQ(StartPointRuntime_FindNthRunning(1), nullptr);
  ASSERT_TRUE(EngineClasses_Service()->StartPoint_FindNthRunning(0, true, &guid, &at, &rotation));
  EXPECT_EQ(guid, 8250u);
  EXPECT_FLOAT_EQ(at.y, -3.0f);
}

TEST_F(MarkersTest, OldStartPointsAndDestinationsReadBack) {
  EngineClassWriterStartPoint w;
  w.version = 1;
  w.base.ownState = 0;
  w.startActive = 0;
  StartPointEntity* p = Loaded<StartPointEntity>(8300, EngineClassWriter_StartPoint(w));
  EXPECT_EQ(p->ownState, 0) << "a legacy start-active word of 0 keeps the state read";
  // The stored state is still 0, so the 1 expected below can only come from the legacy word.
  w.startActive = 1;
  StartPointEntity* q = Loaded<StartPointEntity>(8301, EngineClassWriter_StartPoint(w));
  EXPECT_EQ(q->ownState, 1);
  w.version = 0;
  w.startActive = 0;
  w.position[0] = 4.0f;
  StartPointEntity* oldest = Loaded<StartPointEntity>(8302, EngineClassWriter_StartPoint(w));
  EXPECT_FLOAT_EQ(oldest->position.x, 4.0f) << "version 0 has no base block";

  TeleportDestination* d = Destination(8310, 2.0f, 0.6f);
  // A unit quaternion with four different parts: 0.01 + 0.04 + 0.09 + 0.86 = 1. Packing or
  // renormalising it on the way through Save and Load could change its bits.
  d->rotation = Quat{0.1f, -0.2f, 0.3f, 0.9273618f};
  TeleportDestination* again = Loaded<TeleportDestination>(8311, Saved(d));
  EXPECT_EQ(std::memcmp(&again->rotation, &d->rotation, sizeof(Quat)), 0) << "the quaternion is kept exactly";
  EngineClassWriterTeleportDestination v0;
  v0.version = 0;
  v0.position[1] = 7.0f;
  TeleportDestination* zero = Loaded<TeleportDestination>(8312, EngineClassWriter_TeleportDestination(v0));
  EXPECT_FLOAT_EQ(zero->position.y, 7.0f);
  EXPECT_EQ(TeleportDestination_FindById(8312), zero);
  EXPECT_EQ(TeleportDestination_FindById(999), nullptr);
}

TEST_F(MarkersTest, TheTeleportMessage) {
  Destination(8401, 2.0f, 0.6f);
  Destination(8402, 3.0f, 0.0f);
  EngineClassWriterTeleporter w;
  // Bit 0 enables the teleporter and bit 1 adds the fade.
  w.flags = 3;
  w.fadeTime = 0.5f;
  w.extraFadeTime = 0.75f;
  w.fadeColour = 0xFF112233u;
  w.destinations = {8401, 8402};
  Teleporter* both = Loaded<Teleporter>(8400, EngineClassWriter_Teleporter(w));
  EXPECT_TRUE(Send(both, 5));
  // Word 0 is the mask of destinations found. Words 1 to 6 hold the two positions, 7 to 14 the two
  // rotations, and 15 to 17 the fade time, extra fade time and colour. The last four are the
  // header words added by the handler.
  const std::vector<uint32_t> golden = {3,          Bits(2.0f), 0u,  Bits(-1.5f), Bits(3.0f), 0u,
                                        Bits(-1.5f), Bits(0.6f), 0,          0,           Bits(0.8f), 0,
                                        0,          0,          Bits(0.8f), Bits(0.5f),  Bits(0.75f), 0xFF112233u,
                                        68,         8,          8400,       1};
  ASSERT_EQ(g_markersTeleports.size(), 1u);
  EXPECT_EQ(g_markersTeleports[0], golden);

  w.flags = 1;  // no fade
  // No entity 8499 exists, so slot 0 stays zero and only bit 1 of the mask is set. Destination
  // 8402 keeps slot 1 and is not moved down.
  w.destinations = {8499, 8402};
  Teleporter* second = Loaded<Teleporter>(8410, EngineClassWriter_Teleporter(w));
  Send(second, 5);
  ASSERT_EQ(g_markersTeleports.size(), 2u);
  EXPECT_EQ(g_markersTeleports[1][0], 2u) << "only destination 1 found";
  EXPECT_EQ(g_markersTeleports[1][1], 0u);
  EXPECT_EQ(g_markersTeleports[1][4], Bits(3.0f));
  EXPECT_EQ(g_markersTeleports[1][15], 0u) << "no fade bit: the fade words are 0";
  EXPECT_EQ(g_markersTeleports[1][17], 0u);

  w.destinations = {};
  Teleporter* none = Loaded<Teleporter>(8420, EngineClassWriter_Teleporter(w));
  EXPECT_EQ(none->destinations[0], 999u);
  EXPECT_EQ(none->destinations[1], 999u) << "missing GUIDs are 999";
  Send(none, 5);
  ASSERT_EQ(g_markersTeleports.size(), 3u);
  EXPECT_EQ(g_markersTeleports[2][0], 0u) << "sent with mask 0";
}

TEST_F(MarkersTest, EnablingAndMovingOneObject) {
  MoveRecorder effects;
  RenderEffectsAnswers_Install(&effects);
  EngineClassWriterTeleporter w;
  // The flags are left at the writer's default of 2, which has the fade bit but not the enabled
  // bit.
  w.destinations = {8501, 8502, 8503};
  Teleporter* t = Loaded<Teleporter>(8500, EngineClassWriter_Teleporter(w));
  EXPECT_EQ(t->destinations[0], 8501u);
  EXPECT_EQ(t->destinations[1], 8502u) << "the first two of three are kept";
  Teleporter* again = Loaded<Teleporter>(8510, Saved(t));
  EXPECT_EQ(again->destinations[1], 8502u);
  EXPECT_FALSE(t->regFlags & kEntityRegInUpdateSet);

  const uint32_t object = 4242;
  EXPECT_TRUE(Send(t, 5));
  EXPECT_TRUE(Send(t, 83, &object, 4));
  EXPECT_TRUE(g_markersTeleports.empty()) << "flags 2: disabled";
  EXPECT_TRUE(effects.moves.empty());
  const uint8_t own = t->ownState;
  EXPECT_TRUE(Send(t, 3));
  EXPECT_EQ(t->flags, 3u);
  EXPECT_EQ(t->ownState, own) << "Activate changes only the enabled bit";
  // Returns true although nothing moves; the single entry expected after the next message shows
  // that this one was dropped.
  EXPECT_TRUE(Send(t, 83, &object, 3)) << "too short: dropped";
  EXPECT_TRUE(Send(t, 83, &object, 4));
  // The object goes to the first destination. The GUID is passed on as stored, since no entity
  // 8501 is made in this test.
  EXPECT_EQ(effects.moves, (std::vector<std::pair<uint32_t, uint32_t>>{{4242, 8501}}));
  EXPECT_TRUE(Send(t, 4));
  EXPECT_EQ(t->flags, 2u);
  // Disabling clears bit 0, from 3 to 2, and leaves the entity itself running.
  EXPECT_TRUE(EntityCore_IsRunning(t));
  EXPECT_FALSE(t->SetEnabled(false));
  EXPECT_TRUE(t->SetEnabled(true));
}

// A level's time trigger fires through its event link a script that sends
// Trigger to a proxy, which relays it to a teleporter: the teleport goes out.
TEST_F(MarkersTest, ATimerThroughAProxyTeleports) {
  recorder.onSend = &MarkersDeliver;
  std::vector<MessageScriptWriterScript> scripts(1);
  MessageScriptWriterEntry e;
  e.type = 5;
  e.destination = 8602;
  scripts[0].entries.push_back(e);
  const std::vector<uint8_t> file = MessageScriptWriter_File(9, scripts);
  MessageScriptTable_Free();
  ASSERT_TRUE(MessageScripts_InstallChunkHandler());
  MemReadStream s(file.data(), uint32_t(file.size()));
  ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
  // Handles chunks until none is left; the SMSG handler must be installed before this to fill the
  // script table.
  while (Chunk_Dispatch(&s, -1)) {
  }
  ChunkDispatcher_Install(ChunkTag("SMSG"), nullptr);

  Destination(8604, 1.0f, 0.0f);
  EngineClassWriterTeleporter tw;
  tw.flags = 1;
  tw.destinations = {8604};
  Teleporter* teleporter = Loaded<Teleporter>(8603, EngineClassWriter_Teleporter(tw));
  EngineClassWriterProxyTrigger pw;
  ProxyTrigger* proxy = Loaded<ProxyTrigger>(8602, EngineClassWriter_ProxyTrigger(pw));
  EngineClassWriterTimeTrigger timer;
  // Links event 2 of the timer to script 0, the only script in the file.
  timer.polled.trigger.base.links = {{2, 0}};
  // Longer than one default frame but no longer than two, so the first Frame below must stay
  // silent and the second must fire.
  timer.duration = timer.remaining = 0.15f;
  TimeTrigger* time = Loaded<TimeTrigger>(8601, EngineClassWriter_TimeTrigger(timer));
  for (Entity* x : {static_cast<Entity*>(teleporter), static_cast<Entity*>(proxy), static_cast<Entity*>(time)})
    x->InitialiseState();
  // Gives the proxy its target, the teleporter. It has to arrive before the timer fires, or the
  // relayed Trigger would not reach 8603.
  SendGuid(proxy, 54, 8603);

  Frame();
  EXPECT_TRUE(g_markersTeleports.empty());
  Frame();
  ASSERT_EQ(g_markersTeleports.size(), 1u);
  EXPECT_EQ(g_markersTeleports[0][0], 1u);
  EXPECT_EQ(g_markersTeleports[0][1], Bits(1.0f));
  // Word 20 is the target, which names the teleporter and not the proxy or the timer that started
  // the chain.
  EXPECT_EQ(g_markersTeleports[0][20], 8603u);
}
