/*
 * Mixes game audio in software in quanta of a hundredth of a second. Buffers are decoded when
 * submitted; a quantum then resamples them, runs filter, effects and volume, and adds the result
 * into the inputs of the voices sent to. Submixes follow in rising stage order and the mastering
 * voice comes last, its output going to a capture record and an optional sink. Quanta come from an
 * engine's own thread or, in manual mode, from callers asking for frames. A mastering voice must
 * exist before source voices, and a voice can be destroyed only when no other voice sends to it.
 */
#include "platform/audio.h"
#include "platform/audio_reverb.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

// One recursive lock guards every engine, voice and the capture: API calls
// from the game's threads and the rendering of a quantum (with the callbacks
// it runs) never overlap, so a destroyed voice is never in a callback.
namespace {
// Recursive because methods call one another while holding it, as SetOutputMatrix does with Sends,
// and because a callback run inside a quantum may call voice methods on the same thread.
std::recursive_mutex g_mu;
using Lock = std::lock_guard<std::recursive_mutex>;

// Fault injection and the reported device, shared by all engines. Zero or false turns a fault off.
// failReverbs and failSubmits count down with each failed call; the others stay until they are set
// again.
struct TestControls {
  PlatAudioDeviceDetails device;
  uint32_t failMasteringRate = 0;
  bool failEngine = false;
  uint32_t failReverbs = 0;
  // Counted from 1 in each engine; setting it restarts the count in the live engines.
  uint32_t failSubmixOrdinal = 0;
  uint32_t failSubmits = 0;
  // Compared with each engine's own count of quanta, which starts at 1 with the first one
  // rendered.
  uint64_t criticalAtQuantum = 0;
};
TestControls g_test;
// Read when an engine is created; a later change leaves existing engines in their mode.
bool g_manual = false;
std::vector<PlatAudioEngine*> g_engines;  // live engines, oldest first

// Running record of the mastering output since the last reset: totals for peak and RMS, a ring
// with the latest second, and the whole output as 16-bit samples if asked for.
struct Capture {
  uint64_t frames = 0;
  uint32_t channels = 0;
  uint32_t rate = 0;
  float peak = 0.0f;
  double sumSquares = 0.0;
  std::vector<float> ring;  // 1 s of frames
  uint64_t ringWrite = 0;   // frames written into the ring
  bool keepWav = false;
  std::vector<int16_t> wav;
};
Capture g_capture;
// Where the mastering output goes besides the capture (the desktop's sound
// device), with the samples clamped as the capture keeps them.
PlatAudioOutputSink g_outputSink = nullptr;
std::vector<float> g_sinkSamples;

// Takes on a format only while nothing has been captured, so the ring and the WAV samples keep one
// channel layout. Afterwards Capture_Add drops frames with another channel count until the capture
// is reset. Two channels at 48000 Hz give a ring of 96000 floats.
void Capture_Format(uint32_t channels, uint32_t rate) {
  if (g_capture.channels == channels && g_capture.rate == rate) return;
  if (g_capture.frames == 0) {
    g_capture.channels = channels;
    g_capture.rate = rate;
    g_capture.ring.assign(size_t(channels) * rate, 0.0f);
    g_capture.ringWrite = 0;
  }
}

void Capture_Add(const float* samples, uint32_t frames, uint32_t channels) {
  if (channels != g_capture.channels || g_capture.ring.empty()) return;
  const uint64_t ringFrames = g_capture.ring.size() / channels;
  for (uint32_t f = 0; f < frames; ++f) {
    // ringWrite itself never wraps; the modulo finds the slot, so once the ring is full the oldest
    // frame is overwritten.
    float* dst = &g_capture.ring[size_t((g_capture.ringWrite % ringFrames) * channels)];
    for (uint32_t c = 0; c < channels; ++c) {
      float s = samples[size_t(f) * channels + c];
      // Only NaN differs from itself. The clamp would let it through, and a single one would turn
      // the sum of squares into NaN until the next reset.
      if (!(s == s)) s = 0.0f;
      s = std::clamp(s, -1.0f, 1.0f);
      dst[c] = s;
      g_capture.peak = std::max(g_capture.peak, std::fabs(s));
      g_capture.sumSquares += double(s) * s;
      // Scaling by 32767 keeps +1.0 within int16; -1.0 becomes -32767.
      if (g_capture.keepWav) g_capture.wav.push_back(int16_t(std::lround(s * 32767.0f)));
    }
    ++g_capture.ringWrite;
  }
  g_capture.frames += frames;
  if (g_outputSink && frames) {
    // The frames just written are read back from the ring, which holds them already clamped. With
    // 48000 ring frames, ringWrite at 48240 and 480 new frames, first is 47760 and the copy wraps
    // to slot 0 after 240 frames.
    const uint64_t first = (g_capture.ringWrite - frames) % ringFrames;
    g_sinkSamples.resize(size_t(frames) * channels);
    for (uint32_t f = 0; f < frames; ++f)
      for (uint32_t c = 0; c < channels; ++c)
        g_sinkSamples[size_t(f) * channels + c] = g_capture.ring[size_t(((first + f) % ringFrames) * channels + c)];
    // The sink runs with the engine lock held, so a slow sink delays other threads' API calls. The
    // sample buffer is reused by the next quantum.
    g_outputSink(g_sinkSamples.data(), frames, channels, g_capture.rate);
  }
}

// Writes the low 16 bits, low byte first, as RIFF files need whatever the host's byte order.
void PutU16(std::vector<uint8_t>* out, uint32_t v) {
  out->push_back(uint8_t(v));
  out->push_back(uint8_t(v >> 8));
}
void PutU32(std::vector<uint8_t>* out, uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}
void PutTag(std::vector<uint8_t>* out, const char* tag) { out->insert(out->end(), tag, tag + 4); }
}  // namespace

// ---- effect processor base ---------------------------------------------------

struct XapoBase::Ring {
  // Guards the indices and the copying, not the use of a record: the rendering thread reads its
  // slot unlocked, and the reading index keeps setters away from it.
  std::mutex mu;
  // Three slots let a setter and the rendering thread work without waiting for each other's use of
  // a record: one may be in use, one may hold the newest record, and one is then still free.
  std::vector<uint8_t> records[3];
  int32_t newest = -1;   // the last record queued
  int32_t reading = -1;  // the record the rendering thread holds
  int32_t lastRead = -1;
  // Differing serials mean that a record was queued since the last BeginProcess. Slot numbers
  // could not tell this, since slots are reused.
  uint64_t newestSerial = 0, lastReadSerial = 0;
  // Copy of the last record set, so GetParameters does not depend on which slots are in use.
  std::vector<uint8_t> callerView;
};

// The creator owns the first reference. All records start as zeros, which is what processing sees
// before the first SetParameters.
XapoBase::XapoBase(uint32_t paramBytes) : ring_(new Ring), paramBytes_(paramBytes) {
  for (auto& r : ring_->records) r.assign(paramBytes, 0);
  ring_->callerView.assign(paramBytes, 0);
  refs_.store(1);
}
XapoBase::~XapoBase() { delete ring_; }

uint32_t XapoBase::AddRef() { return ++refs_; }
// The count is taken from the decrement itself and kept in a local, because the object no longer
// exists after the delete.
uint32_t XapoBase::Release() {
  const uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}
uint32_t XapoBase::RefCount() const { return refs_.load(); }

// Binds the effect to one user at a time: a second lock fails until UnlockForProcess, which keeps
// an effect out of two chains. Zero channels or zero frames are refused too.
bool XapoBase::LockForProcess(const PlatWaveFormat& format, uint32_t maxFrames) {
  if (locked_ || maxFrames == 0 || format.channels == 0) return false;
  format_ = format;
  maxFrames_ = maxFrames;
  locked_ = true;
  return true;
}
void XapoBase::UnlockForProcess() { locked_ = false; }

