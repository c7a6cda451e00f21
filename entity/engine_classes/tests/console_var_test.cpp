/*
 * Follows a console variable from level data or a network message into the console's registry and
 * back out through the entity that mirrors it. A binding registers the variable of its name or
 * joins the one already there; the first one owns it and lends it its own value as storage.
 * Message 88 changes the value through whichever binding it reaches, and the entity of the same
 * GUID sends 88 when its source differs. Bindings read on the loader's thread wait until the main
 * thread registers them. The fixture deletes the bindings it lists, so a test that destroys one
 * early uses Forget.
 */
#include "entity/engine_classes/misc/console_var.h"

#include <cmath>
#include <cstring>
#include <string>

#include "app/console_registry.h"
#include "app/files.h"
#include "entity/core/entity_delivery.h"
#include "entity/core/entity_registry.h"
#include "entity/engine_classes/logic/counted_trigger.h"
#include "entity/engine_classes/logic/time_trigger.h"
#include "entity/engine_classes/tests/logic_test_support.h"
#include "network/base/net_game.h"
#include "resources/async_loader.h"
#include "resources/entities/entity_chunk.h"
#include "resources/resource_context.h"
#include "resources/services/entity_services.h"
#include "tools/chunk_builder.h"
#include "tools/engine_class_writer.h"
#include "tools/table_chunk_writer.h"
#include "tools/testsupport/test_roots.h"

namespace {
constexpr uint32_t kHost = 0, kStranger = 7;

class ConsoleVarTest : public LogicClassTest {
 protected:
  void SetUp() override {
    LogicClassTest::SetUp();
    EngineClasses_InstallClasses();
  }
  void TearDown() override {
    // Bindings go first: a variable's storage lies inside its owner, and destroying the owner
    // moves the storage on or unregisters the variable.
    for (ConsoleVarBinding* b : bindings_) delete b;
    bindings_.clear();
    // The releaser, the finish step and the peer rows are program-wide and would stay in force for
    // the next test.
    Console_SetVariableReleaser(nullptr);
    Loader_RemoveFinishStep(&ConsoleVarBinding_InstallLoaded);
    Delivery_ClearPeerRows();
    LogicClassTest::TearDown();
  }
  // A binding made from a level body, as the level load makes it.
  ConsoleVarBinding* Level(EntityGuid guid, int32_t type, const char* name, uint32_t flags = 0) {
    EngineClassWriterConsoleVar w;
    w.type = type;
    w.name = name;
    w.flags = flags;
    const std::vector<uint8_t> body = EngineClassWriter_ConsoleVar(w);
    MemReadStream s(body.data(), uint32_t(body.size()));
    ChunkReader_EnterBody(&s, uint32_t(body.size()));
    auto* b = static_cast<ConsoleVarBinding*>(ConsoleVarBinding_CreateFromChunk(guid, &s));
    // Holds for a cut name too: the part of a long name that is not kept has to be read past, not
    // left in the stream.
    EXPECT_EQ(s.position, body.size());
    bindings_.push_back(b);
    return b;
  }
  static NetMessage Message(uint16_t type, EntityGuid guid, const std::vector<uint8_t>& payload,
                            uint32_t sender = kNetMachineLocal) {
    NetMessage m{};
    m.type = type;
    m.subtype = kConsoleVarClassId;
    m.destination = kNetDestLocalObject;
    m.target = guid;
    m.sender = sender;
    // The message borrows the payload, so the vector has to outlive its use; callers keep it in a
    // local.
    m.payload = const_cast<uint8_t*>(payload.data());
    m.payloadLength = uint16_t(payload.size());
    return m;
  }
  // A binding made from the host's 153 only.
  ConsoleVarBinding* Announced(EntityGuid guid, int32_t type, const char* name) {
    const std::vector<uint8_t> p = EngineClassWriter_ConsoleVarCreation(type, 0, name);
    NetMessage m = Message(153, guid, p);
    auto* b = static_cast<ConsoleVarBinding*>(ConsoleVarBinding_Create(&m));
    bindings_.push_back(b);
    return b;
  }
  // Goes straight to the binding. The test of senders uses Entity_SendMessage instead, to pass
  // through delivery.
  static void Change(ConsoleVarBinding* b, uint8_t op, float v) {
    const std::vector<uint8_t> p = EngineClassWriter_ConsoleVarChange(op, v);
    NetMessage m = Message(88, b->guid, p);
    b->HandleMessage(&m);
  }
  // Leaves a null in the list, which the teardown's delete ignores, so the binding is not deleted
  // twice.
  void Forget(ConsoleVarBinding* b) {
    for (auto& x : bindings_)
      if (x == b) x = nullptr;
    delete b;
  }
  std::vector<ConsoleVarBinding*> bindings_;
};
}  // namespace

