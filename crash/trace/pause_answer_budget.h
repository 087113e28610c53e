#pragma once

// How long a thread is given to answer a pause request. A thread that blocks the signal
// never answers, and waiting a second for each such thread would make a report run slower
// by a second per thread. A run has one budget for waits that end unanswered; once it is
// spent, and for a thread that let a request go unanswered before, the wait is short.
//   crash/trace/pause_answer_budget.h: StartPauseAnswerBudget, PauseAnswerLimitMs,
//   NotePauseUnanswered.

#include <sys/types.h>

// At the start of a report run (or of any holder's batch of pauses).
void StartPauseAnswerBudget();

// The wait for this thread's answer, in milliseconds.
long PauseAnswerLimitMs(pid_t threadId);

// The thread did not answer within the wait it was given.
void NotePauseUnanswered(pid_t threadId, long waitedMs);