// Queues a record for the rendering thread, which picks it up at its next BeginProcess. The size
// must match exactly. An effect without parameters accepts an empty record and does nothing.
int32_t XapoBase::SetParameters(const void* record, uint32_t bytes) {
  if (bytes != paramBytes_ || (bytes && !record)) return kPlatAudioInvalidCall;
  if (!bytes) return kPlatAudioOk;
  // Called before the ring's mutex is taken; that mutex is not recursive, so an override calling
  // GetParameters under it would deadlock.
  OnSetParameters(record, bytes);
  std::lock_guard<std::mutex> lock(ring_->mu);
  // At most two slots are ruled out, so the search ends at 2 or sooner. With slot 0 being read and
  // slot 1 newest, it takes 2; another set during the same processing takes 1 and replaces the
  // unread record there.
  int32_t slot = 0;
  while (slot == ring_->reading || slot == ring_->newest) ++slot;
  std::memcpy(ring_->records[slot].data(), record, bytes);
  std::memcpy(ring_->callerView.data(), record, bytes);
  ring_->newest = slot;
  ++ring_->newestSerial;
  return kPlatAudioOk;
}

// Returns what was last set, even if the rendering thread has not picked it up yet, and zeros
// before the first set.
bool XapoBase::GetParameters(void* record, uint32_t bytes) const {
  if (bytes != paramBytes_ || !bytes) return false;
  std::lock_guard<std::mutex> lock(ring_->mu);
  std::memcpy(record, ring_->callerView.data(), bytes);
  return true;
}

// Claims the newest record for the rendering thread; the pointer holds good until EndProcess.
// Several sets between two calls show as one change, and only the last of them is seen.
const uint8_t* XapoBase::BeginProcess() {
  if (!paramBytes_) return nullptr;
  std::lock_guard<std::mutex> lock(ring_->mu);
  changed_ = ring_->newestSerial != ring_->lastReadSerial;
  if (ring_->newest >= 0) {
    ring_->reading = ring_->newest;
    ring_->lastReadSerial = ring_->newestSerial;
    return ring_->records[ring_->reading].data();
  }
  // Marking slot 0 as being read sends a setter that arrives during processing to slot 1.
  ring_->reading = 0;  // zeroed until a record is set
  return ring_->records[0].data();
}

// Ends the claim made by BeginProcess. From here the slot is kept only while it is the newest, so
// the record pointer must not be used any longer.
void XapoBase::EndProcess() {
  std::lock_guard<std::mutex> lock(ring_->mu);
  ring_->reading = -1;
}


// ---- voices --------------------------------------------------------------------

namespace {
// A submitted buffer with its samples decoded in full. Regions count decoded frames and exclude
// their end, with begin <= end <= frames.
struct Queued {
  PlatAudioBuffer buffer;
  std::vector<float> pcm;  // decoded frames x channels
  uint64_t frames = 0;
  uint64_t begin = 0, end = 0;          // play region
  uint64_t loopBegin = 0, loopEnd = 0;  // loop region
  uint32_t loopsDone = 0;
  // Set when rendering first reaches the buffer at the front of the queue, so that OnBufferStart
  // runs once.
  bool started = false;
};

// Gains from one voice to one destination, a row for each destination channel: the gain from
// source channel c to destination channel r is at r * sourceChannels + c.
struct Matrix {
  PlatAudioVoice* dest;
  uint32_t sourceChannels, destChannels;
  std::vector<float> gains;
};

// While an entry is in a voice's chain, the voice holds a reference to the effect and its
// processing lock.
struct ChainEffect {
  XapoBase* effect;
  bool enabled;
  uint32_t outputChannels;
};

int16_t ReadS16(const uint8_t* p) { return int16_t(uint16_t(p[0] | (p[1] << 8))); }

// Accepts 8 and 16-bit integer and 32-bit float samples, plain or under the extensible tag. bits
// and isFloat are written only when it returns true.
bool FormatIsPcmLike(const PlatWaveFormat& f, uint32_t* bits, bool* isFloat) {
  uint16_t tag = f.tag;
  if (tag == 0xFFFE) {
    // The extensible part is 22 bytes: valid bits (2), channel mask (4) and the sub-format GUID
    // (16). The GUID therefore starts at byte 6, and its first word is an ordinary format tag.
    if (f.extraSize < 22) return false;
    tag = uint16_t(f.extra[6] | (f.extra[7] << 8));  // the sub-format's first word
  }
  if (tag == 1 && (f.bitsPerSample == 8 || f.bitsPerSample == 16)) {
    *bits = f.bitsPerSample;
    *isFloat = false;
    return true;
  }
  if (tag == 3 && f.bitsPerSample == 32) {
    *bits = 32;
    *isFloat = true;
    return true;
  }
  return false;
}

// MS-ADPCM: each block holds per channel a predictor index, a delta and two
// starting samples, then 4-bit codes, high nibble first.
void DecodeAdpcm(const PlatWaveFormat& f, const uint8_t* data, uint32_t bytes, std::vector<float>* out) {
  const uint32_t ch = f.channels, align = f.blockAlign;
  const uint32_t perBlock = uint32_t(f.extra[0] | (f.extra[1] << 8));
  const uint32_t coefCount = uint32_t(f.extra[2] | (f.extra[3] << 8));
  // Each channel's block header takes 7 bytes. The last test keeps the coefficient table within 32
  // bytes: seven pairs give 4 + 28 = 32 and just fit. A format refused here adds no samples, so
  // the buffer counts zero frames.
  if (ch == 0 || ch > 2 || align < 7 * ch || perBlock < 2 || coefCount == 0 || 4 + coefCount * 4 > 32) return;
  static const int32_t kAdapt[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};
  for (uint32_t off = 0; off + align <= bytes; off += align) {
    const uint8_t* b = data + off;
    int32_t c1[2], c2[2], delta[2], s1[2], s2[2];
    for (uint32_t c = 0; c < ch; ++c) {
      uint32_t pred = b[c];
      // An index beyond the table falls back to the first pair instead of reading past the
      // coefficients.
      if (pred >= coefCount) pred = 0;
      c1[c] = ReadS16(&f.extra[4 + pred * 4]);
      c2[c] = ReadS16(&f.extra[6 + pred * 4]);
      delta[c] = ReadS16(b + ch + 2 * c);
      s1[c] = ReadS16(b + 3 * ch + 2 * c);
      s2[c] = ReadS16(b + 5 * ch + 2 * c);
    }
    // s2 is the older of the two starting samples, so it goes out first.
    for (uint32_t c = 0; c < ch; ++c) out->push_back(float(s2[c]) / 32768.0f);
    for (uint32_t c = 0; c < ch; ++c) out->push_back(float(s1[c]) / 32768.0f);
    uint32_t nibbles = (align - 7 * ch) * 2;
    // Limited both by the bytes present and by the frames a block declares, less the two from the
    // header. Stereo with a 70-byte block has (70 - 14) * 2 = 112 codes, or 56 frames, which with
    // the header's two makes 58.
    uint32_t total = std::min<uint32_t>(nibbles / ch, perBlock - 2) * ch;
    for (uint32_t n = 0; n < total; ++n) {
      const uint8_t byte = b[7 * ch + n / 2];
      int32_t code = (n & 1) ? (byte & 0xF) : (byte >> 4);
      const uint32_t c = n % ch;
      // Coefficients are fixed point with 256 as one. For s1 = 1000, s2 = 500, c1 = 512 and c2 =
      // -256 the prediction is (512000 - 128000) / 256 = 1500; code 15 means -1, so with a delta
      // of 16 the sample is 1484.
      int32_t predict = (s1[c] * c1[c] + s2[c] * c2[c]) / 256;
      int32_t signedCode = code >= 8 ? code - 16 : code;
      int32_t sample = std::clamp(predict + signedCode * delta[c], -32768, 32767);
      s2[c] = s1[c];
      s1[c] = sample;
      // The table is indexed by the raw code, not the signed one. Code 7 turns a delta of 100 into
      // 614 * 100 / 256 = 239. The floor of 16 keeps the step from shrinking to zero, where the
      // codes would have no effect.
      delta[c] = std::max(16, (kAdapt[code] * delta[c]) / 256);
      out->push_back(float(sample) / 32768.0f);
    }
  }
}

// Turns a whole buffer into interleaved floats and reports its length in frames, counted per
// channel.
void Decode(const PlatWaveFormat& f, const PlatAudioBuffer& b, std::vector<float>* out, uint64_t* frames) {
  uint32_t bits = 0;
  bool isFloat = false;
  const uint32_t ch = std::max<uint32_t>(f.channels, 1);
  if (FormatIsPcmLike(f, &bits, &isFloat)) {
    const uint32_t sampleBytes = bits / 8;
    const uint64_t count = b.bytes / sampleBytes;
    // An incomplete frame at the end is dropped, so the sample count stays a multiple of the
    // channels.
    out->resize(size_t(count - count % ch));
    for (size_t i = 0; i < out->size(); ++i) {
      const uint8_t* p = b.data + i * sampleBytes;
      // 8-bit samples are unsigned with silence at 128, while 16-bit ones are signed.
      if (bits == 8) (*out)[i] = (float(p[0]) - 128.0f) / 128.0f;
      else if (bits == 16) (*out)[i] = float(ReadS16(p)) / 32768.0f;
      else std::memcpy(&(*out)[i], p, 4);
    }
  } else if (f.tag == 2) {
    DecodeAdpcm(f, b.data, b.bytes, out);
  } else {
    // xWMA and XMA2: silent, lasting the buffer's nominal length.
    const uint64_t n = f.avgBytesPerSecond ? uint64_t(b.bytes) * f.rate / f.avgBytesPerSecond : 0;
    // 3000 bytes at 6000 bytes per second and 48000 Hz give 24000 silent frames, half a second, so
    // buffer callbacks and loops still keep their timing. Without a byte rate the length is zero.
    out->assign(size_t(n * ch), 0.0f);
  }
  *frames = out->size() / ch;
}

// Largest magnitude accepted for volumes and matrix gains. The checks ask for !(x <= limit), which
// refuses NaN as well.
const float kIdentityLimit = 16777216.0f;
}  // namespace

