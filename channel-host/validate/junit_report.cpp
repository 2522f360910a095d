// The validator's results as JUnit XML: a testcase per check, with its failure, skip or error.
#include "channel-host/validate/junit_report.h"

#include <stdlib.h>
#include <string.h>

#include "veltrane/base/file_replace.h"
#include "veltrane/base/format_text.h"
#include "veltrane/base/shown_text.h"

namespace {

// Text that grows as it is written; `failed` once memory ran out.
struct Report {
  char* text = nullptr;
  // `used` leaves out the closing null, while `room` is the whole allocation.
  size_t used = 0, room = 0;
  bool failed = false;

  ~Report() { free(text); }

  void Add(const char* bytes, size_t count) {
    // Failure is sticky: later calls do nothing, so the writer can add piece after piece and test
    // `failed` once at the end.
    if (failed) return;
    // The extra one is for the closing null. A first piece of 10 bytes allocates 22; 11 more just
    // fit, while 12 more would need 23 and grow the block to 46.
    if (used + count + 1 > room) {
      const size_t wanted = (used + count + 1) * 2;
      char* grown = static_cast<char*>(realloc(text, wanted));
      // When realloc fails the old block is still owned by `text`, so it must not be overwritten;
      // the destructor frees it.
      if (!grown) {
        failed = true;
        return;
      }
      text = grown;
      room = wanted;
    }
    memcpy(text + used, bytes, count);
    used += count;
    text[used] = '\0';
  }
  void Add(const char* plain) { Add(plain, strlen(plain)); }

  // Text in an attribute or an element: markup characters as entities, and every byte XML
  // cannot hold or that may not be UTF-8 as \xNN.
  void AddEscaped(const char* value) {
    // Read as unsigned, so that bytes from 0x80 up compare above 0x7f instead of as negative
    // numbers.
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(value); *c; ++c) {
      char escaped[8];
      switch (*c) {
        case '&':
          Add("&amp;");
          // Inside the switch, `continue` goes to the next byte of the loop, so the raw character
          // is not added after its entity.
          continue;
        case '<':
          Add("&lt;");
          continue;
        case '>':
          Add("&gt;");
          continue;
        case '"':
          Add("&quot;");
          continue;
        default:
          break;
      }
      // A carriage return becomes \x0d, and a two-byte UTF-8 character such as c3 a9 becomes
      // \xc3\xa9.
      if ((*c < 0x20 && *c != '\t' && *c != '\n') || *c >= 0x7f) {
        FormatText(escaped, sizeof escaped, "\\x%02x", *c);
        Add(escaped);
      } else {
        Add(reinterpret_cast<const char*>(c), 1);
      }
    }
  }
};

}  // namespace

// Counts first, because the testsuite's attributes stand before its testcases, then builds the
// whole document in memory and writes it in one go.
bool WriteJunitReport(const char* path, const char* modulePath, const JunitCase* cases, int count,
                      char* error, size_t errorSize) {
  int failures = 0, skips = 0, errors = 0;
  for (int i = 0; i < count; ++i) {
    errors += cases[i].unfinished != nullptr;
    // An unfinished case counts as an error alone, whatever outcome its result holds, so no case
    // is counted twice.
    if (cases[i].unfinished) continue;
    failures += cases[i].result->outcome == CheckFailed;
    skips += cases[i].result->outcome == CheckSkipped;
  }
  Report report;
  char numbers[96];
  report.Add("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites>\n  <testsuite name=\"");
  report.AddEscaped(modulePath);
  FormatText(numbers, sizeof numbers,
             "\" tests=\"%d\" failures=\"%d\" errors=\"%d\" skipped=\"%d\">\n", count, failures,
             errors, skips);
  report.Add(numbers);
  for (int i = 0; i < count; ++i) {
    // Bound for unfinished cases too, so `result` has to point to a CheckResult in each case.
    const CheckResult& result = *cases[i].result;
    report.Add("    <testcase classname=\"validate\" name=\"");
    report.AddEscaped(cases[i].name);
    report.Add("\"");
    if (cases[i].unfinished) {
      report.Add(">\n      <error message=\"");
      report.AddEscaped(cases[i].unfinished);
      report.Add("\"/>\n    </testcase>\n");
      continue;
    }
    // A pass that wrote or said something is not closed here; it goes on to get a system-out of
    // its own.
    if (result.outcome == CheckPassed && !result.outputBytes && !result.said[0]) {
      report.Add("/>\n");
      continue;
    }
    report.Add(">\n");
    if (result.outcome == CheckFailed) {
      report.Add("      <failure message=\"observed: ");
      report.AddEscaped(result.observed);
      report.Add("; expected: ");
      report.AddEscaped(result.expected);
      report.Add("\"/>\n");
    } else if (result.outcome == CheckSkipped) {
      report.Add("      <skipped message=\"");
      report.AddEscaped(result.expected);
      report.Add("\"/>\n");
    }
    if (result.outputBytes || result.said[0]) {
      report.Add("      <system-out>");
      if (result.said[0]) {
        report.Add("module said: ");
        report.AddEscaped(result.said);
        report.Add("\n");
      }
      if (result.outputBytes) {
        FormatText(numbers, sizeof numbers, "module wrote %llu byte%s: ", result.outputBytes,
                   result.outputBytes == 1 ? "" : "s");
        report.Add(numbers);
        report.AddEscaped(result.outputFirstLine);
        report.Add("\n");
      }
      report.Add("</system-out>\n");
    }
    report.Add("    </testcase>\n");
  }
  report.Add("  </testsuite>\n</testsuites>\n");
  // Tested before saving, so that a report cut short by lack of memory does not replace the file
  // at `path`.
  if (report.failed) {
    FormatText(error, errorSize, "%s: no memory for the report", ShownPath(path).text);
    return false;
  }
  return ReplaceFileContents(path, report.text, report.used, error, errorSize);
}
