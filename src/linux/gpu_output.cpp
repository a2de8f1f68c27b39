/*
 * Draws frames into an SDL window with OpenGL and answers beforehand whether that is worth trying.
 * SessionMayHaveGpu looks for signs of a GPU without loading OpenGL, and ProbeGlRenderer then asks
 * the driver for its name, which IsSoftwareRasteriser judges. MakeGpuOutput creates a context on
 * the caller's window, and Prepare loads the functions and sets up program, texture and vertices
 * once. After that Show uploads changed pixels and draws one quad through the shader. Creating the
 * context makes it current and Show never does so again, so Show must run on the same thread with
 * that context still current.
 */
#include "linux/gpu_output.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <type_traits>

#include "runner/letterbox.h"

namespace glimpt {

namespace {

// The GPU path: the picture at its own size in a texture, only the box
// around the changes uploaded; a fragment shader scales it into the window
// with the CPU scaler's own integer area weights and rounding, so both paths
// show the same picture, pixel for pixel. OpenGL 3.0 (GLSL 1.30) for
// integer arithmetic and texelFetch; functions through SDL, nothing linked.
constexpr const char* kVertexShader = R"(#version 130
in vec2 corner;
void main() { gl_Position = vec4(corner, 0.0, 1.0); }
)";

// Output pixel i of an axis covers [i * s, (i + 1) * s) and source pixel j
// [j * d, (j + 1) * d) (s, d: source and output sizes); a tap's weight in
// 1/256 is the rounded running share minus the share before it. The sum over
// both axes is at most 255 * 256 * 256, exact in 32-bit integers.
constexpr const char* kFragmentShader = R"(#version 130
uniform sampler2D picture;
uniform ivec2 source_size;
uniform ivec2 output_size;
uniform ivec2 origin;
out vec4 colour;
void main() {
  int ox = int(gl_FragCoord.x) - origin.x;
  int oy = output_size.y - 1 - (int(gl_FragCoord.y) - origin.y);
  int sx = source_size.x, dx = output_size.x, sy = source_size.y, dy = output_size.y;
  int ax = ox * sx, bx = ax + sx, ay = oy * sy, by = ay + sy;
  ivec3 sum = ivec3(0);
  int covered_y = 0, before_y = 0;
  for (int j = ay / dy; j * dy < by; ++j) {
    covered_y += min(by, (j + 1) * dy) - max(ay, j * dy);
    int rounded_y = (covered_y * 256 + sy / 2) / sy;
    int wy = rounded_y - before_y;
    before_y = rounded_y;
    ivec3 row = ivec3(0);
    int covered_x = 0, before_x = 0;
    for (int i = ax / dx; i * dx < bx; ++i) {
      covered_x += min(bx, (i + 1) * dx) - max(ax, i * dx);
      int rounded_x = (covered_x * 256 + sx / 2) / sx;
      ivec3 c = ivec3(texelFetch(picture, ivec2(i, j), 0).rgb * 255.0 + 0.5);
      row += (rounded_x - before_x) * c;
      before_x = rounded_x;
    }
    sum += wy * row;
  }
  colour = vec4(vec3((sum + 32768) >> 16) / 255.0, 1.0);
}
)";

// OpenGL 1.1's own functions have no pointer types of their own.
struct GlFunctions {
  // decltype does not evaluate its operand, so naming ::glViewport here takes its type without
  // needing the symbol at link time.
  decltype(&::glViewport) Viewport = nullptr;
  decltype(&::glClearColor) ClearColor = nullptr;
  decltype(&::glClear) Clear = nullptr;
  decltype(&::glGenTextures) GenTextures = nullptr;
  decltype(&::glBindTexture) BindTexture = nullptr;
  decltype(&::glTexParameteri) TexParameteri = nullptr;
  decltype(&::glTexImage2D) TexImage2D = nullptr;
  decltype(&::glTexSubImage2D) TexSubImage2D = nullptr;
  decltype(&::glPixelStorei) PixelStorei = nullptr;
  decltype(&::glDrawArrays) DrawArrays = nullptr;
  PFNGLCREATESHADERPROC CreateShader = nullptr;
  PFNGLSHADERSOURCEPROC ShaderSource = nullptr;
  PFNGLCOMPILESHADERPROC CompileShader = nullptr;
  PFNGLGETSHADERIVPROC GetShaderiv = nullptr;
  PFNGLGETSHADERINFOLOGPROC GetShaderInfoLog = nullptr;
  PFNGLDELETESHADERPROC DeleteShader = nullptr;
  PFNGLCREATEPROGRAMPROC CreateProgram = nullptr;
  PFNGLATTACHSHADERPROC AttachShader = nullptr;
  PFNGLBINDATTRIBLOCATIONPROC BindAttribLocation = nullptr;
  PFNGLLINKPROGRAMPROC LinkProgram = nullptr;
  PFNGLGETPROGRAMIVPROC GetProgramiv = nullptr;
  PFNGLGETPROGRAMINFOLOGPROC GetProgramInfoLog = nullptr;
  PFNGLUSEPROGRAMPROC UseProgram = nullptr;
  PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation = nullptr;
  PFNGLUNIFORM1IPROC Uniform1i = nullptr;
  PFNGLUNIFORM2IPROC Uniform2i = nullptr;
  PFNGLVERTEXATTRIBPOINTERPROC VertexAttribPointer = nullptr;
  PFNGLENABLEVERTEXATTRIBARRAYPROC EnableVertexAttribArray = nullptr;