TEST_F(ConsoleVarTest, FirstBindingOwnsSecondBindsDestroyingTheOwnerHandsTheValueOver) {
  ConsoleVarBinding* a = Level(7400, kConsoleVarInt, "Level.Doors");
  ConsoleVarBinding* b = Level(7401, kConsoleVarFloat, "Level.Doors");
  ASSERT_TRUE(a->owner);
  EXPECT_FALSE(b->owner);
  EXPECT_EQ(b->type, kConsoleVarInt) << "the existing variable's type wins";
  ConsoleVariable* v = Console_FindVariable(u"Level.Doors");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->desc.storage, &a->value);
  Change(b, kConsoleVarOpSet, 6.0f);
  EXPECT_EQ(a->value.i, 6) << "either binding drives the one variable";
  // The storage has to move before a's memory goes. The variable stays the same object, b becomes
  // the owner and takes over the 6, so a pointer to v stays good.
  Forget(a);
  ASSERT_EQ(Console_FindVariable(u"Level.Doors"), v);
  EXPECT_TRUE(b->owner);
  EXPECT_EQ(v->desc.storage, &b->value);
  EXPECT_EQ(b->value.i, 6);
  Forget(b);
  EXPECT_FALSE(Console_FindVariable(u"Level.Doors")) << "the last binding unregisters it";
}

TEST_F(ConsoleVarTest, OperationsRoundClampAndSetTheChangedFlagOnlyOnAChange) {
  // One row type for ints, floats and bools: the numbers are floats here and go into the field of
  // the row's type below.
  struct Case {
    const char* what;
    ConsoleVarType type;
    float min, max, start;
    uint8_t op;
    float value;
    float result;
    bool changed;
  };
  // Halves show where rounding happens. 1 + 1.5 gives 3 since the addend becomes 2 first; rounding
  // the sum 2.5 would give 2. 5 * 0.5 = 2.5 goes to the even 2. 90 + 50 = 140 is held at 100.
  // Setting 4.2 on a 4 rounds to 4, so it is no change.
  const Case cases[] = {
      {"toggle an int in 5..10 from 7", kConsoleVarInt, 5, 10, 7, kConsoleVarOpToggle, 0, 5, true},
      {"toggle an int in 5..10 from 0", kConsoleVarInt, 5, 10, 0, kConsoleVarOpToggle, 0, 5, true},
      {"set rounds half to even (2.5)", kConsoleVarInt, -100, 100, 0, kConsoleVarOpSet, 2.5f, 2, true},
      {"set rounds half to even (3.5)", kConsoleVarInt, -100, 100, 0, kConsoleVarOpSet, 3.5f, 4, true},
      {"add rounds the addend", kConsoleVarInt, -100, 100, 1, kConsoleVarOpAdd, 1.5f, 3, true},
      {"multiply rounds the product", kConsoleVarInt, -100, 100, 5, kConsoleVarOpMultiply, 0.5f, 2, true},
      {"add clamps at the top", kConsoleVarInt, -100, 100, 90, kConsoleVarOpAdd, 50, 100, true},
      {"set to the same value", kConsoleVarInt, -100, 100, 4, kConsoleVarOpSet, 4.2f, 4, false},
      {"float multiply clamps", kConsoleVarFloat, -1, 1, 0.5f, kConsoleVarOpMultiply, 4, 1, true},
      {"float toggle from 0", kConsoleVarFloat, -5, 5, 0, kConsoleVarOpToggle, 0, 1, true},
      {"float set NaN is refused", kConsoleVarFloat, -5, 5, 2, kConsoleVarOpSet, std::nanf(""), 2, false},
      {"add on a bool does nothing", kConsoleVarBool, 0, 1, 1, kConsoleVarOpAdd, 5, 1, false},
      {"multiply on a bool does nothing", kConsoleVarBool, 0, 1, 1, kConsoleVarOpMultiply, 0, 1, false},
      {"toggle a bool", kConsoleVarBool, 0, 1, 1, kConsoleVarOpToggle, 0, 0, true},
      {"set a bool from non-zero", kConsoleVarBool, 0, 1, 0, kConsoleVarOpSet, 0.25f, 1, true},
  };
  for (const Case& c : cases) {
    // Built by hand and not registered, with fresh storage and a fresh flag per row, so a change
    // cannot show up in the next row.
    ConsoleVariable v{};
    uint8_t changed = 0;
    ConsoleVarValue storage{};
    v.changedFlag = &changed;
    v.type = c.type;
    v.desc.storage = &storage;
    if (c.type == kConsoleVarInt) {
      v.desc.min.i = int32_t(c.min);
      v.desc.max.i = int32_t(c.max);
      storage.i = int32_t(c.start);
    } else if (c.type == kConsoleVarFloat) {
      v.desc.min.f = c.min;
      v.desc.max.f = c.max;
      storage.f = c.start;
    } else {
      storage.b = c.start != 0;
    }
    EXPECT_EQ(ConsoleVariable_Apply(&v, c.op, c.value), c.changed) << c.what;
    EXPECT_EQ(changed != 0, c.changed) << c.what;
    const float got = c.type == kConsoleVarInt ? float(storage.i)
                      : c.type == kConsoleVarFloat ? storage.f
                                                   : float(storage.b);
    EXPECT_EQ(got, c.result) << c.what;
  }
}

