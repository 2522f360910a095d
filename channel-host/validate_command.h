// `channel-host validate`: runs the conformance checks on a channel module.
#pragma once

// 0 when every check passes, 1 when one fails, 2 when the module cannot be loaded at all or an
// argument is wrong.
int ValidateCommand(int count, char** arguments);
