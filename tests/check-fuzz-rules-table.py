#!/usr/bin/env python3
"""check-fuzz-rules-table.py GUIDE PACKAGE_README FUZZ_SOURCES CHANNEL_HOST

The guide's table of the rules fuzz checks names every rule fuzz can report, each mapped to a
check validate has (or to any check, for how a process ends); with the checks the guide says
validate alone asks, it covers every check once; the package README holds the table as it is.
"""
import re
import subprocess
import sys

guide_path, readme_path, fuzz_sources, channel_host = sys.argv[1:5]
failures = []


def fail(message):
    failures.append(message)


guide = open(guide_path, encoding="utf-8").read()
found = re.search(r"<!-- fuzz rules:[^\n]*\n(.*)<!-- end of fuzz rules -->", guide, re.S)
if not found:
    sys.exit(f"{guide_path}: no table of fuzz rules between its marks")
block = found.group(1)

# The rules as fuzz reports them: those its steps break, and how a run's process ended.
steps = open(f"{fuzz_sources}/fuzz_step_rules.cpp", encoding="utf-8").read()
reported = set()
for match in re.finditer(r'Broke\(fault,\s*(?:\w+\s*\?\s*)?"([a-z-]+)"(?:\s*:\s*"([a-z-]+)")?',
                         steps):
    reported.update(name for name in match.groups() if name)
runs = open(f"{fuzz_sources}/fuzz_run.cpp", encoding="utf-8").read()
reported.update(re.findall(r'\bFail\("([a-z-]+)"', runs))
jobs = open(f"{fuzz_sources}/fuzz_jobs.cpp", encoding="utf-8").read()
fills = open(f"{fuzz_sources}/fuzz_fills.cpp", encoding="utf-8").read()
for named in re.findall(r"FormatText\(outcome\.rule,.*?\);", jobs + fills, re.S):
    reported.update(re.findall(r'"([a-z][a-z-]+)"', named))
# How a run's process ended, named by RuleOfEnding.
for named in re.findall(r"RuleOfEnding\(IsolatedEnding ending\) \{(.*?)\n\}", jobs, re.S):
    reported.update(re.findall(r'"([a-z][a-z-]+)"', named))
if len(reported) < 10:
    fail(f"only {sorted(reported)} found as fuzz's rules in {fuzz_sources}: the sources moved?")

listed = subprocess.run([channel_host, "validate", "--list"], capture_output=True, text=True,
                        check=True).stdout
checks = [line.split()[0] for line in listed.splitlines() if line.strip()]

rows = re.findall(r"^\| `([a-z-]+)` \| (`[a-z-]+`|any|none) \|", block, re.M)
rules = [rule for rule, _ in rows]
for rule in sorted(reported - set(rules)):
    fail(f"fuzz reports {rule}, which the guide's table lacks")
for rule in sorted(set(rules) - reported):
    fail(f"the guide's table names {rule}, which fuzz does not report")
for rule in {rule for rule in rules if rules.count(rule) > 1}:
    fail(f"the guide's table names {rule} more than once")
mapped = {check.strip("`") for _, check in rows if check not in ("any", "none")}
for check in sorted(mapped - set(checks)):
    fail(f"the guide's table maps a rule to {check}, which validate does not have")

alone = re.search(r"The other checks \((.*?)\) are asked by\s+`validate` alone", block, re.S)
alone = re.findall(r"`([a-z-]+)`", alone.group(1)) if alone else []
for check in checks:
    if check not in mapped and check not in alone:
        fail(f"validate's {check} is neither in the table nor among the checks it asks alone")
    if check in mapped and check in alone:
        fail(f"validate's {check} is in the table and among the checks it asks alone")

readme = open(readme_path, encoding="utf-8").read()
if block.strip() not in readme:
    fail(f"{readme_path} does not hold the guide's table as it is")

for message in failures:
    print(f"FAIL: {message}")
sys.exit(1 if failures else 0)
