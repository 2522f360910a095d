#pragma once

#include <string>

// A committed fixture. They are written by tests/fixtures/make_fixtures.py, which says what each
// one holds.
inline std::string Fixture(const char* name) {
  return std::string(FIXTURES_DIR) + "/" + name;
}
