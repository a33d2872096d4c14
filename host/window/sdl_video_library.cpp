/*
 * Loads SDL's video functions at run time into a table of pointers that the window code calls
 * through. The first call of load_sdl_video() does the work and keeps the outcome, good or bad, in
 * a static; later calls only read it. One missing function refuses the whole table.
 */
#include "host/window/sdl_video_library.h"

#include <dlfcn.h>

#include "host/audio/sdl_audio_device.h"

namespace host {

namespace {

// `functions` may be used only while `error` is empty; otherwise some of its pointers may be null.
struct Loaded {
  SdlVideoLibrary functions;
  std::string error;
};

// The cast checks nothing, so each name must stand beside the field of its own type. Only the
// first missing name is kept, though the lookups go on.
template <typename Function>
void resolve(void* library, const char* name, Function& function, std::string& error) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  if (function == nullptr && error.empty()) error = std::string(sdl2_library_name) + " has no " + name;
}

Loaded load() {
  Loaded loaded;
  // RTLD_NOW binds the library's own references here, so a function that one of them lacks fails
  // the load and not a later call.
  void* library = dlopen(sdl2_library_name, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = dlerror();
    loaded.error = why ? why : std::string(sdl2_library_name) + " cannot be loaded";
    return loaded;
  }
  SdlVideoLibrary& f = loaded.functions;
  std::string& e = loaded.error;
  resolve(library, "SDL_InitSubSystem", f.init_sub_system, e);
  resolve(library, "SDL_QuitSubSystem", f.quit_sub_system, e);
  resolve(library, "SDL_GetError", f.get_error, e);
  resolve(library, "SDL_SetHint", f.set_hint, e);
  resolve(library, "SDL_CreateWindow", f.create_window, e);
  resolve(library, "SDL_DestroyWindow", f.destroy_window, e);
  resolve(library, "SDL_ShowWindow", f.show_window, e);
  resolve(library, "SDL_SetWindowSize", f.set_window_size, e);
  resolve(library, "SDL_GetWindowSize", f.get_window_size, e);
  resolve(library, "SDL_SetWindowPosition", f.set_window_position, e);
  resolve(library, "SDL_GetWindowBordersSize", f.get_window_borders_size, e);
  resolve(library, "SDL_SetWindowFullscreen", f.set_window_fullscreen, e);
  resolve(library, "SDL_GetWindowFlags", f.get_window_flags, e);
  resolve(library, "SDL_GetWindowDisplayIndex", f.get_window_display_index, e);
  resolve(library, "SDL_GetDisplayUsableBounds", f.get_display_usable_bounds, e);
  resolve(library, "SDL_GetCurrentDisplayMode", f.get_current_display_mode, e);
  resolve(library, "SDL_GetWindowSurface", f.get_window_surface, e);
  resolve(library, "SDL_UpdateWindowSurface", f.update_window_surface, e);
  resolve(library, "SDL_UpdateWindowSurfaceRects", f.update_window_surface_rects, e);
  resolve(library, "SDL_LockSurface", f.lock_surface, e);
  resolve(library, "SDL_UnlockSurface", f.unlock_surface, e);
  resolve(library, "SDL_GetWindowWMInfo", f.get_window_wm_info, e);
  resolve(library, "SDL_GetVersion", f.get_version, e);
  resolve(library, "SDL_StartTextInput", f.start_text_input, e);
  resolve(library, "SDL_PollEvent", f.poll_event, e);
  resolve(library, "SDL_WaitEventTimeout", f.wait_event_timeout, e);
  resolve(library, "SDL_PushEvent", f.push_event, e);
  // The handle is never closed, so the pointers stay valid after this returns.
  return loaded;
}

}  // namespace

const SdlVideoLibrary* load_sdl_video(std::string& error) {
  static const Loaded loaded = load();
  if (!loaded.error.empty()) {
    error = loaded.error;
    return nullptr;
  }
  // Points into the static, so the caller must not free it and may keep it for the rest of the
  // run.
  return &loaded.functions;
}

}  // namespace host
