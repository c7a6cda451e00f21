/*
 * Draws image elements and loads, copies and adjusts their fields. A draw copies the element into
 * an ImageWork, lets ImageProperties apply the matching properties and then the animations, and
 * hands the result to Emit, which settles colours, pivot, clipping, rotation and the screen test
 * before submitting one quad, or two during a crossfade. The element itself keeps its values
 * through a draw, apart from the texture slot that RefreshTextureSlot may renew. Sprites take the
 * same path with UVs relative to the sprite's own area, and fall back to the texture path when a
 * property names a texture.
 */
#include "gui/elements/menu_image.h"

#include <cmath>

#include "foundation/streams/chunk_stream.h"
#include "foundation/text/name_hash.h"
#include "gui/elements/menu_record.h"
#include "gui/elements/menu_update.h"
#include "render/core/draw2d/gui_geometry.h"
#include "app/console.h"
#include "resources/textures/texture_streaming.h"
#include "resources/textures/wkxt_table.h"

namespace {

constexpr float kFullTurn = 6.2831855f;

// One draw's working copy of the image.
struct ImageWork {
  MenuImage* image;
  float x, y, w, h;
  float colour[4];
  int32_t blend;
  int32_t texture;
  uint32_t corners[4];
  float uv[4], uv2[4];
  float angle;
  // Share of the alpha given to a second pass drawn with uv2: at 0.25 the first pass gets 0.75 of
  // it and the second 0.25. At 0 there is one pass.
  float crossfade = 0;
  // Start and length of the visible sector, not start and end; a full turn means no sector is cut.
  float arcStart = 0, arcSweep = kFullTurn;
};

// Width and height are made positive but x and y stay the first corner, so a rectangle given as
// 100 to 40 becomes x 100, width 60. uv2 starts equal to uv, so a crossfade without its own second
// rectangle shows the same part.
void Init(MenuImage* im, const float rect[4], int32_t texture, ImageWork* W) {
  W->image = im;
  W->x = rect[0];
  W->y = rect[1];
  W->w = std::fabs(rect[2] - rect[0]);
  W->h = std::fabs(rect[3] - rect[1]);
  for (int i = 0; i < 4; ++i) {
    W->colour[i] = im->colour[i];
    W->corners[i] = im->cornerColours[i];
    W->uv[i] = W->uv2[i] = im->uvRect[i];
  }
  W->blend = int32_t(im->blendMode);
  W->texture = texture;
  W->angle = im->angle;
}

// Red, green and blue of the four corners from a colour; their alphas stay.
void TintCorners(ImageWork* W, const float rgba[4]) {
  const uint32_t rgb = MenuColour_Pack(rgba) & 0x00FFFFFFu;
  for (uint32_t& c : W->corners) c = (c & 0xFF000000u) | rgb;
}

// Scales both the plain colour and the corner colours, because the choice between them is made
// later, in Colours.
void ScaleAlpha(ImageWork* W, float f) {
  W->colour[3] *= f;
  for (uint32_t& c : W->corners) c = MenuColour_ScaleByte(c, 24, f);
}

// Takes fractions of the page size: 0.5 on a page 1280 wide moves by 640. Without a page size the
// image stays where it is.
void MoveByPage(ImageWork* W, float a, float b) {
  float pw, ph;
  if (!MenuVisual_PageSize(W->image, &pw, &ph)) return;
  W->x += a * pw;
  W->y += b * ph;
}

// Callback run by MenuVisual_ApplyAnimations on the working copy. Moves, scales and alpha build on
// what is there already, so several animations combine; colour, UVs, angle and sector replace it,
// so the last one wins.
void ImageAnimation(const MenuAnimValue& a, void* context) {
  ImageWork* W = static_cast<ImageWork*>(context);
  const float* v = a.v;
  switch (a.kind) {
    case 1: W->x += v[0]; W->y += v[1]; break;
    case 2:
      // Alpha is left out here; kind 15 changes it by multiplying.
      for (int i = 0; i < 3; ++i) W->colour[i] = v[i];
      TintCorners(W, v);
      break;
    case 14:
      for (int i = 0; i < 4; ++i) W->uv[i] = v[i];
      // Values 4 to 7 are the second rectangle and value 8 the crossfade, so a shorter value
      // changes the first rectangle alone.
      if (a.count >= 9) {
        for (int i = 0; i < 4; ++i) W->uv2[i] = v[4 + i];
        W->crossfade = v[8];
      }
      break;
    case 15: ScaleAlpha(W, v[0]); break;
    case 16: W->w *= v[0]; break;
    case 17: W->h *= v[0]; break;
    case 19: W->angle = v[0]; break;
    case 20: MoveByPage(W, v[0], v[1]); break;
    case 21: W->w *= v[0]; W->h *= v[1]; break;
    case 33: W->arcStart = v[0]; W->arcSweep = v[1]; break;
    default: break;
  }
}

void ImageProperties(ImageWork* W, uint32_t stateMask) {
  MenuImage* im = W->image;
  // Runs in list order, so of two properties that replace the same value the later wins. The
  // animations follow and act on the result.
  for (uint32_t i = 0; i < im->propertyCount; ++i) {
    MenuProperty* p = im->properties[i];
    if (!MenuProperty_Applies(p, stateMask)) continue;
    const float a = MenuProperty_Float(p, 0), b = MenuProperty_Float(p, 1);
    switch (p->kind) {
      case 1: W->x += a; W->y += b; break;
      case 2:
        for (int k = 0; k < 4; ++k) W->colour[k] = MenuProperty_Float(p, k);
        // The property's alpha goes to the plain colour alone; the corners keep theirs.
        TintCorners(W, W->colour);
        break;
      case 3: W->blend = int32_t(MenuProperty_Word(p, 0)); break;
      case 4: W->w *= a; break;
      case 5: W->h *= a; break;
      // MenuImage_DrawSprite watches for this change to leave the sprite for a texture.
      case 13: W->texture = int32_t(MenuProperty_Word(p, 0)); break;
      case 14:
        // Four floats need 16 bytes; a smaller value is ignored whole.
        if (p->value && p->valueBytes >= 16)
          for (int k = 0; k < 4; ++k) W->uv[k] = MenuProperty_Float(p, k);
        break;
      case 15: ScaleAlpha(W, a); break;
      case 19: W->angle = a; break;
      case 20: MoveByPage(W, a, b); break;
      case 33: W->arcStart = a; W->arcSweep = b; break;
      default: break;
    }
  }
  MenuVisual_ApplyAnimations(im, stateMask, ImageAnimation, W);
}

// The quad's colours for a pass whose share of the alpha is `fade`; false
// when the first pass has nothing to show.
bool Colours(const ImageWork& W, float fade, bool firstPass, RenderQuad* q) {
  if (W.image->flags & kMenuImageCornerColours) {
    uint32_t c[4];
    bool anyAlpha = false;
    for (int i = 0; i < 4; ++i) {
      c[i] = MenuColour_ScaleByte(W.corners[i], 24, fade);
      anyAlpha = anyAlpha || (c[i] >> 24) != 0;
    }
    // A crossfade must go on even when this pass is invisible: at crossfade 1 the first pass has
    // no alpha, and returning false would lose the second one too.
    if (firstPass && W.crossfade <= 0 && !anyAlpha) return false;
    // The corners are stored row by row (TL, TR, BL, BR) while the quad runs round its edge (TL,
    // TR, BR, BL), hence the swap of the last two.
    q->colour[0] = c[0];
    q->colour[1] = c[1];
    q->colour[2] = c[3];
    q->colour[3] = c[2];
    q->perVertexColour = 1;
    return true;
  }
  const float a = fade * W.colour[3];
  // Zero alpha ends the draw for blend modes 1 and 5; the other modes are submitted even then.
  if (firstPass && (W.blend == 1 || W.blend == 5) && a <= 0 && W.crossfade <= 0) return false;
  const float rgba[4] = {W.colour[0], W.colour[1], W.colour[2], a};
  for (uint32_t& c : q->colour) c = MenuColour_Pack(rgba);
  q->perVertexColour = 0;
  return true;
}

float Sign(float v) { return v > 0 ? 1.0f : v < 0 ? -1.0f : 0.0f; }

// Narrows a UV rectangle to fractions of its range. Working from the signed difference keeps
// mirroring: 1 to 0 cut at 0.25 and 0.5 becomes 0.75 to 0.5.
void CutUV(float uv[4], float fl, float ft, float fr, float fb) {
  const float ul = uv[0], vt = uv[1], ur = uv[2], vb = uv[3];
  uv[0] = ul + (ur - ul) * fl;
  uv[2] = ul + (ur - ul) * fr;
  uv[1] = vt + (vb - vt) * ft;
  uv[3] = vt + (vb - vt) * fb;
}

// Shrinks the working rectangle to the parent's clip rectangle and cuts the UVs by the same
// fractions, so the visible part is not squeezed. With x 100, width 200 and a clip from 150 to
// 250, the fractions are 0.25 and 0.75. `both` cuts uv2 as well, which matters in a crossfade.
void ClipToParent(ImageWork* W, bool both) {
  MenuImage* im = W->image;
  float c[4];
  if (!im->parent || !im->clipToParent || !im->parent->GetClipRect(c)) return;
  const float x = W->x, y = W->y, w = W->w, h = W->h, x2 = x + w, y2 = y + h;
  float nx, ny, nx2, ny2;
  // Without overlap the plain intersection would have its edges reversed, and fabs below would
  // turn that into a real size; the rectangle collapses to its corner instead.
  if (c[0] > x2 || c[2] < x || c[1] > y2 || c[3] < y) {
    nx = nx2 = x;
    ny = ny2 = y;
  } else {
    nx = c[0] > x ? c[0] : x;
    ny = c[1] > y ? c[1] : y;
    nx2 = c[2] < x2 ? c[2] : x2;
    ny2 = c[3] < y2 ? c[3] : y2;
  }
  W->x = nx;
  W->y = ny;
  W->w = std::fabs(nx2 - nx);
  W->h = std::fabs(ny2 - ny);
  // Leaves the UVs alone when nothing was cut, and keeps a zero width or height out of the
  // divisions below.
  if ((W->x == x && W->y == y && W->w == w && W->h == h) || !(w > 0) || !(h > 0)) return;
  float fl = (W->x - x) / w, ft = (W->y - y) / h;
  float fr = fl + W->w / w, fb = ft + W->h / h;
  if (W->angle != 0) {
    const float cs = std::cos(-W->angle), sn = std::sin(-W->angle);
    const float px[4] = {fl, fr, fr, fl}, py[4] = {fb, fb, ft, ft};
    float l = 1e30f, t = 1e30f, r = -1e30f, b = -1e30f;
    for (int i = 0; i < 4; ++i) {
      const float rx = px[i] * cs - py[i] * sn, ry = px[i] * sn + py[i] * cs;
      l = rx < l ? rx : l;
      r = rx > r ? rx : r;
      t = ry < t ? ry : t;
      b = ry > b ? ry : b;
    }
    fl = l;
    fr = r;
    ft = t;
    fb = b;
  }
  CutUV(W->uv, fl, ft, fr, fb);
  if (both) CutUV(W->uv2, fl, ft, fr, fb);
}

void SetUVs(RenderQuad* q, const float uv[4], const WkxtRecord* sprite) {
  float ul = uv[0], vt = uv[1], ur = uv[2], vb = uv[3];
  if (sprite) {
    const float du = sprite->u1 - sprite->u0, dv = sprite->v1 - sprite->v0;
    ul = sprite->u0 + ul * du;
    ur = sprite->u0 + ur * du;
    vt = sprite->v0 + vt * dv;
    vb = sprite->v0 + vb * dv;
  }
  q->u[0] = ul, q->v[0] = vt;
  q->u[1] = ur, q->v[1] = vt;
  q->u[2] = ur, q->v[2] = vb;
  q->u[3] = ul, q->v[3] = vb;
}

void Submit(const RenderQuad& q, const RadialSector* mask, const ImageWork& W, float cx, float cy) {
  // The comparison is exact because an untouched sweep holds this very constant. A given mask
  // takes the place of the image's own sector.
  if (mask || W.arcSweep != kFullTurn) {
    RadialSector s;
    if (mask) s = *mask;
    else RadialSector_Set(&s, W.arcStart, W.arcStart + W.arcSweep);
    RadialSector_Draw(&s, q, cx, cy);
    return;
  }
  MenuVisual_AddQuad(q);
}

// Pivot, clipping, corners, the screen test and the passes of a working
// copy whose properties and animations are applied.
void Emit(ImageWork* W, float rw, float rh, const RadialSector* mask, const WkxtRecord* sprite) {
  MenuImage* im = W->image;
  RenderQuad q{};
  if (!Colours(*W, 1.0f - W->crossfade, true, &q)) return;
  q.texture = sprite ? sprite->slot : W->texture;
  q.blend = W->blend;
  // Shares a change of size around the pivot. An image 100 wide scaled to 50 with pivotX 0.5 moves
  // right by 25 and so stays centred.
  if (im->flags & kMenuImageKeepPivot) {
    W->x += (rw - W->w) * im->pivotX;
    W->y += (rh - W->h) * im->pivotY;
  }
  // Taken before clipping, so the sector turns about the middle of the whole image and not of its
  // visible part.
  const float cx = W->x + W->w / 2, cy = W->y + W->h / 2;
  ClipToParent(W, W->crossfade > 0);
  const float x = W->x, y = W->y, w = W->w, h = W->h;
  if ((sprite && W->angle == 0) || (!sprite && W->angle == 0 && !(im->flags & kMenuImageUnitRotation))) {
    q.x[0] = q.x[3] = x;
    q.x[1] = q.x[2] = x + w;
    q.y[0] = q.y[1] = y;
    q.y[2] = q.y[3] = y + h;
  } else if (im->flags & kMenuImageUnitRotation) {
    // Turns a unit square and then stretches it to the rectangle. After a quarter turn a 200 by
    // 100 image still fills 200 by 100, where the branch below would make it 100 by 200.
    RenderQuad_SetRotatedRect(&q, 0, 0, 1, 1, W->angle);
    for (int i = 0; i < 4; ++i) {
      q.x[i] = x + w / 2 + q.x[i] * w;
      q.y[i] = y + h / 2 + q.y[i] * h;
    }
  } else {
    RenderQuad_SetRotatedRect(&q, x + w / 2, y + h / 2, w, h, W->angle);
  }
  float sw, sh;
  MenuVisual_ScreenSize(&sw, &sh);
  // The quad is dropped when all four corners lie beyond the same screen edge; one that merely
  // touches an edge is still drawn.
  bool left = true, right = true, above = true, below = true;
  for (int i = 0; i < 4; ++i) {
    left = left && q.x[i] < 0;
    right = right && q.x[i] > sw;
    above = above && q.y[i] < 0;
    below = below && q.y[i] > sh;
  }
  if (left || right || above || below) return;
  SetUVs(&q, W->uv, sprite);
  Submit(q, mask, *W, cx, cy);
  if (W->crossfade > 0) {
    // The second pass reuses the quad's position, texture and blend; its colours and UVs are
    // replaced. With firstPass false, Colours does not return false, so its result is not needed.
    Colours(*W, W->crossfade, false, &q);
    SetUVs(&q, W->uv2, sprite);
    Submit(q, mask, *W, cx, cy);
  }
}

void IgnoreAnswer(const char16_t*, void*) {}

}  // namespace

