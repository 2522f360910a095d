// Whether two paths the user gave name one file, however they are spelt (links, "./", case on
// Windows), so that an output is never written over an input or another output.
#pragma once

// True when both name the same existing file, or neither exists and both name the same name in
// the same folder.
bool NameSameFile(const char* one, const char* other);
