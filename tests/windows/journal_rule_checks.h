#pragma once

// The rules read the journal's records, not its lines, in the Windows build of the stand-in.
void RunJournalRuleChecks();
