// The shared shot: the record the shooter's machine sends as message 32899
// and its replay on the other machines.
#include <cstring>
#include <memory>

#include "animation/character/anim_snapshot.h"
#include "app/console.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/bit_stream.h"
#include "game/cameras/bulletcam/bullet_cam_director.h"
#include "game/cameras/bulletcam/bullet_cam_record.h"
#include "game/characters/actor/actor.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "resources/blueprint.h"

void BulletCamShotRecord_Send(const BulletCamShotRecord& record, uint32_t senderId) {
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[kBulletCamRecordBytes]());
  BitWriter w;
  BitWriter_Init(&w, buffer.get(), kBulletCamRecordBytes, false);
  if (!BulletCamShotRecord_Write(&w, record)) {
    Console_PrintfNarrow("Bullet camera: the shot record does not fit in %u bytes; not sent", kBulletCamRecordBytes);
    return;
  }
  NetMessage* m = NetMessage_Alloc(kMsgBulletCamShotRecord, BitWriter_BytesUsed(&w), 0, buffer.get());
  if (!m) return;
  // The other machines' system handlers take it; this machine's own handler
  // drops it (the shot plays here already). A message for the local system
  // handler alone would never leave this machine.
  m->destination = kNetDestEveryone;
  m->target = senderId;
  NetMessage_Route(m, true, true);
}

void BulletCamShotRecord_FillFromDirector(BulletCamShotRecord* record, const BulletCamDirector* d) {
  record->shooterId = d->shooterId;
  record->pointCount = d->pointCount < kBulletPathMax ? d->pointCount : kBulletPathMax;
  for (uint32_t i = 0; i < record->pointCount; ++i) BulletPathEvent_Assign(&record->points[i], d->path[i]);
  record->organCount = d->organCount < kBulletCamMaxOrgans ? d->organCount : kBulletCamMaxOrgans;
  for (uint32_t i = 0; i < record->organCount; ++i) record->organs[i] = d->organs[i].nameHash;
  // The poses of the characters killed as the final target.
  record->snapshotCount = 0;
  constexpr uint32_t kBoth = kBulletPathTargetBit | kBulletPathKillBit;
  for (uint32_t i = 1; i < record->pointCount && record->snapshotCount < kBulletCamMaxSnapshots; ++i) {
    const BulletPathEvent& e = d->path[i];
    if (BulletPathEvent_Kind(e) != kBulletPathEntityEntry || (e.flags & kBoth) != kBoth) continue;
    Actor* a = ActorRegistry_Find(e.word);
    if (!a || !a->animController) continue;
    AnimSnapshot_Capture(&record->snapshots[record->snapshotCount++], a->animController);
  }
}

void BulletCamDirector_StartFromRecord(BulletCamDirector* d, const PlayerCamera* source,
                                       const BulletCamShotRecord& record) {
  // 1. A shared shot the host runs is not cut short by another.
  if (BulletCamDirector_Busy(d)) {
    if (d->sharedShot && NetGame_IsHost()) {
      Console_PrintfNarrow("Bullet camera: message 32899 ignored: the host plays a shared shot");
      return;
    }
    BulletCam_EndShot(d, true);
  }
  // 3.
  const AttribSet* ruleSet =
      record.ruleSetKey ? Blueprint_FindProperty(BulletCam_RulesBlueprint(), record.ruleSetKey) : nullptr;
  if (!ruleSet) return;
  // 4.
  BulletCam_SetTimeScale(1.0f);
  if (source) PlayerCamera_CopySettings(d, *source);
  d->fxPreset = 0;
  d->fxWeight = d->fxFadeOut = d->fxFadeIn = 0.0f;
  BulletCamDirector_StartShot(d, record.points, record.pointCount, record.shooterId, 0, ruleSet, record.score, true,
                              &record);
}

bool BulletCamDirector_StartFromMessage(BulletCamDirector* d, const PlayerCamera* source, const void* payload,
                                        uint32_t size, uint32_t sender) {
  // The local player's own shot plays here already.
  if (sender == kNetMachineLocal || sender == NetGame_LocalPlayerId()) return false;
  if (BulletCamDirector_Busy(d) && d->sharedShot && NetGame_IsHost()) {
    Console_PrintfNarrow("Bullet camera: message 32899 ignored: the host plays a shared shot");
    return false;
  }
  if (!payload || size == 0 || size > kBulletCamRecordBytes) {
    Console_PrintfNarrow("Bullet camera: message 32899 of %u bytes dropped", size);
    return false;
  }
  // Read by its length; only a record that decoded whole is replayed.
  BitReader r;
  BitReader_Init(&r, static_cast<const uint8_t*>(payload), size * 8);
  BulletCamShotRecord record;
  if (!BulletCamShotRecord_Read(&r, &record)) return false;
  // Only the machine that owns the shooter shares his shot.
  if (record.shooterId == kEntityGuidNone || NetGame_OwnerMachineOf(record.shooterId) != sender) {
    Console_PrintfNarrow("Bullet camera: message 32899 from machine %u dropped: shooter %u is not its own", sender,
                         record.shooterId);
    return false;
  }
  BulletCamDirector_StartFromRecord(d, source, record);
  return true;
}