  // False, with the missing name in why, when the driver lacks one.
  bool Load(std::string& why) {
    // Goes on loading after a miss, but ok lets only the first missing name into why. Needs a
    // current context, as SDL may look the functions up in its driver.
    bool ok = true;
    const auto load = [&](auto& function, const char* name) {
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(SDL_GL_GetProcAddress(name));
      if (!function && ok) {
        why = std::string("OpenGL has no ") + name;
        ok = false;
      }
    };
    load(Viewport, "glViewport");
    load(ClearColor, "glClearColor");
    load(Clear, "glClear");
    load(GenTextures, "glGenTextures");
    load(BindTexture, "glBindTexture");
    load(TexParameteri, "glTexParameteri");
    load(TexImage2D, "glTexImage2D");
    load(TexSubImage2D, "glTexSubImage2D");
    load(PixelStorei, "glPixelStorei");
    load(DrawArrays, "glDrawArrays");
    load(CreateShader, "glCreateShader");
    load(ShaderSource, "glShaderSource");
    load(CompileShader, "glCompileShader");
    load(GetShaderiv, "glGetShaderiv");
    load(GetShaderInfoLog, "glGetShaderInfoLog");
    load(DeleteShader, "glDeleteShader");
    load(CreateProgram, "glCreateProgram");
    load(AttachShader, "glAttachShader");
    load(BindAttribLocation, "glBindAttribLocation");
    load(LinkProgram, "glLinkProgram");
    load(GetProgramiv, "glGetProgramiv");
    load(GetProgramInfoLog, "glGetProgramInfoLog");
    load(UseProgram, "glUseProgram");
    load(GetUniformLocation, "glGetUniformLocation");
    load(Uniform1i, "glUniform1i");
    load(Uniform2i, "glUniform2i");
    load(VertexAttribPointer, "glVertexAttribPointer");
    load(EnableVertexAttribArray, "glEnableVertexAttribArray");
    return ok;
  }
};

class GpuOutput : public PictureOutput {
 public:
  // Owns the context from here on, so a failed Prepare needs no clean-up of its own; the window
  // stays the caller's and must outlive this object.
  GpuOutput(SDL_Window* window, SDL_GLContext context) : window_(window), context_(context) {}
  ~GpuOutput() override { SDL_GL_DeleteContext(context_); }  // its textures and program go with it
  const char* Name() const override { return "gpu"; }