void MenuImage::DrawElement(uint32_t stateMask, const float r[4], const RadialSector*) {
  if (sprite) DrawSprite(stateMask, r, nullptr);
  else DrawTexture(stateMask, r, nullptr);
}
void MenuImage::DrawTexture(uint32_t m, const float r[4], const RadialSector* mask) { MenuImage_DrawTexture(this, m, r, mask); }
void MenuImage::DrawSprite(uint32_t m, const float r[4], const RadialSector* mask) { MenuImage_DrawSprite(this, m, r, mask); }
ConsoleOutputHook MenuImage::GetUpdateHook() { return IgnoreAnswer; }
bool MenuImage::Load(ChunkReader* s, MenuElement* parent, uint32_t version, uint32_t depth) {
  return MenuImage_Load(this, s, parent, version, depth);
}

namespace {
// A texture released with its group (the front end's when a level loads)
// leaves its slot to others: the image takes its own texture's slot again
// by its name, and while the texture is gone it draws nothing.
void RefreshTextureSlot(MenuImage* im) {
  // Without a name hash there is nothing to look up, and the slot stays as it was set.
  if (!im->textureHash) return;
  const int32_t slot = TextureStreaming_FindSlot(im->textureHash);
  // The second half keeps the message below from being printed on every draw while the texture
  // stays missing.
  if (slot == im->textureSlot || (slot < 0 && im->textureSlot == kMenuImageTextureGone)) return;
  if (slot < 0) Console_PrintfNarrow("GUI: texture 0x%08X of an image is gone: the image is not drawn", im->textureHash);
  im->textureSlot = slot >= 0 ? slot : kMenuImageTextureGone;
}
}  // namespace

