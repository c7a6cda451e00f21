// The effect processors per 480-frame stereo quantum (a hundredth of a
// second at 48000 Hz) with their default parameter records: the six chain
// effects, the ducking compressor and the limiter. The peer rows (an
// established audio effects library on the same data) are not built yet.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "audio/data/effect_params.h"
#include "audio/effects/bus_dynamics.h"
#include "audio/effects/chain_effects.h"

namespace {

constexpr uint32_t kQuantum = 480;

XapoEffectBase* MakeEffect(int32_t type) {
  if (type == 4) return new DuckingCompressorEffect;
  if (type == 7) return new LimiterEffect;
  return ChainEffect_Create(type, 48000);
}

void BM_EffectQuantum(benchmark::State& state) {
  const int32_t type = int32_t(state.range(0));
  std::unique_ptr<XapoEffectBase> e(MakeEffect(type));
  PlatWaveFormat f;
  f.tag = 3;
  f.channels = 2;
  f.rate = 48000;
  f.bitsPerSample = 32;
  f.blockAlign = 8;
  f.avgBytesPerSecond = 48000 * 8;
  e->LockForProcess(f, kQuantum);
  std::unique_ptr<EffectParams> p(EffectParams_Create(uint32_t(type)));
  e->SetParameters(p->Data(), p->Size());
  std::vector<float> tone(kQuantum * 2), block(kQuantum * 2);
  for (uint32_t i = 0; i < kQuantum * 2; ++i) tone[i] = 0.5f * std::sin(0.01f * float(i / 2));
  for (auto _ : state) {
    std::copy(tone.begin(), tone.end(), block.begin());
    e->Process(block.data(), kQuantum, true, true);
    benchmark::DoNotOptimize(block.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kQuantum);
}
BENCHMARK(BM_EffectQuantum)->DenseRange(0, 7);

}  // namespace
