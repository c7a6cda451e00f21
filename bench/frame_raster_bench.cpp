// The render stand-in's software rasteriser on a frame of the sample yard:
// the world mesh's geometry-buffer fill (its own programs, into the colour,
// normal and albedo targets with depth) of the yard's floor, walls and box
// seen from the player's start, then the HDR tone map (its own program)
// over the whole frame into an 8-bit target and the anti-aliasing pass at
// its default quality (its own program) over that, at 1920 x 1080 and 640 x 360
// on 1 and 7 workers; the lit rows (fourth argument 1) add the screen-space
// obscurance over the filled normal buffer (its own program and constants)
// between the two. Goal: 50 ms for 1920 x 1080 on 7 workers.
//
// No peer runs beside it: no public software rasteriser runs these
// programs, so the rows report our times only.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/math/mat44.h"
#include "platform/gpu.h"
#include "platform/gpu_raster.h"
#include "render/core/frame/fxaa_programs.h"
#include "render/core/frame/shader_blobs.h"
#include "render/scene/atmosphere/hdr.h"
#include "render/scene/atmosphere/hdr_programs.h"
#include "render/scene/atmosphere/atmosphere_shaders.h"
#include "render/scene/environment/world_mesh.h"
#include "render/scene/lighting/ssao.h"