void MenuImage_DrawTexture(MenuImage* im, uint32_t stateMask, const float rect[4], const RadialSector* mask) {
  RefreshTextureSlot(im);
  ImageWork W;
  Init(im, rect, im->textureSlot, &W);
  // The laid-out size must be saved before properties and animations scale it, as Emit works out
  // the pivot shift from the difference.
  const float rw = W.w, rh = W.h;
  ImageProperties(&W, stateMask);
  Emit(&W, rw, rh, mask, nullptr);
}

void MenuImage_DrawSprite(MenuImage* im, uint32_t stateMask, const float rect[4], const RadialSector* mask) {
  const WkxtRecord* sprite = WkxtTable_Find(im->sprite);
  if (!sprite) return;
  ImageWork W;
  // -2 marks that no texture was chosen. If it has changed after the properties ran, the draw
  // starts over as a texture from the untouched rectangle.
  Init(im, rect, -2, &W);
  const float rw = W.w, rh = W.h;
  ImageProperties(&W, stateMask);
  if (W.texture != -2) {
    im->DrawTexture(stateMask, rect, mask);
    return;
  }
  // Half a texel in from the sprite's edges against bleeding from its
  // neighbours, unless it is drawn one texel to a pixel. A sprite or a
  // drawing of no width or height has no texel to step in by.
  const float wp = (sprite->u1 - sprite->u0) * sprite->width;
  const float hp = (sprite->v1 - sprite->v0) * sprite->height;
  // The step is in UVs relative to the sprite: for a sprite 64 texels wide it is 0.5 / 64, about
  // 0.0078. The test against 1e-6 treats nearly equal sizes as one texel to a pixel.
  const float ix = wp != 0 && W.w != 0 && std::fabs(1.0f - wp / W.w) > 1e-6f ? 0.5f / wp : 0.0f;
  const float iy = hp != 0 && W.h != 0 && std::fabs(1.0f - hp / W.h) > 1e-6f ? 0.5f / hp : 0.0f;
  const float c = std::cos(W.angle), s = std::sin(W.angle);
  const float dx = std::fabs(c * ix - s * iy), dy = std::fabs(c * iy + s * ix);
  // The sign turns the step inward for mirrored UVs too: 1 to 0 becomes 1 - dx to dx. An empty
  // range has sign 0 and stays.
  const float su = Sign(W.uv[2] - W.uv[0]), sv = Sign(W.uv[3] - W.uv[1]);
  W.uv[0] += dx * su;
  W.uv[2] -= dx * su;
  W.uv[1] += dy * sv;
  W.uv[3] -= dy * sv;
  Emit(&W, rw, rh, mask, sprite);
}