TEST_F(ConsoleVarTest, MessageEightyEightIsCheckedBeforeItActs) {
  ConsoleVarBinding* b = Level(7410, kConsoleVarInt, "Level.Checked");
  Change(b, kConsoleVarOpSet, 3.0f);
  ASSERT_EQ(b->value.i, 3);
  std::vector<uint8_t> shortPayload = EngineClassWriter_ConsoleVarChange(kConsoleVarOpSet, 9.0f);
  // One byte short of the 8 needed; the 9 in it must not arrive.
  shortPayload.resize(7);
  NetMessage m = Message(88, 7410, shortPayload);
  b->HandleMessage(&m);
  EXPECT_EQ(b->value.i, 3) << "a payload under 8 bytes is dropped";
  Change(b, 4, 9.0f);
  EXPECT_EQ(b->value.i, 3) << "an operation above 3 is dropped";
  Console_FindVariable(u"Level.Checked")->readOnly = 1;
  Change(b, kConsoleVarOpSet, 9.0f);
  EXPECT_EQ(b->value.i, 3) << "a read-only variable is left alone";
}

TEST_F(ConsoleVarTest, ANameTakenByACommandLeavesTheBindingUnbound) {
  Console_RegisterNewCommand(u"Level.Cmd", ConsoleCommand_InitNoArg(new ConsoleCommand, u"Level.Cmd",
                                                                    [](bool) { return true; }));
  ConsoleVarBinding* b = Level(7420, kConsoleVarInt, "Level.Cmd");
  // -1 stands for a binding with no variable: it is still an object that takes messages, and drops
  // them for want of a target.
  EXPECT_EQ(b->type, -1);
  EXPECT_FALSE(b->owner);
  Change(b, kConsoleVarOpSet, 2.0f);
  EXPECT_EQ(b->value.i, 0);
  Console_UnregisterCommand(Console_FindCommand(u"Level.Cmd"));
}

