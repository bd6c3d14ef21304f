#include "host/live/video/crt_shader.h"

#include "host/crt_look.h"

#include <cstdio>

std::string crtVertexShader() {
    return "#version 120\n"
           "void main() { gl_Position = vec4(gl_Vertex.xy, 0.0, 1.0); }\n";
}

std::string crtFragmentShader() {
    char constants[512];
    std::snprintf(constants, sizeof constants,
                  "#version 120\n"
                  "const float SOURCE_WIDTH = %d.0;\n"
                  "const float SOURCE_HEIGHT = %d.0;\n"
                  "const float SCANLINES = %d.0;\n"
                  "const float BEAM_SIGMA = %.6f;\n"
                  "const float SOFTNESS_SIGMA = %.6f;\n"
                  "const float GAIN = %.6f;\n"
                  "const float GAMMA = %.6f;\n",
                  crt::SOURCE_WIDTH, crt::SOURCE_HEIGHT, crt::SCANLINES, crt::BEAM_SIGMA,
                  crt::SOFTNESS_SIGMA, crt::GAIN, crt::GAMMA);
    return std::string(constants) + R"(
uniform sampler2D picture;
uniform vec4 area;

// erf to within 1.5e-7 (Abramowitz and Stegun 7.1.26).
float erf(float x) {
    float s = sign(x);
    x = abs(x);
    float t = 1.0 / (1.0 + 0.3275911 * x);
    float y = 1.0 - (((((1.061405429 * t - 1.453152027) * t) + 1.421413741) * t
                      - 0.284496736) * t + 0.254829592) * t * exp(-x * x);
    return s * y;
}

// A beam centred at centre, averaged over the rows from top to bottom.
float coverage(float top, float bottom, float centre) {
    float k = 1.0 / (BEAM_SIGMA * sqrt(2.0));
    float a = BEAM_SIGMA * sqrt(3.14159265 / 2.0) * (erf((bottom - centre) * k) - erf((top - centre) * k));
    return a / (bottom - top);
}

vec3 texel(float column, float row) {
    column = clamp(column, 0.0, SOURCE_WIDTH - 1.0);
    vec3 c = texture2D(picture, vec2((column + 0.5) / SOURCE_WIDTH, (row + 0.5) / SOURCE_HEIGHT)).rgb;
    return pow(c, vec3(GAMMA));
}

// Source row row softened along the line around u, in linear light.
vec3 line(float row, float u) {
    float first = floor(u - 0.5) - 1.0;
    vec3 sum = vec3(0.0);
    float weights = 0.0;
    for (int t = 0; t < 4; ++t) {
        float j = first + float(t);
        float d = (u - (j + 0.5)) / SOFTNESS_SIGMA;
        float w = exp(-0.5 * d * d);
        sum += w * texel(j, row);
        weights += w;
    }
    return sum / weights;
}

float light(float row, float top, float bottom) {
    return GAIN * (coverage(top, bottom, 2.0 * row + 0.5) + coverage(top, bottom, 2.0 * row + 1.5));
}

void main() {
    // This pixel in the area, counted from the top left; its centre is at .5.
    float x = gl_FragCoord.x - area.x;
    float y = area.w - (gl_FragCoord.y - area.y);
    float u = x * SOURCE_WIDTH / area.z;
    float top = (y - 0.5) * SCANLINES / area.w;
    float bottom = (y + 0.5) * SCANLINES / area.w;
    float centreRow = y * SOURCE_HEIGHT / area.w;
    float first = min(floor(centreRow), SOURCE_HEIGHT - 1.0);
    float second = clamp(centreRow - first < 0.5 ? first - 1.0 : first + 1.0, 0.0, SOURCE_HEIGHT - 1.0);
    vec3 c = light(first, top, bottom) * line(first, u);
    if (second != first) {
        c += light(second, top, bottom) * line(second, u);
    }
    gl_FragColor = vec4(pow(min(c, vec3(1.0)), vec3(1.0 / GAMMA)), 1.0);
}
)";
}
