#pragma once

// Runs the constructors of the binary's static objects, in the order the linker laid them out.
void RunStaticInitializers();
