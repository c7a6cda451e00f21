// The firearm's records and messages: checkpoint versions 4 to 6 inside a
// holder record (others refuse it whole), the network record, the
// ammunition-state messages with their sender, age and authority rules,
// ammunition given in 64 bits, the range finder and the console variables.
#include <climits>

#include "app/console_registry.h"
#include "foundation/streams/memory_stream.h"
#include "game/weapons/firing/firearm_ammo.h"
#include "game/weapons/firing/firearm_handling.h"
#include "game/weapons/tests/firearm_test_support.h"
#include "tools/weapon_holder_writer.h"

namespace {
// The helpers build record bytes with the tools writer instead of WeaponHolder_Save, so the reader
// is checked against bytes it did not produce itself, and any version number can be put in them.
class FirearmRecordsTest : public FirearmsTest {
 protected:
  // A holder checkpoint with the weapon slot holding one firearm record.
  static std::vector<uint8_t> HolderWith(const WeaponItemWriterRecord& firearm) {
    WeaponHolderWriterRecord h;
    // The reference points into h.slots and stays valid because no second slot is added before the
    // record is written.
    WeaponSlotWriterRecord& s = h.slots.emplace_back();
    s.id = kWeaponGroupWeapon;
    s.kind = 0;
    s.items.push_back(firearm);
    return WeaponHolderWriter_Checkpoint(h);
  }
  static WeaponItemWriterRecord Rifle(uint32_t version) {
    // These values differ from those the test gives the live firearm, so a field taken from the
    // record can be told from one left alone: clip 7 here against 30 there.
    WeaponItemWriterRecord r;
    r.kind = 0;
    r.id = kRifleA;
    r.firearmVersion = version;
    r.burstLength = 3;
    r.ammoType = kAmmoBId;
    r.clip = 7;
    return r;
  }
};

TEST_F(FirearmRecordsTest, CheckpointVersionsFourToSixAreReadAndOthersRefuseTheHolderRecord) {
  const struct {
    // Version 6 yields both ammunition type and clip. Version 5 yields the type but leaves the
    // clip at 30, and version 4 ends with type 0 and the clip at 30. The neighbours 3 and 7 mark
    // both ends of the accepted range.
    uint32_t version;
    bool accepted;
    uint32_t ammo;
    int32_t clip;
  } rows[] = {{6, true, kAmmoBId, 7}, {5, true, kAmmoBId, 30}, {4, true, 0, 30}, {3, false, 0, 0}, {7, false, 0, 0}};
  for (const auto& r : rows) {
    Firearm* f = Weapon_Create(kRifleA, slot);
    ASSERT_NE(f, nullptr);
    f->clipRounds = 30;
    const std::vector<uint8_t> bytes = HolderWith(Rifle(r.version));
    MemReadStream in(bytes.data(), uint32_t(bytes.size()));
    EXPECT_EQ(WeaponHolder_Load(holder, &in), r.accepted) << "version " << r.version;
    // Looked up again instead of using f, since an accepted load is not required here to keep the
    // same object; that is asserted for a refused one.
    Firearm* read = Held(kRifleA);
    ASSERT_NE(read, nullptr) << "version " << r.version;
    if (r.accepted) {
      EXPECT_EQ(read->burstLength, 3) << "version " << r.version;
      EXPECT_EQ(read->props.ammoType, r.ammo) << "version " << r.version;
      EXPECT_EQ(read->clipRounds, r.clip) << "version 4 and 5 keep the reader's clip";
    } else {
      EXPECT_EQ(read, f) << "a refused record leaves the holder as it was";
      EXPECT_EQ(read->clipRounds, 30);
    }
    // Empties the slot so that the next version starts from a newly created rifle.
    WeaponSlot_RemoveItem(slot, kRifleA);
  }
}

TEST_F(FirearmRecordsTest, ARecordWrittenIsReadBackInBothForms) {
  for (bool checkpoint : {true, false}) {
    Firearm* f = Weapon_Create(kRifleA, slot);
    ASSERT_NE(f, nullptr);
    f->burstLength = 4;
    f->clipRounds = 11;
    MemReadStream* out = MemReadStream_Create(256, true);
    if (checkpoint) WeaponHolder_Save(holder, out);
    else WeaponHolder_WriteState(holder, out);
    // Copies the bytes up to the write position while the stream still exists; the buffer must not
    // be read after the delete.
    const std::vector<uint8_t> bytes(out->data, out->data + out->Tell());
    delete out;
    // Overwrites the live fields, so 4 and 11 can come back only from the record, and a read that
    // did nothing would fail.
    f->burstLength = 1;
    f->clipRounds = 2;
    MemReadStream in(bytes.data(), uint32_t(bytes.size()));
    ASSERT_TRUE(checkpoint ? WeaponHolder_Load(holder, &in) : WeaponHolder_ReadState(holder, &in));
    Firearm* read = Held(kRifleA);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->burstLength, 4) << checkpoint;
    EXPECT_EQ(read->clipRounds, 11) << checkpoint;
    // Bytes left over would be taken for the start of whatever follows the record in a longer
    // stream.
    EXPECT_EQ(ChunkReader_BytesAvailable(&in), 0u) << "the record is read to its end";
    WeaponSlot_RemoveItem(slot, kRifleA);
  }
}

