#include "host/headless/headless_host.h"

#include <cstdio>

#include "pc/cp866.h"

namespace host {

HeadlessHost::HeadlessHost(KeyScript script, KeptScreens kept) : script_(std::move(script)), kept_(kept) {
  clock_.key_ready = [this] { return !machine_.keyboard.empty(); };
  clock_.on_idle = [this] {
    if (kept_ == KeptScreens::at_key_waits) screens_at_key_waits_.push_back(machine_.screen);
    if (on_key_wait) on_key_wait(machine_);
    return type_next_key();
  };
  clock_.on_advance = [this](pc::Nanos now) { advance(now); };
  machine_.speaker.add_listener(this);
}

HeadlessHost::~HeadlessHost() {
  machine_.speaker.remove_listener(this);
}

int HeadlessHost::run(const Program& program) {
  try {
    const int exit_code = program(machine_);
    // A resident routine lives on after its program: through the waits left in the script, as on a PC
    // whose user waits at the prompt (the keys go into the buffer for no one).
    if (machine_.timer.user_tick())
      while (type_next_key()) {
      }
    return exit_code;
  } catch (const pc::PowerOff& off) {
    script_ran_out_ = next_key_ >= script_.keys.size();
    return off.exit_code;
  }
}

void HeadlessHost::advance(pc::Nanos now) {
  machine_.timer.run_until(now);
  // Keys typed at a set time go into the buffer when their time comes, whatever the program does.
  while (next_key_ < script_.keys.size() && script_.keys[next_key_].after &&
         last_key_time_ + *script_.keys[next_key_].after <= now) {
    const ScriptKey& step = script_.keys[next_key_++];
    last_key_time_ += *step.after;
    if (step.key) machine_.keyboard.push(*step.key);
  }
}

bool HeadlessHost::type_next_key() {
  while (next_key_ < script_.keys.size()) {
    const ScriptKey& step = script_.keys[next_key_];
    if (step.after) {
      const pc::Nanos due = last_key_time_ + *step.after;
      if (due > clock_.now())
        clock_.wait_until(due);  // advance() types it
      else
        advance(clock_.now());
      if (!machine_.keyboard.empty()) return true;
      continue;
    }
    ++next_key_;
    last_key_time_ = clock_.now();
    if (step.key) {
      machine_.keyboard.push(*step.key);
      return true;
    }
  }
  return false;
}

std::string screen_text(const pc::TextScreen& screen) {
  std::string text;
  for (int row = 0; row < pc::text_rows; ++row) {
    for (int column = 0; column < pc::text_columns; ++column)
      pc::append_utf8(text, pc::cp866_unicode[screen.cell(column, row).character]);
    text += '\n';
  }
  return text;
}

std::string attribute_grid(const pc::TextScreen& screen) {
  std::string grid;
  char hex[3];
  for (int row = 0; row < pc::text_rows; ++row) {
    for (int column = 0; column < pc::text_columns; ++column) {
      std::snprintf(hex, sizeof hex, "%02X", screen.cell(column, row).attribute);
      grid += hex;
    }
    grid += '\n';
  }
  return grid;
}

}  // namespace host
