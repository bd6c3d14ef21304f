// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/video/crt_gl_presenter.h"

#include "host/live/video/crt_shader.h"
#include "host/picture/dac_colours.h"
#include "host/picture/screen_shape.h"

#include <SDL2/SDL_opengl.h>

#include <chrono>
#include <cmath>

namespace host::live {

namespace {

// Shows a paletted picture in an SDL window by two OpenGL passes: the first spreads the picture's
// lines over the width of the shown area into an offscreen 16-bit texture, the second draws the
// area from it. The context, functions, shaders and a trial of offscreen drawing come first, and a
// failure there yields no presenter but a reason. Each frame then uploads the picture, renews the
// weight tables if the area changed size, draws both passes and swaps. The texture units are
// fixed: 0 the picture, 1 the column weights, 2 the row weights, 3 the softened lines.
constexpr auto SLOW_PRESENT = std::chrono::microseconds(16667);
// They must come in a row: one quick present sets the count back to zero.
constexpr int SLOW_PRESENTS_BEFORE_GIVING_UP = 3;

// F is taken from the pointer passed in, so each function is cast to exactly the type its member
// declares.
template <typename F> bool load(F& f, const char* name) {
    f = reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
    return f != nullptr;
}

} // namespace

// Looked up at run time, so nothing links against libGL; the types of the
// OpenGL 1.1 ones come from their declarations in SDL's header.
struct CrtGlPresenter::Gl {
    decltype(&glGetString) GetString = nullptr;
    decltype(&glClearColor) ClearColor = nullptr;
    decltype(&glClear) Clear = nullptr;
    decltype(&glViewport) Viewport = nullptr;
    decltype(&glGenTextures) GenTextures = nullptr;
    decltype(&glDeleteTextures) DeleteTextures = nullptr;
    decltype(&glBindTexture) BindTexture = nullptr;
    decltype(&glTexParameteri) TexParameteri = nullptr;
    decltype(&glTexImage2D) TexImage2D = nullptr;
    decltype(&glTexSubImage2D) TexSubImage2D = nullptr;
    decltype(&glPixelStorei) PixelStorei = nullptr;
    decltype(&glBegin) Begin = nullptr;
    decltype(&glVertex2f) Vertex2f = nullptr;
    decltype(&glEnd) End = nullptr;
    PFNGLCREATESHADERPROC CreateShader = nullptr;
    PFNGLSHADERSOURCEPROC ShaderSource = nullptr;
    PFNGLCOMPILESHADERPROC CompileShader = nullptr;
    PFNGLGETSHADERIVPROC GetShaderiv = nullptr;
    PFNGLGETSHADERINFOLOGPROC GetShaderInfoLog = nullptr;
    PFNGLDELETESHADERPROC DeleteShader = nullptr;
    PFNGLCREATEPROGRAMPROC CreateProgram = nullptr;
    PFNGLATTACHSHADERPROC AttachShader = nullptr;
    PFNGLLINKPROGRAMPROC LinkProgram = nullptr;
    PFNGLGETPROGRAMIVPROC GetProgramiv = nullptr;
    PFNGLGETPROGRAMINFOLOGPROC GetProgramInfoLog = nullptr;
    PFNGLDELETEPROGRAMPROC DeleteProgram = nullptr;
    PFNGLUSEPROGRAMPROC UseProgram = nullptr;
    PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation = nullptr;
    PFNGLUNIFORM1IPROC Uniform1i = nullptr;
    PFNGLUNIFORM1FPROC Uniform1f = nullptr;
    PFNGLUNIFORM4FPROC Uniform4f = nullptr;
    PFNGLACTIVETEXTUREPROC ActiveTexture = nullptr;
    PFNGLGENFRAMEBUFFERSPROC GenFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC BindFramebuffer = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DPROC FramebufferTexture2D = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus = nullptr;