  // Compiles the shaders; false with the reason in why.
  bool Prepare(std::string& why) {
    // Must return true before the first Show, which uses the functions, program, texture binding
    // and vertex array left set here.
    if (!gl_.Load(why)) return false;
    // Compile gives 0 on failure, and a failed vertex shader makes fragment 0 as well, so one test
    // covers both and why keeps the first reason.
    const GLuint vertex = Compile(GL_VERTEX_SHADER, kVertexShader, why);
    const GLuint fragment = vertex ? Compile(GL_FRAGMENT_SHADER, kFragmentShader, why) : 0;
    if (!fragment) return false;
    program_ = gl_.CreateProgram();
    gl_.AttachShader(program_, vertex);
    gl_.AttachShader(program_, fragment);
    // A binding takes effect only at the next link, so this must come before LinkProgram; the
    // vertex array below relies on slot 0.
    gl_.BindAttribLocation(program_, 0, "corner");
    gl_.LinkProgram(program_);
    // Shaders attached to a program are only marked for deletion and live as long as it needs
    // them.
    gl_.DeleteShader(vertex);
    gl_.DeleteShader(fragment);
    GLint linked = GL_FALSE;
    gl_.GetProgramiv(program_, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
      char log[512] = {};
      gl_.GetProgramInfoLog(program_, sizeof log, nullptr, log);
      why = std::string("cannot link the scaling shader: ") + log;
      return false;
    }
    // Uniform calls act on the program in use, so this comes first. The sampler's 0 is texture
    // unit 0, the unit active by default, where the texture is bound below.
    gl_.UseProgram(program_);
    gl_.Uniform1i(gl_.GetUniformLocation(program_, "picture"), 0);
    source_size_ = gl_.GetUniformLocation(program_, "source_size");
    output_size_ = gl_.GetUniformLocation(program_, "output_size");
    origin_ = gl_.GetUniformLocation(program_, "origin");
    gl_.GenTextures(1, &texture_);
    gl_.BindTexture(GL_TEXTURE_2D, texture_);
    // The default minifying filter expects mipmaps, and without them the texture would be
    // incomplete and texelFetch undefined. Nearest filtering and a maximum level of 0 make the
    // single level enough.
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // Static because no buffer object is bound: GL keeps the pointer and reads the corners at each
    // draw, long after Prepare has returned. As a strip, the four points make two triangles that
    // fill the viewport.
    static constexpr GLfloat kCorners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    gl_.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, kCorners);
    gl_.EnableVertexAttribArray(0);
    // Presenting should not wait for the screen's refresh: the host paces.
    SDL_GL_SetSwapInterval(0);
    return true;
  }

  // The texture keeps the picture between calls, so a redraw without changes needs no upload. It
  // also means that a change left out of changes.bounds would stay stale on screen until that area
  // is uploaded again.
  void Show(const Frame& frame, const FrameChanges& changes, bool redraw, FpsOverlay*) override {
    if (frame.width <= 0 || frame.height <= 0) return;
    PixelRect changed = changes.bounds;
    if (texture_width_ != frame.width || texture_height_ != frame.height) {
      // BGRA with 8_8_8_8_REV reads each pixel as a 32-bit 0xAARRGGBB number, whatever the byte
      // order. The new storage has undefined contents, so the whole frame is marked as changed
      // below.
      gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, frame.width, frame.height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     nullptr);
      texture_width_ = frame.width;
      texture_height_ = frame.height;
      changed = {0, 0, frame.width, frame.height};
    }
    int drawable_width = 0, drawable_height = 0;
    // The size in pixels, which can differ from the window's size on a high-density screen;
    // viewport and gl_FragCoord count pixels.
    SDL_GL_GetDrawableSize(window_, &drawable_width, &drawable_height);
    // Copies: GCC 12 at -O3 otherwise takes the sizes for pointers that may dangle.
    const int output_width = drawable_width, output_height = drawable_height;
    if (output_width != output_width_ || output_height != output_height_) redraw = true;
    output_width_ = output_width;
    output_height_ = output_height;
    if (changed.empty() && !redraw) return;  // a still picture costs nothing
    if (!changed.empty()) {
      // The box's rows lie a whole frame row apart in memory, not changed.w. In a frame 320 wide,
      // a box at (10, 2) starts at pixel 2 * 320 + 10 = 650, and its next row at 970.
      gl_.PixelStorei(GL_UNPACK_ROW_LENGTH, frame.width);
      gl_.TexSubImage2D(GL_TEXTURE_2D, 0, changed.x, changed.y, changed.w, changed.h, GL_BGRA,
                        GL_UNSIGNED_INT_8_8_8_8_REV,
                        frame.pixels.data() + static_cast<ptrdiff_t>(changed.y) * frame.width + changed.x);
    }
    const PictureRect r = LetterboxRect(output_width, output_height);
    gl_.Viewport(0, 0, output_width, output_height);
    gl_.ClearColor(0, 0, 0, 1);
    // The back buffer is undefined after a swap, so bars and picture are drawn anew each time,
    // even when only a few pixels were uploaded.
    gl_.Clear(GL_COLOR_BUFFER_BIT);
    if (r.width > 0 && r.height > 0) {
      // GL counts rows from the bottom.
      const int bottom = output_height - r.y - r.height;
      // With an output 601 high, r.y = 60 and r.height = 480, bottom is 61. The viewport confines
      // the quad to the picture, so the bars keep the clear colour.
      gl_.Viewport(r.x, bottom, r.width, r.height);
      gl_.Uniform2i(source_size_, frame.width, frame.height);
      gl_.Uniform2i(output_size_, r.width, r.height);
      // gl_FragCoord counts from the window's lower left corner, not the viewport's, so the shader
      // subtracts this origin. With bottom = 61 and a height of 480, window row 540 becomes 479
      // and, flipped, the picture's row 0.
      gl_.Uniform2i(origin_, r.x, bottom);
      gl_.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    SDL_GL_SwapWindow(window_);
  }

 private:
  // Returns a shader the caller must delete, or 0, which GL never gives to a real shader, with the
  // driver's log in why. The log is cut to 511 characters and, being zeroed first, is a valid
  // string even if the driver writes nothing.
  GLuint Compile(GLenum kind, const char* text, std::string& why) {
    const GLuint shader = gl_.CreateShader(kind);
    gl_.ShaderSource(shader, 1, &text, nullptr);
    gl_.CompileShader(shader);
    GLint compiled = GL_FALSE;
    gl_.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled == GL_TRUE) return shader;
    char log[512] = {};
    gl_.GetShaderInfoLog(shader, sizeof log, nullptr, log);
    why = std::string("cannot compile the scaling shader: ") + log;
    gl_.DeleteShader(shader);
    return 0;
  }

  SDL_Window* window_;
  SDL_GLContext context_;
  GlFunctions gl_;
  GLuint program_ = 0, texture_ = 0;
  GLint source_size_ = -1, output_size_ = -1, origin_ = -1;
  // 0 cannot match a frame that gets past Show's first test, so the first one allocates the
  // texture. The output sizes start at -1 instead, since a drawable may really be 0 wide.
  int texture_width_ = 0, texture_height_ = 0;
  int output_width_ = -1, output_height_ = -1;
};

}  // namespace