TEST_F(FirearmRecordsTest, TheAmmunitionStateAppliesFromTheHostOrOwnerWhenNewerAndWithoutAuthority) {
  NetGame_Get()->hostPlayerId = 1000;
  // Whatever id is asked about belongs to player 7, and the machine lookup returns the player's
  // own number, so the senders below compare directly with 1000 and 7.
  NetGame_Get()->ownerOf = [](uint32_t) { return 7u; };
  NetGame_Get()->machineOf = [](uint32_t player) { return int32_t(player); };  // owner N plays on machine N
  Firearm* f = Weapon_Create(kRifleA, slot);
  ASSERT_NE(f, nullptr);
  WeaponDef* reserve = Reserve(kAmmoId);
  ASSERT_NE(reserve, nullptr);
  const uint32_t host = 1000, owner = 7, stranger = 3;
  // The rows share one firearm and holder, so their order matters: times 2.0 and 3.0 are taken,
  // then 1.0 is refused as older. The resync rows come after a message at 10.0 and still apply at
  // 0.5.
  const struct {
    const char* what;
    uint16_t type;
    uint32_t sender;
    float time;
    uint32_t words;
    bool authority;
    bool applied;
  } rows[] = {
      {"32842 from the host", kMsgItemFire, host, 2.0f, 3, false, true},
      {"32842 from the owner", kMsgItemFire, owner, 3.0f, 3, false, true},
      {"32842 older than the last", kMsgItemFire, owner, 1.0f, 3, false, false},
      {"32842 from a stranger", kMsgItemFire, stranger, 9.0f, 3, false, false},
      {"32842 cut to 8 bytes", kMsgItemFire, host, 9.0f, 2, false, false},
      {"32842 with authority", kMsgItemFire, host, 9.0f, 3, true, false},
      {"32853 from the host", kMsgSlotGive, host, 10.0f, 3, false, true},
      {"32915 skips the age test", kGameMsgAmmoResyncA, host, 0.5f, 3, false, true},
      {"32916 skips the age test", kGameMsgAmmoResyncB, owner, 0.5f, 3, false, true},
      {"32916 from a stranger", kGameMsgAmmoResyncB, stranger, 0.5f, 3, false, false},
      {"32915 cut to 8 bytes", kGameMsgAmmoResyncA, host, 0.5f, 2, false, false},
  };
  uint32_t n = 0;
  for (const auto& r : rows) {
    ++n;
    // Both counts go back to 1, a value no applied row produces: the smallest are clip 3 and
    // reserve 11. The numbers grow with n, so a result left from an earlier row cannot pass.
    f->clipRounds = 1;
    reserve->ammo = 1;
    WeaponHolder_SetAuthority(holder, r.authority);
    // The reserve sits in the low ten bits and the clip in the next ten. The first row packs 11
    // and 3, which is 3083 below the upper twelve bits; those are all set, so a reader that failed
    // to mask them off would get a wrong clip.
    const uint32_t packed = (n + 10) | ((n + 2) << 10) | 0xFFF00000u;
    std::vector<uint32_t> words = {kWeaponGroupWeapon, kRifleA, packed};
    // With two words the packed counts are cut off, leaving 8 bytes; with three nothing changes.
    words.resize(r.words);
    WeaponHolder_HandleMessage(holder, Msg(r.type, words, r.sender, r.time));
    EXPECT_EQ(f->clipRounds, r.applied ? int32_t(n + 2) : 1) << r.what;
    EXPECT_EQ(reserve->ammo, r.applied ? n + 10 : 1u) << r.what;
  }
}

