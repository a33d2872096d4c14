/*
 * Scales three-byte RGB pictures into SDL's window surface and provides the sleep between them.
 * open() makes the window and picks the way to wait; show() then swaps each new picture into
 * shown_, and present() draws from there. Exposure and resizing redraw from the same shown_, so
 * they need no picture from the caller. The wait is a poll on the X connection where there is one,
 * and SDL's own wait elsewhere.
 */
#include "host/window/monitor_window.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/window/outside_endings.h"
#include "host/window/window_geometry.h"
#include "host/window/window_session.h"

namespace host {

namespace {

// One pixel in the window surface's format, opaque.
struct PixelFormat {
  const SDL_PixelFormat* format;
  // Each channel loses the low bits the surface cannot hold and moves to its place: with Rloss 3
  // and Rshift 11, red 255 becomes 31, then 0xF800. Amask sets every alpha bit, and is 0 where the
  // format has none.
  std::uint32_t pixel(const std::uint8_t* rgb) const {
    return (std::uint32_t{rgb[0]} >> format->Rloss) << format->Rshift |
           (std::uint32_t{rgb[1]} >> format->Gloss) << format->Gshift |
           (std::uint32_t{rgb[2]} >> format->Bloss) << format->Bshift | format->Amask;
  }
};

void put_pixel(std::uint8_t* at, std::uint32_t value, int bytes) {
  if (bytes == 4) {
    std::memcpy(at, &value, 4);
    return;
  }
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));  // little-endian
}

// How often descriptors of the session's own are looked at while SDL waits on a display of its own.
constexpr int sdl_wait_slice_ms = 10;

}  // namespace

// A deadline already past gives 0, a poll without sleep. 1.2 ms becomes 2, and the cap of one day,
// 86,400,000 ms, keeps the cast within int.
int wait_ms(pc::Nanos from, pc::Nanos until) {
  if (until <= from) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(until - from).count();
  return static_cast<int>(std::min<std::int64_t>(ms, 24 * 3600 * 1000));
}

MonitorWindow::MonitorWindow(const SdlVideoLibrary& sdl, int wake_fd) : sdl_(sdl), wake_fd_(wake_fd) {}

MonitorWindow::~MonitorWindow() {
  if (window_ != nullptr && !display_lost()) sdl_.destroy_window(window_);
}

