// WorkThreads: how many threads one piece of work that splits into
// independent parts (the rows of a page, the pieces of a coded strip) may
// take at once.
#pragma once

// The processors this process may run on (its affinity, so a program
// pinned to two cores takes two), at least 1 and at most Most.
int WorkThreads(int Most);