// State for all three kinds of voice, guarded by g_mu. The queue, position, ratio and callback
// take part only in the rendering of sources.
struct PlatAudioVoice::Impl {
  PlatAudioVoiceDetails details;
  PlatWaveFormat format{};
  float volume = 1.0f;
  float ratio = 1.0f;
  float maxRatio = 1.0f;
  PlatAudioFilter filter;
  // Filter memory for each channel, carried from one quantum to the next so that no click arises
  // at the boundary.
  float low[64] = {}, band[64] = {};
  // Tells a send list never set, which means the mastering voice, from one set empty, which sends
  // nowhere.
  bool sendsSet = false;
  std::vector<PlatAudioVoice*> sends;
  std::vector<Matrix> matrices;
  std::vector<ChainEffect> chain;
  PlatAudioVoiceCallback* callback = nullptr;
  bool started = false;
  std::deque<Queued> queue;
  double position = 0.0;  // frame position in the front buffer
  uint64_t samplesPlayed = 0;
  // Shape works on it in place, so it ends up as the voice's output, which Send or the capture
  // then reads.
  std::vector<float> input;  // this quantum's frames (mixed in or decoded)
  // False marks a silent quantum, for which Send adds nothing to the destinations.
  bool hasInput = false;
};

struct PlatAudioEngine::Impl {
  std::atomic<uint32_t> refs{1};
  std::vector<PlatAudioEngineCallback*> callbacks;
  std::vector<PlatAudioVoice*> voices;  // creation order
  PlatAudioVoice* master = nullptr;
  bool manual = false;
  // Atomic because Lost reads it without the lock. Once set it stays set for the engine's life.
  std::atomic<bool> lost{false};
  // Atomic because the rendering loop and StopEngine read it without the lock.
  std::atomic<bool> running{false};
  std::thread thread;
  uint64_t quanta = 0;
  // Frames asked for through PlatAudio_RenderFrames that do not yet fill a quantum.
  uint64_t carry = 0;
  // The recursive lock lets the rendering thread's own callbacks in, so this flag is what refuses
  // them DestroyVoice and a nested RenderQuanta.
  bool inRender = false;
  uint32_t submixCreations = 0;
  // Gain matrix used by Send, kept here so its storage is reused.
  std::vector<float> scratch;
};

// Unlocks each effect before giving up its reference, so an effect that others still hold can join
// another chain.
PlatAudioVoice::~PlatAudioVoice() {
  if (impl_) {
    for (ChainEffect& e : impl_->chain) {
      e.effect->UnlockForProcess();
      e.effect->Release();
    }
    delete impl_;
  }
}

void PlatAudioVoice::GetDetails(PlatAudioVoiceDetails* out) const {
  Lock lock(g_mu);
  *out = impl_->details;
}

int32_t PlatAudioVoice::SetVolume(float volume) {
  Lock lock(g_mu);
  // A negative volume is allowed and inverts the signal.
  if (!(std::fabs(volume) <= kIdentityLimit)) return kPlatAudioInvalidCall;
  impl_->volume = volume;
  return kPlatAudioOk;
}
float PlatAudioVoice::Volume() const {
  Lock lock(g_mu);
  return impl_->volume;
}

int32_t PlatAudioVoice::SetFrequencyRatio(float ratio) {
  Lock lock(g_mu);
  if (kind_ != kPlatAudioSource || (impl_->details.flags & kPlatAudioNoPitch)) return kPlatAudioInvalidCall;
  if (!(ratio >= 1.0f / 1024.0f && ratio <= kPlatAudioMaxRatioLimit)) return kPlatAudioInvalidCall;
  // A ratio above the voice's own maximum is lowered without an error: with a maximum of 2, asking
  // for 3 sets 2.
  impl_->ratio = std::min(ratio, impl_->maxRatio);
  return kPlatAudioOk;
}
float PlatAudioVoice::FrequencyRatio() const {
  Lock lock(g_mu);
  return impl_->ratio;
}

int32_t PlatAudioVoice::SetFilter(const PlatAudioFilter& filter) {
  Lock lock(g_mu);
  // Shape renders one filter form, type 0, so other types are refused.
  if (!(impl_->details.flags & kPlatAudioUseFilter) || filter.type != 0) return kPlatAudioInvalidCall;
  if (!(filter.frequency >= 0.0f && filter.frequency <= 1.0f) || !(filter.oneOverQ > 0.0f && filter.oneOverQ <= 1.5f))
    return kPlatAudioInvalidCall;
  impl_->filter = filter;
  return kPlatAudioOk;
}
PlatAudioFilter PlatAudioVoice::Filter() const {
  Lock lock(g_mu);
  return impl_->filter;
}

namespace {
bool SendsTo(const PlatAudioVoice* from, const PlatAudioVoice* to, const PlatAudioVoice* master,
             const std::vector<PlatAudioVoice*>& sends, bool sendsSet) {
  (void)from;
  // A voice without a send list counts as sending to the mastering voice, just as Send treats it.
  if (!sendsSet) return to == master;
  return std::find(sends.begin(), sends.end(), to) != sends.end();
}
}  // namespace

// Checks the whole list before changing anything, so a refused call keeps the old sends. An empty
// list is valid and makes the voice send nowhere. Strictly rising stages between submixes rule out
// cycles and let a single pass in stage order render them all.
int32_t PlatAudioVoice::SetOutputVoices(const PlatAudioSend* sends, uint32_t count) {
  Lock lock(g_mu);
  if (kind_ == kPlatAudioMaster || (count && !sends)) return kPlatAudioInvalidCall;
  std::vector<PlatAudioVoice*> list;
  for (uint32_t i = 0; i < count; ++i) {
    PlatAudioVoice* d = sends[i].voice;
    if (!d || d == this || d->engine_ != engine_ || d->kind_ == kPlatAudioSource) return kPlatAudioInvalidCall;
    // A submix only sends to a later stage; the mastering voice is last.
    if (kind_ == kPlatAudioSubmix && d->kind_ == kPlatAudioSubmix && d->stage_ <= stage_) return kPlatAudioInvalidCall;
    // A destination listed twice would receive the signal twice.
    if (std::find(list.begin(), list.end(), d) != list.end()) return kPlatAudioInvalidCall;
    list.push_back(d);
  }
  impl_->sends = list;
  impl_->sendsSet = true;
  // Matrices towards voices no longer sent to are forgotten.
  auto& m = impl_->matrices;
  m.erase(std::remove_if(m.begin(), m.end(),
                         [&](const Matrix& x) { return std::find(list.begin(), list.end(), x.dest) == list.end(); }),
          m.end());
  return kPlatAudioOk;
}

