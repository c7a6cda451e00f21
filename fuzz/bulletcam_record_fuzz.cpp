// The bullet-camera shot record reader on arbitrary payloads: it reads only
// the payload's bits, a refused record is left empty, and what it accepts
// writes again within the message's 1024 bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/streams/bit_stream.h"
#include "game/cameras/bulletcam/bullet_cam_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kBulletCamRecordBytes) return 0;
  BitReader r;
  BitReader_Init(&r, data, uint32_t(size) * 8);
  BulletCamShotRecord record;
  const bool ok = BulletCamShotRecord_Read(&r, &record);
  if (!ok && (record.pointCount || record.organCount || record.snapshotCount)) __builtin_trap();
  if (record.pointCount > kBulletPathMax || record.organCount > kBulletCamMaxOrgans ||
      record.snapshotCount > kBulletCamMaxSnapshots)
    __builtin_trap();
  if (ok) {
    static uint8_t out[kBulletCamRecordBytes];
    std::memset(out, 0, sizeof out);
    BitWriter w;
    BitWriter_Init(&w, out, sizeof out, false);
    BulletCamShotRecord_Write(&w, record);
  }
  return 0;
}