void MenuImage_SetTextureByName(MenuImage* im, const char* name) {
  if (!name || !name[0]) {
    im->textureSlot = -1;
    im->textureHash = 0;
    return;
  }
  const NameHash hash = NameHash_ComputeNoExtension(name);
  // Looked up by hash first, so a texture that already has a slot is shared and not added again.
  im->textureSlot = TextureStreaming_FindSlot(hash);
  if (im->textureSlot == -1) {
    im->textureSlot = TextureStreaming_AddTexture(name, TextureStreaming_CurrentGroup());
    if (im->textureSlot != -1 && im->textureSlot <= 2047)
      TextureStreaming_OrSlotFlags(im->textureSlot, im->textureFlag ? 0x28u : 0x428u);
  }
  // Kept even if no slot was found, so that a later draw can pick the texture up once it exists.
  im->textureHash = hash;
}

bool MenuImage_Load(MenuImage* im, ChunkReader* s, MenuElement* parent, uint32_t v, uint32_t depth) {
  if (!MenuVisual_Load(s, im, parent)) return false;
  MenuRecordReader r{s};
  for (float& u : im->uvRect) u = r.F32();
  // Has to come before the name is resolved, because MenuImage_SetTextureByName picks the usage
  // word of a new texture from this flag.
  if (v >= 5) im->SetTextureFlag(r.U8() != 0);
  r.U32();  // the stored hash; the name's is kept
  char name[kChunkMaxStringBytes];
  r.Str(name, sizeof name);
  if (!r.ok) return r.Fail("GUIMenu: image %x ends early", im->elementId);
  MenuImage_SetTextureByName(im, name);
  if (v >= 1) im->sprite = r.U32();
  // Versions 1 to 4 hold one more string. It is read just to move past it, and the buffer may be
  // overwritten because the texture name is already used.
  if (v >= 1 && v <= 4) r.Str(name, sizeof name);
  if (v >= 2) im->angle = r.F32();
  if (v >= 4)
    for (uint32_t& c : im->cornerColours) c = r.U32();
  if (!r.ok) return r.Fail("GUIMenu: image %x ends early", im->elementId);
  return MenuElement_LoadChildren(s, im, depth);
}