// Reports the sends in effect: with no list set this is the mastering voice, or nothing if there
// is none.
std::vector<PlatAudioVoice*> PlatAudioVoice::Sends() const {
  Lock lock(g_mu);
  if (!impl_->sendsSet) {
    std::vector<PlatAudioVoice*> one;
    if (kind_ != kPlatAudioMaster && engine_->impl_->master) one.push_back(engine_->impl_->master);
    return one;
  }
  return impl_->sends;
}

namespace {
// The last effect decides. As SetEffectChain admits only effects that keep the channel count, this
// equals the input channels, which Send relies on when it steps through input.
uint32_t OutputChannels(const PlatAudioVoice::Impl* v) {
  uint32_t ch = v->details.inputChannels;
  for (const ChainEffect& e : v->chain) ch = e.outputChannels;
  return ch;
}
}  // namespace

// A null dest stands for the only send and is refused when there are none or several. The matrix
// needs sourceChannels * destChannels gains laid out by destination row, and is copied.
int32_t PlatAudioVoice::SetOutputMatrix(PlatAudioVoice* dest, uint32_t sourceChannels, uint32_t destChannels,
                                        const float* matrix) {
  Lock lock(g_mu);
  if (!matrix || kind_ == kPlatAudioMaster) return kPlatAudioInvalidCall;
  std::vector<PlatAudioVoice*> sends = Sends();
  if (!dest) {
    if (sends.size() != 1) return kPlatAudioInvalidCall;
    dest = sends[0];
  }
  if (std::find(sends.begin(), sends.end(), dest) == sends.end()) return kPlatAudioInvalidCall;
  if (sourceChannels != OutputChannels(impl_) || destChannels != dest->impl_->details.inputChannels)
    return kPlatAudioInvalidCall;
  std::vector<float> gains(matrix, matrix + size_t(sourceChannels) * destChannels);
  for (float g : gains)
    if (!(std::fabs(g) <= kIdentityLimit)) return kPlatAudioInvalidCall;
  // Replacing in place keeps one entry for each destination. Its channel counts need no update,
  // since neither voice's count changes after creation.
  for (Matrix& m : impl_->matrices) {
    if (m.dest == dest) {
      m.gains = gains;
      return kPlatAudioOk;
    }
  }
  impl_->matrices.push_back({dest, sourceChannels, destChannels, gains});
  return kPlatAudioOk;
}

// An empty result means that no matrix was set and Send uses its default gains.
std::vector<float> PlatAudioVoice::OutputMatrix(PlatAudioVoice* dest) const {
  Lock lock(g_mu);
  for (const Matrix& m : impl_->matrices)
    if (m.dest == dest) return m.gains;
  return {};
}

// Replaces the chain as a whole: everything is checked and locked before the old chain is let go,
// so a failure keeps the old one. An effect still in the current chain is locked and therefore
// refused; to use it again, first clear the chain with a count of 0.
int32_t PlatAudioVoice::SetEffectChain(const PlatAudioEffectDesc* effects, uint32_t count) {
  Lock lock(g_mu);
  if (count && !effects) return kPlatAudioInvalidCall;
  const uint32_t rate = engine_->impl_->master ? engine_->impl_->master->impl_->details.inputRate
                                               : impl_->details.inputRate;
  // Voices are mixed at the mastering rate whatever their own, so effects are locked for one
  // quantum at that rate: 480 frames at 48000 Hz.
  const uint32_t frames = std::max<uint32_t>(rate / 100, 1);
  const uint32_t channels = impl_->details.inputChannels;
  for (uint32_t i = 0; i < count; ++i) {
    // In place only: every effect keeps the voice's channel count.
    if (!effects[i].effect || effects[i].outputChannels != channels || effects[i].effect->Locked())
      return kPlatAudioInvalidCall;
    // One effect cannot be locked twice, so a duplicate is refused before any lock is taken.
    for (uint32_t j = 0; j < i; ++j)
      if (effects[j].effect == effects[i].effect) return kPlatAudioInvalidCall;
  }
  PlatWaveFormat format;
  format.tag = 3;
  format.channels = uint16_t(channels);
  format.rate = rate;
  format.bitsPerSample = 32;
  format.blockAlign = uint16_t(channels * 4);
  format.avgBytesPerSecond = rate * channels * 4;
  std::vector<ChainEffect> chain;
  for (uint32_t i = 0; i < count; ++i) {
    if (!effects[i].effect->LockForProcess(format, frames)) {
      // Undoes the locks taken so far. References are added only after all locks have succeeded,
      // so none has to be given back here.
      for (ChainEffect& e : chain) e.effect->UnlockForProcess();
      return kPlatAudioInvalidCall;
    }
    chain.push_back({effects[i].effect, effects[i].initiallyEnabled, effects[i].outputChannels});
  }
  for (ChainEffect& e : chain) e.effect->AddRef();
  for (ChainEffect& e : impl_->chain) {
    e.effect->UnlockForProcess();
    e.effect->Release();
  }
  impl_->chain = chain;
  return kPlatAudioOk;
}

uint32_t PlatAudioVoice::EffectCount() const {
  Lock lock(g_mu);
  return uint32_t(impl_->chain.size());
}
XapoBase* PlatAudioVoice::Effect(uint32_t index) const {
  Lock lock(g_mu);
  return index < impl_->chain.size() ? impl_->chain[index].effect : nullptr;
}
int32_t PlatAudioVoice::EnableEffect(uint32_t index) {
  Lock lock(g_mu);
  if (index >= impl_->chain.size()) return kPlatAudioInvalidCall;
  impl_->chain[index].enabled = true;
  return kPlatAudioOk;
}
int32_t PlatAudioVoice::DisableEffect(uint32_t index) {
  Lock lock(g_mu);
  if (index >= impl_->chain.size()) return kPlatAudioInvalidCall;
  impl_->chain[index].enabled = false;
  return kPlatAudioOk;
}
bool PlatAudioVoice::EffectEnabled(uint32_t index) const {
  Lock lock(g_mu);
  return index < impl_->chain.size() && impl_->chain[index].enabled;
}
int32_t PlatAudioVoice::SetEffectParameters(uint32_t index, const void* record, uint32_t bytes) {
  XapoBase* effect = nullptr;
  {
    Lock lock(g_mu);
    if (index >= impl_->chain.size()) return kPlatAudioInvalidCall;
    effect = impl_->chain[index].effect;
  }
  // Outside the engine lock: the record travels through the effect's ring.
  return effect->SetParameters(record, bytes);
}

int32_t PlatAudioVoice::Start(uint32_t flags) {
  Lock lock(g_mu);
  if (kind_ != kPlatAudioSource || flags != 0) return kPlatAudioInvalidCall;
  impl_->started = true;
  return kPlatAudioOk;
}
// Takes effect between quanta. The queue and position are kept, so Start resumes where the voice
// stopped.
int32_t PlatAudioVoice::Stop(uint32_t flags) {
  Lock lock(g_mu);
  if (kind_ != kPlatAudioSource || flags != 0) return kPlatAudioInvalidCall;
  impl_->started = false;
  return kPlatAudioOk;
}
bool PlatAudioVoice::Started() const {
  Lock lock(g_mu);
  return impl_->started;
}

