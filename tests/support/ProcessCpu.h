#pragma once

// The CPU time this process has used so far, user and system, all its threads, in seconds.
double processCpuSeconds();
