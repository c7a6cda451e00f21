// The software rasteriser's programs of the X-ray view: the capsule mesh's
// vertex program ("XRaySphereConstantsVS" at vertex slot 7), the window's and
// the halo's pixel program and the inner meshes' see-through shading (both
// read "XRaySphereConstants" at pixel slot 8; the inner one also
// "XRayPrimitiveConstants" at slot 7, the first material's row at slot 1 and
// the materials texture at view slot 0).
//
//   XRayPrograms_Register();   // with the renderer's other programs
//
// The capsule's screen test works in the horizontal projection's units: the
// pixel's position from "g_xTwoOverScreen", its vertical offsets divided by
// the vertical scale, against the two ends' circles joined by the lines
// tangent to both.
#pragma once

struct XRaySphereConstantsPS;

void XRayPrograms_Register();
// The inside distance of pixel (x, y) (pixel centres) from the capsule's
// rim over the reference radius, both radii times `scale`, 0 on and outside
// the rim; false when the reference radius is 0.
bool XRay_CapsuleInside(const XRaySphereConstantsPS& constants, float x, float y, float scale, float* t);
// The window's or the halo's colour and alpha at inside distance t.
void XRay_SphereColour(const XRaySphereConstantsPS& constants, float t, float out[4]);
