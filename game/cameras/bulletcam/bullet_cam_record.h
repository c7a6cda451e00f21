// The network form of a bullet-camera shot record: a most-significant-bit
// first stream of the shooter, the path events, the rule choice, the organs
// and the victims' snapshots, padded to whole bytes (at most 1024).
//
//   uint8_t buffer[kBulletCamRecordBytes] = {};
//   BitWriter w;  BitWriter_Init(&w, buffer, sizeof buffer, false);
//   if (BulletCamShotRecord_Write(&w, record)) ...   // BitWriter_BytesUsed(&w) bytes
//   BitReader r;  BitReader_Init(&r, buffer, bytes * 8);
//   BulletCamShotRecord in;
//   if (BulletCamShotRecord_Read(&r, &in)) ...       // decoded whole
#pragma once
#include <cstdint>

#include "game/cameras/bulletcam/bullet_cam_start.h"
#include "game/flow/game_message_kinds.h"

class PlayerCamera;
struct BitReader;
struct BitWriter;

constexpr uint32_t kBulletCamRecordBytes = 1024;
constexpr uint16_t kMsgBulletCamShotRecord = kGameMsgBulletCamShot;

// False when the path or the whole record does not fit in the writer, or a
// snapshot fails to write.
bool BulletCamShotRecord_Write(BitWriter* writer, const BulletCamShotRecord& record);
// Reads what the writer wrote; past the end the fields read as zeros (999
// for ids). False, with the record left empty, when the stream counts more
// points, organs or snapshots than a record holds or a snapshot is refused.
bool BulletCamShotRecord_Read(BitReader* reader, BulletCamShotRecord* record);
// Frees the events' details and the snapshots and zeroes every field.
void BulletCamShotRecord_Clear(BulletCamShotRecord* record);
// One path event's encoding: the position, the flag bits and, by kind, the
// entity id and hit detail or the surface key; the direction is not sent.
void BulletPathEvent_Write(BitWriter* writer, const BulletPathEvent& event);
void BulletPathEvent_Read(BitReader* reader, BulletPathEvent* event);

// ---- the shared shot (bullet_cam_replay.cpp)
// The rest of a local shot's record: the shooter, the path, the organs and
// the poses of the characters killed as the final target (at most 4).
void BulletCamShotRecord_FillFromDirector(BulletCamShotRecord* record, const BulletCamDirector* director);
// Replays a peer's record (the host does not cut a shared shot short): the
// rule set it names, the sender's choice, no scoring. Nothing without the
// rule set.
void BulletCamDirector_StartFromRecord(BulletCamDirector* director, const PlayerCamera* source,
                                       const BulletCamShotRecord& record);
// Message 32899 from machine `sender`: dropped (console line) when it comes
// from this machine, when the host plays a shared shot, when it is not read
// whole within its length, or when the sender does not own the record's
// shooter. True when the record was handed to the replay.
bool BulletCamDirector_StartFromMessage(BulletCamDirector* director, const PlayerCamera* source,
                                        const void* payload, uint32_t size, uint32_t sender);