namespace {
void CopyImageFields(MenuImage* im, const MenuImage* src) {
  im->textureSlot = src->textureSlot;
  im->textureHash = src->textureHash;
  for (int i = 0; i < 4; ++i) {
    im->uvRect[i] = src->uvRect[i];
    im->cornerColours[i] = src->cornerColours[i];
  }
  im->angle = src->angle;
  im->sprite = src->sprite;
  // Goes through the virtual setter, so a movie element ignores the source's value and its flag
  // stays on.
  im->SetTextureFlag(src->GetTextureFlag());
}
}  // namespace

void MenuImage_CopyFrom(MenuImage* im, const MenuImage* src) {
  MenuVisual_CopyFrom(im, src);
  CopyImageFields(im, src);
}

void MenuImage::CopyFrom(const MenuElement* other) {
  MenuVisual::CopyFrom(other);
  // Both types derive from MenuImage, so the cast holds for either; from other types just the
  // MenuVisual part is taken.
  if (other && other != this && (other->typeId == 1001 || other->typeId == 1006))
    CopyImageFields(this, static_cast<const MenuImage*>(other));
}

void MenuImage::CopyAspect(const MenuElement* other, uint32_t group) {
  MenuElement::CopyAspect(other, group);
  if (other != this) MenuImage_CopyAspect(this, other, group);
}

