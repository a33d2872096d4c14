// SDL2's video functions that the window calls, loaded at run time like the sound's: a program started
// in a terminal never maps SDL2 and the dozens of libraries it brings; only the window host loads it.
#pragma once

#include <SDL.h>

#include <string>

struct SDL_SysWMinfo;

namespace host {

// Typed from SDL's own declarations; every one is resolved, or the library is refused.
struct SdlVideoLibrary {
  decltype(&SDL_InitSubSystem) init_sub_system = nullptr;
  decltype(&SDL_QuitSubSystem) quit_sub_system = nullptr;
  decltype(&SDL_GetError) get_error = nullptr;
  decltype(&SDL_SetHint) set_hint = nullptr;
  decltype(&SDL_CreateWindow) create_window = nullptr;
  decltype(&SDL_DestroyWindow) destroy_window = nullptr;
  decltype(&SDL_ShowWindow) show_window = nullptr;
  decltype(&SDL_SetWindowSize) set_window_size = nullptr;
  decltype(&SDL_GetWindowSize) get_window_size = nullptr;
  decltype(&SDL_SetWindowPosition) set_window_position = nullptr;
  decltype(&SDL_GetWindowBordersSize) get_window_borders_size = nullptr;
  decltype(&SDL_SetWindowFullscreen) set_window_fullscreen = nullptr;
  decltype(&SDL_GetWindowFlags) get_window_flags = nullptr;
  decltype(&SDL_GetWindowDisplayIndex) get_window_display_index = nullptr;
  decltype(&SDL_GetDisplayUsableBounds) get_display_usable_bounds = nullptr;
  decltype(&SDL_GetCurrentDisplayMode) get_current_display_mode = nullptr;
  decltype(&SDL_GetWindowSurface) get_window_surface = nullptr;
  decltype(&SDL_UpdateWindowSurface) update_window_surface = nullptr;
  decltype(&SDL_UpdateWindowSurfaceRects) update_window_surface_rects = nullptr;
  decltype(&SDL_LockSurface) lock_surface = nullptr;
  decltype(&SDL_UnlockSurface) unlock_surface = nullptr;
  // SDL_GetWindowWMInfo, whose header brings in Xlib's macros: only outside_endings.cpp includes it.
  SDL_bool (*get_window_wm_info)(SDL_Window*, SDL_SysWMinfo*) = nullptr;
  decltype(&SDL_GetVersion) get_version = nullptr;
  decltype(&SDL_StartTextInput) start_text_input = nullptr;
  decltype(&SDL_PollEvent) poll_event = nullptr;
  decltype(&SDL_WaitEventTimeout) wait_event_timeout = nullptr;
  decltype(&SDL_PushEvent) push_event = nullptr;
};

// SDL2 loaded once a process and kept (the sound shares the same copy); null with the reason in `error`
// when the library or one of its functions is missing.
const SdlVideoLibrary* load_sdl_video(std::string& error);

}  // namespace host