    // Needs a current context. The chain stops at the first name that is not found and leaves the
    // later pointers null, which is why the destructor tests a pointer before it calls through it.
    bool loadAll() {
        return load(GetString, "glGetString") && load(ClearColor, "glClearColor") &&
               load(Clear, "glClear") && load(Viewport, "glViewport") &&
               load(GenTextures, "glGenTextures") && load(DeleteTextures, "glDeleteTextures") &&
               load(BindTexture, "glBindTexture") && load(TexParameteri, "glTexParameteri") &&
               load(TexImage2D, "glTexImage2D") && load(TexSubImage2D, "glTexSubImage2D") &&
               load(PixelStorei, "glPixelStorei") && load(Begin, "glBegin") &&
               load(Vertex2f, "glVertex2f") && load(End, "glEnd") &&
               load(CreateShader, "glCreateShader") && load(ShaderSource, "glShaderSource") &&
               load(CompileShader, "glCompileShader") && load(GetShaderiv, "glGetShaderiv") &&
               load(GetShaderInfoLog, "glGetShaderInfoLog") &&
               load(DeleteShader, "glDeleteShader") && load(CreateProgram, "glCreateProgram") &&
               load(AttachShader, "glAttachShader") && load(LinkProgram, "glLinkProgram") &&
               load(GetProgramiv, "glGetProgramiv") &&
               load(GetProgramInfoLog, "glGetProgramInfoLog") &&
               load(DeleteProgram, "glDeleteProgram") && load(UseProgram, "glUseProgram") &&
               load(GetUniformLocation, "glGetUniformLocation") && load(Uniform1i, "glUniform1i") &&
               load(Uniform1f, "glUniform1f") && load(Uniform4f, "glUniform4f") &&
               load(ActiveTexture, "glActiveTexture") &&
               load(GenFramebuffers, "glGenFramebuffers") &&
               load(DeleteFramebuffers, "glDeleteFramebuffers") &&
               load(BindFramebuffer, "glBindFramebuffer") &&
               load(FramebufferTexture2D, "glFramebufferTexture2D") &&
               load(CheckFramebufferStatus, "glCheckFramebufferStatus");
    }

    // A texture of 16-bit RGBA texels, sampled by nearest texel, on unit.
    GLuint texture(GLenum unit, int width, int height, const uint16_t* texels) const {
        GLuint t = 0;
        // The new texture stays bound to this unit and the unit stays active. The drawing code
        // relies on the binding, since it never binds the tables again.
        ActiveTexture(unit);
        GenTextures(1, &t);
        BindTexture(GL_TEXTURE_2D, t);
        // The default filter for shrinking expects mipmaps, and with the single level made here
        // the texture would count as incomplete and could not be sampled.
        TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Null texels reserve the storage and leave its contents undefined, which will do for a
        // texture that is drawn into before it is read.
        TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16, width, height, 0, GL_RGBA, GL_UNSIGNED_SHORT,
                   texels);
        return t;
    }

    // Whether a shader compiled or a program linked; if not, it is deleted
    // and reason has the driver's words.
    template <typename GetStatus, typename GetLog, typename Delete>
    static bool built(GLuint object, GLenum status, GetStatus getStatus, GetLog getLog,
                      Delete remove, const char* step, std::string& reason) {
        // Starts as false, so a query that writes nothing counts as a failure.
        GLint ok = GL_FALSE;
        getStatus(object, status, &ok);
        if (ok == GL_TRUE) {
            return true;
        }
        // Holds 511 characters and the closing zero; a longer message is cut. Being zeroed, it is
        // a valid empty string even if the driver writes nothing.
        char log[512] = {};
        getLog(object, sizeof log, nullptr, log);
        reason = std::string("the CRT shader does not ") + step + ": " + log;
        remove(object);
        return false;
    }

    // The shader, or 0 and the compiler's words.
    GLuint compile(GLenum kind, const std::string& source, std::string& reason) const {
        const GLuint shader = CreateShader(kind);
        const GLchar* text = source.c_str();
        // A null length array tells OpenGL that the text ends at its zero byte.
        ShaderSource(shader, 1, &text, nullptr);
        CompileShader(shader);
        return built(shader, GL_COMPILE_STATUS, GetShaderiv, GetShaderInfoLog, DeleteShader,
                     "compile", reason)
                   ? shader
                   : 0;
    }