// Searches for a part of the name because drivers add details around it, as in "llvmpipe (LLVM
// ...)". The match is case-sensitive, and an empty name gives false, so a failed probe has to be
// told apart by the caller.
bool IsSoftwareRasteriser(std::string_view gl_renderer) {
  for (const std::string_view name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "SwiftShader"}) {
    if (gl_renderer.find(name) != std::string_view::npos) return true;
  }
  return false;
}

// True means only that a GPU is possible. Drivers other than X11 and the two without a screen,
// such as Wayland, are judged by the render nodes in /dev/dri.
bool SessionMayHaveGpu() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver) return false;
  if (std::strcmp(driver, "x11") == 0) {
    // An X server drives a GPU through one of these; Xvfb offers none, and
    // asking costs nothing, where loading OpenGL to find out costs some 60 MB.
    ::Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    bool found = false;
    for (const char* name : {"DRI3", "DRI2", "NV-GLX"}) {
      int opcode = 0, event = 0, error = 0;
      // Once one extension is found, the short circuit spares the remaining round trips to the
      // server. The three numbers are filled in because the call requires them; only its result
      // counts.
      found = found || XQueryExtension(display, name, &opcode, &event, &error);
    }
    XCloseDisplay(display);
    return found;
  }
  if (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0) return false;
  std::error_code ec;
  // With the error code, a missing or unreadable /dev/dri gives an empty range instead of an
  // exception, and the answer is false. Nodes such as card0 do not count, only names like
  // renderD128.
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    if (entry.path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

// Call it before MakeGpuOutput: the probe's context becomes the current one, and a GpuOutput made
// earlier would then draw without its own.
std::string ProbeGlRenderer() {
  SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!probe) return {};
  std::string name;
  if (SDL_GLContext context = SDL_GL_CreateContext(probe)) {
    if (const auto get_string = reinterpret_cast<decltype(&::glGetString)>(SDL_GL_GetProcAddress("glGetString"))) {
      // The text belongs to the driver, so it is copied before the context is deleted.
      if (const GLubyte* text = get_string(GL_RENDERER)) name = reinterpret_cast<const char*>(text);
    }
    SDL_GL_DeleteContext(context);
  }
  SDL_DestroyWindow(probe);
  return name;
}

std::unique_ptr<PictureOutput> MakeGpuOutput(SDL_Window* window, std::string& why) {
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) {
    why = SDL_GetError();
    return nullptr;
  }
  auto output = std::make_unique<GpuOutput>(window, context);
  // Dropping output here deletes the context too, and the window is left for the caller to use or
  // destroy.
  if (!output->Prepare(why)) return nullptr;
  return output;
}

}  // namespace glimpt