TEST_F(ConsoleVarTest, AnOwnedNameIsReleasedToALaterRegistration) {
  ConsoleVarBinding* b = Level(7430, kConsoleVarBool, "Level.Shared");
  ASSERT_TRUE(b->owner);
  // Static because the console keeps the address as the variable's storage.
  static bool engineOwn = true;
  // The name is in use, but its owner is a binding, which lets it go. The new variable gets the
  // storage passed here and not the binding's.
  ConsoleVariable* v = Console_RegisterVariable(u"Level.Shared", kConsoleVarBool, ConsoleVarDesc_Bool(&engineOwn), 0,
                                                false);
  ASSERT_FALSE(Console_IsRejected(v)) << "the binding gave the name up";
  EXPECT_EQ(v->desc.storage, &engineOwn);
  EXPECT_FALSE(b->owner);
  EXPECT_EQ(b->type, kConsoleVarBool) << "it keeps its name and type";
  static bool other = false;
  EXPECT_TRUE(Console_IsRejected(Console_RegisterVariable(u"Level.Shared", kConsoleVarBool,
                                                          ConsoleVarDesc_Bool(&other), 0, false)))
      << "a variable no binding owns is not released";
  // b still has the name but no longer the variable, so its destruction must not unregister by
  // name.
  Forget(b);
  EXPECT_EQ(Console_FindVariable(u"Level.Shared"), v) << "a binding that gave it up leaves it registered";
  Console_UnregisterVariable(u"Level.Shared");
}

TEST_F(ConsoleVarTest, OtherMachinesReachOnlyTheVariablesLevelDataRegistered) {
  static int32_t engineValue = 40;
  ASSERT_FALSE(Console_IsRejected(
      Console_RegisterVariable(u"Engine.Setting", kConsoleVarInt, ConsoleVarDesc_Int(&engineValue, 0, 100))));
  // A binding known only from a 153 never binds to the engine's variable.
  ConsoleVarBinding* stray = Announced(7440, kConsoleVarInt, "Engine.Setting");
  EXPECT_EQ(stray->type, -1);
  Change(stray, kConsoleVarOpSet, 1.0f);
  EXPECT_EQ(engineValue, 40);
  // It may register a new variable, and join one level data registered.
  ConsoleVarBinding* fresh = Announced(7441, kConsoleVarInt, "Net.Fresh");
  EXPECT_TRUE(fresh->owner);
  ConsoleVarBinding* level = Level(7442, kConsoleVarFloat, "Level.Score");
  ConsoleVarBinding* joined = Announced(7443, kConsoleVarFloat, "Level.Score");
  // Joins instead of being turned away like stray, because the variable came from level data. The
  // add then lands in level's storage: 0 + 2 = 2.
  EXPECT_EQ(joined->type, kConsoleVarFloat);
  Change(joined, kConsoleVarOpAdd, 2.0f);
  EXPECT_EQ(level->value.f, 2.0f);
  // A 153 naming another variable than the level's is ignored.
  const std::vector<uint8_t> rename = EngineClassWriter_ConsoleVarCreation(kConsoleVarInt, 0, "Engine.Setting");
  NetMessage m = Message(153, 7442, rename);
  // The level binding stays with its name: following the message would point it at Engine.Setting,
  // the very variable stray was kept from.
  level->HandleMessage(&m);
  EXPECT_STREQ(level->name, "Level.Score");
  EXPECT_TRUE(level->owner);
  // Renaming a binding known only from a 153 gives its old variable up.
  const std::vector<uint8_t> moved = EngineClassWriter_ConsoleVarCreation(kConsoleVarInt, 0, "Net.Moved");
  NetMessage m2 = Message(153, 7441, moved);
  // fresh was the last binding of Net.Fresh, so the rename unregisters that name and registers
  // Net.Moved on the same storage.
  fresh->HandleMessage(&m2);
  EXPECT_FALSE(Console_FindVariable(u"Net.Fresh"));
  ASSERT_TRUE(Console_FindVariable(u"Net.Moved"));
  EXPECT_EQ(Console_FindVariable(u"Net.Moved")->desc.storage, &fresh->value);
  Console_UnregisterVariable(u"Engine.Setting");
}

TEST_F(ConsoleVarTest, OnlyTheHostsMessagesReachABindingFromAnotherMachine) {
  NetGame* game = NetGame_Get();
  // With the game networked, the sender decides. The same payload is sent twice: from machine 7 it
  // leaves the value at 0, from the host it sets 8.
  game->networked = true;
  game->hostPlayerId = kHost;
  ConsoleVarBinding* b = Level(7450, kConsoleVarInt, "Level.Peer");
  const std::vector<uint8_t> p = EngineClassWriter_ConsoleVarChange(kConsoleVarOpSet, 8.0f);
  NetMessage stranger = Message(88, 7450, p, kStranger);
  Entity_SendMessage(&stranger);
  EXPECT_EQ(b->value.i, 0);
  NetMessage host = Message(88, 7450, p, kHost);
  Entity_SendMessage(&host);
  EXPECT_EQ(b->value.i, 8);
}

