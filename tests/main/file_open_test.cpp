// Each file that a setting names is opened again where it is used, after the settings were checked:
// whatever has taken its place by then (a FIFO, with or without a process at its other end, or a
// directory) must be refused there too, without blocking and without a byte written into it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "host/audio/wav_file.h"
#include "host/common/font_file.h"
#include "main/screen_out.h"
#include "tests/support/temp_dir.h"

namespace {

struct Opener {
  const char* name;
  std::function<std::string(const std::string& path)> open;  // "" when it took the file
};

const Opener openers[] = {
    {"font",
     [](const std::string& path) {
       std::string error;
       return host::load_font_file(path, error) ? std::string() : error;
     }},
    {"WAV file",
     [](const std::string& path) {
       host::WavWriter writer(path, 48000);
       return writer.error();
     }},
    {"screen file", [](const std::string& path) { return launch::write_screen_out(path, "screen"); }},
};

TEST(FileOpen, WhatTookTheFilesPlaceIsRefusedWithoutBlocking) {
  testing_support::TempDir dir;
  const auto fifo = dir.path() / "fifo";
  const auto folder = dir.path() / "folder";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(folder);
  for (const Opener& opener : openers) {
    SCOPED_TRACE(opener.name);
    EXPECT_NE(opener.open(fifo), "") << "a FIFO with nobody at the other end";
    EXPECT_NE(opener.open(folder), "") << "a directory";
    // Both ends held here, so that an open which would block does not, and what it wrote shows.
    const int both_ends = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(both_ends, 0);
    EXPECT_NE(opener.open(fifo), "") << "a FIFO with a process at the other end";
    char byte = 0;
    EXPECT_EQ(::read(both_ends, &byte, 1), -1) << "something was written into the FIFO";
    ::close(both_ends);
  }
}

}  // namespace
