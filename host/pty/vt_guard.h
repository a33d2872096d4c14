// A guard on the shell's output in front of libvterm 0.1.4, which trusts what it parses: an ECMA-48
// tokenizer that follows libvterm's own parser state for state, passes every sequence that is safe as
// it is, and rewrites or drops the few that would write outside libvterm's arrays, move its cursor off
// the screen or loop for ever. The limits it keeps, each from libvterm 0.1.4's source:
// - parser.c keeps a CSI's parameters and sub-parameters in CSI_ARGS_MAX (16) slots and counts them
//   without a bound: the 17th is written over the parser's callback pointer. A CSI keeps at most 16;
//   an SGR that a cut would split inside a colour (38;2;r;g;b, 38;5;n, a ':' group) is dropped whole.
// - parser.c sums a parameter's digits into a long without a bound, reads it through CSI_ARG (31 bits,
//   bit 31 being the sub-parameter flag) and state.c adds it to an int position: parameters are
//   clamped to max_parameter.
// - CSI_LEADER_MAX and INTERMED_MAX (16) are bounded by libvterm itself; state.c acts only on one byte
//   of either, so a sequence the guard must rebuild and that has more is dropped (libvterm ignores it).
// - encoding.c decodes U+0080..U+009F from UTF-8 and unicode.c gives them the width -1: each moves the
//   cursor a column left without a bound, and a tab stop set there (HTS, TBC) writes before the tab-stop
//   bit array. In UTF-8 mode libvterm knows C1 controls only as raw bytes (which it shows as U+FFFD), so
//   the guard turns a UTF-8 C1 into its 7-bit ESC Fe form, as a terminal conforming to ECMA-48 acts on it.
//   The decoder keeps a started sequence across controls, escape sequences and writes, and for a byte
//   that cuts one it writes two code points into state.c's buffer of one a byte (a write past its end):
//   a cut sequence becomes U+FFFD here, and one cut by the end of a feed waits for the next.
// - state.c's REP loops `while(col < end) col += width` over the last glyph, whose width is 0 after a
//   zero-width character and before any: REP runs only right after a printable ASCII character (width 1
//   in every character set libvterm has) and at most a screen's worth; after any other graphic
//   character the guard writes the character itself, at most a row's worth of times.
// - state.c's DECRC puts back the saved cursor without a bound, which a shrunk screen leaves outside:
//   after a shrink a DECRC is followed by DSR 0, which libvterm ignores but ends with its cursor clamp.
// - parser.c buffers OSC and DCS strings in a fixed buffer that it truncates itself: they pass. It knows
//   no SOS, PM or APC (their text would show), so the guard drops those strings as ECMA-48 has them.
// - state.c answers a DECRQSS (DCS $ q) that it does not know with a format "%.s" that takes the
//   request's length for a string: only the five it knows (m, r, s, SP q, " q) pass. parser.c keeps of
//   a string only what the last write brought, so that the tail of any DCS cut between writes may read
//   as a request: a DECRQSS passes whole in one piece, and any other DCS, which libvterm acts on not at
//   all, is dropped (the controls inside run, as libvterm runs them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace host {

class VtGuard {
 public:
  // The largest parameter passed on: far below where libvterm's int positions plus it overflow.
  static constexpr int max_parameter = 65535;
  // libvterm's CSI_ARGS_MAX.
  static constexpr int max_arguments = 16;

  VtGuard(int columns, int rows);
  // The screen's new size; after it shrinks, a restored cursor is clamped.
  void set_size(int columns, int rows);

  // What a piece passed on is. Plain lines are a run of the feed in the ground state that holds only
  // printable ASCII, CR and LF, with more line feeds than twice the screen's rows: a screen may let what
  // scrolls away unseen in it go unparsed.
  enum class Piece : bool { as_is, plain_lines };

  // Passes `bytes` on to `emit(std::string_view, Piece)` (or `emit(std::string_view)`) in order:
  // untouched spans of the input and the rewritten sequences between them. The start of a sequence
  // that the feed cuts is kept for the next.
  template <typename Emit>
  void feed(std::string_view bytes, Emit&& emit) {
    feed(bytes, Sink{&emit, [](void* target, std::string_view piece, Piece kind) {
                       if constexpr (std::is_invocable_v<Emit&, std::string_view, Piece>)
                         (*static_cast<Emit*>(target))(piece, kind);
                       else
                         (*static_cast<Emit*>(target))(piece);
                     }});
  }

