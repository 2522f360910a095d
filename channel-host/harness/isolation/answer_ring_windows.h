// Windows only: the answers of a process that serves many tasks, through memory it shares with
// channel-host instead of its result pipe. Under Wine each write and each read of a pipe is a call
// to the Wine server, which every process of the prefix waits on; a ring costs none. One thread
// of the work writes, channel-host reads; the bytes are frames as the result pipe's, in order.
#pragma once

#include <stddef.h>

struct AnswerRing;

// In channel-host: a ring for a process about to start, and the variable that names it to the
// process (set until the next); null when there is none (then answers take the pipe).
AnswerRing* MakeAnswerRing(void** mapping);
void NameAnswerRingToNextProcess(void* mapping);
void CloseAnswerRing(AnswerRing* ring, void* mapping);
// The bytes answered since the last take, at most `size` of them.
size_t TakeAnswers(AnswerRing& ring, unsigned char* room, size_t size);

// In the work's process: the ring channel-host made for it, or null.
AnswerRing* OpenAnswerRing();
// Waits while the ring has no room; false when the bytes can never fit.
bool PutAnswer(AnswerRing& ring, const void* bytes, size_t size);