    // The program of the two shaders (the fragment shader deleted either
    // way), or 0 and the linker's words.
    GLuint link(GLuint vertex, GLuint fragment, std::string& reason) const {
        const GLuint program = CreateProgram();
        AttachShader(program, vertex);
        AttachShader(program, fragment);
        LinkProgram(program);
        // A shader that is still attached is only marked here and goes when the program does. The
        // vertex shader is left to the caller, because both programs are linked from it.
        DeleteShader(fragment);
        return built(program, GL_LINK_STATUS, GetProgramiv, GetProgramInfoLog, DeleteProgram,
                     "link", reason)
                   ? program
                   : 0;
    }

    // A texture to draw the softened lines into, the framebuffer's only
    // target: false when it cannot be drawn into.
    bool target(GLuint framebuffer, GLuint texture) const {
        BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        // The status is that of the framebuffer bound now, so it has to be asked for before the
        // window's own is bound again.
        const bool complete = CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        BindFramebuffer(GL_FRAMEBUFFER, 0);
        return complete;
    }
};

CrtGlPresenter::CrtGlPresenter(SDL_Window* window) : window_(window) {}

std::unique_ptr<CrtGlPresenter> CrtGlPresenter::create(SDL_Window* window, std::string& reason) {
    std::unique_ptr<CrtGlPresenter> p(new CrtGlPresenter(window));
    // On failure the half-made presenter is destroyed on return, and its destructor frees whatever
    // build() had got to.
    if (!p->build(reason)) {
        return nullptr;
    }
    return p;
}

bool CrtGlPresenter::build(std::string& reason) {
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        reason = SDL_GetError();
        return false;
    }
    gl_ = std::make_unique<Gl>();
    if (!gl_->loadAll()) {
        reason = "OpenGL 2 shaders are not available";
        return false;
    }
    const GLuint vertex = gl_->compile(GL_VERTEX_SHADER, crtVertexShader(), reason);
    // Each step runs only if the one before gave a non-zero name, so reason keeps the words of the
    // first failure.
    const GLuint soften = vertex ? gl_->compile(GL_FRAGMENT_SHADER, crtSoftenShader(), reason) : 0;
    const GLuint shade = soften ? gl_->compile(GL_FRAGMENT_SHADER, crtShadeShader(), reason) : 0;
    soften_ = shade ? gl_->link(vertex, soften, reason) : 0;
    shade_ = soften_ ? gl_->link(vertex, shade, reason) : 0;
    for (GLuint unlinked : {soften_ ? 0 : soften, soften_ ? 0 : shade, vertex}) {
        if (unlinked) {
            gl_->DeleteShader(unlinked);
        }
    }
    if (!shade_) {
        return false;
    }
    // Uniforms go to the program in use and keep their values in it, so the texture units need to
    // be told only this once.
    gl_->UseProgram(soften_);
    gl_->Uniform1i(gl_->GetUniformLocation(soften_, "picture"), 0);
    gl_->Uniform1i(gl_->GetUniformLocation(soften_, "columns"), 1);
    // This one and area change with the window, so their locations are kept and the values are set
    // for each frame.
    widthUniform_ = gl_->GetUniformLocation(soften_, "width");
    gl_->UseProgram(shade_);
    gl_->Uniform1i(gl_->GetUniformLocation(shade_, "rows"), 2);
    gl_->Uniform1i(gl_->GetUniformLocation(shade_, "softened"), 3);
    areaUniform_ = gl_->GetUniformLocation(shade_, "area");
    gl_->GenFramebuffers(1, &framebuffer_);
    // Drawing into a 16-bit texture, tried once now so that a driver that
    // cannot leaves the look to the processor from the start.
    const GLuint trial = gl_->texture(GL_TEXTURE3, 16, picture::PICTURE_HEIGHT, nullptr);
    const bool drawable = gl_->target(framebuffer_, trial);
    gl_->DeleteTextures(1, &trial);
    gl_->ActiveTexture(GL_TEXTURE0);
    if (!drawable) {
        reason = "OpenGL cannot draw into a 16-bit texture";
        return false;
    }

    gl_->PixelStorei(GL_UNPACK_ALIGNMENT, 2);
    pixels_.assign(std::size_t{picture::PICTURE_PIXELS} * 4, 0);
    picture_ =
        gl_->texture(GL_TEXTURE0, picture::PICTURE_WIDTH, picture::PICTURE_HEIGHT, pixels_.data());
    // SDL answers 0 when the interval was accepted. Without vsync a swap is not expected to wait,
    // and present() does not watch for slow ones.
    vsync_ = SDL_GL_SetSwapInterval(1) == 0;
    return true;
}