// Decodes the buffer in full before returning; mixing reads only the decoded copy. The sizes must
// be whole blocks of the voice's format.
int32_t PlatAudioVoice::SubmitSourceBuffer(const PlatAudioBuffer& buffer, const PlatAudioWmaBuffer* wma) {
  Lock lock(g_mu);
  if (kind_ != kPlatAudioSource) return kPlatAudioInvalidCall;
  // An injected failure is used up before the buffer is checked, so a call with bad arguments
  // consumes one too.
  if (g_test.failSubmits) {
    --g_test.failSubmits;
    return kPlatAudioFail;
  }
  if (impl_->queue.size() >= kPlatAudioMaxQueuedBuffers) return kPlatAudioInvalidCall;
  if (!buffer.data || buffer.bytes == 0) return kPlatAudioInvalidCall;
  const PlatWaveFormat& f = impl_->format;
  const bool xwma = f.tag == 0x161 || f.tag == 0x162;
  // The packet table must be given for these formats, though decoding does not read it.
  if (xwma && (!wma || !wma->packets || wma->count == 0)) return kPlatAudioInvalidCall;
  if (f.blockAlign && buffer.bytes % f.blockAlign) return kPlatAudioInvalidCall;
  Queued q;
  q.buffer = buffer;
  Decode(f, buffer, &q.pcm, &q.frames);
  // Both ends are clipped to the decoded length, and a zero length means up to the end. With 1000
  // frames, playBegin 200 and playLength 900, the region is 200 to 1000.
  q.begin = std::min<uint64_t>(buffer.playBegin, q.frames);
  q.end = buffer.playLength ? std::min<uint64_t>(q.begin + buffer.playLength, q.frames) : q.frames;
  if (buffer.loopCount) {
    // The loop region is clipped to the end of the play region. An empty one is refused, because
    // looping over it endlessly would never move the position in RenderSource.
    q.loopBegin = std::min<uint64_t>(buffer.loopBegin, q.end);
    q.loopEnd = buffer.loopLength ? std::min<uint64_t>(q.loopBegin + buffer.loopLength, q.end) : q.end;
    if (q.loopEnd <= q.loopBegin) return kPlatAudioInvalidCall;
  }
  // Only a buffer joining an empty queue sets the position; otherwise RenderSource sets it when
  // the buffer before this one ends.
  if (impl_->queue.empty()) impl_->position = double(q.begin);
  impl_->queue.push_back(std::move(q));
  return kPlatAudioOk;
}

int32_t PlatAudioVoice::FlushSourceBuffers() {
  Lock lock(g_mu);
  if (kind_ != kPlatAudioSource) return kPlatAudioInvalidCall;
  while (impl_->queue.size() > (impl_->queue.front().started ? 1u : 0u)) impl_->queue.pop_back();
  return kPlatAudioOk;
}

// The context is that of the front buffer, and null when nothing is queued.
void PlatAudioVoice::GetState(PlatAudioVoiceState* out) const {
  Lock lock(g_mu);
  out->buffersQueued = uint32_t(impl_->queue.size());
  out->samplesPlayed = impl_->samplesPlayed;
  out->currentContext = impl_->queue.empty() ? nullptr : impl_->queue.front().buffer.context;
}

std::vector<PlatAudioBuffer> PlatAudioVoice::QueuedBuffers() const {
  Lock lock(g_mu);
  std::vector<PlatAudioBuffer> out;
  for (const Queued& q : impl_->queue) out.push_back(q.buffer);
  return out;
}

// ---- the mixer -------------------------------------------------------------------

struct PlatAudioMixer {
  // Fills input with frames at the mastering rate by linear interpolation, running the buffer
  // callbacks as the position passes their points. A stopped or empty source leaves zeros and
  // hasInput false; if the queue runs dry midway, the rest stays zero.
  static void RenderSource(PlatAudioEngine::Impl* e, PlatAudioVoice* v, uint32_t frames, uint32_t rate) {
    PlatAudioVoice::Impl* s = v->impl_;
    const uint32_t ch = s->details.inputChannels;
    s->input.assign(size_t(frames) * ch, 0.0f);
    s->hasInput = false;
    if (!s->started || s->queue.empty()) return;
    // Source frames advanced for each output frame: 44100 Hz at ratio 1 into 48000 Hz gives
    // 0.91875.
    const double step = double(s->ratio) * double(s->details.inputRate) / double(rate);
    for (uint32_t i = 0; i < frames && !s->queue.empty(); ++i) {
      // Finish the buffers the position has passed.
      while (!s->queue.empty()) {
        // The reference survives a callback that submits a buffer, because adding at the end of a
        // deque leaves references to its elements valid.
        Queued& q = s->queue.front();
        if (!q.started) {
          q.started = true;
          if (s->callback) s->callback->OnBufferStart(q.buffer.context);
        }
        // loopCount counts the jumps back, so the region is heard once more than that. Subtracting
        // the loop's length keeps the fraction: for a loop from 100 to 200, position 200.5 becomes
        // 100.5. The repeated check copes with a step longer than the loop.
        if (q.buffer.loopCount && s->position >= double(q.loopEnd) &&
            (q.buffer.loopCount == kPlatAudioLoopInfinite || q.loopsDone < q.buffer.loopCount)) {
          ++q.loopsDone;
          s->position -= double(q.loopEnd - q.loopBegin);
          if (s->callback) s->callback->OnLoopEnd(q.buffer.context);
          continue;
        }
        if (s->position < double(q.end)) break;
        // These values are read before pop_front destroys the buffer q refers to. The buffer
        // leaves the queue before OnBufferEnd, so a callback sees the queue without it.
        const double over = s->position - double(q.end);
        void* context = q.buffer.context;
        const bool last = q.buffer.flags & kPlatAudioEndOfStream;
        s->queue.pop_front();
        if (s->callback) s->callback->OnBufferEnd(context);
        if (last && s->callback) s->callback->OnStreamEnd();
        // The overshoot carries on into the next buffer: ending 0.4 past one starts the next at
        // begin + 0.4, which keeps joined buffers seamless. Computed after the callbacks, it also
        // covers a buffer submitted from them.
        s->position = s->queue.empty() ? 0.0 : double(s->queue.front().begin) + over;
      }
      if (s->queue.empty()) break;
      const Queued& q = s->queue.front();
      const uint64_t a = uint64_t(s->position);
      // The second sample is held at the region's last frame, so the end is interpolated against
      // itself rather than against samples outside the region.
      const uint64_t b = std::min<uint64_t>(a + 1, q.end - 1);
      const float t = float(s->position - double(a));
      for (uint32_t c = 0; c < ch; ++c) {
        const float x = q.pcm[size_t(a) * ch + c], y = q.pcm[size_t(b) * ch + c];
        s->input[size_t(i) * ch + c] = x + (y - x) * t;
      }
      const double before = s->position;
      s->position += step;
      // Counts whole source frames crossed, not output frames: going from 9.5 to 10.4 adds 1,
      // going from 10.4 to 10.9 adds 0.
      s->samplesPlayed += uint64_t(std::floor(s->position)) - uint64_t(std::floor(before));
      s->hasInput = true;
    }
    (void)e;
  }

  // Applies filter, effects and volume to input in place. A silent quantum skips the filter and
  // leaves its memory as it was.
  static void Shape(PlatAudioVoice* v, uint32_t frames) {
    PlatAudioVoice::Impl* s = v->impl_;
    const uint32_t ch = s->details.inputChannels;
    float* x = s->input.data();
    if ((s->details.flags & kPlatAudioUseFilter) && s->hasInput) {
      // State-variable low-pass.
      const float f = s->filter.frequency, q = s->filter.oneOverQ;
      // The order within a frame matters: low uses the band value of the frame before, high uses
      // the new low, and band uses the new high.
      for (uint32_t i = 0; i < frames; ++i) {
        for (uint32_t c = 0; c < ch && c < 64; ++c) {
          float& low = s->low[c];
          float& band = s->band[c];
          low += f * band;
          const float high = x[size_t(i) * ch + c] - low - q * band;
          band += f * high;
          x[size_t(i) * ch + c] = low;
        }
      }
    }
    // A silent quantum still runs an effect whose tail rings (the reverb):
    // its output is sent on.
    if (!s->hasInput)
      for (ChainEffect& e : s->chain)
        if (e.enabled && e.effect->Rings()) s->hasInput = true;
    // Effects run in chain order, each on the output of the one before. Disabled effects and
    // silent quanta still get the call, with both facts passed along.
    for (ChainEffect& e : s->chain) e.effect->Process(x, frames, s->hasInput, e.enabled);
    // Volume comes after the effects, so it scales a reverb's tail as well.
    for (size_t i = 0; i < size_t(frames) * ch; ++i) x[i] *= s->volume;
  }

