// The process's file-creation mask (umask), which every file the host creates afterwards gets.
#pragma once

// The mask now, read by setting it and setting it back.
unsigned FileCreationMask();