// Must cope with any stage at which build() stopped: function pointers may be null and names may
// be 0. The context is made current first, because the deletions act on the current one, and it
// goes last, after the objects in it.
CrtGlPresenter::~CrtGlPresenter() {
    if (context_) {
        SDL_GL_MakeCurrent(window_, context_);
        if (gl_ && gl_->DeleteTextures) {
            for (GLuint t : {picture_, columns_, rows_, softened_}) {
                if (t) {
                    gl_->DeleteTextures(1, &t);
                }
            }
        }
        if (gl_ && gl_->DeleteProgram) {
            for (GLuint p : {soften_, shade_}) {
                if (p) {
                    gl_->DeleteProgram(p);
                }
            }
        }
        if (gl_ && gl_->DeleteFramebuffers && framebuffer_) {
            gl_->DeleteFramebuffers(1, &framebuffer_);
        }
        SDL_GL_DeleteContext(context_);
    }
}

// memory holds one palette index for each of the PICTURE_PIXELS pixels, and dac the 256 colours at
// three bytes each. The order matters: the area decides the size of the tables, and the second
// pass reads what the first has drawn.
void CrtGlPresenter::present(const uint8_t* memory, const std::array<uint8_t, 768>& dac) {
    // Without the context nothing can be drawn: the frame is dropped and the window keeps what it
    // showed.
    if (SDL_GL_MakeCurrent(window_, context_) != 0) {
        return;
    }
    // The 256 colours are converted once a frame, which leaves only a table lookup for each pixel.
    const picture::crt::LinearPalette linear =
        picture::crt::linearPalette(picture::dacColours(dac));
    uint16_t* to = pixels_.data();
    for (int i = 0; i < picture::PICTURE_PIXELS; ++i) {
        const auto& c = linear[memory[i]];
        to[0] = c[0];
        to[1] = c[1];
        to[2] = c[2];
        // Four channels a texel but three written: the fourth keeps the zero from build().
        to += 4;
    }
    gl_->ActiveTexture(GL_TEXTURE0);
    gl_->BindTexture(GL_TEXTURE_2D, picture_);
    gl_->TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, picture::PICTURE_WIDTH, picture::PICTURE_HEIGHT,
                       GL_RGBA, GL_UNSIGNED_SHORT, pixels_.data());

    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window_, &width, &height);
    const picture::Rect area = picture::letterbox(width, height, shape_);
    shown_ = area;
    // Returning here keeps empty sizes away from tablesFor(), which would make textures of them.
    if (area.w <= 0 || area.h <= 0) {
        SDL_GL_SwapWindow(window_);
        return;
    }
    tablesFor(area.w, area.h);
    // Clip space runs from -1 to 1 both ways, so these corners, a strip of two triangles, span the
    // whole viewport. The viewport alone then decides where a pass draws.
    auto cover = [this] {
        gl_->Begin(GL_TRIANGLE_STRIP);
        gl_->Vertex2f(-1, -1);
        gl_->Vertex2f(1, -1);
        gl_->Vertex2f(-1, 1);
        gl_->Vertex2f(1, 1);
        gl_->End();
    };
    // The 200 lines softened at every column of the area.
    gl_->BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    // The size of the softened texture exactly: one pixel for each column of the area and each
    // line of the picture.
    gl_->Viewport(0, 0, area.w, picture::PICTURE_HEIGHT);
    gl_->UseProgram(soften_);
    gl_->Uniform1f(widthUniform_, float(area.w));
    cover();
    gl_->BindFramebuffer(GL_FRAMEBUFFER, 0);
    // Then the area from them.
    gl_->Viewport(0, 0, width, height);
    // Clearing takes no notice of the viewport, so the bars around the area turn black as well.
    gl_->ClearColor(0, 0, 0, 1);
    gl_->Clear(GL_COLOR_BUFFER_BIT);
    // OpenGL counts rows from the bottom.
    const int bottom = height - area.y - area.h;
    // In a window 1080 high, an area with y 0 and h 1000 has its bottom at 80. The shader gets the
    // same bottom-based corner below.
    gl_->Viewport(area.x, bottom, area.w, area.h);
    gl_->UseProgram(shade_);
    gl_->Uniform4f(areaUniform_, float(area.x), float(bottom), float(area.w), float(area.h));
    cover();

    // Only the swap is timed, not the upload or the drawing calls.
    const auto start = std::chrono::steady_clock::now();
    SDL_GL_SwapWindow(window_);
    if (vsync_) {
        const bool slow = std::chrono::steady_clock::now() - start > SLOW_PRESENT;
        slowPresents_ = slow ? slowPresents_ + 1 : 0;
        // After the third slow swap in a row vsync is turned off, and nothing here turns it on
        // again. If the driver refuses, vsync_ stays true and the count goes on, so the next slow
        // swap tries again.
        if (slowPresents_ >= SLOW_PRESENTS_BEFORE_GIVING_UP && SDL_GL_SetSwapInterval(0) == 0) {
            vsync_ = false;
        }
    }
}

