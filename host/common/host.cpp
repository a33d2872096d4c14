/*
 * Picks a host kind from PRANKS_HOST: an unset or empty value gives the caller's default silently,
 * an unknown name gives it after a line on stderr.
 */
#include "host/common/host.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace host {

HostKind chosen_host(HostKind default_kind) {
  const char* value = std::getenv("PRANKS_HOST");
  if (value == nullptr || *value == '\0') return default_kind;
  const std::string name(value);
  if (name == "terminal") return HostKind::terminal;
  if (name == "headless") return HostKind::headless;
  std::fprintf(stderr, "host: PRANKS_HOST=%s names no host (terminal, headless); using the default\n", value);
  return default_kind;
}

}  // namespace host