namespace {

constexpr uint8_t kBenchHdrVs = 208, kBenchQuarter = 209, kBenchLog = 213, kBenchReduce = 214, kBenchAverage = 215,
                  kBenchAdapt = 216, kBenchToneMap = 217;

// The camera of the sample level's start (row vectors), as the world-mesh
// trace prints it.
const float kBenchViewProj[16] = {0.841841f, 0, 0, 0, 0, -1.49661f, 0, 0, 0, 0, 1.00005f, 1, 0, -0.299321f, -0.100005f, 0};

struct BenchVertex {
  uint8_t bytes[72];
};
void Put(std::vector<BenchVertex>* out, float x, float y, float z, const float n[3], const uint8_t bgr[3]) {
  BenchVertex v{};
  const float p[3] = {x, y, z};
  std::memcpy(v.bytes, p, 12);
  v.bytes[12] = bgr[0], v.bytes[13] = bgr[1], v.bytes[14] = bgr[2], v.bytes[15] = 255;
  for (int k = 0; k < 3; ++k) {
    const int16_t s = int16_t(n[k] * 32767.0f);
    std::memcpy(v.bytes + 16 + 2 * k, &s, 2);
  }
  out->push_back(v);
}

class BenchFrame {
 public:
  BenchFrame(uint32_t w, uint32_t h, bool lit) : w_(w), h_(h), lit_(lit) {
    const int32_t level = gpu::kLevel11_0;
    gpu::CreateDevice(&level, 1, &dev_, nullptr, &ctx_);
    WorldMesh_RegisterPrograms();
    SsaoProgram_Register();
    FxaaPrograms_Register();
    HdrPrograms_Register(kBenchHdrVs, kBenchQuarter, kBenchLog, kBenchReduce, kBenchAverage, kBenchAdapt, kBenchToneMap);
    gpu::Raster_Enable(true);
    colour_ = Target(gpu::kFmtR11G11B10Float, &colourTex_);
    normal_ = Target(gpu::kFmtR16G16B16A16Float, &normalTex_);
    albedo_ = Target(gpu::kFmtR16G16B16A16Float, &albedoTex_);
    final_ = Target(gpu::kFmtR8G8B8A8Unorm, &finalTex_);
    smooth_ = Target(gpu::kFmtR8G8B8A8Unorm, &smoothTex_);
    dev_->CreateShaderView(finalTex_, nullptr, &finalView_);
    ao_ = Target(gpu::kFmtR8Unorm, &aoTex_);
    dev_->CreateShaderView(normalTex_, nullptr, &normalView_);
    // The obscurance's constants of the bench camera: the view moved 0.2 m
    // (the view-projection's y offset over its y scale), its field of view
    // and aspect from the projection's scales.
    Mat44 view = Mat44_Identity();
    view.m[3][1] = 0.2f;
    const SsaoConstants sk = Ssao_BuildConstants(view, float(w), float(h), 1.0f / 1.49661f, 1.49661f / 0.841841f,
                                                 *Ssao_Vars());
    ssao_ = Constants(sizeof sk, nullptr);
    Fill(ssao_, &sk, sizeof sk);
    gpu::TextureDesc d{w, h, 1, 1, 1, gpu::kFmtD32Float, 1, 0, gpu::kUsageDefault, gpu::kBindDepthStencil, 0, 0};
    dev_->CreateTexture(2, d, nullptr, &depthTex_);
    dev_->CreateDepthView(depthTex_, nullptr, &depth_);
    dev_->CreateShaderView(colourTex_, nullptr, &colourView_);
    // The yard: floor, the wall beside the player, the box before him.
    const float up[3] = {0, -1, 0}, left[3] = {-1, 0, 0}, back[3] = {0, 0, -1};
    const uint8_t floor[3] = {96, 132, 150}, wall[3] = {150, 104, 92}, box[3] = {40, 112, 196};
    std::vector<BenchVertex> v;
    auto quad = [&](const float a[3], const float b[3], const float c[3], const float e[3], const float n[3],
                    const uint8_t* col) {
      for (const float* p : {a, c, b, a, e, c}) Put(&v, p[0], p[1], p[2], n, col);
    };
    const float f0[3] = {-150, 0, -150}, f1[3] = {-150, 0, 150}, f2[3] = {150, 0, 150}, f3[3] = {150, 0, -150};
    quad(f0, f1, f2, f3, up, floor);
    const float w0[3] = {0.8f, 0, -3}, w1[3] = {0.8f, -2, -3}, w2[3] = {0.8f, -2, 3}, w3[3] = {0.8f, 0, 3};
    quad(w0, w3, w2, w1, left, wall);
    const float b0[3] = {-0.5f, 0, 0.8f}, b1[3] = {-0.5f, -1, 0.8f}, b2[3] = {0.5f, -1, 0.8f}, b3[3] = {0.5f, 0, 0.8f};
    quad(b0, b1, b2, b3, back, box);
    vertexCount_ = uint32_t(v.size());
    gpu::BufferDesc bd{uint32_t(v.size() * sizeof(BenchVertex)), gpu::kUsageDefault, gpu::kBindVertexBuffer, 0, 0, 0};
    const gpu::SubresourceData init{v.data(), 0, 0};
    dev_->CreateBuffer(bd, &init, &vb_);
    frame_ = Constants(416, nullptr);
    uint8_t fc[416] = {};
    std::memcpy(fc + 128, kBenchViewProj, 64);
    Fill(frame_, fc, sizeof fc);
    fill_ = Constants(32, nullptr);
    const float params[8] = {0.2f, 0.22f, 0.26f, 0, 0, 0, 0, 0};
    Fill(fill_, params, sizeof params);
    tone_ = Constants(32, nullptr);
    HdrSettings s;
    const HdrToneMapParams k = Hdr_ToneMapParams(s, false, false);
    Fill(tone_, &k, sizeof k);
    const float fullscreen[12] = {0, 0, -1, 1, 2, 0, 3, 1, 0, 2, -1, -3};
    gpu::BufferDesc fd{sizeof fullscreen, gpu::kUsageDefault, gpu::kBindVertexBuffer, 0, 0, 0};
    const gpu::SubresourceData finit{fullscreen, 0, 0};
    dev_->CreateBuffer(fd, &finit, &fullscreen_);
    worldVs_ = Shader(gpu::kStageVertex, kWorldMeshVs);
    fillPs_ = Shader(gpu::kStagePixel, kWorldMeshFillPs);
    hdrVs_ = Shader(gpu::kStageVertex, kBenchHdrVs);
    tonePs_ = Shader(gpu::kStagePixel, kBenchToneMap);
    ssaoPs_ = Shader(gpu::kStagePixel, uint8_t(kAtmosphereProgramBase + kShaderSsaoPs));
    fxaaPs_ = Shader(gpu::kStagePixel, uint8_t(kShaderFxaa2Ps));
    gpu::RasterizerDesc rd{3, 3, 1, 0, 0, 0, 1, 0, 0, 0};
    dev_->CreateRasterizerState(rd, &cull_);
    // The tone map reads the scene through the frame's point-clamped sampler.
    gpu::SamplerDesc sd{};
    sd.filter = 0;
    sd.addressU = sd.addressV = sd.addressW = 3;
    sd.maxAnisotropy = 1;
    sd.comparison = 1;
    sd.maxLod = 3.4e38f;
    dev_->CreateSamplerState(sd, &point_);
  }
  ~BenchFrame() {
    ctx_->ClearState();
    for (gpu::Object* o : std::initializer_list<gpu::Object*>{ao_, aoTex_, normalView_, ssao_, ssaoPs_,
                                                             smooth_, smoothTex_, finalView_, fxaaPs_,
                                                             colour_, normal_, albedo_, final_, colourView_, depth_,
                                                             colourTex_, normalTex_, albedoTex_, finalTex_, depthTex_,
                                                             vb_, fullscreen_, frame_, fill_, tone_, worldVs_, fillPs_,
                                                             hdrVs_, tonePs_, cull_, point_})
      if (o) o->Release();
    gpu::Raster_Enable(false);
    ctx_->Release();
    dev_->Release();
  }
  void Draw() {
    const float black[4] = {0, 0, 0, 0}, far[4] = {0, 0, 0, 1.0e30f};
    ctx_->ClearRenderTarget(colour_, black);
    ctx_->ClearRenderTarget(normal_, far);
    ctx_->ClearRenderTarget(albedo_, black);
    ctx_->ClearDepthStencil(depth_, 1, 1.0f, 0);
    gpu::View* targets[3] = {colour_, normal_, albedo_};
    ctx_->SetRenderTargets(3, targets, depth_);
    const gpu::Viewport vp{0, 0, float(w_), float(h_), 0, 1};
    ctx_->SetViewports(1, &vp);
    ctx_->SetRasterizerState(cull_);
    const uint32_t stride = sizeof(BenchVertex), offset = 0;
    ctx_->SetVertexBuffers(0, 1, &vb_, &stride, &offset);
    ctx_->SetConstantBuffers(gpu::kStageVertex, 0, 1, &frame_);
    ctx_->SetConstantBuffers(gpu::kStagePixel, kWorldMeshFillParamsSlot, 1, &fill_);
    ctx_->SetShader(gpu::kStageVertex, worldVs_);
    ctx_->SetShader(gpu::kStagePixel, fillPs_);
    ctx_->SetTopology(gpu::kTopologyTriangleList);
    ctx_->Draw(vertexCount_, 0);
    ctx_->SetRasterizerState(nullptr);
    const uint32_t fstride = 16;
    ctx_->SetVertexBuffers(0, 1, &fullscreen_, &fstride, &offset);
    ctx_->SetShader(gpu::kStageVertex, hdrVs_);
    if (lit_) {
      // The obscurance over the normal buffer.
      ctx_->SetRenderTargets(1, &ao_, nullptr);
      ctx_->SetShaderResources(gpu::kStagePixel, 1, 1, &normalView_);
      ctx_->SetConstantBuffers(gpu::kStagePixel, 1, 1, &ssao_);
      ctx_->SetShader(gpu::kStagePixel, ssaoPs_);
      ctx_->Draw(3, 0);
      gpu::View* none = nullptr;
      ctx_->SetShaderResources(gpu::kStagePixel, 1, 1, &none);
    }
    // The tone map of the whole frame.
    ctx_->SetRenderTargets(1, &final_, nullptr);
    ctx_->SetShaderResources(gpu::kStagePixel, 0, 1, &colourView_);
    ctx_->SetConstantBuffers(gpu::kStagePixel, 1, 1, &tone_);
    ctx_->SetSamplers(gpu::kStagePixel, 1, 1, &point_);
    ctx_->SetShader(gpu::kStageVertex, hdrVs_);
    ctx_->SetShader(gpu::kStagePixel, tonePs_);
    ctx_->Draw(3, 0);
    gpu::View* none = nullptr;
    ctx_->SetShaderResources(gpu::kStagePixel, 0, 1, &none);
    // The anti-aliasing pass over the tone-mapped frame.
    ctx_->SetRenderTargets(1, &smooth_, nullptr);
    ctx_->SetShaderResources(gpu::kStagePixel, 0, 1, &finalView_);
    ctx_->SetShader(gpu::kStagePixel, fxaaPs_);
    ctx_->Draw(3, 0);
    ctx_->SetShaderResources(gpu::kStagePixel, 0, 1, &none);
  }