TEST_F(ConsoleVarTest, NameLengthsAreBoundedByTheBody) {
  EngineClassWriterConsoleVar past;
  past.type = kConsoleVarInt;
  past.name = "Level.Past";
  // Claims 4000 characters for a name of 10. The binding is still made, but with no name and so no
  // variable.
  past.lengthOverride = 4000;
  const std::vector<uint8_t> body = EngineClassWriter_ConsoleVar(past);
  MemReadStream s(body.data(), uint32_t(body.size()));
  ChunkReader_EnterBody(&s, uint32_t(body.size()));
  auto* b = static_cast<ConsoleVarBinding*>(ConsoleVarBinding_CreateFromChunk(7460, &s));
  bindings_.push_back(b);
  EXPECT_EQ(b->name, nullptr);
  EXPECT_FALSE(b->owner);
  // 306 characters, over the limit: the name is cut and not refused, unlike a length the body
  // cannot hold.
  const std::string longName = "Level." + std::string(300, 'x');
  ConsoleVarBinding* cut = Level(7461, kConsoleVarInt, longName.c_str());
  ASSERT_TRUE(cut->name);
  EXPECT_EQ(std::strlen(cut->name), kConsoleVarNameMax);
}

TEST_F(ConsoleVarTest, TheEntityForwardsSavesAndMirrorsItsSource) {
  ConsoleVarBinding* b = Level(7470, kConsoleVarFloat, "Level.Mirror");
  EngineClassWriterConsoleVar w;
  w.type = kConsoleVarFloat;
  w.name = "Level.Mirror";
  w.sourceGuid = 7471;
  const std::vector<uint8_t> body = EngineClassWriter_ConsoleVar(w);
  // The entity and the binding share the GUID 7470 but are separate objects; the variable's value
  // lives in the binding, and the entity changes it by message.
  auto* e = Bare<ConsoleVar>(7470);
  LoadWhole(e, body);
  EXPECT_EQ(Saved(e), body) << "the name comes from the binding";
  auto* counter = Bare<CountedTrigger>(7471);
  counter->count = 3;
  b->value.f = 3.0f;
  recorder.sent.clear();
  e->Update();
  EXPECT_TRUE(recorder.sent.empty()) << "a count equal to the variable sends nothing";
  counter->count = 4;
  // The entity does not write the variable itself: it sends a set with the new count, 4, as a
  // float to its own GUID.
  e->Update();
  ASSERT_EQ(recorder.sent.size(), 1u);
  EXPECT_EQ(recorder.sent[0].type, 88);
  EXPECT_EQ(recorder.sent[0].destination, kNetDestLocalObject);
  EXPECT_EQ(recorder.sent[0].target, 7470u);
  EXPECT_EQ(recorder.sent[0].payload, EngineClassWriter_ConsoleVarChange(kConsoleVarOpSet, 4.0f));
  // 88 to the entity goes on to the binding of its GUID.
  recorder.sent.clear();
  const std::vector<uint8_t> p = EngineClassWriter_ConsoleVarChange(kConsoleVarOpAdd, 1.0f);
  NetMessage m = Message(88, 7470, p);
  // Entity and binding take the same message type, so the entity hands the payload on unchanged,
  // under the shared GUID.
  EXPECT_TRUE(e->HandleMessage(&m));
  ASSERT_EQ(recorder.sent.size(), 1u);
  EXPECT_EQ(recorder.sent[0].payload, p);
  EXPECT_EQ(recorder.sent[0].target, 7470u);
}

