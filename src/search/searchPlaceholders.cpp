// Stand-in for the helpers' search, so that the pool runs before the searches exist: a
// helper's search returns at once.
#include "search/thread.h"

void Thread::search() {}
