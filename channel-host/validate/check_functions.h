// Each conformance check, one function apiece; validation.cpp lists them.
#pragma once

#include "channel-host/validate/check_result.h"
#include "channel-host/validate/validation_target.h"

// The shared signature lets a check's process call the chosen function as check.run(target,
// result). By then the process has filled in the target, loaded the module if the check needs it,
// shared the graphics service and turned journal recording on. Each check gets a process to
// itself, so what one leaves behind does not reach the next.
void CheckEntryPoints(ValidationTarget& target, CheckResult& result);
void CheckBinaryInterface(ValidationTarget& target, CheckResult& result);
void CheckGetTypeStable(ValidationTarget& target, CheckResult& result);
void CheckFileName(ValidationTarget& target, CheckResult& result);
void CheckDependencies(ValidationTarget& target, CheckResult& result);
void CheckTypeRecord(ValidationTarget& target, CheckResult& result);
void CheckDependenciesCoverLookups(ValidationTarget& target, CheckResult& result);
void CheckInitDll(ValidationTarget& target, CheckResult& result);
void CheckChannelName(ValidationTarget& target, CheckResult& result);
void CheckTypeBuiltAtLoad(ValidationTarget& target, CheckResult& result);

void CheckWithoutService(ValidationTarget& target, CheckResult& result);
void CheckChildSlots(ValidationTarget& target, CheckResult& result);
void CheckChildSlotsCoverReads(ValidationTarget& target, CheckResult& result);
void CheckPassWithEmptySlots(ValidationTarget& target, CheckResult& result);
void CheckPassWithoutDevice(ValidationTarget& target, CheckResult& result);
void CheckPassInRenderedFrame(ValidationTarget& target, CheckResult& result);
void CheckPassAllocatesNothing(ValidationTarget& target, CheckResult& result);
void CheckPassRealTime(ValidationTarget& target, CheckResult& result);
void CheckManyFrames(ValidationTarget& target, CheckResult& result);
void CheckClearArguments(ValidationTarget& target, CheckResult& result);
void CheckCopies(ValidationTarget& target, CheckResult& result);
void CheckVirtualDelete(ValidationTarget& target, CheckResult& result);
void CheckFreesOnDelete(ValidationTarget& target, CheckResult& result);
void CheckReadsWrittenMemory(ValidationTarget& target, CheckResult& result);
void CheckThreads(ValidationTarget& target, CheckResult& result);
void CheckLeavesHostState(ValidationTarget& target, CheckResult& result);
void CheckUnload(ValidationTarget& target, CheckResult& result);

void CheckSaveLoadFixedPoint(ValidationTarget& target, CheckResult& result);
void CheckDamagedFiles(ValidationTarget& target, CheckResult& result);
void CheckSettingsRoundTrip(ValidationTarget& target, CheckResult& result);