TEST_F(FirearmRecordsTest, TheSentStateNamesTheWeaponSlotAndIsTakenByAnotherHolder) {
  Firearm* f = Weapon_Create(kRifleA, slot);
  ASSERT_NE(f, nullptr);
  WeaponHolder_SetAuthority(holder, true);
  f->clipRounds = 4;
  Reserve(kAmmoId)->ammo = 100;
  // Sending fills the clip before packing: 26 rounds move over, taking the clip from 4 to 30 and
  // the reserve from 100 to 74.
  Firearm_SendAmmoState(f);
  ASSERT_FALSE(delivery.sent.empty());
  const SentMessage m = delivery.sent.back();
  ASSERT_EQ(m.type, kMsgItemFire);
  ASSERT_EQ(m.payload.size(), 12u);
  EXPECT_EQ(m.Word(0), kWeaponGroupWeapon);
  EXPECT_EQ(f->clipRounds, 30) << "the reload runs first";
  EXPECT_EQ(m.Word(2), 74u | (30u << 10));
  // The same holder now plays the receiver. It has to give up authority, because a holder with
  // authority ignores this message, and its counts are cleared so the result must come from the
  // payload.
  WeaponHolder_SetAuthority(holder, false);
  f->clipRounds = 0;
  Reserve(kAmmoId)->ammo = 0;
  EXPECT_TRUE(WeaponHolder_HandleMessage(holder, Msg(kMsgItemFire, {m.Word(0), m.Word(1), m.Word(2)}, 0, 5.0f)));
  EXPECT_EQ(f->clipRounds, 30);
  EXPECT_EQ(Reserve(kAmmoId)->ammo, 74u);
}

TEST_F(FirearmRecordsTest, AmmunitionGivenFillsTheReserveThenTheClipWithoutOverflow) {
  Firearm* f = Weapon_Create(kRifleA, slot);
  ASSERT_NE(f, nullptr);
  WeaponDef* d = Reserve(kAmmoId);
  // In the first row 10 of 20 rounds fill the reserve and 5 the clip, so 15 are taken and the rest
  // refused; without fillClip the count stops at 10. In the third, a 32-bit sum would wrap round
  // to a small reserve, yet there is room for one round. An amount of zero leaves even an empty
  // clip alone.
  const struct {
    uint32_t reserve, max;
    int32_t clip, amount;
    bool fillClip;
    int32_t taken, clipAfter;
    uint32_t reserveAfter;
  } rows[] = {
      {90, 100, 25, 20, true, 15, 30, 100},
      {90, 100, 25, 20, false, 10, 25, 100},
      {UINT32_MAX - 1, UINT32_MAX, 30, INT32_MAX, false, 1, 30, UINT32_MAX},
      {0, 100, 0, 0, true, 0, 0, 0},
  };
  for (const auto& r : rows) {
    d->ammo = r.reserve;
    d->maxAmmo = r.max;
    f->clipRounds = r.clip;
    EXPECT_EQ(Weapon_AddAmmo(f, r.amount, r.fillClip), r.taken) << r.reserve << " + " << r.amount;
    EXPECT_EQ(f->clipRounds, r.clipAfter);
    EXPECT_EQ(d->ammo, r.reserveAfter);
  }
}

TEST_F(FirearmRecordsTest, TheRangeFinderKeepsOneOfTwoNearSamplesAndWrapsAtItsCapacity) {
  RangeFinder rf;
  rf.capacity = 3;
  RangeFinder_AddSample(&rf, 100.0f);
  // Merged with the sample before it, so the index stays at 1; 200 and 300 then fill the remaining
  // two places and the index wraps from 3 to 0.
  RangeFinder_AddSample(&rf, 100.3f);
  EXPECT_EQ(rf.writeIndex, 1u) << "within the tolerance of 0.5";
  RangeFinder_AddSample(&rf, 200.0f);
  RangeFinder_AddSample(&rf, 300.0f);
  EXPECT_EQ(rf.writeIndex, 0u);
  RangeFinder_AddSample(&rf, 400.0f);
  EXPECT_FLOAT_EQ(rf.samples[0], 400.0f) << "the oldest is overwritten";
  RangeFinder none;
  // With no capacity there is nowhere to write or wrap to, so the sample is dropped and the index
  // stays put.
  none.capacity = 0;
  RangeFinder_AddSample(&none, 50.0f);
  EXPECT_EQ(none.writeIndex, 0u);
  EXPECT_FLOAT_EQ(none.samples[0], 0.0f);
}

