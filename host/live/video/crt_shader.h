// The CRT look (host/crt_look.h) as OpenGL shaders, GLSL 1.20: the same
// scanlines, beam and softness from the same constants, drawn by the
// graphics card at whatever size the window has.
#pragma once

#include <string>

std::string crtVertexShader();
// Uniforms: picture (the 320x200 picture, sampled by nearest texel) and
// area (x, y from the bottom, width, height of the 4:3 area in pixels).
std::string crtFragmentShader();