void MenuImage_CopyAspect(MenuImage* im, const MenuElement* src, uint32_t group) {
  if (group == 5 && src && src->typeId == 1001) CopyImageFields(im, static_cast<const MenuImage*>(src));
}

void MenuImageParams_ApplyToCurrent(const MenuImageParams& p) {
  MenuElement* e = MenuElement_CurrentScriptElement();
  // The exact type is required, so a movie element is left alone although it is an image too.
  if (!e || e->typeId != 1001) return;
  MenuImage* im = static_cast<MenuImage*>(e);
  // A sprite takes precedence: the texture slot and UVs in the parameters are then ignored and the
  // whole sprite is shown.
  if (p.sprite) {
    im->sprite = p.sprite;
    im->uvRect[0] = im->uvRect[1] = 0;
    im->uvRect[2] = im->uvRect[3] = 1;
  } else {
    // Must be cleared, or DrawElement would go on choosing the sprite over the texture.
    im->sprite = 0;
    if (p.textureSlot != -2) im->textureSlot = p.textureSlot;
    if (p.applyUV)
      for (int i = 0; i < 4; ++i) im->uvRect[i] = p.uv[i];
  }
  if (p.applyRect) {
    // Bounds hold edges, not sizes: x 10, y 20, width 100, height 50 become 10, 20, 110, 70.
    const float b[4] = {p.rect[0], p.rect[1], p.rect[0] + p.rect[2], p.rect[1] + p.rect[3]};
    im->SetBounds(b);
  }
  if (p.applyColour)
    for (int i = 0; i < 4; ++i) im->colour[i] = p.colour[i];
}

void MenuRect_Intersect(float r[4], const float o[4]) {
  if (r[0] <= o[2] && o[0] <= r[2] && r[1] <= o[3] && o[1] <= r[3]) {
    r[0] = r[0] > o[0] ? r[0] : o[0];
    r[1] = r[1] > o[1] ? r[1] : o[1];
    r[2] = r[2] < o[2] ? r[2] : o[2];
    r[3] = r[3] < o[3] ? r[3] : o[3];
  } else {
    r[2] = r[0];
    r[3] = r[1];
  }
}
