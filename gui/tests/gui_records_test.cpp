/*
 * Writes GUI records as bytes, reads them back and checks both the loaded fields and what running
 * them does. The lower-level tests pass a bare record body straight to a read function; the page
 * tests wrap a page spec in a file, dispatch its chunks and look the page up by the hash of its
 * name. Console commands, the installed sound answers, the chunk handlers and the loaded pages are
 * global state, so what set-up installs is taken out again in tear-down, and pages are unloaded
 * where an earlier one could pass for the next.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/name_hash.h"
#include "gui/elements/menu_element.h"
#include "gui/manager/gui_menu.h"
#include "resources/chunk_dispatcher.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_answers.h"
#include "tools/chunk_builder.h"
#include "tools/menu_page_writer.h"

namespace {

// A bare record buffer read by a record reader.
struct BodyStream {
  // Members are built in the order they are declared: mem points into the data of bytes, so bytes
  // has to stay ahead of it. s points at the object's own mem, so a copied BodyStream would still
  // read through the original.
  std::vector<uint8_t> bytes;
  MemReadStream mem;
  ChunkReader* s = nullptr;
  explicit BodyStream(const std::vector<uint8_t>& body) : bytes(body), mem(bytes.data(), uint32_t(bytes.size())) {
    ChunkReader_EnterBody(&mem, uint32_t(bytes.size()));
    s = &mem;
  }
  // A failed read gives 0xDEAD, which differs from the 0xC0FFEE that tests write behind a record,
  // so reading too little or too much of that record shows up as a mismatch.
  uint32_t Word() {
    uint32_t w = 0;
    return ChunkReader_ReadChecked(s, &w, 4) ? w : 0xDEADu;
  }
};

// Commands that record what they were given, and the menu sounds played.
struct ScriptFixture : ::testing::Test {
  // The command callbacks capture nothing and reach the running test's list through this pointer.
  // It is set before the commands are registered and cleared after they are unregistered.
  static std::vector<std::string>* ran;
  std::vector<std::string> calls;
  struct SoundCounter : AudioAnswers {
    AudioSoundDefinition def{};
    std::vector<uint32_t> played;
    // Every hash counts as found, and one def serves them all: the returned pointer describes the
    // latest lookup only, and Play takes the hash from it.
    const AudioSoundDefinition* FindDefinition(uint32_t hash) override {
      def.hash = hash;
      return &def;
    }
    void Play(const AudioSoundDefinition* d, int32_t* handle, const Vec3&, float, uint32_t) override {
      played.push_back(d->hash);
      *handle = -1;
    }
  } audio;
  ConsoleCommand* ok = nullptr;
  ConsoleCommand* bad = nullptr;
  void SetUp() override {
    ran = &calls;
    // The two commands differ in their result, true here and false for the other, and that result
    // decides which menu sound a list plays.
    ok = ConsoleCommand_InitStringArg(new ConsoleCommand, u"GuiTest.Ok", [](const char* v, bool, bool) {
      ran->push_back(std::string("ok ") + (v ? v : ""));
      return true;
    });
    bad = ConsoleCommand_InitStringArg(new ConsoleCommand, u"GuiTest.Bad", [](const char* v, bool, bool) {
      ran->push_back(std::string("bad ") + (v ? v : ""));
      return false;
    });
    Console_RegisterNewCommand(u"GuiTest.Ok", ok);
    Console_RegisterNewCommand(u"GuiTest.Bad", bad);
    AudioAnswers_Install(&audio);
    MenuPageChunk_Install();
    // Menu sounds 0..5 are the ids 100..105.
    std::vector<uint8_t> file = MenuPageWriter_SoundFile({100, 101, 102, 103, 104, 105});
    MemReadStream s(file.data(), uint32_t(file.size()));
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    // Dispatch comes after the handlers are installed and fills the sound table, so menu sound 1
    // is heard as id 101 and sound 4 as id 104.
    Chunk_Dispatch(&s, -1);
  }
  void TearDown() override {
    Console_UnregisterCommand(ok);
    Console_UnregisterCommand(bad);
    AudioAnswers_Install(nullptr);
    GUIMenu_ClearSoundTable();
    GUIMenu_UnloadAllPages();
    ChunkDispatcher_Install(ChunkTag("UIMP"), nullptr);
    ChunkDispatcher_Install(ChunkTag("UIAU"), nullptr);
    ran = nullptr;
  }
  static void Command(ChunkBuilder& b, const char* text, const char* parameter) {
    b.U32(0).String(text).String(parameter);
  }
  // Writes the version, the count, then each command led by its kind word. A pair with a null name
  // still adds to the count.
  static void List(ChunkBuilder& b, const std::vector<std::pair<const char*, const char*>>& commands) {
    b.U32(2).U32(uint32_t(commands.size()));
    for (const auto& c : commands) {
      if (c.first) Command(b, c.first, c.second);
      else b.U32(1);  // a command of another kind: nothing follows
    }
  }
  std::string Calls() {
    std::string all;
    for (const std::string& c : calls) all += (all.empty() ? "" : ", ") + c;
    calls.clear();
    return all;
  }
};
std::vector<std::string>* ScriptFixture::ran = nullptr;

// A list plays one sound, not one per command: ok, bad, ok gives just 101 because something
// succeeded, while two failures give 104. A list in which nothing runs stays silent.
TEST_F(ScriptFixture, CommandListsRunInOrderAndPlayTheirSound) {
  struct Row {
    std::vector<std::pair<const char*, const char*>> commands;
    bool mute;
    const char* calls;
    std::vector<uint32_t> sounds;
  } rows[] = {
      {{{"GuiTest.Ok", "a"}, {"GuiTest.Bad", "b"}, {"GuiTest.Ok", ""}}, false, "ok a, bad b, ok ", {101}},
      {{{"GuiTest.Bad", "x"}, {"GuiTest.Bad", "y"}}, false, "bad x, bad y", {104}},
      {{{nullptr, nullptr}, {"", ""}}, false, "", {}},
      {{{"GuiTest.Ok", "m"}}, true, "ok m", {}},  // the element mutes sound 1
  };
  for (const Row& r : rows) {
    ChunkBuilder b;
    List(b, r.commands);
    BodyStream body(b.Take());
    CommandList list;
    ASSERT_TRUE(CommandList_Read(body.s, &list));
    ASSERT_EQ(list.count, r.commands.size());
    MenuElement element;
    if (r.mute) {
      element.properties = new MenuProperty*[1];
      element.properties[0] = new MenuProperty;
      element.properties[0]->kind = kMenuPropertySoundMute;
      element.properties[0]->value = new uint8_t[4]{2, 0, 0, 0};
      element.properties[0]->valueBytes = 4;
      element.propertyCount = element.propertyCapacity = 1;
    }
    audio.played.clear();
    CommandList_Execute(&list, true, &element);
    EXPECT_EQ(Calls(), r.calls);
    EXPECT_EQ(audio.played, r.sounds) << r.calls;
    audio.played.clear();
    CommandList_Execute(&list, false, nullptr);
    // The second run records its commands again; fetching the text empties the record so that the
    // next row starts clean.
    Calls();
    EXPECT_TRUE(audio.played.empty()) << "no sound asked for";
  }
  ChunkBuilder b;
  // The count is 0 and nothing else is lacking, so only the version word can cause the refusal.
  b.U32(3).U32(0);
  BodyStream body(b.Take());
  CommandList refused;
  EXPECT_FALSE(CommandList_Read(body.s, &refused)) << "version 3";
}

TEST_F(ScriptFixture, CommandTablesRunTheListsOfTheirMaskWithTheValue) {
  ChunkBuilder b;
  b.U32(2).U32(2);
  // An entry is a target, a mask and a complete list with its own version and count.
  b.U32(0x111).U32(16);
  List(b, {{"GuiTest.Ok", "own"}, {"GuiTest.Bad", "own"}});
  b.U32(0x222).U32(32);
  List(b, {{"GuiTest.Ok", "own"}});
  b.U32(0xC0FFEE);
  BodyStream body(b.Take());
  EventCommandTable table;
  ASSERT_TRUE(EventCommandTable_Read(body.s, &table));
  EXPECT_EQ(body.Word(), 0xC0FFEEu) << "the record is read to its end";
  ASSERT_EQ(table.count, 2u);
  EXPECT_EQ(table.entries[1].target, 0x222u);
  EventCommandTable_ExecuteWithValue(&table, 16, -7);
  EXPECT_EQ(Calls(), "ok -7, bad -7") << "the value replaces the parameter";
  EXPECT_EQ(audio.played, std::vector<uint32_t>{101});
  // 48 is 16 + 32, so both entries match and run in table order: two commands from the first list,
  // then one from the second.
  EventCommandTable_ExecuteWithValue(&table, 48, 3);
  EXPECT_EQ(Calls(), "ok 3, bad 3, ok 3");
  EventCommandTable copy;
  EventCommandTable_CopyFrom(&copy, &table);
  EventCommandTable_ExecuteWithValue(&copy, 32, 9);
  EXPECT_EQ(Calls(), "ok 9");
}

// The old layout: key words name the entries; more than four keys or three
// commands of a key are read and dropped, and what follows still reads.
TEST_F(ScriptFixture, OldCommandTablesKeepFourKeysOfThreeCommands) {
  ChunkBuilder b;
  // Key 16 stands at positions 0, 2, 4 and 5, so command 5 is its fourth and is dropped. 16, 32,
  // 64 and 128 fill the four entries, so 256 at position 7 is dropped too, yet the 32 at position
  // 8 still joins its existing entry. The runs are therefore 0 2 4, then 1 8, then 3, then 6.
  const uint32_t keys[] = {16, 32, 16, 64, 16, 16, 128, 256, 32};
  b.U32(1).U32(uint32_t(std::size(keys)));
  for (uint32_t i = 0; i < std::size(keys); ++i) {
    b.U32(keys[i]).U32(0);
    std::string p = std::to_string(i);
    Command(b, "GuiTest.Ok", p.c_str());
  }
  b.U32(0xC0FFEE);
  BodyStream body(b.Take());
  EventCommandTable table;
  ASSERT_TRUE(EventCommandTable_Read(body.s, &table));
  EXPECT_EQ(body.Word(), 0xC0FFEEu);
  ASSERT_EQ(table.count, 4u);
  const uint32_t masks[] = {16, 32, 64, 128};
  const uint32_t counts[] = {3, 2, 1, 1};
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(table.entries[i].mask, masks[i]);
    EXPECT_EQ(table.entries[i].commands.count, counts[i]) << i;
  }
  EXPECT_STREQ(table.entries[0].commands.commands[2].parameter, "4");
  for (uint32_t i = 0; i < 4; ++i) CommandList_Execute(&table.entries[i].commands, false, nullptr);
  EXPECT_EQ(Calls(), "ok 0, ok 2, ok 4, ok 1, ok 8, ok 3, ok 6");
}

// The huge counts also try the size arithmetic: a current table entry takes at least 16 bytes
// (target, mask, list version, list count), and 0x10000000 times 16 is 2^32, which wraps to 0 in
// 32 bits and would seem to fit.
TEST_F(ScriptFixture, CountsPastTheChunkOrTheCapFailTheStream) {
  struct Row {
    const char* what;
    std::vector<uint32_t> words;
    uint32_t zeroWords;  // what follows the count
    bool (*read)(ChunkReader*);
  } rows[] = {
      {"list", {2, 70000}, 2, [](ChunkReader* s) { CommandList l; return CommandList_Read(s, &l); }},
      // 5,000 commands of another kind fit the chunk, yet hold 2.5 MB.
      {"list past the cap", {2, 5000}, 5000, [](ChunkReader* s) { CommandList l; return CommandList_Read(s, &l); }},
      {"table", {2, 0x10000000}, 2, [](ChunkReader* s) { EventCommandTable t; return EventCommandTable_Read(s, &t); }},
      {"old table", {1, 0x40000000}, 2,
       [](ChunkReader* s) { EventCommandTable t; return EventCommandTable_Read(s, &t); }},
  };
  for (const Row& r : rows) {
    ChunkBuilder b;
    for (uint32_t w : r.words) b.U32(w);
    // Each filler word is 1, a complete command of another kind, so the 5,000 commands really are
    // in the chunk and only the cap can refuse them.
    for (uint32_t i = 0; i < r.zeroWords; ++i) b.U32(1);
    BodyStream body(b.Take());
    EXPECT_FALSE(r.read(body.s)) << r.what;
    EXPECT_EQ(body.s->state, kChunkFailed) << r.what;
  }
  ChunkBuilder b;
  // At 2.5 MB for 5,000 commands each takes about 500 bytes in memory, so 4,000 come to about 2
  // MB. The limit lies between the two counts.
  b.U32(2).U32(4000);
  for (uint32_t i = 0; i < 4000; ++i) b.U32(1);
  BodyStream body(b.Take());
  CommandList list;
  EXPECT_TRUE(CommandList_Read(body.s, &list)) << "under the cap";
}

// ---- element records: typed properties, bindings and event lists ---------------

struct RecordFixture : ScriptFixture {
  static MenuPage* LoadPage(const MenuPageSpec& spec) {
    std::vector<uint8_t> file = MenuPageWriter_File({spec});
    MemReadStream s(file.data(), uint32_t(file.size()));
    EXPECT_TRUE(ChunkReader_ReadFileHeader(&s));
    // The work is done in the loop condition: chunks are dispatched until a call returns false,
    // four at most.
    for (int i = 0; i < 4 && Chunk_Dispatch(&s, -1); ++i) {
    }
    return GUIMenu_FindPage(NameHash_Compute(spec.name.c_str()));
  }
  static MenuPageSpec Spec(uint32_t v) {
    MenuPageSpec spec;
    spec.name = "A";
    spec.elementVersion = v;
    return spec;
  }
};

// A spec gives record version, state mask, kind, value type, words and text; the columns after it
// are the type and size expected once loaded. Narrow "abc" takes 4 bytes with its terminator and
// reads as 0x00636261, low byte first; wide "hi" takes 3 times 2, or 6 bytes. Type 77 loads
// without any value bytes.
TEST_F(RecordFixture, TypedPropertiesOfEveryValueTypeLoad) {
  struct Row {
    MenuPropertySpec spec;
    uint32_t valueType, bytes;
    std::vector<uint32_t> words;
  } rows[] = {
      {{3, 2, 23, 1, {7}, ""}, 1, 4, {7}},
      {{3, 6, 5, 3, {0x3F800000}, ""}, 3, 4, {0x3F800000}},
      {{3, 2, 2, 4, {1, 2, 3, 4}, ""}, 4, 16, {1, 2, 3, 4}},
      {{1, 2, 2, 5, {5, 6}, ""}, 5, 8, {5, 6}},  // an old two-word value has a word more
      {{3, 2, 2, 8, {1, 2, 3, 4}, ""}, 8, 16, {1, 2, 3, 4}},
      {{2, 2, 10, 2, {9}, ""}, 10, 8, {0, 9}},   // an old kind 10 is one word, the second
      {{3, 2, 10, 10, {8, 9}, ""}, 10, 8, {8, 9}},
      {{0, 2, 2, 7, {}, "abc"}, 7, 4, {0x00636261}},
      {{3, 2, 2, 6, {}, "hi"}, 6, 6, {0x00690068}},
      {{3, 2, 2, 9, {}, ""}, 9, 4, {0xFFFFFFFF}},  // no texture
      {{3, 2, 2, 77, {}, ""}, 77, 0, {}},
  };
  for (const Row& r : rows) {
    for (uint32_t v : {27u, 17u}) {  // a byte count, and the low byte of a word
      MenuPageSpec spec = Spec(v);
      // The record is written twice and the second one is checked: it comes out right only if
      // reading the first used up exactly its own bytes.
      spec.properties = {r.spec, r.spec};
      MenuPage* page = LoadPage(spec);
      ASSERT_NE(page, nullptr) << "type " << r.spec.valueType << " v" << v;
      ASSERT_EQ(page->propertyCount, 2u);
      const MenuProperty* p = page->properties[1];
      EXPECT_EQ(p->kind, r.spec.kind);
      EXPECT_EQ(p->stateMask, r.spec.stateMask);
      EXPECT_EQ(p->valueType, r.valueType);
      EXPECT_EQ(p->valueBytes, r.bytes) << "type " << r.spec.valueType;
      for (uint32_t i = 0; i < r.words.size(); ++i)
        EXPECT_EQ(MenuProperty_Word(p, i), r.words[i]) << "type " << r.spec.valueType << " word " << i;
      if (r.valueType == 7) {
        EXPECT_STREQ(reinterpret_cast<const char*>(p->value), "abc");
      }
      GUIMenu_UnloadAllPages();
    }
  }
  MenuPageSpec spec = Spec(27);
  spec.properties = {{3, 2, 3, 1, {0}, ""}, {3, 2, kMenuPropertySoundMute, 1, {2}, ""}};
  MenuPage* page = LoadPage(spec);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(MenuElement_FindSoundMuteProperty(page), page->properties[1]);
}

TEST_F(RecordFixture, BindingsAndEventListsLoad) {
  MenuPageSpec spec = Spec(27);
  spec.bindings = {{4, "fade", 0, 2.0f, 0.5f, 1}, {0, "", 1, -1.0f, 0, 0}};
  spec.hasEvents = true;
  spec.eventListVersion = 2;
  // Dropping the entry without actions moves 18 up to index 1, but the count stays 3, so the last
  // slot is left empty instead of being cut off.
  spec.events = {{26, 1, 7, 8, 0}, {3, 0, 0, 0, 0}, {18, 4, 0, 0, 0}};
  MenuPage* page = LoadPage(spec);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->bindingCount, 2u);
  const MenuAnimBinding* b = page->bindings[0];
  EXPECT_EQ(b->trackNameHash, NameHash_Compute("fade"));
  EXPECT_EQ(b->track, nullptr) << "no track of that name is loaded";
  EXPECT_FLOAT_EQ(b->speed, 2.0f);
  EXPECT_FLOAT_EQ(b->startTime, 0.5f);
  EXPECT_FLOAT_EQ(b->delay, 0.5f);
  EXPECT_EQ(b->flags, uint32_t(kMenuBindingResetToEnd)) << "not from the start; reset goes to the end";
  EXPECT_EQ(page->bindings[1]->flags, uint32_t(kMenuBindingFromStart));
  EXPECT_EQ(page->bindings[1]->trackNameHash, 0u);
  ASSERT_NE(page->events, nullptr);
  ASSERT_EQ(page->events->count, 3u);
  const MenuEventEntry* e = page->events->entries;
  EXPECT_EQ(e[0].eventId, 50u) << "26 of an old list is 50";
  EXPECT_EQ(e[0].soundDefId, 7u);
  EXPECT_EQ(e[0].musicState, 8u);
  EXPECT_EQ(e[1].eventId, 15u) << "18 of an old list is 15; the entry without actions is dropped";
  EXPECT_EQ(e[2].actions, 0u) << "the tail is empty";
  EXPECT_EQ(MenuEventList_Find(page->events, 15), &e[1]);
  EXPECT_EQ(MenuEventList_Find(page->events, 3), nullptr);
  // A current list keeps its ids, and condition events get a condition.
  spec.eventListVersion = 6;
  spec.events = {{26, 1, 0, 0, 5}};
  // The first page named "A" is still loaded here; the lookup has to give the newer one. The
  // pointers b and e belong to the earlier page and are not used past this point.
  page = LoadPage(spec);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->events->entries[0].eventId, 26u);
  EXPECT_EQ(page->events->entries[0].soundEventId, 5u);
  ASSERT_NE(page->events->entries[0].condition, nullptr);
  EXPECT_TRUE(MenuCondition_Evaluate(page->events->entries[0].condition));
}

// The fuzz seeds and the sample page carry properties, bindings and event
// lists across the record versions: each loads whole, its nested page too.
TEST_F(RecordFixture, SeedsAndTheSamplePageLoad) {
  for (const std::vector<uint8_t>& body : MenuPageWriter_FuzzSeeds()) {
    ChunkBuilder b;
    b.FileHeader().Begin("UIMP", 0).Bytes(body.data(), uint32_t(body.size())).End().EndMarker();
    std::vector<uint8_t> file = b.Take();
    MemReadStream s(file.data(), uint32_t(file.size()));
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    Chunk_Dispatch(&s, -1);
    EXPECT_NE(GUIMenu_FindPage(NameHash_Compute("seed")), nullptr) << "element v" << body[8];
    EXPECT_NE(GUIMenu_FindPage(NameHash_Compute("seed_child")), nullptr);
    // All seeds use the same two page names, so a page left over would hide a later seed that
    // fails to load.
    GUIMenu_UnloadAllPages();
  }
  MenuPage* sample = LoadPage(MenuPageWriter_SamplePage());
  ASSERT_NE(sample, nullptr);
  EXPECT_EQ(sample->propertyCount, 2u);
  EXPECT_EQ(sample->bindingCount, 1u);
  ASSERT_NE(MenuEventList_Find(sample->events, 15), nullptr);
}

// Records carry no length: a record this build cannot read fails the page.
TEST_F(RecordFixture, UnreadableRecordsDropThePage) {
  struct Row {
    const char* what;
    void (*make)(MenuPageSpec&);
  } rows[] = {
      {"property version 4", [](MenuPageSpec& s) { s.properties = {{4, 2, 2, 1, {1}, ""}}; }},
      {"text of 2^31 characters",
       [](MenuPageSpec& s) { s.properties = {{3, 2, 2, 6, {}, "ab", 0x80000000u}}; }},
      {"narrow text past the chunk", [](MenuPageSpec& s) { s.properties = {{3, 2, 2, 7, {}, "ab", 100000}}; }},
      {"binding version 5", [](MenuPageSpec& s) { s.bindings = {{5, "fade", 1, 1.0f, 0, 0}}; }},
      {"event list version 7",
       [](MenuPageSpec& s) {
         s.hasEvents = true;
         s.eventListVersion = 7;
       }},
  };
  for (const Row& r : rows) {
    MenuPageSpec spec = Spec(27);
    r.make(spec);
    EXPECT_EQ(LoadPage(spec), nullptr) << r.what;
    // The count shows that no half-read page stays registered, under this name or another.
    EXPECT_EQ(GUIMenu_PageCount(), 0u) << r.what;
  }
}

}  // namespace