  // Adds the shaped output to each destination's input. Because it adds, several senders mix, and
  // the destination must have been cleared at the start of the quantum.
  static void Send(PlatAudioEngine::Impl* e, PlatAudioVoice* v, uint32_t frames) {
    PlatAudioVoice::Impl* s = v->impl_;
    if (!s->hasInput) return;
    const uint32_t sc = OutputChannels(s);
    std::vector<PlatAudioVoice*> dests = s->sendsSet ? s->sends : std::vector<PlatAudioVoice*>{e->master};
    for (PlatAudioVoice* d : dests) {
      if (!d) continue;
      PlatAudioVoice::Impl* t = d->impl_;
      const uint32_t dc = t->details.inputChannels;
      const std::vector<float>* gains = nullptr;
      for (const Matrix& m : s->matrices)
        if (m.dest == d) gains = &m.gains;
      std::vector<float>& g = e->scratch;
      // Without a matrix, mono goes at full gain to the first two destination channels; otherwise
      // channels map one to one, and surplus ones are dropped or get nothing. Stereo into six
      // channels sets g[0] and g[3] to 1.
      g.assign(size_t(sc) * dc, 0.0f);
      if (gains) g = *gains;
      else if (sc == 1) for (uint32_t r = 0; r < std::min<uint32_t>(dc, 2); ++r) g[r] = 1.0f;
      else for (uint32_t r = 0; r < std::min(sc, dc); ++r) g[size_t(r) * sc + r] = 1.0f;
      for (uint32_t i = 0; i < frames; ++i) {
        const float* in = &s->input[size_t(i) * sc];
        float* out = &t->input[size_t(i) * dc];
        for (uint32_t r = 0; r < dc; ++r) {
          float sum = 0.0f;
          for (uint32_t c = 0; c < sc; ++c) sum += g[size_t(r) * sc + c] * in[c];
          out[r] += sum;
        }
      }
      t->hasInput = true;
    }
  }

  // Renders one quantum; the caller holds g_mu. Without a mastering voice nothing happens and the
  // quantum is not counted.
  static void Quantum(PlatAudioEngine* engine) {
    PlatAudioEngine::Impl* e = engine->impl_;
    PlatAudioVoice* master = e->master;
    if (!master) return;
    const uint32_t rate = master->impl_->details.inputRate;
    const uint32_t frames = rate / 100;
    const uint32_t mc = master->impl_->details.inputChannels;
    ++e->quanta;
    Capture_Format(mc, rate);
    // The injected loss is reported once. The quantum that reports it is already silent.
    if (!e->lost && g_test.criticalAtQuantum && e->quanta == g_test.criticalAtQuantum) {
      e->lost = true;
      for (PlatAudioEngineCallback* cb : e->callbacks) cb->OnCriticalError(kPlatAudioDeviceInvalidated);
    }
    if (e->lost) {
      // A lost engine still counts quanta and captures silence, so the capture keeps its timing.
      // Voices do not advance and no pass callbacks run.
      std::vector<float> silence(size_t(frames) * mc, 0.0f);
      Capture_Add(silence.data(), frames, mc);
      return;
    }
    e->inRender = true;
    for (PlatAudioEngineCallback* cb : e->callbacks) cb->OnPassStart();
    // Working on a copy lets a callback create voices without disturbing the loops; a new voice is
    // first heard in the next quantum. The pointers stay valid because DestroyVoice is refused
    // while inRender is set.
    std::vector<PlatAudioVoice*> voices = e->voices;
    for (PlatAudioVoice* v : voices) {
      if (v->kind_ == kPlatAudioSource && v->impl_->started && v->impl_->callback)
        v->impl_->callback->OnPassStart(frames * v->impl_->format.blockAlign);
    }
    // Cleared before any source renders, since sources and submixes add into these inputs.
    for (PlatAudioVoice* v : voices) {
      if (v->kind_ != kPlatAudioSource) {
        v->impl_->input.assign(size_t(frames) * v->impl_->details.inputChannels, 0.0f);
        v->impl_->hasInput = false;
      }
    }
    for (PlatAudioVoice* v : voices) {
      if (v->kind_ != kPlatAudioSource) continue;
      RenderSource(e, v, frames, rate);
      Shape(v, frames);
      Send(e, v, frames);
    }
    std::vector<PlatAudioVoice*> submixes;
    for (PlatAudioVoice* v : voices)
      if (v->kind_ == kPlatAudioSubmix) submixes.push_back(v);
    // Rising stages make sure a submix has received all its input before it is shaped. Among equal
    // stages the order of creation stays.
    std::stable_sort(submixes.begin(), submixes.end(),
                     [](PlatAudioVoice* a, PlatAudioVoice* b) { return a->stage_ < b->stage_; });
    for (PlatAudioVoice* v : submixes) {
      Shape(v, frames);
      Send(e, v, frames);
    }
    Shape(master, frames);
    Capture_Add(master->impl_->input.data(), frames, mc);
    for (PlatAudioVoice* v : voices) {
      if (v->kind_ == kPlatAudioSource && v->impl_->started && v->impl_->callback) v->impl_->callback->OnPassEnd();
    }
    for (PlatAudioEngineCallback* cb : e->callbacks) cb->OnPassEnd();
    e->inRender = false;
  }
};

// ---- the engine ------------------------------------------------------------------

int32_t PlatAudio_CreateEngine(PlatAudioEngine** out) {
  if (!out) return kPlatAudioInvalidCall;
  *out = nullptr;
  Lock lock(g_mu);
  if (g_test.failEngine) return kPlatAudioFail;
  PlatAudioEngine* engine = new PlatAudioEngine;
  engine->impl_ = new PlatAudioEngine::Impl;
  engine->impl_->manual = g_manual;
  g_engines.push_back(engine);
  *out = engine;
  return kPlatAudioOk;
}

// The caller owns the reference it gets. A chain adds its own, so the caller may release the
// reverb once it has been placed in one.
int32_t PlatAudio_CreateReverb(XapoBase** out) {
  if (!out) return kPlatAudioInvalidCall;
  *out = nullptr;
  Lock lock(g_mu);
  if (g_test.failReverbs) {
    --g_test.failReverbs;
    return kPlatAudioFail;
  }
  *out = new StandInReverb;
  return kPlatAudioOk;
}

PlatAudioEngine::~PlatAudioEngine() { delete impl_; }

uint32_t PlatAudioEngine::AddRef() { return ++impl_->refs; }

uint32_t PlatAudioEngine::Release() {
  const uint32_t left = --impl_->refs;
  if (left) return left;
  // Must come before the lock: the rendering thread needs g_mu to finish its quantum, so joining
  // it with the lock held would never end.
  StopEngine();
  Lock lock(g_mu);
  // Voices left: senders first (sources, submixes by descending stage).
  std::vector<PlatAudioVoice*> voices = impl_->voices;
  // Submixes are ordered by rising stage, since a submix sends only to a higher one.
  std::stable_sort(voices.begin(), voices.end(), [](PlatAudioVoice* a, PlatAudioVoice* b) {
    if (a->kind_ != b->kind_) return a->kind_ > b->kind_;
    return a->stage_ < b->stage_;
  });
  for (PlatAudioVoice* v : voices) delete v;
  // Leaving the list keeps PlatAudio_RenderFrames and PlatAudio_MasterRate from reaching a deleted
  // engine.
  g_engines.erase(std::remove(g_engines.begin(), g_engines.end(), this), g_engines.end());
  delete this;
  return 0;
}

