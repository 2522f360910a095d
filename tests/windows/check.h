// A few checks without a C++ standard library: each failure is printed where it happened, and
// the program ends with an "N passed, N failed" line.
#pragma once

#include <stdio.h>
#include <string.h>

struct CheckCounts {
  int passed;
  int failed;
};

extern CheckCounts checkCounts;

inline bool Check(bool condition, const char* file, int line, const char* what) {
  if (condition) {
    ++checkCounts.passed;
  } else {
    ++checkCounts.failed;
    printf("FAILED %s:%d: %s\n", file, line, what);
  }
  return condition;
}

inline bool CheckEqual(unsigned long actual, unsigned long expected, const char* file, int line,
                       const char* what) {
  const bool equal = actual == expected;
  if (!Check(equal, file, line, what))
    printf("  got 0x%08lx, expected 0x%08lx\n", actual, expected);
  return equal;
}

inline bool CheckText(const char* actual, const char* expected, const char* file, int line) {
  const bool equal = actual && strcmp(actual, expected) == 0;
  if (!Check(equal, file, line, expected)) printf("  got \"%s\"\n", actual ? actual : "(none)");
  return equal;
}

#define CHECK(condition) Check((condition), __FILE__, __LINE__, #condition)
#define CHECK_EQUAL(actual, expected) \
  CheckEqual((actual), (expected), __FILE__, __LINE__, #actual " == " #expected)
#define CHECK_TEXT(actual, expected) CheckText((actual), (expected), __FILE__, __LINE__)
