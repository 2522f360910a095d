// `channel-host info`: what a channel module tells the host about itself.
#pragma once

// 0, or 2 after a one-line error when the module cannot be loaded or an argument is wrong.
int InfoCommand(int count, char** arguments);