int32_t PlatAudioEngine::RegisterForCallbacks(PlatAudioEngineCallback* callback) {
  Lock lock(g_mu);
  if (!callback) return kPlatAudioInvalidCall;
  // Registering the same callback again succeeds but does not make it run twice.
  if (std::find(impl_->callbacks.begin(), impl_->callbacks.end(), callback) == impl_->callbacks.end())
    impl_->callbacks.push_back(callback);
  return kPlatAudioOk;
}

void PlatAudioEngine::UnregisterForCallbacks(PlatAudioEngineCallback* callback) {
  Lock lock(g_mu);
  auto& c = impl_->callbacks;
  c.erase(std::remove(c.begin(), c.end(), callback), c.end());
}

int32_t PlatAudioEngine::GetDeviceDetails(uint32_t index, PlatAudioDeviceDetails* out) const {
  Lock lock(g_mu);
  if (index != 0 || !out) return kPlatAudioInvalidCall;
  *out = g_test.device;
  return kPlatAudioOk;
}

int32_t PlatAudioEngine::CreateMasteringVoice(PlatAudioVoice** out, uint32_t channels, uint32_t rate, uint32_t flags,
                                              uint32_t device, const PlatAudioEffectDesc* effects,
                                              uint32_t effectCount) {
  if (!out) return kPlatAudioInvalidCall;
  *out = nullptr;
  Lock lock(g_mu);
  if (impl_->master || device != 0 || flags != 0 || channels > 64) return kPlatAudioInvalidCall;
  if (impl_->lost) return kPlatAudioDeviceInvalidated;
  // Zero selects the device's rate. The injected failure compares the resulting rate, so it also
  // strikes when the default is used.
  const uint32_t useRate = rate ? rate : g_test.device.rate;
  if (g_test.failMasteringRate && useRate == g_test.failMasteringRate) return kPlatAudioFail;
  if (useRate < 1000 || useRate > 200000) return kPlatAudioInvalidCall;
  PlatAudioVoice* v = new PlatAudioVoice;
  v->impl_ = new PlatAudioVoice::Impl;
  v->engine_ = this;
  v->kind_ = kPlatAudioMaster;
  v->stage_ = 0xFFFFFFFFu;
  v->impl_->details = {0, channels ? channels : g_test.device.channels, useRate};
  impl_->voices.push_back(v);
  // Set before the effects, because SetEffectChain takes its rate from the master; on failure
  // DestroyVoice clears it again.
  impl_->master = v;
  if (effectCount && v->SetEffectChain(effects, effectCount) != kPlatAudioOk) {
    DestroyVoice(v);
    return kPlatAudioInvalidCall;
  }
  *out = v;
  return kPlatAudioOk;
}

int32_t PlatAudioEngine::CreateSubmixVoice(PlatAudioVoice** out, uint32_t channels, uint32_t rate, uint32_t flags,
                                           uint32_t stage, const PlatAudioSend* sends, uint32_t sendCount,
                                           const PlatAudioEffectDesc* effects, uint32_t effectCount) {
  if (!out) return kPlatAudioInvalidCall;
  *out = nullptr;
  Lock lock(g_mu);
  if (channels == 0 || channels > 64 || rate < 1000 || rate > 200000 || (flags & ~kPlatAudioUseFilter))
    return kPlatAudioInvalidCall;
  if (impl_->lost) return kPlatAudioDeviceInvalidated;
  // Counted after the argument checks, so refused calls use up no ordinal, while the creation made
  // to fail does.
  ++impl_->submixCreations;
  if (g_test.failSubmixOrdinal && impl_->submixCreations == g_test.failSubmixOrdinal) return kPlatAudioFail;
  PlatAudioVoice* v = new PlatAudioVoice;
  v->impl_ = new PlatAudioVoice::Impl;
  v->engine_ = this;
  v->kind_ = kPlatAudioSubmix;
  v->stage_ = stage;
  v->impl_->details = {flags, channels, rate};
  impl_->voices.push_back(v);
  // A zero sendCount leaves the list unset, so the voice feeds the mastering voice. To send
  // nowhere, call SetOutputVoices later with no sends.
  if ((sendCount && v->SetOutputVoices(sends, sendCount) != kPlatAudioOk) ||
      (effectCount && v->SetEffectChain(effects, effectCount) != kPlatAudioOk)) {
    DestroyVoice(v);
    return kPlatAudioInvalidCall;
  }
  *out = v;
  return kPlatAudioOk;
}

namespace {
bool SourceFormatAccepted(const PlatWaveFormat& f) {
  if (f.channels == 0 || f.channels > 64 || f.rate < 1000 || f.rate > 200000 || f.blockAlign == 0) return false;
  uint32_t bits = 0;
  bool isFloat = false;
  // The block must be exactly one frame, for example 4 bytes for 16-bit stereo, because submitted
  // sizes are checked against it.
  if (FormatIsPcmLike(f, &bits, &isFloat)) return f.blockAlign == f.channels * (bits / 8);
  // Seven bytes per channel are the block header that DecodeAdpcm reads.
  if (f.tag == 2) return f.channels <= 2 && f.extraSize >= 4 && f.blockAlign >= 7 * f.channels;
  return f.tag == 0x161 || f.tag == 0x162 || f.tag == 0x166;
}
}  // namespace

int32_t PlatAudioEngine::CreateSourceVoice(PlatAudioVoice** out, const PlatWaveFormat& format, uint32_t flags,
                                           float maxRatio, PlatAudioVoiceCallback* callback,
                                           const PlatAudioSend* sends, uint32_t sendCount,
                                           const PlatAudioEffectDesc* effects, uint32_t effectCount) {
  if (!out) return kPlatAudioInvalidCall;
  *out = nullptr;
  Lock lock(g_mu);
  if (impl_->lost) return kPlatAudioDeviceInvalidated;
  // The range test is negated so that a NaN ratio is refused as well.
  if (!impl_->master || !SourceFormatAccepted(format) || !(maxRatio >= 1.0f / 1024.0f && maxRatio <= 1024.0f) ||
      (flags & ~(kPlatAudioNoPitch | kPlatAudioUseFilter | kPlatAudioMusic)))
    return kPlatAudioInvalidCall;
  PlatAudioVoice* v = new PlatAudioVoice;
  v->impl_ = new PlatAudioVoice::Impl;
  v->engine_ = this;
  v->kind_ = kPlatAudioSource;
  v->impl_->details = {flags, format.channels, format.rate};
  v->impl_->format = format;
  v->impl_->maxRatio = maxRatio;
  v->impl_->callback = callback;
  impl_->voices.push_back(v);
  if ((sendCount && v->SetOutputVoices(sends, sendCount) != kPlatAudioOk) ||
      (effectCount && v->SetEffectChain(effects, effectCount) != kPlatAudioOk)) {
    DestroyVoice(v);
    return kPlatAudioInvalidCall;
  }
  *out = v;
  return kPlatAudioOk;
}

int32_t PlatAudioEngine::DestroyVoice(PlatAudioVoice* voice) {
  // Taking the lock waits for a quantum (and its callbacks) in progress.
  Lock lock(g_mu);
  // The flag catches a callback on the rendering thread, which the recursive lock does not hold
  // back.
  if (!voice || voice->engine_ != this || impl_->inRender) return kPlatAudioInvalidCall;
  for (PlatAudioVoice* other : impl_->voices) {
    if (other == voice || other->kind_ == kPlatAudioMaster) continue;
    // Deleting a destination would leave a dangling pointer in the sender's list, so senders go
    // first. The mastering voice is refused as long as a voice without a send list exists.
    if (SendsTo(other, voice, impl_->master, other->impl_->sends, other->impl_->sendsSet)) return kPlatAudioInvalidCall;
  }
  impl_->voices.erase(std::remove(impl_->voices.begin(), impl_->voices.end(), voice), impl_->voices.end());
  if (impl_->master == voice) impl_->master = nullptr;
  delete voice;
  return kPlatAudioOk;
}