TEST_F(ConsoleVarTest, ABoolVariableFiresKeysWhenItChanges) {
  ConsoleVarBinding* b = Level(7480, kConsoleVarBool, "Level.Flag");
  auto* e = Make<ConsoleVar>(EntityGuid(7480));
  e->InitialiseState();
  // Discards keys left from the initialisation, as reading them empties the list.
  Keys(7480);
  e->Update();
  EXPECT_TRUE(Keys(7480).empty());
  Change(b, kConsoleVarOpToggle, 0);
  e->Update();
  // The second update finds no new change, so key 2 goes out once. Key 2 marks the change to true,
  // key 4 the change to false.
  e->Update();
  EXPECT_EQ(Keys(7480), std::vector<uint16_t>{2});
  Change(b, kConsoleVarOpSet, 0);
  e->Update();
  EXPECT_EQ(Keys(7480), std::vector<uint16_t>{4});
}

TEST_F(ConsoleVarTest, ATimeTriggerIsMirroredAsItsRemainingOrElapsedTime) {
  // Kept for its effect: it registers the float variable that the entity of the same GUID mirrors
  // into.
  ConsoleVarBinding* b = Level(7490, kConsoleVarFloat, "Level.Time");
  auto* e = Bare<ConsoleVar>(7490);
  e->sourceGuid = 7491;
  auto* t = Bare<TimeTrigger>(7491);
  t->duration = 5.0f;
  t->remaining = 1.5f;
  // Without the flag the remaining 1.5 is sent; with it the elapsed time, 5 - 1.5 = 3.5.
  for (uint32_t flags : {0u, kConsoleVarMirrorElapsed}) {
    e->flags = flags;
    recorder.sent.clear();
    e->Update();
    ASSERT_EQ(recorder.sent.size(), 1u);
    EXPECT_EQ(recorder.sent[0].payload, EngineClassWriter_ConsoleVarChange(0, flags ? 3.5f : 1.5f));
  }
  (void)b;
}

namespace {
// Levels of console-variable entities read by the loader's thread.
class ConsoleVarLoadTest : public ConsoleVarTest {
 protected:
  void SetUp() override {
    ConsoleVarTest::SetUp();
    ASSERT_TRUE(Files_SetWorkingFolder());
    ResourceContext_InitAll();
    EntityRegistry_RegisterEngineClasses();
    EntityRegistry_InstallServices();
    ChunkDispatcher_Reset();
    ASSERT_TRUE(EntityChunk_InstallHandler());
    Loader_Init();
  }
  void TearDown() override {
    // The loader goes down first, ahead of the chunk handler, services and registry that loads
    // use.
    Loader_Reset();
    ChunkDispatcher_Reset();
    EntityServices_Install(nullptr);
    EntityRegistry_Release();
    ConsoleVarTest::TearDown();
  }
  // Writes the level of these names (GUIDs from kFirst on, int variables)
  // and starts its load.
  void StartLoad(const std::vector<std::string>& names) {
    ChunkBuilder file;
    file.FileHeader();
    for (size_t i = 0; i < names.size(); ++i) {
      EngineClassWriterConsoleVar w;
      w.type = kConsoleVarInt;
      w.name = names[i].c_str();
      TableChunkWriter_Entity(file, 0, kFirst + uint32_t(i), kConsoleVarClassId, EngineClassWriter_ConsoleVar(w));
    }
    file.EndMarker();
    const std::vector<uint8_t> level = file.Take();
    ASSERT_TRUE(roots_.WriteGameFile("Envs/Vars.pc", level.data(), level.size()));
    ASSERT_TRUE(Loader_AddFile("Envs\\Vars.pc", nullptr));
    Loader_Start(kResourceContextDefault, 1);
  }
  // The loaded objects of the level's GUIDs, deleted by the fixture.
  std::vector<ConsoleVarBinding*> TakeLoaded(size_t count) {
    std::vector<ConsoleVarBinding*> out;
    for (uint32_t i = 0; i < count; ++i) {
      // Entity and binding of one GUID are two objects kept in two lists: made_ takes the one,
      // bindings_ the other. A binding not found stays in the result as null, so index i keeps
      // matching name i.
      if (Entity* e = Entity_FindByGuid(kFirst + i)) made_.push_back(e);
      auto* b = static_cast<ConsoleVarBinding*>(HashSet_Find(ConsoleVarBinding_Table(), kFirst + i));
      out.push_back(b);
      if (b) bindings_.push_back(b);
    }
    return out;
  }
  static constexpr uint32_t kFirst = 7600;
  TestRoots roots_;
};
}  // namespace

