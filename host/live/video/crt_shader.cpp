// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/video/crt_shader.h"

#include "host/picture/crt_look.h"

#include <cstdio>

namespace host::live {

// Builds the GLSL source for a two-pass picture filter as strings. The soften pass blends four
// neighbouring texels along a source line, and the shade pass reads that result, blends up to two
// lines and applies gamma. Both fragment shaders start with the text from constants(), so they
// share one set of sizes and weights.
std::string crtVertexShader() {
    return "#version 120\n"
           "void main() { gl_Position = vec4(gl_Vertex.xy, 0.0, 1.0); }\n";
}

namespace {

// The #version line has to lead the shader, so this text goes in front. ROW_WEIGHT comes out as
// 1024 / 256 = 4.0: a weight of 256 is stored as 0.25 and scales back to 1.0.
std::string constants() {
    char text[512];
    std::snprintf(text, sizeof text,
                  "#version 120\n"
                  "const float SOURCE_WIDTH = %d.0;\n"
                  "const float SOURCE_HEIGHT = %d.0;\n"
                  "const float ROW_WEIGHT = %.1f;\n"
                  "const float GAMMA = %.6f;\n",
                  picture::crt::SOURCE_WIDTH, picture::crt::SOURCE_HEIGHT, ROW_WEIGHT_RANGE / 256.0,
                  picture::crt::GAMMA);
    return text;
}

} // namespace

// At width 640, x = 100.5 gives floor(50.25 - 0.5) - 1 = 48, so texels 48 to 51 surround the
// sample. Near the edges texel() clamps the column, which repeats the border pixel.
std::string crtSoftenShader() {
    return constants() + R"(
uniform sampler2D picture;
uniform sampler2D columns;
uniform float width;

vec3 texel(float column, float row) {
    column = clamp(column, 0.0, SOURCE_WIDTH - 1.0);
    return texture2D(picture, vec2((column + 0.5) / SOURCE_WIDTH, (row + 0.5) / SOURCE_HEIGHT)).rgb;
}

// Source line row softened along the line at this output column: four
// neighbours from first on.
void main() {
    float x = gl_FragCoord.x; // its centre is at .5
    float row = floor(gl_FragCoord.y);
    vec4 w = texture2D(columns, vec2(x / width, 0.5));
    float first = floor(x * SOURCE_WIDTH / width - 0.5) - 1.0;
    vec3 c = w.x * texel(first, row) + w.y * texel(first + 1.0, row)
           + w.z * texel(first + 2.0, row) + w.w * texel(first + 3.0, row);
    gl_FragColor = vec4(c, 1.0);
}
)";
}

// y is flipped because gl_FragCoord counts from the bottom. With a height of 960, y = 100.5 lands
// at 20.94, so row is 20 and other is 21, the nearer neighbour. Light is capped at 1.0 before the
// gamma step.
std::string crtShadeShader() {
    return constants() + R"(
uniform sampler2D softened;
uniform sampler2D rows;
uniform vec4 area;

void main() {
    // This pixel in the area, counted from the top left; its centre is at .5.
    float x = gl_FragCoord.x - area.x;
    float y = area.w - (gl_FragCoord.y - area.y);
    vec2 down = texture2D(rows, vec2(y / area.w, 0.5)).xy * ROW_WEIGHT;
    float centreRow = y * SOURCE_HEIGHT / area.w;
    float row = min(floor(centreRow), SOURCE_HEIGHT - 1.0);
    float other = clamp(centreRow - row < 0.5 ? row - 1.0 : row + 1.0, 0.0, SOURCE_HEIGHT - 1.0);
    float u = x / area.z;
    vec3 c = down.x * texture2D(softened, vec2(u, (row + 0.5) / SOURCE_HEIGHT)).rgb;
    if (down.y > 0.0) {
        c += down.y * texture2D(softened, vec2(u, (other + 0.5) / SOURCE_HEIGHT)).rgb;
    }
    gl_FragColor = vec4(pow(min(c, vec3(1.0)), vec3(1.0 / GAMMA)), 1.0);
}
)";
}

} // namespace host::live