int32_t PlatAudioEngine::StartEngine() {
  Lock lock(g_mu);
  // A manual engine reports success without starting a thread; RenderQuanta drives it instead.
  if (impl_->manual || impl_->running) return kPlatAudioOk;
  impl_->running = true;
  impl_->thread = std::thread([this] {
    auto next = std::chrono::steady_clock::now();
    while (impl_->running) {
      {
        // Held for the quantum alone and released before the sleep, so that API calls get their
        // turn.
        Lock inner(g_mu);
        PlatAudioMixer::Quantum(this);
      }
      // The deadline advances by a fixed step rather than from the current time, so delays do not
      // add up: after a late quantum the next sleep is shorter or absent.
      next += std::chrono::milliseconds(10);
      std::this_thread::sleep_until(next);
    }
  });
  return kPlatAudioOk;
}

void PlatAudioEngine::StopEngine() {
  if (!impl_->running) return;
  // The thread notices after its current quantum and sleep, so the join lasts about one period at
  // most beyond any work in progress.
  impl_->running = false;
  if (impl_->thread.joinable()) impl_->thread.join();
}

// Does nothing for an engine with its own thread, or when a callback calls it during a quantum.
void PlatAudioEngine::RenderQuanta(uint32_t n) {
  Lock lock(g_mu);
  if (!impl_->manual || impl_->inRender) return;
  for (uint32_t i = 0; i < n; ++i) PlatAudioMixer::Quantum(this);
}

uint32_t PlatAudioEngine::QuantumFrames() const {
  Lock lock(g_mu);
  return impl_->master ? impl_->master->impl_->details.inputRate / 100 : 0;
}
uint64_t PlatAudioEngine::QuantaRendered() const {
  Lock lock(g_mu);
  return impl_->quanta;
}
bool PlatAudioEngine::Lost() const { return impl_->lost; }

// ---- module functions --------------------------------------------------------------

void PlatAudio_SetOutputSink(PlatAudioOutputSink sink) {
  Lock hold(g_mu);
  g_outputSink = sink;
}

void PlatAudio_SetManual(bool manual) {
  Lock lock(g_mu);
  g_manual = manual;
}
bool PlatAudio_Manual() {
  Lock lock(g_mu);
  return g_manual;
}

void PlatAudio_RenderFrames(uint64_t frames) {
  Lock lock(g_mu);
  if (g_engines.empty()) return;
  // Only the newest engine is driven, and only if it is manual and has a mastering voice.
  PlatAudioEngine* e = g_engines.back();
  const uint32_t quantum = e->QuantumFrames();
  if (!quantum || !e->impl_->manual) return;
  // Frames left over count towards the next call. With a quantum of 480, asking for 800 renders
  // one and keeps 320; another 800 makes 1120, which renders two and keeps 160.
  e->impl_->carry += frames;
  const uint64_t n = e->impl_->carry / quantum;
  e->impl_->carry -= n * quantum;
  e->RenderQuanta(uint32_t(n));
}

// Takes the newest engine that has a mastering voice, and returns 0 if none has.
uint32_t PlatAudio_MasterRate() {
  Lock lock(g_mu);
  for (auto it = g_engines.rbegin(); it != g_engines.rend(); ++it)
    if ((*it)->impl_->master) return (*it)->impl_->master->impl_->details.inputRate;
  return 0;
}

void PlatAudio_Capture(PlatAudioCaptureStats* out) {
  Lock lock(g_mu);
  out->frames = g_capture.frames;
  out->channels = g_capture.channels;
  out->rate = g_capture.rate;
  out->peak = g_capture.peak;
  // The sum covers all channels, so the mean divides by frames times channels. An empty capture
  // gives 0 rather than a division by zero.
  const double n = double(g_capture.frames) * std::max<uint32_t>(g_capture.channels, 1);
  out->rms = n > 0 ? float(std::sqrt(g_capture.sumSquares / n)) : 0.0f;
}

std::vector<float> PlatAudio_CaptureRing() {
  Lock lock(g_mu);
  std::vector<float> out;
  const uint32_t ch = g_capture.channels;
  if (!ch || g_capture.ring.empty()) return out;
  const uint64_t ringFrames = g_capture.ring.size() / ch;
  // Oldest frame first, and fewer than a second until the ring has filled. With 48000 ring frames
  // and 50000 written, it returns frames 2000 to 49999, starting at slot 2000.
  const uint64_t n = std::min(g_capture.ringWrite, ringFrames);
  for (uint64_t f = g_capture.ringWrite - n; f < g_capture.ringWrite; ++f) {
    const float* src = &g_capture.ring[size_t((f % ringFrames) * ch)];
    out.insert(out.end(), src, src + ch);
  }
  return out;
}

void PlatAudio_ResetCapture() {
  Lock lock(g_mu);
  // The choice to keep samples outlasts the reset, while the format is cleared so that the next
  // quantum sets it anew.
  const bool keep = g_capture.keepWav;
  g_capture = Capture();
  g_capture.keepWav = keep;
}

// Turning it off stops the recording but keeps the samples gathered so far.
void PlatAudio_KeepWav(bool keep) {
  Lock lock(g_mu);
  g_capture.keepWav = keep;
}

std::vector<uint8_t> PlatAudio_WavImage() {
  Lock lock(g_mu);
  // Defaults give an empty capture a valid header with no samples.
  const uint32_t channels = g_capture.channels ? g_capture.channels : 2;
  const uint32_t rate = g_capture.rate ? g_capture.rate : 48000;
  const uint64_t dataBytes = uint64_t(g_capture.wav.size()) * 2;
  std::vector<uint8_t> out;
  // The RIFF size is a 32-bit field holding 36 plus the data, so a longer capture returns an empty
  // image. 480 stereo frames give 1920 data bytes, a RIFF size of 1956 and 1964 bytes in all.
  if (dataBytes > 0xFFFFFFFFull - 36) return out;
  out.reserve(size_t(44 + dataBytes));
  PutTag(&out, "RIFF");
  PutU32(&out, uint32_t(36 + dataBytes));
  PutTag(&out, "WAVE");
  PutTag(&out, "fmt ");
  // The 16-byte PCM format chunk: tag, channels, rate, bytes per second, bytes per frame and bits
  // per sample.
  PutU32(&out, 16);
  PutU16(&out, 1);
  PutU16(&out, channels);
  PutU32(&out, rate);
  PutU32(&out, rate * channels * 2);
  PutU16(&out, channels * 2);
  PutU16(&out, 16);
  PutTag(&out, "data");
  PutU32(&out, uint32_t(dataBytes));
  for (int16_t s : g_capture.wav) PutU16(&out, uint16_t(s));
  return out;
}

// Affects later queries and mastering voices created afterwards; existing voices keep their
// format.
void PlatAudio_SetDeviceDetails(const PlatAudioDeviceDetails& details) {
  Lock lock(g_mu);
  g_test.device = details;
}
void PlatAudio_FailMasteringAtRate(uint32_t rate) {
  Lock lock(g_mu);
  g_test.failMasteringRate = rate;
}
void PlatAudio_FailEngineCreation(bool fail) {
  Lock lock(g_mu);
  g_test.failEngine = fail;
}
void PlatAudio_FailReverbCreations(uint32_t count) {
  Lock lock(g_mu);
  g_test.failReverbs = count;
}
void PlatAudio_FailSubmixCreation(uint32_t ordinal) {
  Lock lock(g_mu);
  g_test.failSubmixOrdinal = ordinal;
  // Restarting the counts makes the ordinal relative to this call: 3 fails the third creation from
  // now in each live engine.
  for (PlatAudioEngine* e : g_engines) e->impl_->submixCreations = 0;
}
void PlatAudio_FailSubmits(uint32_t count) {
  Lock lock(g_mu);
  g_test.failSubmits = count;
}
void PlatAudio_CriticalErrorAtQuantum(uint64_t quantum) {
  Lock lock(g_mu);
  // The count runs from the engine's creation, so a quantum already passed never triggers the
  // error.
  g_test.criticalAtQuantum = quantum;
}
void PlatAudio_ResetTestControls() {
  Lock lock(g_mu);
  // Restores the default device too. An engine already lost stays lost, and the manual setting is
  // not touched.
  g_test = TestControls();
}
