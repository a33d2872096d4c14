/*
 * Turns command lines into options and files, settles the name and format of an output, and reads
 * input files within a size limit. A command that writes a file, such as run_make, calls
 * parse_arguments, then checked_output, and write_output last, so that a bad name is refused
 * before any work is done. These three print their own messages and supply the exit code;
 * read_executable_bytes and pixel_size_from print nothing and leave the message to the caller.
 */
#include "picshow/tool/commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <system_error>

#include "picshow/format/picture_pixels.h"
#include "picshow/tool/output_file.h"

namespace picshow::tool {

int complain(Streams& streams, const std::filesystem::path& file, const std::string& what, int exit_code) {
  streams.err << "sdpic: " << file.string() << ": " << what << "\n";
  return exit_code;
}

int usage_error(Streams& streams, std::string_view command, const std::string& what) {
  streams.err << "sdpic: " << command << (command.empty() ? "" : ": ") << what << "\n"
              << "Try 'sdpic --help' for more information.\n";
  return exit_bad_input;
}

namespace {

// "--name=value"
bool joins_value(std::string_view argument, std::string_view name) {
  // The size test keeps the index in range, and the '=' test keeps "--sizes=1" from matching
  // "--size".
  return argument.size() > name.size() && argument.starts_with(name) && argument[name.size()] == '=';
}

std::string in_quotes(std::string_view text) {
  std::string result = "'";
  result += text;
  result += "'";
  return result;
}

std::string lower_case(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

const FormatName* find_format(std::span<const FormatName> names, std::string_view name) {
  const auto found =
      std::find_if(names.begin(), names.end(), [&](const FormatName& entry) { return entry.name == name; });
  return found == names.end() ? nullptr : &*found;
}

// "a, b or c", each with `before` in front.
std::string listed(std::span<const FormatName> names, std::string_view before) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Three names give "a, b or c", two give "a or b", and a single one gets no separator.
    if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
    text += before;
    text += names[i].name;
  }
  return text;
}

// "a|b|c"
std::string alternatives(std::span<const FormatName> names) {
  std::string text;
  for (const FormatName& name : names) {
    if (!text.empty()) text += "|";
    text += name.name;
  }
  return text;
}

}  // namespace

std::optional<ParsedArguments> parse_arguments(std::span<const std::string> arguments,
                                               std::span<const OptionRule> rules, Streams& streams,
                                               std::string_view command, int& exit_code) {
  ParsedArguments parsed;
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (!options_ended && argument == "--") {
      options_ended = true;
      continue;
    }
    if (options_ended || argument.size() < 2 || argument[0] != '-') {
      parsed.files.push_back(argument);
      continue;
    }
    // Only the long name can be joined to its value: "-c=16" matches no rule and ends as an
    // unknown option.
    const auto rule = std::find_if(rules.begin(), rules.end(), [&](const OptionRule& option) {
      return argument == option.name || (!option.short_name.empty() && argument == option.short_name) ||
             joins_value(argument, option.name);
    });
    if (rule == rules.end()) {
      exit_code = usage_error(streams, command, "unknown option " + in_quotes(argument));
      return std::nullopt;
    }
    const bool value_joined = joins_value(argument, rule->name);
    if (!rule->takes_value) {
      if (value_joined) {
        exit_code = usage_error(streams, command, in_quotes(rule->name) + " takes no value");
        return std::nullopt;
      }
      // The rule's own name is stored, not the text typed, so callers compare with long names
      // only: "-c 16" arrives as "--colours" and "16". It is a view, so the text behind the rules
      // has to outlive the result.
      parsed.options.emplace_back(rule->name, std::string());
    } else if (value_joined) {
      // The 1 skips the '=': "--size=320x200" leaves "320x200", and "--size=" an empty value for
      // the caller to judge.
      parsed.options.emplace_back(rule->name, argument.substr(rule->name.size() + 1));
    } else if (i + 1 == arguments.size()) {
      exit_code = usage_error(streams, command, in_quotes(argument) + " needs a value");
      return std::nullopt;
    } else {
      // The next argument is the value even if it starts with a dash; stepping `i` keeps the loop
      // from reading it again.
      parsed.options.emplace_back(rule->name, arguments[++i]);
    }
  }
  return parsed;
}