std::optional<std::string> MonitorWindow::open(const MonitorPicture& first, const char* title) {
  const Size shown = shown_size({first.width, first.height}, display_aspect(first));
  // Hidden until its size and place are settled below, so the user does not see it jump.
  window_ =
      sdl_.create_window(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, shown.width, shown.height,
                         SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) return std::string("cannot open a window: ") + sdl_.get_error();
  display_fd_ = watch_display(sdl_, window_);

  const int display = std::max(sdl_.get_window_display_index(window_), 0);
  SDL_Rect usable{};
  if (sdl_.get_display_usable_bounds(display, &usable) == 0) {
    // The frame stays 0 where the window manager has not told it yet.
    int top = 0, left = 0, bottom = 0, right = 0;
    sdl_.get_window_borders_size(window_, &top, &left, &bottom, &right);
    const Size size = first_window_size(shown, {usable.w - left - right, usable.h - top - bottom});
    sdl_.set_window_size(window_, size.width, size.height);
    sdl_.set_window_position(window_, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                             SDL_WINDOWPOS_CENTERED_DISPLAY(display));
  }
  SDL_DisplayMode mode{};
  // A rate of 0 means SDL does not know it, and the default of 1/60 s stays. 50 Hz gives
  // 20,000,000 ns.
  if (sdl_.get_current_display_mode(display, &mode) == 0 && mode.refresh_rate > 0)
    frame_interval_ = std::chrono::nanoseconds(1'000'000'000 / mode.refresh_rate);
  sdl_.start_text_input();
  sdl_.show_window(window_);
  return std::nullopt;
}

void MonitorWindow::show(MonitorPicture& picture, pc::Nanos t) {
  // An equal picture leaves next_frame_time_ alone, so a different one need not wait for it.
  if (picture == shown_) return;
  const bool same_size = picture.width == shown_.width && picture.height == shown_.height;
  // From here `picture` is the old one; the row comparison below depends on that.
  std::swap(picture, shown_);
  if (!same_size) {
    present(0, shown_.height - 1, true);
  } else {
    // Only the rows that changed go to the window: a blinking cursor is two scan lines of one cell.
    const std::size_t row_bytes = static_cast<std::size_t>(shown_.width) * 3;
    // The range closes in from both ends and keeps unchanged rows in between: changes in rows 5
    // and 9 send 5 to 9. The two bounds never cross, so at least one row is asked for.
    int first = 0, last = shown_.height - 1;
    const auto row_equal = [&](int row) {
      const std::size_t at = static_cast<std::size_t>(row) * row_bytes;
      return std::memcmp(shown_.rgb.data() + at, picture.rgb.data() + at, row_bytes) == 0;
    };
    while (first < last && row_equal(first)) ++first;
    while (last > first && row_equal(last)) --last;
    present(first, last, false);
  }
  next_frame_time_ = t + frame_interval_;
}

void MonitorWindow::take_window_event(const SDL_WindowEvent& event) {
  if (event.event == SDL_WINDOWEVENT_CLOSE) throw window_closed();
  if (event.event == SDL_WINDOWEVENT_EXPOSED || event.event == SDL_WINDOWEVENT_SIZE_CHANGED)
    present(0, shown_.height - 1, true);
}

void MonitorWindow::sleep(int ms, std::span<pollfd> more) {
  // wake_fd_ is not polled on this path: EndSignals pushes an SDL event as well, and SDL's wait
  // sees that.
  if (display_fd_ < 0) {
    // SDL's wait leaves the event it waited for in the queue, for the session's next poll.
    if (more.empty()) {
      sdl_.wait_event_timeout(nullptr, ms);
      return;
    }
    // Both sources are looked at without waiting, then the descriptors alone get a slice. 25 ms is
    // slept as 10, 10 and 5; 0 still makes one round.
    for (int left = ms; left >= 0; left -= sdl_wait_slice_ms) {
      if (::poll(more.data(), more.size(), 0) > 0 || sdl_.wait_event_timeout(nullptr, 0) != 0) return;
      if (::poll(more.data(), more.size(), std::min(left, sdl_wait_slice_ms)) > 0) return;
    }
    return;
  }
  // SDL read everything the connection had when its events were polled just before: what comes now
  // makes the descriptor readable. The window's own poll keeps SDL's wake-ups, which go through a second
  // connection to the display, out of the way of a display that breaks.
  std::vector<pollfd> fds{{display_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
  fds.insert(fds.end(), more.begin(), more.end());
  ::poll(fds.data(), fds.size(), ms);  // a descriptor of -1 is left out
  // A byte left in the pipe would make every later sleep return at once. The loop ends because
  // EndSignals makes the pipe non-blocking.
  if (wake_fd_ >= 0 && (fds[1].revents & POLLIN) != 0) {
    char bytes[16];
    while (::read(wake_fd_, bytes, sizeof bytes) > 0) {
    }
  }
  for (std::size_t i = 0; i < more.size(); ++i) more[i].revents = fds[i + 2].revents;
}

void MonitorWindow::present(int first_row, int last_row, bool whole_window) {
  if (window_ == nullptr || shown_.width <= 0 || shown_.height <= 0) return;
  // Asked for at each drawing, since SDL invalidates the surface when the window changes size.
  SDL_Surface* surface = sdl_.get_window_surface(window_);
  if (surface == nullptr) return;
  const Size output{surface->w, surface->h};
  const Rect place = picture_place(shown_size({shown_.width, shown_.height}, display_aspect(shown_)), output);
  if (place.width <= 0) return;
  const std::vector<int> columns = nearest_sources(place.width, shown_.width);
  const std::vector<int> rows = nearest_sources(place.height, shown_.height);
  const int bytes = surface->format->BytesPerPixel;
  const PixelFormat format{surface->format};

  if (SDL_MUSTLOCK(surface) && sdl_.lock_surface(surface) != 0) return;
  auto* pixels = static_cast<std::uint8_t*>(surface->pixels);
  if (whole_window) {
    // The bars: everything outside the picture is black.
    for (int y = 0; y < output.height; ++y)
      std::memset(pixels + static_cast<std::ptrdiff_t>(y) * surface->pitch, 0,
                  static_cast<std::size_t>(output.width * bytes));
    // The memset cleared the picture's place too, so all its rows are due, whatever range was
    // passed.
    first_row = 0;
    last_row = shown_.height - 1;
  }
  std::vector<std::uint32_t> source_row(static_cast<std::size_t>(shown_.width));
  int converted = -1;
  int first_y = -1, last_y = -1;
  for (int y = 0; y < place.height; ++y) {
    const int source = rows[static_cast<std::size_t>(y)];
    if (source < first_row || source > last_row) continue;
    if (first_y < 0) first_y = y;
    last_y = y;
    // Neighbouring window rows can share a picture row when it is enlarged; the row is converted
    // once and reused.
    if (source != converted) {
      const std::uint8_t* rgb = shown_.rgb.data() + static_cast<std::size_t>(source) * shown_.width * 3;
      for (int x = 0; x < shown_.width; ++x)
        source_row[static_cast<std::size_t>(x)] = format.pixel(rgb + 3 * x);
      converted = source;
    }
    std::uint8_t* out = pixels + static_cast<std::ptrdiff_t>(place.y + y) * surface->pitch + place.x * bytes;
    for (int x = 0; x < place.width; ++x, out += bytes)
      put_pixel(out, source_row[static_cast<std::size_t>(columns[static_cast<std::size_t>(x)])], bytes);
  }
  if (SDL_MUSTLOCK(surface)) sdl_.unlock_surface(surface);
  // A shrunk picture may drop the changed rows altogether; first_y is then still -1 and gives no
  // rectangle, so the whole surface is sent.
  if (whole_window || first_y < 0) {
    sdl_.update_window_surface(window_);
    return;
  }
  const SDL_Rect changed{place.x, place.y + first_y, place.width, last_y - first_y + 1};
  sdl_.update_window_surface_rects(window_, &changed, 1);
}

void MonitorWindow::toggle_full_screen() {
  // The desktop flag includes the plain full-screen bit, so either kind counts as full screen and
  // is left.
  const bool full = (sdl_.get_window_flags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  sdl_.set_window_fullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

}  // namespace host
