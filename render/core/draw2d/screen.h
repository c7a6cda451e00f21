// Whole-frame and whole-image services: reading the
// back buffer back to memory, filling the screen with one colour, the GUI
// capture target that lets a menu page replace one texture of the level,
// and the image quad that shows a grid of values as a grey image.
// Main thread, inside frames.
#pragma once
#include <cstdint>

class GpuTexture;
class GpuRenderTarget;

// The back buffer's pixels as R8G8B8A8: a 16-byte-aligned block (free with
// AlignedFree) of `bytes` bytes, rows `pitch` bytes apart.
struct RenderReadBack {
  void* pixels = nullptr;
  uint32_t bytes = 0;
  uint32_t pitch = 0;
  uint32_t width = 0, height = 0;
};
// False, with `out` untouched, without a back buffer.
bool Render_ReadBackBuffer(RenderReadBack* out);

// One opaque untextured quad of the colour (0xAARRGGBB) over the render
// area, then the quads and lines go out.
void Render_FillScreen(uint32_t colour);

// A frame without the scene (loading and transition frames): plain-copy
// mode on, then the frame begins; the end flushes quads and lines around
// the effects' wait, ends the frame and lets the GUI capture go when
// render switch 18 is on.
void Render_BeginPlainFrame();
void Render_EndPlainFrame();
// The named engine messages whose handlers the two are: loading and
// transition frames send them instead of calling the renderer.
constexpr uint32_t kRenderMessageBeginPlainFrame = 0xC4F382A3u;  // NameHash("Render_BeginPlainFrame")
constexpr uint32_t kRenderMessageEndPlainFrame = 0xE5886615u;    // NameHash("Render_EndPlainFrame")
// Registers both handlers; false when either name already had one.
bool Render_RegisterPlainFrameMessages();

class GuiCaptureTarget {
 public:
  virtual ~GuiCaptureTarget();
  virtual void Activate();
  virtual void Deactivate();
  virtual void Release();
  virtual void BeginCapture();
  virtual void EndCapture();
  int32_t textureIndex = -1;
  GpuTexture* replaced = nullptr;
  GpuTexture* texture = nullptr;
  GpuRenderTarget* target = nullptr;
  bool active = false;
};
// False for index -2; else creates the module's capture target.
bool GuiCaptureTarget_Create(int32_t textureIndex, uint32_t width, uint32_t height);
GuiCaptureTarget* GuiCaptureTarget_Get();
void GuiCaptureTarget_Destroy();

struct ImageQuad {
  int32_t smooth = 1;
  int32_t textureWidth = 0, textureHeight = 0;
  int32_t columns = 0, rows = 0;
  float x = 0, y = 0, width = 0, height = 0;
  int32_t alpha = 255;
  float scale = 1.0f, bias = 0.0f;
  bool reciprocal = false;
  uint32_t zeroColour = 0;
  bool invert = false;
};
// The texture all image quads share ("Textured Quad Init").
GpuTexture* ImageQuad_Texture();
void ImageQuad_EnsureTexture(ImageQuad* quad, int32_t width, int32_t height);
// Writes at most the texture's capacity; a 0 value writes the zero colour.
void ImageQuad_Upload(ImageQuad* quad, const float* values, int32_t columns, int32_t rows);
void ImageQuad_Draw(const ImageQuad& quad);
void ImageQuad_ReleaseTexture();
// The grey level of one value by the quad's scale, bias and invert.
uint32_t ImageQuad_Grey(const ImageQuad& quad, float value);