 private:
  gpu::View* Target(uint32_t format, gpu::Resource** tex) {
    gpu::TextureDesc d{w_, h_, 1, 1, 1, format, 1, 0, gpu::kUsageDefault,
                       gpu::kBindRenderTarget | gpu::kBindShaderResource, 0, 0};
    dev_->CreateTexture(2, d, nullptr, tex);
    gpu::View* v = nullptr;
    dev_->CreateTargetView(*tex, nullptr, &v);
    return v;
  }
  gpu::Resource* Constants(uint32_t bytes, const void*) {
    gpu::BufferDesc bd{bytes, gpu::kUsageDynamic, gpu::kBindConstantBuffer, gpu::kCpuWrite, 0, 0};
    gpu::Resource* b = nullptr;
    dev_->CreateBuffer(bd, nullptr, &b);
    return b;
  }
  void Fill(gpu::Resource* b, const void* data, uint32_t bytes) {
    gpu::Mapped m{};
    if (ctx_->Map(b, 0, gpu::kMapWriteDiscard, &m) == gpu::kOk && m.data) std::memcpy(m.data, data, bytes);
    ctx_->Unmap(b, 0);
  }
  gpu::Shader* Shader(uint32_t stage, uint8_t program) {
    blobs_.push_back({'O', 'V', 'S', 'H', program, 0, 0, 0});
    gpu::Shader* s = nullptr;
    dev_->CreateShader(stage, blobs_.back().data(), 8, &s);
    return s;
  }
  uint32_t w_, h_;
  gpu::Device* dev_ = nullptr;
  gpu::Context* ctx_ = nullptr;
  gpu::Resource *colourTex_ = nullptr, *normalTex_ = nullptr, *albedoTex_ = nullptr, *finalTex_ = nullptr,
                *depthTex_ = nullptr, *vb_ = nullptr, *fullscreen_ = nullptr, *frame_ = nullptr, *fill_ = nullptr,
                *tone_ = nullptr;
  gpu::View *colour_ = nullptr, *normal_ = nullptr, *albedo_ = nullptr, *final_ = nullptr, *colourView_ = nullptr,
            *depth_ = nullptr;
  gpu::Shader *worldVs_ = nullptr, *fillPs_ = nullptr, *hdrVs_ = nullptr, *tonePs_ = nullptr, *ssaoPs_ = nullptr;
  bool lit_ = false;
  gpu::Resource *aoTex_ = nullptr, *ssao_ = nullptr;
  gpu::View *ao_ = nullptr, *normalView_ = nullptr;
  gpu::State* cull_ = nullptr;
  gpu::State* point_ = nullptr;
  gpu::Resource* smoothTex_ = nullptr;
  gpu::View *smooth_ = nullptr, *finalView_ = nullptr;
  gpu::Shader* fxaaPs_ = nullptr;
  uint32_t vertexCount_ = 0;
  std::vector<std::vector<uint8_t>> blobs_;
};

// Arguments: width, height, workers, lit (the obscurance pass).
void Bench_RasterSampleFrame(benchmark::State& state) {
  const uint32_t before = gpu::Raster_Workers();
  gpu::Raster_SetWorkers(uint32_t(state.range(2)));
  {
    BenchFrame frame(uint32_t(state.range(0)), uint32_t(state.range(1)), state.range(3) != 0);
    frame.Draw();  // the first frame touches the targets' fresh memory
    for (auto _ : state) frame.Draw();
  }
  gpu::Raster_SetWorkers(before);
}
BENCHMARK(Bench_RasterSampleFrame)
    ->Args({1920, 1080, 1, 0})
    ->Args({1920, 1080, 7, 0})
    ->Args({640, 360, 1, 0})
    ->Args({640, 360, 7, 0})
    ->Args({1920, 1080, 1, 1})
    ->Args({1920, 1080, 7, 1})
    ->Args({640, 360, 1, 1})
    ->Args({640, 360, 7, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