std::optional<OutputFormat> checked_output(const OutputFormats& formats, const std::filesystem::path& input,
                                           const std::filesystem::path& output,
                                           const std::optional<std::string>& format_value, Streams& streams,
                                           int& exit_code) {
  // Set to failure first, so that each early return needs only its message; the last step turns it
  // into exit_done.
  exit_code = exit_bad_input;
  const FormatName* format = nullptr;
  if (format_value) {
    format = find_format(formats.format_values, *format_value);
    if (format == nullptr) {
      usage_error(streams, formats.command,
                  "--format is " + listed(formats.format_values, "") + ", not '" + *format_value + "'");
      return std::nullopt;
    }
  } else {
    // The extension keeps its dot, so the table's names need one too: "PIC.EXE" is looked up as
    // ".exe".
    format = find_format(formats.extensions, lower_case(output.extension().string()));
    if (format == nullptr) {
      complain(
          streams, output,
          std::string(formats.command) + " writes files named " + listed(formats.extensions, "*") +
              " (in any case); name the output so, or give --format=" + alternatives(formats.format_values),
          exit_bad_input);
      return std::nullopt;
    }
  }
  if (const std::string fault = output_fault(input, output); !fault.empty()) {
    complain(streams, output, fault, exit_bad_input);
    return std::nullopt;
  }
  exit_code = exit_done;
  return format->format;
}

int write_output(Streams& streams, const std::filesystem::path& output,
                 const std::function<int(int descriptor)>& write_contents) {
  if (const int failure = replace_file(output, write_contents); failure != 0)
    return complain(streams, output, std::strerror(failure), exit_output_failed);
  return exit_done;
}

std::optional<PixelSize> pixel_size_from(std::string_view text) {
  // Split at the first 'x'. A second one falls in the height's part, where the number stops short
  // of the end and the text is refused.
  const std::size_t cross = text.find('x');
  if (cross == std::string_view::npos) return std::nullopt;
  PixelSize size;
  for (const auto& [part, side] :
       {std::pair{text.substr(0, cross), &size.width}, std::pair{text.substr(cross + 1), &size.height}}) {
    const auto [end, failure] = std::from_chars(part.data(), part.data() + part.size(), *side);
    // from_chars stops at the first character that is no digit, so only an `end` at the part's end
    // proves a whole number: "320ax200" fails, and so does "320x", whose height is empty.
    if (part.empty() || failure != std::errc() || end != part.data() + part.size() || *side == 0 ||
        *side > largest_picture_side)
      return std::nullopt;
  }
  // Two sides within range can still make too many pixels. The width is widened first because
  // 65535 x 65535 is more than a signed 32-bit int holds.
  if (std::size_t{size.width} * size.height > largest_picture_pixels) return std::nullopt;
  return size;
}

// bytes_ is declared before picture_ and so is filled first; the picture is read from the member,
// since the parameter has been moved from by then.
LoadedPicture::LoadedPicture(std::vector<std::uint8_t> bytes, std::string& error)
    : bytes_(std::move(bytes)), picture_(read_picture_file(bytes_, error)) {}

namespace {

// Closes the descriptor on every return that follows its making. The error texts are built from
// errno before that, so close cannot change them.
struct ClosedAtEnd {
  int descriptor;
  ~ClosedAtEnd() { close(descriptor); }
};

}  // namespace

std::optional<std::vector<std::uint8_t>> read_executable_bytes(const std::filesystem::path& path,
                                                               std::string& error) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    error = std::string("cannot open it: ") + std::strerror(errno);
    return std::nullopt;
  }
  const ClosedAtEnd closed{descriptor};
  // Zeroed, so that after a failed fstat the file counts as neither regular nor a directory and is
  // read in pieces like a pipe.
  struct stat status {};
  const bool regular = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
  if (!regular && S_ISDIR(status.st_mode)) {
    error = "is a directory";
    return std::nullopt;
  }
  const auto size = static_cast<std::uintmax_t>(status.st_size);
  if (regular && size > largest_executable_bytes) {
    error = "the file's " + std::to_string(size) + " bytes are more than a DOS executable can hold";
    return std::nullopt;
  }
  // Read in pieces, so that a file that is not a regular one (a pipe) is limited as well; a regular file
  // comes whole in its first piece, straight into the bytes.
  const std::size_t piece_bytes =
      std::max<std::size_t>(regular ? static_cast<std::size_t>(size) + 1 : 0, 1 << 16);
  std::vector<std::uint8_t> bytes;
  for (;;) {
    const std::size_t at = bytes.size();
    bytes.resize(at + piece_bytes);
    const ssize_t got = read(descriptor, bytes.data() + at, piece_bytes);
    // Cut back to what was really read before `got` is judged; after an error that is the old
    // size, so a retry for EINTR starts at the same place.
    bytes.resize(at + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = std::string("cannot read it: ") + std::strerror(errno);
      return std::nullopt;
    }
    if (got == 0) return bytes;
    // Tested after each piece, so an endless pipe is stopped at most one piece beyond the limit.
    if (bytes.size() > largest_executable_bytes) {
      error = "the file is larger than a DOS executable can be";
      return std::nullopt;
    }
  }
}

}  // namespace picshow::tool
