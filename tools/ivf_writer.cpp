// The IVF writer; the one place the VP8 encoder is used.
#include "tools/ivf_writer.h"

#include <vpx/vp8cx.h>
#include <vpx/vpx_encoder.h>

#include <cstring>

namespace {
// Low byte first, whatever the host's byte order: 0x1234 is stored as 34 12. The casts drop the
// bits above the low 16.
void IvfPut16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
// The low half goes first, so together with IvfPut16 the whole word is little-endian: 0x00200001
// is stored as 01 00 20 00.
void IvfPut32(std::vector<uint8_t>& b, uint32_t v) {
  IvfPut16(b, v & 0xFFFF);
  IvfPut16(b, v >> 16);
}

// BT.601 limited range.
void IvfRgbToYuv(const uint8_t rgb[3], uint8_t yuv[3]) {
  // The inputs are scaled to 0..1 and the coefficients carry the limited range. The added 0.5
  // makes the truncating cast round. White gives Y 235; the grey of 191 gives 16 + 219 * 0.749, so
  // 180, with both chroma values at 128.
  const float r = rgb[0] / 255.0f, g = rgb[1] / 255.0f, b = rgb[2] / 255.0f;
  yuv[0] = uint8_t(16.0f + 65.481f * r + 128.553f * g + 24.966f * b + 0.5f);
  yuv[1] = uint8_t(128.0f - 37.797f * r - 74.203f * g + 112.0f * b + 0.5f);
  yuv[2] = uint8_t(128.0f + 112.0f * r - 93.786f * g - 18.214f * b + 0.5f);
}

void IvfFillBars(vpx_image_t* img, uint32_t frame) {
  // I420 holds one chroma sample for 2 x 2 pixels. The halves are rounded up so that an odd last
  // column or row is covered too: 33 x 17 has 17 x 9 chroma samples.
  const uint32_t w = img->d_w, h = img->d_h, cw = (w + 1) / 2, ch = (h + 1) / 2;
  uint8_t yuv[8][3];
  for (uint32_t i = 0; i < 8; ++i) {
    uint8_t rgb[3];
    IvfWriter_BarColour(i, rgb);
    IvfRgbToYuv(rgb, yuv[i]);
  }
  // The square's side is an eighth of the height, but at least 1. Each frame moves it by its own
  // side, and the modulus keeps it inside the picture: at 64 x 36 the side is 4 and frame 2 starts
  // at x = 8. The w > sq test prevents a modulus of zero.
  const uint32_t sq = h / 8 ? h / 8 : 1;
  const uint32_t sqX = (frame * sq) % (w > sq ? w - sq : 1);
  for (uint32_t y = 0; y < h; ++y) {
    // Rows are reached through the stride, since the aligned image may have rows longer than its
    // width.
    uint8_t* row = img->planes[0] + size_t(y) * img->stride[0];
    for (uint32_t x = 0; x < w; ++x) {
      const bool square = y >= h - sq && x >= sqX && x < sqX + sq;
      row[x] = square ? 235 : yuv[x * 8 / w][0];
    }
  }
  for (uint32_t y = 0; y < ch; ++y) {
    uint8_t* u = img->planes[1] + size_t(y) * img->stride[1];
    uint8_t* v = img->planes[2] + size_t(y) * img->stride[2];
    for (uint32_t x = 0; x < cw; ++x) {
      const uint32_t bar = (2 * x) * 8 / w;
      // A chroma sample covers luma columns 2x and 2x + 1 and turns neutral when either lies in
      // the square; otherwise the bar's colour would tint the white.
      const bool square = 2 * y >= h - sq && 2 * x + 1 >= sqX && 2 * x < sqX + sq;
      u[x] = square ? 128 : yuv[bar < 8 ? bar : 7][1];
      v[x] = square ? 128 : yuv[bar < 8 ? bar : 7][2];
    }
  }
}
}  // namespace

std::vector<uint8_t> IvfWriter_Header(uint32_t rate, uint32_t scale, uint16_t width, uint16_t height,
                                      uint32_t frameCount) {
  std::vector<uint8_t> b = {'D', 'K', 'I', 'F'};
  IvfPut16(b, 0);
  IvfPut16(b, 32);
  b.insert(b.end(), {'V', 'P', '8', '0'});
  IvfPut16(b, width);
  IvfPut16(b, height);
  IvfPut32(b, rate);
  IvfPut32(b, scale);
  IvfPut32(b, frameCount);
  // The unused last word brings the header to the 32 bytes announced above.
  IvfPut32(b, 0);
  return b;
}

std::vector<uint8_t> IvfWriter_File(const std::vector<uint8_t>& header, const std::vector<IvfFrame>& frames) {
  std::vector<uint8_t> b = header;
  for (size_t i = 0; i < frames.size(); ++i) {
    // The stored size comes from the size field, not from the data's length, so a caller can make
    // the two disagree.
    IvfPut32(b, frames[i].size);
    // The timestamp has 64 bits, written as a low and a high half.
    IvfPut32(b, uint32_t(i));
    IvfPut32(b, 0);
    b.insert(b.end(), frames[i].data.begin(), frames[i].data.end());
  }
  return b;
}