// A level read on the loader thread while the main thread's frames use the
// console: its variables are registered by the main thread when the load
// ends, in the order the level lists them (the first of a name owns it).
// (The thread checker reports the loader writing the console's tables
// otherwise.)
TEST_F(ConsoleVarLoadTest, ALevelReadOnTheLoaderThreadRegistersItsVariablesOnTheMainThread) {
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) names.push_back("Level.Loaded" + std::to_string(i));
  // A second binding for the first name, last in the level, so the order of registration decides
  // the owner.
  names.push_back("Level.Loaded0");
  StartLoad(names);
  static int32_t mainSide = 0;
  bool seenEarly = false;
  // Bounded, so a load that hangs ends in a failed check and not in an endless loop.
  for (int i = 0; i < 2000 && Loader_GetState() == kLoaderLoading; ++i) {
    // The main thread's own registrations and look-ups go on meanwhile.
    for (int k = 0; k < 20; ++k) {
      Console_RegisterVariable(u"Test.MainSide", kConsoleVarInt, ConsoleVarDesc_Int(&mainSide, 0, 9));
      seenEarly |= Console_FindVariable(u"Level.Loaded39") != nullptr;
      Console_UnregisterVariable(u"Test.MainSide");
    }
    // The finish step runs within this call, on the main thread, and the look-ups end with the
    // loading state; a variable there any sooner sets seenEarly.
    Loader_Update();
  }
  ASSERT_EQ(Loader_Request(0)->result, 1);
  EXPECT_FALSE(seenEarly) << "no level variable is registered while the loader thread reads";
  const std::vector<ConsoleVarBinding*> loaded = TakeLoaded(names.size());
  // Leaves out the last entry, the twin of Level.Loaded0, which is checked on its own below.
  for (size_t i = 0; i + 1 < names.size(); ++i) {
    ASSERT_NE(loaded[i], nullptr) << i;
    // The names are plain ASCII, so widening them character by character gives the console's
    // UTF-16 form.
    const std::u16string name(names[i].begin(), names[i].end());
    ConsoleVariable* v = Console_FindVariable(name.c_str());
    ASSERT_NE(v, nullptr) << names[i];
    EXPECT_EQ(v->desc.storage, &loaded[i]->value) << names[i];
    EXPECT_TRUE(loaded[i]->owner) << names[i];
  }
  ConsoleVarBinding* second = loaded.back();
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(second->owner) << "the level's second binding of a name binds to the first's";
  Change(second, kConsoleVarOpSet, 5.0f);
  EXPECT_EQ(loaded[0]->value.i, 5);
}

TEST_F(ConsoleVarLoadTest, ABindingDestroyedBeforeItsRegistrationLeavesNothingBehind) {
  // Without the finish step the bindings wait after the load.
  Loader_RemoveFinishStep(&ConsoleVarBinding_InstallLoaded);
  StartLoad({"Level.Early", "Level.Kept"});
  for (int i = 0; i < 2000 && Loader_GetState() == kLoaderLoading; ++i) Loader_Update();
  ASSERT_EQ(Loader_Request(0)->result, 1);
  const std::vector<ConsoleVarBinding*> loaded = TakeLoaded(2);
  ASSERT_TRUE(loaded[0] && loaded[1]);
  EXPECT_TRUE(loaded[0]->registerPending);
  EXPECT_FALSE(Console_FindVariable(u"Level.Kept"));
  // Destroyed while it still waits to register. It must leave the waiting list as well, or the
  // next call would register storage that is gone.
  Forget(loaded[0]);
  // Does by hand what the finish step taken off above would have done.
  ConsoleVarBinding_InstallLoaded();
  EXPECT_FALSE(Console_FindVariable(u"Level.Early"));
  ASSERT_TRUE(Console_FindVariable(u"Level.Kept"));
  EXPECT_EQ(Console_FindVariable(u"Level.Kept")->desc.storage, &loaded[1]->value);
  EXPECT_FALSE(loaded[1]->registerPending);
}
