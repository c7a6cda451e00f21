// Face rig and face clip chunk writers.
#include "tools/face_chunk_writer.h"

#include "tools/chunk_builder.h"

// Writes id, format and channels for every format; what follows depends on the format. Format 1
// ends after the channels, 2 adds 88 zero bytes, and 3 adds the eight limits and the look rows.
void FaceWriter_Rig(ChunkBuilder& b, uint32_t id, const FaceRigDesc& rig, uint32_t version) {
  b.Begin("FACE", version);
  b.U32(id).U32(rig.format);
  // ~0 means no override, so every other value, 0 included, can be stored as a false count. The
  // loop below still writes the real channels.
  b.U32(rig.channelCountOverride != ~0u ? rig.channelCountOverride : uint32_t(rig.channels.size()));
  for (const FaceChannelDesc& c : rig.channels) {
    b.U32(c.present);
    // A channel whose present word is not 1 consists of that word alone; its kind and anims are
    // dropped.
    if (c.present != 1) continue;
    b.U32(c.kind).U32(uint32_t(c.anims.size()));
    for (uint32_t h : c.anims) b.U32(h);
  }
  if (rig.format == 2) b.Zeros(88);
  if (rig.format == 3) {
    for (float l : rig.limits) b.F32(l);
    b.U32(rig.rowCountOverride != ~0u ? rig.rowCountOverride : uint32_t(rig.rows.size()));
    for (const FaceLookRowDesc& r : rig.rows)
      b.U32(r.boneIndex).F32(r.lidOffset1).F32(r.lidOffset0).F32(r.minPitch).F32(r.maxPitch).U32(r.flags);
  }
  b.End();
}

void FaceWriter_Clip(ChunkBuilder& b, uint32_t id, const FaceClipDesc& clip, uint32_t version) {
  b.Begin("FAAN", version);
  b.U32(id).U32(clip.format).F32(clip.duration);
  b.U32(clip.trackCountOverride != ~0u ? clip.trackCountOverride : uint32_t(clip.tracks.size()));
  for (const FaceTrackDesc& t : clip.tracks) {
    b.U32(t.present);
    if (t.present != 1) continue;
    b.U32(t.keyCountOverride != ~0u ? t.keyCountOverride : uint32_t(t.keys.size()));
    for (const FaceKeyDesc& k : t.keys) b.F32(k.time).F32(k.weight).F32(k.phase);
  }
  // Look tracks exist in format 2 only, behind a 0 or 1 word. All seven are then written without a
  // count, so a track with no keys still takes its present word and a zero key count.
  if (clip.format == 2) {
    b.U32(clip.hasLookTracks ? 1 : 0);
    if (clip.hasLookTracks)
      for (const FaceLookTrackDesc& t : clip.look) {
        b.U32(t.present);
        if (t.present != 1) continue;
        b.U32(uint32_t(t.keys.size()));
        for (const FaceLookKeyDesc& k : t.keys) b.F32(k.time).F32(k.value);
      }
  }
  b.End();
}

std::vector<std::vector<uint8_t>> FaceWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  for (uint32_t format = 1; format <= 3; ++format) {
    FaceRigDesc rig;
    rig.format = format;
    // The middle channel is absent and stores one word, while the third is present with a single
    // anim.
    rig.channels = {{1, 1, {11, 12}}, {0, 0, {}}, {1, 0, {13}}};
    rig.rows = {{3, 0.2f, 0.1f, -0.5f, 0.5f, 1}, {4, 0.3f, 0.2f, -0.4f, 0.6f, 2}};
    FaceClipDesc clip;
    // Clips go up to format 2 here, so rig formats 1, 2, 3 pair with clip formats 1, 2, 2, and the
    // last one carries the look tracks.
    clip.format = format == 3 ? 2 : format;
    clip.tracks = {{1, {{0, 0, 0}, {1, 1, 0.5f}}, ~0u}, {0, {}, ~0u}};
    clip.hasLookTracks = format == 3;
    clip.look[0].keys = {{0, 0}, {1, 1}};
    ChunkBuilder b;
    b.FileHeader();
    FaceWriter_Rig(b, 5 + format, rig);
    FaceWriter_Clip(b, 1029 + format, clip);
    b.EndMarker();
    seeds.push_back(b.Bytes());
  }
  return seeds;
}