void IvfWriter_BarColour(uint32_t bar, uint8_t rgb[3]) {
  static const uint8_t kBars[8][3] = {{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0},
                                      {191, 0, 191},   {191, 0, 0},   {0, 0, 191},   {0, 0, 0}};
  // The mask wraps the index, so bar 9 gives the same yellow as bar 1 and no index reads past the
  // table.
  std::memcpy(rgb, kBars[bar & 7], 3);
}

std::vector<IvfFrame> IvfWriter_EncodeBars(uint32_t width, uint32_t height, uint32_t count, uint32_t fps) {
  std::vector<IvfFrame> out;
  vpx_codec_enc_cfg_t cfg;
  if (width < 2 || height < 2 || fps == 0 || vpx_codec_enc_config_default(vpx_codec_vp8_cx(), &cfg, 0) != VPX_CODEC_OK)
    return out;
  cfg.g_w = width;
  cfg.g_h = height;
  // One tick lasts one frame, which is why the encode call below can pass the frame index as the
  // time and 1 as the duration.
  cfg.g_timebase.num = 1;
  cfg.g_timebase.den = int(fps);
  cfg.g_threads = 1;
  cfg.g_lag_in_frames = 0;
  cfg.rc_end_usage = VPX_Q;
  cfg.rc_target_bitrate = 2000;
  cfg.kf_max_dist = 1000;
  vpx_codec_ctx_t codec;
  if (vpx_codec_enc_init(&codec, vpx_codec_vp8_cx(), &cfg, 0) != VPX_CODEC_OK) return out;
  vpx_codec_control(&codec, VP8E_SET_CQ_LEVEL, 4);
  vpx_image_t img;
  if (!vpx_img_alloc(&img, VPX_IMG_FMT_I420, width, height, 16)) {
    // From here on each exit has to destroy the codec, which is already initialised.
    vpx_codec_destroy(&codec);
    return out;
  }
  bool ok = true;
  // One round more than there are frames: the last passes a null image, which flushes the encoder.
  for (uint32_t f = 0; f <= count && ok; ++f) {
    const bool flush = f == count;
    if (!flush) IvfFillBars(&img, f);
    ok = vpx_codec_encode(&codec, flush ? nullptr : &img, f, 1, f == 0 ? VPX_EFLAG_FORCE_KF : 0,
                          VPX_DL_GOOD_QUALITY) == VPX_CODEC_OK;
    vpx_codec_iter_t iter = nullptr;
    while (const vpx_codec_cx_pkt_t* pkt = vpx_codec_get_cx_data(&codec, &iter)) {
      if (pkt->kind != VPX_CODEC_CX_FRAME_PKT) continue;
      const uint8_t* p = static_cast<const uint8_t*>(pkt->data.frame.buf);
      // The packet's buffer belongs to the codec and is only good until a later call on it, so the
      // bytes are copied out.
      out.push_back(IvfFrame{std::vector<uint8_t>(p, p + pkt->data.frame.sz), uint32_t(pkt->data.frame.sz)});
    }
  }
  vpx_img_free(&img);
  vpx_codec_destroy(&codec);
  // All or nothing: callers get exactly count frames or none, so an index below count is valid
  // once the result is known not to be empty.
  if (!ok || out.size() != count) out.clear();
  return out;
}

std::vector<uint8_t> IvfWriter_BarsFile(uint32_t width, uint32_t height, uint32_t count, uint32_t rate,
                                        uint32_t scale) {
  uint32_t fps = rate;
  if (scale != 1 && scale != 0) fps = rate / (scale - 1);
  // EncodeBars refuses a rate of 0, so 25 stands in for it; the header below still gets the
  // caller's rate and scale. If encoding fails, the result is a header that announces count frames
  // with none following.
  const std::vector<IvfFrame> frames = IvfWriter_EncodeBars(width, height, count, fps ? fps : 25);
  return IvfWriter_File(IvfWriter_Header(rate, scale, uint16_t(width), uint16_t(height), count), frames);
}

std::vector<std::vector<uint8_t>> IvfWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  seeds.push_back(IvfWriter_BarsFile(64, 36, 3, 25, 1));
  seeds.push_back(IvfWriter_BarsFile(33, 17, 2, 30000, 1001));
  std::vector<IvfFrame> frames = IvfWriter_EncodeBars(32, 32, 2, 25);
  // A frame size of 2097153 bytes is announced, far more than the data that follows it.
  if (!frames.empty()) frames[1].size = 0x200001;
  seeds.push_back(IvfWriter_File(IvfWriter_Header(25, 1, 32, 32, 2), frames));
  seeds.push_back(IvfWriter_Header(0, 1, 32, 32, 0));
  return seeds;
}