 private:
  struct Sink {
    void* target;
    void (*call)(void*, std::string_view, Piece);
    void operator()(std::string_view piece, Piece kind = Piece::as_is) const {
      if (!piece.empty()) call(target, piece, kind);
    }
  };
  enum class State : std::uint8_t {
    ground,
    utf8,            // inside a multi-byte character
    escape,          // after ESC, with its intermediates
    csi,             // after CSI: leader, parameters, intermediates
    dcs,             // the start of a DCS, held until it is known to be no DECRQSS libvterm misanswers
    dcs_escape,      // ESC inside that start
    string,          // OSC or DCS text, passed on
    string_escape,   // ESC inside OSC or DCS
    ignored,         // SOS, PM or APC text, dropped
    ignored_escape,  // ESC inside SOS, PM or APC
  };
  struct Csi {
    bool in_leader = true;
    int leader_length = 0;
    char leader = 0;
    int arguments = 1;  // separators seen, plus one
    int values[max_arguments]{};
    bool present[max_arguments]{};
    bool sub_parameter[max_arguments]{};  // followed by ':'
    bool clamped = false;
    bool in_intermediates = false;
    int intermediate_length = 0;
    char intermediate = 0;
  };

  void feed(std::string_view bytes, Sink emit);
  void step(unsigned char byte, std::size_t at);
  void on_ground(unsigned char byte, std::size_t at);
  void on_utf8(unsigned char byte, std::size_t at);
  void on_character(std::size_t at);
  // ESC, CAN, SUB and the other C0 controls inside a sequence; whether the byte was one.
  bool took_control(unsigned char byte, std::size_t at);
  // The ESC that ended a string begins an escape sequence, whose token has begun with it.
  void continue_as_escape(unsigned char byte, std::size_t at);
  void on_escape(unsigned char byte, std::size_t at);
  void on_escape_final(unsigned char byte, std::size_t at);
  void start_escape(std::size_t at, std::uint32_t graphic_before);
  void on_csi(unsigned char byte, std::size_t at);
  void on_csi_final(unsigned char byte, std::size_t at);
  void on_rep(std::size_t at);
  bool cut_splits_colour() const;
  std::string rebuilt_csi(unsigned char final_byte, int arguments) const;
  void on_string(unsigned char byte, std::size_t at);
  void on_ignored(unsigned char byte, std::size_t at);
  void on_dcs(unsigned char byte, std::size_t at);
  void start_dcs(std::size_t at);
  void finish_dcs(std::size_t at);
  void on_c1(unsigned char final_byte, std::size_t at);
  void embedded_control(std::size_t at);

  void begin_token(std::size_t at);
  void rewrite_token();
  void keep_token();
  void end_token(std::size_t end, std::string_view replacement);
  void flush(std::size_t end);

  int columns_;
  int rows_;
  bool restored_cursor_unchecked_ = false;  // the screen shrank since the last DECSC

  State state_ = State::ground;
  // The current feed and what of it is settled: [span_begin_, token_start_) passes unchanged.
  std::string_view input_;
  Sink emit_{};
  std::size_t span_begin_ = 0;
  // The sequence being read: from token_start_ in this feed, or from the start of held_ when it began
  // in an earlier one. While raw, its bytes pass unchanged if it ends well; else it is rebuilt.
  bool in_token_ = false;
  bool token_held_ = false;
  bool token_raw_ = true;
  std::size_t token_start_ = 0;
  std::string held_;

  // The UTF-8 character being read.
  int utf8_remaining_ = 0;
  int utf8_length_ = 0;
  std::uint32_t utf8_code_point_ = 0;

  // The graphic character right before, for REP (0 for none), and the one before the current ESC.
  std::uint32_t last_graphic_ = 0;
  std::uint32_t graphic_before_escape_ = 0;
  int escape_intermediates_ = 0;
  char escape_intermediate_ = 0;
  bool string_after_c2_ = false;      // a C2 ends the string text so far: U+009C (ST) may follow
  std::string dcs_start_;             // what a held DCS says so far
  bool dcs_request_ = true;           // the held DCS may yet be a request libvterm answers
  bool ignored_ends_at_bel_ = false;  // a dropped DCS ends as libvterm ends one; SOS, PM and APC at ST
  Csi csi_{};
};

}  // namespace host