TEST_F(FirearmRecordsTest, SpreadStaysWithinItsBoundsAndOnlyRisesWhileHeldOff) {
  Firearm* f = Weapon_Create(kRifleA, slot);
  ASSERT_NE(f, nullptr);
  f->props.minSpread = 0.01f;
  f->props.maxSpread = 0.2f;
  // With both factors at 1 the spread moves by one unit per second towards the target: 0.01 s
  // raises 0.15 to 0.16.
  f->props.spreadCooldown = 1.0f;
  f->props.updateFactor = 1.0f;
  f->currentSpread = 0.15f;
  // Longer than the 0.11 s of the next two updates together, so both run held off even if the
  // timer counts down.
  f->holdOffTimer = 0.25f;
  Firearm_UpdateSpread(f, 0.05f, 0.1f);
  EXPECT_FLOAT_EQ(f->currentSpread, 0.15f) << "held off";
  Firearm_UpdateSpread(f, 0.18f, 0.01f);
  EXPECT_FLOAT_EQ(f->currentSpread, 0.16f) << "rising while held off";
  f->holdOffTimer = 0.0f;
  // Each call continues from the spread the last one left. Here 0.16 falls by 0.1 to 0.06; the
  // next step would pass far below zero and stops at the target of 0.05.
  Firearm_UpdateSpread(f, 0.05f, 0.1f);
  EXPECT_FLOAT_EQ(f->currentSpread, 0.06f);
  Firearm_UpdateSpread(f, 0.05f, 1.0f);
  EXPECT_FLOAT_EQ(f->currentSpread, 0.05f) << "not below the resting spread";
  // Both remaining targets lie outside the limits, 5.0 above and 0.0 below, with time enough to
  // reach them, so the bounds alone decide the result.
  Firearm_UpdateSpread(f, 5.0f, 10.0f);
  EXPECT_FLOAT_EQ(f->currentSpread, 0.2f) << "not above the maximum";
  Firearm_UpdateSpread(f, 0.0f, 10.0f);
  EXPECT_FLOAT_EQ(f->currentSpread, 0.01f) << "not below the minimum";
}

TEST_F(FirearmRecordsTest, TheWeaponModuleRegistersItsThreeVariables) {
  WeaponDebug_RegisterVariables();
  ConsoleVariable* path = Console_FindVariable(u"Corvane.Weapon.ShowBulletPath");
  ConsoleVariable* life = Console_FindVariable(u"Corvane.Weapon.BulletPathLifetime");
  ConsoleVariable* cam = Console_FindVariable(u"Corvane.Weapon.EnableBulletCam");
  ASSERT_NE(path, nullptr);
  ASSERT_NE(life, nullptr);
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(path->type, kConsoleVarInt);
  EXPECT_EQ(path->desc.max.i, 1);
  EXPECT_FLOAT_EQ(life->desc.max.f, 500.0f);
  // The registry entry points at the variable's own storage, so reading through it gives the
  // current value, here the default of 30.
  EXPECT_FLOAT_EQ(*static_cast<float*>(life->desc.storage), 30.0f);
  EXPECT_TRUE(WeaponDebug_BulletCamEnabled());
  // Setting by name must reach the value that WeaponDebug_BulletCamEnabled reads, not a copy held
  // by the registry.
  EXPECT_TRUE(Console_SetBoolVariable("Corvane.Weapon.EnableBulletCam", false));
  EXPECT_FALSE(WeaponDebug_BulletCamEnabled());
  // Restores the value found at the start, since the setting could otherwise carry over into later
  // tests in the same process.
  Console_SetBoolVariable("Corvane.Weapon.EnableBulletCam", true);
}
}  // namespace