// Returns at once while the size is unchanged, as a change replaces three textures. Needs a size
// above zero and the context current. The new textures are left bound to units 1 to 3, where
// build() told the shaders to look.
void CrtGlPresenter::tablesFor(int width, int height) {
    if (width == tables_.width() && height == tables_.height()) {
        return;
    }
    tables_.resize(width, height);
    table_.assign(std::size_t(width) * 4, 0);
    for (int x = 0; x < width; ++x) {
        const picture::CrtLook::Column& c = tables_.columns()[std::size_t(x)];
        for (int t = 0; t < 4; ++t) {
            // Scales weights out of 65536 to the 65535 that is a texel's full value, rounding to
            // nearest: 65536 becomes 65535, 32768 stays 32768 and 0 stays 0.
            table_[std::size_t(x) * 4 + std::size_t(t)] =
                uint16_t((uint64_t{c.weight[t]} * 65535 + 32768) / 65536);
        }
    }
    for (GLuint* t : {&columns_, &rows_, &softened_}) {
        // The names are still 0 the first time, when there is nothing to delete.
        if (*t) {
            gl_->DeleteTextures(1, t);
        }
    }
    softened_ = gl_->texture(GL_TEXTURE3, width, picture::PICTURE_HEIGHT, nullptr);
    // The new texture must be attached before the next first pass, as the framebuffer does not
    // take up a replacement by itself.
    gl_->target(framebuffer_, softened_);
    // One texel for each column, its four weights in the four channels.
    columns_ = gl_->texture(GL_TEXTURE1, width, 1, table_.data());
    table_.assign(std::size_t(height) * 4, 0);
    for (int y = 0; y < height; ++y) {
        const picture::CrtLook::Row& r = tables_.rows()[std::size_t(y)];
        // Row weights are stored as a share of ROW_WEIGHT_RANGE: one equal to the range fills the
        // texel at 65535, and a larger one would not fit into 16 bits.
        const double scale = 65535.0 / ROW_WEIGHT_RANGE;
        table_[std::size_t(y) * 4] = uint16_t(std::lround(r.firstWeight * scale));
        // Two weights a row: the other two channels stay at the zero from assign().
        table_[std::size_t(y) * 4 + 1] = uint16_t(std::lround(r.secondWeight * scale));
    }
    // The rows lie along the texture's width, so row y is texel y of a strip one texel high.
    rows_ = gl_->texture(GL_TEXTURE2, height, 1, table_.data());
    gl_->ActiveTexture(GL_TEXTURE0);
}

} // namespace host::live
