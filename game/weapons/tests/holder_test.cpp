// The holder: message routing and the sender and length checks, the
// ammunition definitions, and the checkpoint and network records with the
// hostile streams they refuse.
#include "foundation/streams/memory_stream.h"
#include "game/weapons/items/weapon_base.h"
#include "game/weapons/tests/items_test_support.h"
#include "tools/weapon_holder_writer.h"

namespace {
// Neither the weapon nor the item group, so a slot found under it was found by its own id.
constexpr uint32_t kOther = 0x4444;

// A slot that records what reaches it.
class RecordingSlot : public WeaponSlot {
 public:
  // The kind is 1 whatever the id, so the id alone tells these slots apart. Constructing one with
  // the holder is enough for messages to reach it; the tests keep the pointer just to read the
  // counter.
  RecordingSlot(WeaponHolder* h, uint32_t id) : WeaponSlot(h, id, 1) {}
  // Counts before the base slot looks at the message, so received tells that a message arrived,
  // not that it was accepted. Type 1 is answered with true in any case, which makes the holder's
  // combined answer predictable.
  bool HandleMessage(NetMessage* m) override {
    ++received;
    return WeaponSlot::HandleMessage(m) || m->type == 1;
  }
  int received = 0;
};

// The checkpoint flag picks the record kind in both Save and Load. Comparing the saved bytes of a
// copy with those of its source is how the round trips cover fields they do not check by name.
class HolderTest : public ItemsTest {
 protected:
  // The holder's checkpoint record, or its network state.
  std::vector<uint8_t> Save(WeaponHolder* h, bool checkpoint = true) {
    MemReadStream* out = MemReadStream_Create(256, true);
    if (checkpoint) WeaponHolder_Save(h, out);
    else WeaponHolder_WriteState(h, out);
    // Copies just the part written so far, and does so before the delete, because the data belongs
    // to the stream.
    std::vector<uint8_t> bytes(out->data, out->data + out->Tell());
    delete out;
    return bytes;
  }
  std::vector<uint8_t> State(WeaponHolder* h) { return Save(h, false); }
  // The answer is the reader's own; bytes left over at the end of the stream are not noticed here.
  static bool Load(WeaponHolder* h, const std::vector<uint8_t>& bytes, bool checkpoint = true) {
    MemReadStream in(bytes.data(), uint32_t(bytes.size()));
    return checkpoint ? WeaponHolder_Load(h, &in) : WeaponHolder_ReadState(h, &in);
  }
  // A holder with a weapon slot (a grenade, current) and an item slot (two
  // plain items), and two definitions.
  void Fill(WeaponHolder* h) {
    WeaponSlot* weapons = WeaponSlot_Create(h, kWeaponGroupWeapon, 0, true);
    WeaponSlot* items = WeaponSlot_Create(h, kWeaponGroupItem, 1, false);
    // The count is passed by address, so n is set again before the second give and not relied on
    // to keep its value.
    int32_t n = 3;
    WeaponSlot_GiveItem(weapons, kGrenadeId, &n, false, 0);
    n = 4;
    WeaponSlot_GiveItem(items, kPlainId, &n, false, 0);
    // Authority is on just around the selection and off again afterwards, so a filled holder
    // starts every test without it.
    WeaponHolder_SetAuthority(h, true);
    WeaponSlot_Select(weapons, kGrenadeId, true);
    WeaponHolder_SetAuthority(h, false);
    items->preferredItem = kPlainId;
    // The values differ from one another (counts 3 and 4, ammunition 33, the unlimited flag on the
    // other definition), so two fields swapped in a record would show.
    WeaponDefTable_Get(h->definitions, kAmmoId)->ammo = 33;
    WeaponDefTable_Get(h->definitions, kPlainId)->unlimited = 1;
    h->checkpointWord = 0xC0FFEE;
  }
};

// The first payload word is the slot id for most of these types. The quiet and scope glint
// messages go to the weapon slot whatever that word says, and type 1 goes to all three. The id
// 0x9999 belongs to no slot, so nothing receives that message.
TEST_F(HolderTest, MessagesReachTheSlotTheirTypeNames) {
  RecordingSlot* weapon = new RecordingSlot(holder, kWeaponGroupWeapon);
  RecordingSlot* item = new RecordingSlot(holder, kWeaponGroupItem);
  RecordingSlot* other = new RecordingSlot(holder, kOther);
  const struct {
    uint16_t type;
    uint32_t word0;
    int weapon, item, other;
  } rows[] = {
      {kMsgSlotSwitch, kWeaponGroupItem, 0, 1, 0}, {kMsgSlotSwitch, 0x9999, 0, 0, 0},
      {kMsgItemRequest, kOther, 0, 0, 1},          {kMsgSlotGive, kWeaponGroupWeapon, 1, 0, 0},
      {kGameMsgAmmoResyncA, kOther, 0, 0, 1},            {kGameMsgWeaponQuietA, kOther, 1, 0, 0},
      {kGameMsgScopeGlint, kWeaponGroupItem, 1, 0, 0},  {1, kWeaponGroupItem, 1, 1, 1},
  };
  for (const auto& r : rows) {
    weapon->received = item->received = other->received = 0;
    // Four words are sent for every row, so a message that reaches no slot here fails on its slot
    // id and not on a short payload.
    const bool took = WeaponHolder_HandleMessage(holder, Msg(r.type, {r.word0, 0, 0, 0}));
    SCOPED_TRACE(testing::Message() << "type " << r.type << " word " << std::hex << r.word0);
    EXPECT_EQ(weapon->received, r.weapon);
    EXPECT_EQ(item->received, r.item);
    EXPECT_EQ(other->received, r.other);
    if (r.type == 1) {
      EXPECT_TRUE(took) << "the OR of the slots' answers";
    }
    // When a slot was reached by another type, the answer is the base slot's affair and is left
    // unchecked; with no slot reached it has to be false.
    if (r.weapon + r.item + r.other == 0) {
      EXPECT_FALSE(took);
    }
  }
  // A payload too short for its slot id reaches no slot.
  weapon->received = item->received = 0;
  NetMessage* m = Msg(kMsgItemEmptied, {kWeaponGroupItem});
  // One byte less than the four a slot id takes. The word is still in the message, so the length
  // field alone must stop the holder from reading it.
  m->payloadLength = 3;
  EXPECT_FALSE(WeaponHolder_HandleMessage(holder, m));
  EXPECT_EQ(item->received, 0);
}

TEST_F(HolderTest, MessagesFromOtherMachinesNeedTheRightSenderAndLength) {
  NetGame_Get()->hostPlayerId = 1000;
  // Every object belongs to player 7, so sender 7 passes as the owner, 1000 as the host and 3 as
  // neither.
  NetGame_Get()->ownerOf = [](uint32_t) { return 7u; };
  NetGame_Get()->machineOf = [](uint32_t player) { return int32_t(player); };  // owner N plays on machine N
  RecordingSlot* item = new RecordingSlot(holder, kWeaponGroupItem);
  const uint32_t host = 1000, owner = 7, stranger = 3;
  // Sender and length are checked separately. A switch needs two words, so the host's one-word
  // switch is refused, as is a give of two words where three pass. A selection is taken from the
  // owner but not from the host. The local one-word kMsgSlotSelectNow is refused too, so being
  // local does not excuse a short payload.
  const struct {
    uint16_t type;
    uint32_t sender;
    uint32_t words;
    bool accepted;
  } rows[] = {
      {kMsgSlotSwitch, host, 2, true},     {kMsgSlotSwitch, owner, 2, true},    {kMsgSlotSwitch, stranger, 2, false},
      {kMsgItemSubState, owner, 4, true},  {kMsgItemSubState, stranger, 4, false},
      {kMsgSlotGive, host, 3, true},       {kMsgSlotGive, stranger, 3, false},
      {kMsgSlotSelect, owner, 2, true},    {kMsgSlotSelect, host, 2, false},   {kMsgItemUse, stranger, 4, false},
      {kMsgItemAction, owner, 4, true},    {kMsgItemEmptied, host, 2, true},   {kMsgItemEmptied, stranger, 2, false},
      {kMsgSlotSwitch, host, 1, false},    {kMsgSlotGive, host, 2, false},     {kMsgItemRequest, host, 3, false},
      {kMsgSlotSelectNow, kNetMachineLocal, 1, false}, {kMsgSlotSwitch, kNetMachineLocal, 2, true},
  };
  for (const auto& r : rows) {
    item->received = 0;
    std::vector<uint32_t> words(r.words, 0);
    // Each row has at least one word, so the slot id always fits, and it always names the one slot
    // present. A refusal therefore comes from the sender or the length.
    words[0] = kWeaponGroupItem;
    WeaponHolder_HandleMessage(holder, Msg(r.type, words, r.sender));
    EXPECT_EQ(item->received, r.accepted ? 1 : 0) << "type " << r.type << " sender " << r.sender << " words "
                                                  << r.words;
  }
}

TEST_F(HolderTest, AmmunitionDefinitionsAreReadOnceAndClamped) {
  WeaponDefTable* t = holder->definitions;
  WeaponDef* ammo = WeaponDefTable_Get(t, kAmmoId);
  ASSERT_NE(ammo, nullptr);
  EXPECT_EQ(ammo->maxAmmo, 100u);
  EXPECT_FLOAT_EQ(ammo->gravity, 9.0f);
  EXPECT_FLOAT_EQ(ammo->damageModifier, 1.0f);
  EXPECT_FLOAT_EQ(ammo->damageRadius, 1.0f);
  EXPECT_EQ(WeaponDefTable_Get(t, kAmmoId), ammo);
  EXPECT_EQ(WeaponDefTable_Get(t, 0x9999), nullptr);
  EXPECT_EQ(WeaponDefTable_Get(t, 0x9999), nullptr);
  EXPECT_EQ(WeaponDefTable_Count(t), 1u) << "misses are not cached";
  EXPECT_TRUE(WeaponDefTable_AddAmmo(t, 60, kAmmoId));
  // The table holds 60 here. In 32 bits 60 + 0xFFFFFFF0 would wrap round to 44 and the reserve
  // would shrink; in 64 bits the sum stays large and is cut to the maximum of 100.
  EXPECT_TRUE(WeaponDefTable_AddAmmo(t, 0xFFFFFFF0u, kAmmoId)) << "added in 64 bits, clamped";
  EXPECT_EQ(ammo->ammo, 100u);
  EXPECT_FALSE(WeaponDefTable_AddAmmo(t, 1, kAmmoId)) << "full";
  ammo->unlimited = 1;
  ammo->ammo = 5;
  // An unlimited record takes no ammunition: the answer is false although 5 is far below the
  // maximum, and the count stays as it was.
  EXPECT_FALSE(WeaponDefTable_AddAmmo(t, 1, kAmmoId));
  EXPECT_EQ(ammo->ammo, 5u);
  EXPECT_FALSE(WeaponDefTable_AddAmmo(t, 1, 0x9999));
  // A second record of one name is refused and freed; the first stays.
  WeaponDef* twin = new WeaponDef;
  WeaponDef_ConstructNamed(twin, kAmmoId);
  // The table takes ownership even when it answers false, so twin must not be used or deleted
  // after this call.
  EXPECT_FALSE(WeaponDefTable_Take(t, twin));
  EXPECT_EQ(WeaponDefTable_Find(t, kAmmoId), ammo);
}

TEST_F(HolderTest, CheckpointRoundTrip) {
  Fill(holder);
  const std::vector<uint8_t> bytes = Save(holder);
  // The copy starts without slots or definitions, so everything found in it below came out of the
  // record.
  WeaponHolder* copy = WeaponHolder_Create();
  ASSERT_TRUE(Load(copy, bytes));
  EXPECT_EQ(copy->checkpointWord, 0xC0FFEEu);
  EXPECT_EQ(WeaponDefTable_Find(copy->definitions, kAmmoId)->ammo, 33u);
  EXPECT_EQ(WeaponDefTable_Find(copy->definitions, kPlainId)->unlimited, 1);
  WeaponSlot* weapons = WeaponHolder_FindSlot(copy, kWeaponGroupWeapon);
  WeaponSlot* items = WeaponHolder_FindSlot(copy, kWeaponGroupItem);
  ASSERT_TRUE(weapons && items);
  EXPECT_TRUE(weapons->flags & kSlotWeaponVariant);
  EXPECT_EQ(items->kind, 1u);
  EXPECT_EQ(items->preferredItem, kPlainId);
  EXPECT_NE(Firearm_Cast(WeaponSlot_FindItemByStoredId(weapons, kGrenadeId)), nullptr) << "made again as a firearm";
  EXPECT_EQ(WeaponSlot_FindItemByStoredId(items, kPlainId)->GetCount(), 4);
  EXPECT_EQ(weapons->currentItem, kGrenadeId) << "the record ends by selecting its current item";
  EXPECT_EQ(Save(copy), bytes);
  // Read again over what it holds: the items are replaced, not added.
  ASSERT_TRUE(Load(copy, bytes));
  // The slot pointer dates from before the second load, so a load has to keep a slot it already
  // has and exchange just the items in it.
  EXPECT_EQ(weapons->items.count, 1);
  Frames(0);
  WeaponHolder_Free(copy);
}

TEST_F(HolderTest, NetworkStateRoundTrip) {
  Fill(holder);
  const std::vector<uint8_t> bytes = State(holder);
  // Writing the network state also changes the holder: the slot is marked as sent once its state
  // has gone out.
  EXPECT_EQ(WeaponHolder_FindSlot(holder, kWeaponGroupItem)->sent, 1);
  WeaponHolder* copy = WeaponHolder_Create();
  ASSERT_TRUE(Load(copy, bytes, false));
  EXPECT_EQ(WeaponDefTable_Find(copy->definitions, kAmmoId)->ammo, 33u);
  WeaponSlot* weapons = WeaponHolder_FindSlot(copy, kWeaponGroupWeapon);
  ASSERT_NE(weapons, nullptr);
  EXPECT_EQ(weapons->currentItem, kGrenadeId);
  EXPECT_EQ(State(copy), bytes);
  WeaponHolder_Free(copy);
}

TEST_F(HolderTest, OlderHolderRecords) {
  WeaponHolderWriterRecord r;
  r.definitions.push_back({14, kAmmoId, 12, 0});
  r.checkpointWord = 77;
  WeaponSlotWriterRecord& s = r.slots.emplace_back();
  s.id = kOther;  // kind 1: always the "Item" slot
  s.kind = 1;
  s.items.push_back({3, kPlainId, 6, 0, 2, 5, 0, 0});
  // The same record is written in each version, and each version adds a part: 1 the definitions, 2
  // the slots, 3 the checkpoint word. Version 0 therefore loads as an empty holder, and a part its
  // version lacks leaves the holder with none or with zero.
  for (uint32_t version = 0; version <= 3; ++version) {
    r.version = version;
    WeaponHolder* h = WeaponHolder_Create();
    ASSERT_TRUE(Load(h, WeaponHolderWriter_Checkpoint(r))) << version;
    EXPECT_EQ(WeaponDefTable_Count(h->definitions), version >= 1 ? 1u : 0u);
    EXPECT_EQ(h->checkpointWord, version >= 3 ? 77u : 0u);
    EXPECT_EQ(h->slots.count, version >= 2 ? 1 : 0);
    if (version >= 2) {
      ASSERT_NE(WeaponHolder_FindSlot(h, kWeaponGroupItem), nullptr);
      // The stored id is kOther, but for kind 1 the reader goes by the kind, so the slot is found
      // under the item group.
      EXPECT_EQ(WeaponHolder_FindSlot(h, kOther), nullptr);
    }
    WeaponHolder_Free(h);
  }
}

TEST_F(HolderTest, DefinitionRecordsOfEveryVersion) {
  for (uint32_t version = 0; version <= 14; ++version) {
    const std::vector<uint8_t> bytes = WeaponHolderWriter_Definition({version, kAmmoId, 21, 1});
    MemReadStream in(bytes.data(), uint32_t(bytes.size()));
    WeaponDef d;
    WeaponDef_Construct(&d);
    ASSERT_TRUE(WeaponDef_ReadCheckpoint(&d, &in)) << version;
    // The whole record must be used up in every version. A field read in the wrong version would
    // leave bytes over or run short, and the next definition in a holder record would start at the
    // wrong place.
    EXPECT_EQ(in.Tell(), bytes.size()) << version;
    EXPECT_EQ(d.name, kAmmoId);
    // The maximum is not among the values handed to the writer; 100 is what the loaded definition
    // gives.
    EXPECT_EQ(d.maxAmmo, 100u) << "validated";
    // Ammunition is in the record from version 5 and the unlimited flag from version 6, so version
    // 5 gives 21 rounds and no flag.
    EXPECT_EQ(d.ammo, version >= 5 ? 21u : 0u) << version;
    EXPECT_EQ(d.unlimited, version >= 6 ? 1 : 0) << version;
  }
  const std::vector<uint8_t> v15 = WeaponHolderWriter_Definition({15, kAmmoId, 21, 1});
  MemReadStream in(v15.data(), uint32_t(v15.size()));
  WeaponDef d;
  WeaponDef_Construct(&d);
  EXPECT_FALSE(WeaponDef_ReadCheckpoint(&d, &in));
  // In a holder record the unknown version refuses the whole record.
  WeaponHolderWriterRecord r;
  r.definitions.push_back({15, kAmmoId});
  // Puts one definition in the table first, so the count of 1 after the refused load shows that
  // the old table was left alone.
  WeaponDefTable_Get(holder->definitions, kAmmoId);
  EXPECT_FALSE(Load(holder, WeaponHolderWriter_Checkpoint(r)));
  EXPECT_EQ(WeaponDefTable_Count(holder->definitions), 1u);
  // Stream records are kept whatever validation says; a repeated name keeps
  // the first.
  r.definitions = {{14, 0x9999, 4, 0}, {14, 0x9999, 8, 0}};
  ASSERT_TRUE(Load(holder, WeaponHolderWriter_Checkpoint(r)));
  // Two things meet in this count: the load dropped the kAmmoId record held before, and the two
  // entries named 0x9999 became one, with the 4 of the first and not the 8 of the second.
  EXPECT_EQ(WeaponDefTable_Count(holder->definitions), 1u);
  EXPECT_EQ(WeaponDefTable_Find(holder->definitions, 0x9999)->ammo, 4u);
}

TEST_F(HolderTest, ItemRecordsOfEveryVersion) {
  WeaponSlot* slot = WeaponSlot_Create(holder, kWeaponGroupItem, 1, false);
  for (uint32_t version = 3; version <= 6; ++version) {
    // The values after the version are the stored value 9, count 3, maximum 7 and the unlimited
    // flag 1. The flag is read from version 6 on, so versions 3 to 5 leave it 0 although the
    // writer was given 1.
    const std::vector<uint8_t> bytes = WeaponHolderWriter_Item({3, 0, version, 9, 3, 7, 1, 0});
    MemReadStream in(bytes.data(), uint32_t(bytes.size()));
    WeaponItem item(3, slot, 0);
    ASSERT_TRUE(item.ReadCheckpoint(&in)) << version;
    EXPECT_EQ(in.Tell(), bytes.size());
    EXPECT_EQ(item.storedValue, 9u);
    EXPECT_EQ(item.count, 3);
    EXPECT_EQ(item.maxCount, 7);
    EXPECT_EQ(item.unlimited, version == 6 ? 1 : 0);
  }
}

TEST_F(HolderTest, HostileRecordsAreRefusedWhole) {
  Fill(holder);
  // A full image of the holder. Comparing against it after each refusal catches a reader that
  // changes slots, items or definitions before it has found the record bad.
  const std::vector<uint8_t> before = Save(holder);
  WeaponHolderWriterRecord good;
  good.definitions.push_back({14, kAmmoId, 1, 0});
  WeaponSlotWriterRecord& s = good.slots.emplace_back();
  s.id = kWeaponGroupWeapon;
  s.kind = 0;
  s.current = kPlainId;
  s.items.push_back({3, kPlainId, 6, 0, 1, 5, 0, 0});
  std::vector<std::vector<uint8_t>> refused;
  {
    // Each variant starts again from the good record and spoils one thing, so every refusal has a
    // single cause.
    WeaponHolderWriterRecord r = good;
    r.slots[0].version = 7;
    refused.push_back(WeaponHolderWriter_Checkpoint(r));
    r = good;
    // Item versions 3 to 6 are readable, so 2 is the nearest one below the range; likewise holder
    // version 4 further down is the nearest above 3.
    r.slots[0].items[0].version = 2;
    refused.push_back(WeaponHolderWriter_Checkpoint(r));
    r = good;
    // 0x80000000 is the smallest count that turns negative in a signed 32-bit integer, so it must
    // be refused both as a huge and as a negative number.
    r.slotCountOverride = 0x80000000ll;
    refused.push_back(WeaponHolderWriter_Checkpoint(r));
    r = good;
    r.definitionCountOverride = 0x80000000ll;
    refused.push_back(WeaponHolderWriter_Checkpoint(r));
    r = good;
    r.slots[0].itemCountOverride = 0x80000000ll;
    refused.push_back(WeaponHolderWriter_Checkpoint(r));
    r = good;
    r.version = 4;
    refused.push_back(WeaponHolderWriter_Checkpoint(r));
  }
  const std::vector<uint8_t> whole = WeaponHolderWriter_Checkpoint(good);
  // Every shorter beginning of the record is tried, from no bytes at all to one byte missing, so
  // the end of the data falls inside each field once.
  for (size_t cut = 0; cut < whole.size(); ++cut) refused.emplace_back(whole.begin(), whole.begin() + long(cut));
  for (const std::vector<uint8_t>& bytes : refused) {
    EXPECT_FALSE(Load(holder, bytes)) << bytes.size();
    EXPECT_EQ(Save(holder), before) << bytes.size();
  }
  const std::vector<uint8_t> state = WeaponHolderWriter_State(good);
  for (size_t cut = 0; cut < state.size(); ++cut) {
    EXPECT_FALSE(Load(holder, std::vector<uint8_t>(state.begin(), state.begin() + long(cut)), false)) << cut;
    // The holder is compared through its checkpoint bytes here as well, though what was refused is
    // a network state.
    EXPECT_EQ(Save(holder), before);
  }
  // The unspoiled record loads into the same holder, which shows that the refusals came from the
  // changes and not from the record itself.
  EXPECT_TRUE(Load(holder, whole));
}

TEST_F(HolderTest, AnEntryOfAKindNotKnownIsSkippedWithItsRecord) {
  WeaponHolderWriterRecord r;
  WeaponSlotWriterRecord& odd = r.slots.emplace_back();
  odd.id = kOther;
  // An unknown kind is treated differently from an unknown version: the load succeeds without the
  // entry. The odd slot comes first and has an item, so the reader must step over exactly that
  // much to find the item slot behind it.
  odd.kind = 7;
  odd.items.push_back({3, kPlainId, 6, 0, 1, 5, 0, 0});
  WeaponSlotWriterRecord& item = r.slots.emplace_back();
  item.id = kWeaponGroupItem;
  item.kind = 1;
  item.items.push_back({3, kPlainId, 6, 0, 4, 5, 0, 0});
  // An item no slot can make (a firearm) is skipped with its record too.
  item.items.push_back({0, kRifleId, 6, 0, 4, 5, 0, 0});
  ASSERT_TRUE(Load(holder, WeaponHolderWriter_Checkpoint(r)));
  EXPECT_EQ(WeaponHolder_FindSlot(holder, kOther), nullptr);
  WeaponSlot* slot = WeaponHolder_FindSlot(holder, kWeaponGroupItem);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(WeaponSlot_FindItemByStoredId(slot, kPlainId)->GetCount(), 4);
  EXPECT_EQ(slot->items.count, 1);
}

TEST_F(HolderTest, TheAuthorityIsDecidedWhenAStateIsRead) {
  const std::vector<uint8_t> empty = WeaponHolderWriter_State({});
  ASSERT_TRUE(Load(holder, empty, false));
  EXPECT_TRUE(WeaponHolder_HasAuthority(holder)) << "no player body, a network game exists";
  NetGame_End();
  ASSERT_TRUE(Load(holder, empty, false));
  EXPECT_FALSE(WeaponHolder_HasAuthority(holder));
  // A network game runs again, so the owner entity is all that differs from the first case, which
  // had the authority.
  ASSERT_TRUE(NetGame_Begin([](NetMessage*) { return true; }));
  holder->ownerEntity = reinterpret_cast<GameEntity*>(holder);  // only asked whether it is set
  ASSERT_TRUE(Load(holder, empty, false));
  EXPECT_FALSE(WeaponHolder_HasAuthority(holder)) << "an owner entity never has it";
  // Cleared before the tear-down, because the pointer does not lead to a real entity.
  holder->ownerEntity = nullptr;
}

// A network client's copy of a body another machine owns (the host's
// soldiers, another player's body) takes its owner's records and fires
// nothing itself: only the owner's machine has the authority over it.
TEST_F(HolderTest, OnlyTheMachineThatOwnsTheBodyHasItsAuthority) {
  NetGame* g = NetGame_Get();
  // The net game is shared state, so the four fields changed below are put back at the end.
  const NetGame saved = *g;
  g->localPlayerId = 1001;
  g->ownerOf = [](uint32_t guid) { return guid == 5000 ? 1001u : 1000u; };  // 5000 the local player's
  const std::vector<uint8_t> empty = WeaponHolderWriter_State({});
  const std::vector<uint8_t> versionZero = {0, 0, 0, 0};  // a checkpoint record of nothing
  // Owner 6003 resolves to player 1000 and owner 5000 to the local player 1001. On a networked
  // client 1000 is not the local player, so the second row has no authority, while 5000 gives it
  // in the third. The last two rows show that without networking the owner does not matter.
  const struct {
    bool networked, host;
    uint32_t owner;
    bool authority;
  } cases[] = {
      {true, true, 6003, true},     // the host's own soldier
      {true, false, 6003, false},   // the client's copy of him
      {true, false, 5000, true},    // a body the client's player owns
      {false, true, 6003, true},    // played alone
      {false, false, 6003, true},   // a game not networked asks nobody
  };
  for (const auto& c : cases) {
    g->networked = c.networked;
    g->host = c.host;
    holder->ownerId = c.owner;
    for (bool checkpoint : {true, false}) {
      // Starts from the opposite of the expected answer, so a load that leaves the authority as it
      // was fails in every row.
      WeaponHolder_SetAuthority(holder, !c.authority);
      ASSERT_TRUE(Load(holder, checkpoint ? versionZero : empty, checkpoint));
      EXPECT_EQ(WeaponHolder_HasAuthority(holder), c.authority)
          << "networked " << c.networked << ", host " << c.host << ", owner " << c.owner << ", checkpoint " << checkpoint;
    }
    EXPECT_EQ(WeaponHolder_IsOtherMachinesCopy(holder), !c.authority);
  }
  holder->ownerId = 5000;
  g->networked = saved.networked;
  g->host = saved.host;
  g->localPlayerId = saved.localPlayerId;
  g->ownerOf = saved.ownerOf;
}
}  // namespace
